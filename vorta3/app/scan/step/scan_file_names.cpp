// The two names of every batch page: the working name the file writer
// writes to and the target name the page ends up under. One file per page
// writes to a temporary name that the page step renames; a multi-page file
// is written under a safe replacement of its final name, so an existing file
// stays whole until the batch ends it.
#include <unistd.h>

#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pages/safe_file_replace.h"

namespace vorta3 {

bool CScanRun::SubFolderNaming() const { return m_nSepCreateDir != 0 && m_nSepMode == kSeparationByBarcode; }

std::string CScanRun::OutputName(int stream, bool withSubFolder) const {
  std::string name = m_csOutputFolder;
  if (withSubFolder) name += m_SeparationNaming.GetFolderName(stream);
  name += "/" + m_csFileTitle;
  if (stream != 0) name += m_csStreamWord;
  return name + m_SeparationNaming.GetFileName(stream) + "." + m_csExt;
}

void CScanRun::MakeWorkingTempName(std::string& working) {
  working.clear();
  const CTempFileName temp(1, m_csOutputFolder);
  if (!temp.made()) {
    WriteAppLogS(" MakeFileName no temporary name in %s ", m_csOutputFolder.c_str());
    return;
  }
  working = temp.path() + "." + m_csExt;
  AddTempFile(working);
  if (::unlink(working.c_str()) == 0) WriteAppLog(" MakeFileName DeleteFile! ");
}

bool CScanRun::ContinueExistingFile(const std::string& target, int& pageCounter) {
  if (m_nSepMode != kSeparationByBarcode || m_nSepAlways != 0) return false;
  if (const int listed = m_pPages->CountPagesOfFile(target.c_str()); listed > 0) {
    pageCounter = listed;
    return true;
  }
  const int onDisk = GetFilePageCount(target, m_pPdf);
  if (onDisk <= 0) return false;
  m_nDocPageCount += onDisk;
  m_nCurrentPage += onDisk;
  pageCounter = onDisk;
  m_pPages->Add4BarcodeBatchSep(target.c_str(), onDisk);
  if (m_pPort != nullptr) m_pPort->AddThumbnailPages(target, onDisk);
  return false;
}

void CScanRun::BeginReplacement(int object, const std::string& target) {
  const CTempFileName temp(0, m_csOutputFolder);
  if (!temp.made()) {
    WriteAppLogS(" MakeFileName no safe replacement of %s ", target.c_str());
    return;
  }
  if (m_pReplace[static_cast<std::size_t>(object)]->Begin(target, temp.path()) == 0) {
    // The pages go straight into the target; the temporary file, perhaps
    // holding part of a copy when the disk ran full, must not stay behind
    // beside the output.
    ::unlink(temp.path().c_str());
    WriteAppLogS(" MakeFileName no safe replacement of %s ", target.c_str());
  }
}

void CScanRun::MakeFileName(std::string& working, std::string& target) { MakeStreamFileName(0, working, target); }

void CScanRun::MakeFileName(std::uint8_t primary, std::string& working, std::string& target) {
  MakeStreamFileName(primary != 0 ? 1 : 2, working, target);
}

void CScanRun::MakeStreamFileName(int stream, std::string& working, std::string& target) {
  const auto s = static_cast<std::size_t>(stream);
  int& counter = m_nPageCounter[s];
  if (m_nMultiPage == 0) {
    MakeWorkingTempName(working);
    // The page step gives the page its final name; the single stream's
    // target never lies in a separation sub-folder.
    target = OutputName(stream, stream != 0 && SubFolderNaming());
    return;
  }
  target = OutputName(stream, SubFolderNaming());
  if (stream != 0 && IsPdfFile(m_csExt)) {
    // The stream's PDF pages are merged into the target later.
    MakeWorkingTempName(working);
    if (counter == 0) ContinueExistingFile(target, counter);
    return;
  }
  working = target;
  const bool carriesOn = stream == 0 ? (m_nScanState == kScanBatchToFiles || m_nScanState == kScanAppendPages ||
                                        m_nScanState == kScanReplacePages)
                                     : m_nScanState == kScanBatchToFiles;
  const bool newFile = counter == 0 || (carriesOn && counter == m_nPageCounterAtStart[s]);
  if (!newFile) return;
  ContinueExistingFile(target, counter);
  m_nPageCounterAtStart[s] = 0;
  const int object = stream == 2 ? 1 : 0;
  if (stream == 0) {
    m_pReplace[0]->End(true);
    m_pReplace[1]->End(true);
  } else {
    m_pReplace[static_cast<std::size_t>(object)]->End(true);
  }
  BeginReplacement(object, target);
}

void CScanRun::MakeFileName(std::string& working, std::string& target, std::uint8_t newFile) {
  if (m_nMultiPage != 0 && newFile == 0) {
    working = m_szPdfPages;
    return;
  }
  bool differs = false;
  if (m_nMultiPage != 0 && m_bPdfPending == 1) {
    working = m_szPdfPages;
    target = m_szPdfTarget;
  } else {
    MakeWorkingTempName(working);
    target = OutputName(0, SubFolderNaming());
    differs = target != m_szPdfTarget;
    m_szPdfPages = working;
    m_szPdfTarget = target;
  }
  if (newFile == 1 && ContinueExistingFile(target, m_nPageCounter[0])) differs = false;
  // Only a multi-page target is the file this batch writes: one file per
  // page renames each page to a name of the naming schema, so a file that
  // merely carries the target's name is none of the batch's business.
  if (m_nMultiPage != 0 && m_nOverwriteAll != 0 && differs && m_bPdfPending == 0 && !m_bEditsPdfTarget) {
    if (::unlink(target.c_str()) == 0) WriteAppLogS(" MakeFileName overwrite %s ", target.c_str());
  }
}

}  // namespace vorta3
