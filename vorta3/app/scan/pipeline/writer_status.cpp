#include "vorta3/app/scan/pipeline/writer_status.h"

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/filter_modules.h"
#include "vorta3/services/pages/output_folder.h"

namespace vorta3 {

pix_status CheckWriterStatus(pix_status zone, PageWriter writer, PixDrvHandle& output) {
  intptr_t written = 0;
  if (writer == PageWriter::kPdf) {
    if (VorPixTagGetLong(&output, TAG_QEF_ERROR, 0, &written) < 0) written = 0;
    if (written < 0) WriteAppLogD("ScanBatch4: TAG_QEF_ERROR Error = %d", static_cast<long>(written));
  } else {
    written = GetZelFPackTag1798(output);
    if (written < 0) WriteAppLogD("ScanBatch: TAG_ZELFPACK_STATUS Error = %d", static_cast<long>(written));
  }
  if (written >= 0) return zone;
  return ReportWriterFailure(zone, static_cast<pix_status>(written), &output);
}

namespace {

std::string g_namedOutput;
int g_toldFailure = 0;

}  // namespace

void NameWriterOutput(const std::string& file) { g_namedOutput = file; }

void ForgetWriterFailure() {
  g_namedOutput.clear();
  g_toldFailure = 0;
}

bool WriterFailureTold(int code) { return code != 0 && code == g_toldFailure; }

pix_status ReportWriterFailure(pix_status zone, pix_status written, const PixDrvHandle* writer) {
  const bool shownAlready = zone < 0 && !IsQuietZoneEnd(zone) && PixStatusCode(zone) != PIX_ERR_JOB_SEPARATION;
  if (shownAlready) return zone;
  WriteAppLogSD("ReportWriterFailure: %s status %d", g_namedOutput.c_str(), static_cast<long>(written));
  const FolderTrouble trouble =
      g_namedOutput.empty() ? FolderTrouble::kNone : WhyWritingFailed(GetFileDirectory(g_namedOutput));
  if (trouble != FolderTrouble::kNone) {
    AppMessageBox(nullptr, FolderTroubleMessage(trouble, g_namedOutput), false);
  } else {
    const std::string text = KitFailureMessage(kTextPagesNotWritten, writer, written);
    AppMessageBox(nullptr, g_namedOutput.empty() ? text : g_namedOutput + "\n" + text, false);
  }
  g_toldFailure = written;
  return written;
}

pix_status CloseWriterFile(pix_status zone, PixDrvHandle& output) {
  VorPixDrvSend(&output, PIXMSG_DRVCLOSE, 0, 0);
  return CheckWriterStatus(zone, PageWriter::kFile, output);
}

}  // namespace vorta3
