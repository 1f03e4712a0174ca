#include "vorta3/app/scan/pipeline/writer_status.h"

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/filter_modules.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/output_folder.h"
#include "vorta3/services/pages/page_list_undo.h"

namespace vorta3 {

namespace {

// The writer's own status of the page it was given.
pix_status WriterStatus(PageWriter writer, PixDrvHandle& output) {
  intptr_t written = 0;
  if (writer == PageWriter::kPdf) {
    if (VorPixTagGetLong(&output, TAG_QEF_ERROR, 0, &written) < 0) written = 0;
    if (written < 0) WriteAppLogD("ScanBatch4: TAG_QEF_ERROR Error = %d", static_cast<long>(written));
  } else {
    written = GetZelFPackTag1798(output);
    if (written < 0) WriteAppLogD("ScanBatch: TAG_ZELFPACK_STATUS Error = %d", static_cast<long>(written));
  }
  return static_cast<pix_status>(written);
}

std::string g_namedOutput;
int g_toldFailure = 0;

// A zone that failed in a way the user is told of (not a quiet end, nor a
// separation stop).
bool ZoneFailed(pix_status zone) {
  return zone < 0 && !IsQuietZoneEnd(zone) && PixStatusCode(zone) != PIX_ERR_JOB_SEPARATION;
}

// What is wrong with the folder of the named output, if anything.
FolderTrouble NamedFolderTrouble() {
  return g_namedOutput.empty() ? FolderTrouble::kNone : WhyWritingFailed(GetFileDirectory(g_namedOutput));
}

}  // namespace

void NameWriterOutput(const std::string& file) { g_namedOutput = file; }

void ForgetWriterFailure() {
  g_namedOutput.clear();
  g_toldFailure = 0;
}

pix_status CheckWriterStatus(pix_status zone, PageWriter writer, PixDrvHandle& output) {
  const pix_status written = WriterStatus(writer, output);
  return written >= 0 ? zone : ReportWriterFailure(zone, written, &output);
}

pix_status CheckZoneAndWriter(pix_status zone, PageWriter writer, PixDrvHandle& output,
                              const PixDrvHandle& scanner) {
  const pix_status written = WriterStatus(writer, output);
  if (written >= 0) {
    // A writer that could not open its file at a page's start lets the page
    // on and fails its data, and no page end sets its status: a folder that
    // cannot take the file is the cause the user can act on.
    if (ZoneFailed(zone) && NamedFolderTrouble() != FolderTrouble::kNone)
      return ReportWriterFailure(PIX_OK, zone, &output);
    TellZoneFailure(&scanner, zone);
    return zone;
  }
  // The zone's failure was not told: the writer's is told in its place.
  return ReportWriterFailure(zone < 0 ? PIX_OK : zone, written, &output);
}

bool WriterFailureTold(int code) { return code != 0 && code == g_toldFailure; }

pix_status ReportWriterFailure(pix_status zone, pix_status written, const PixDrvHandle* writer) {
  if (ZoneFailed(zone)) return zone;  // shown already
  WriteAppLogSD("ReportWriterFailure: %s status %d", g_namedOutput.c_str(), static_cast<long>(written));
  if (!TellFolderTrouble(written)) {
    const std::string text = KitFailureMessage(kTextPagesNotWritten, writer, written);
    AppMessageBox(nullptr, g_namedOutput.empty() ? text : g_namedOutput + "\n" + text, false);
    g_toldFailure = written;
  }
  return written;
}

bool TellFolderTrouble(int code) {
  const FolderTrouble trouble = NamedFolderTrouble();
  if (trouble == FolderTrouble::kNone) return false;
  AppMessageBox(nullptr, FolderTroubleMessage(trouble, g_namedOutput), false);
  g_toldFailure = code;
  // A folder that went took the files written into it: none of their pages
  // can be shown.
  if (trouble == FolderTrouble::kMissing) ForgetPagesOfLostFiles();
  return true;
}

void ForgetPagesOfLostFiles(const std::string& file) {
  if (!file.empty() && FileExists(file)) return;
  for (int i = g_PageManager.GetCount() - 1; i >= 0; --i) {
    const char* reference = g_PageManager.GetFileName(i);
    if (reference == nullptr) continue;
    const std::string listed = FileOfReference(reference);
    if (file.empty() ? !FileExists(listed) : listed == file) g_PageManager.RemoveAt(i);
  }
}

pix_status CloseWriterFile(pix_status zone, PixDrvHandle& output) {
  VorPixDrvSend(&output, PIXMSG_DRVCLOSE, 0, 0);
  return CheckWriterStatus(zone, PageWriter::kFile, output);
}

}  // namespace vorta3
