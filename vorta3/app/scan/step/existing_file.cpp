// The question about an output file that already exists: overwrite it, all
// of them, choose another name, or cancel the scan.
#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/safe_file_replace.h"

namespace vorta3 {

// Asks only at the first page of a multi-page file in a batch to files; once the user has answered
// for all files, no later file is checked.
bool CScanRun::NeedsExistingFileCheck(int pageCounter) const {
  return m_nOverwriteAll == 0 && m_nScanState == kScanBatchToFiles && m_nMultiPage != 0 && pageCounter == 0 &&
         !m_bEditsPdfTarget;
}

// Returns 1 to go on with name and 0 to stop. A rename goes round the loop again, so a new name
// that is also taken brings the question back.
int CScanRun::ConfirmOverwrite(std::string& name, std::string* working) {
  while (FileExists(name)) {
    // Without a port nobody can answer: the scan does not overwrite.
    if (m_pPort == nullptr) return 0;
    const FileExistsReply reply =
        m_pPort->AskFileExists({name, m_csOutputFolder, m_csFileTitle, m_csExt, m_nMultiStream == 0});
    switch (reply.answer) {
      case FileExistsAnswer::kCancel: return 0;
      case FileExistsAnswer::kYes: return 1;
      case FileExistsAnswer::kAll: m_nOverwriteAll = 1; return 1;
      case FileExistsAnswer::kRename: break;
    }
    m_csOutputFolder = reply.newFolder;
    m_csFileTitle = reply.newTitle;
    // The naming object must have the new folder and title before name is put together from it
    // below.
    m_SeparationNaming.SetRootFolder(m_csOutputFolder);
    m_SeparationNaming.SetFileNameParts(m_csFileTitle.c_str(), nullptr, nullptr, nullptr);
    if (m_nMultiPage != 0) {
      name = m_csOutputFolder + "/" + m_csFileTitle + m_SeparationNaming.GetFileName(0) + "." + m_csExt;
      // The replacement is restarted on the new target, and working follows it, before the loop
      // tests that name.
      m_pReplace[0]->Restart(name);
      if (working != nullptr) *working = name;
    } else {
      name = m_csOutputFolder + m_SeparationNaming.GetFolderName(0) + "/" + m_NamingSchema.GetPrefix(m_csFileTitle) +
             "." + m_csExt;
    }
  }
  return 1;
}

// A rename here takes the reply's full path and leaves the run's folder, title and naming as they
// were.
int CScanRun::ConfirmOverwriteForSave(std::string& name) {
  while (FileExists(name)) {
    if (m_pPort == nullptr) return 0;
    const FileExistsReply reply = m_pPort->AskFileExists({name, m_csOutputFolder, m_csFileTitle, m_csExt, true});
    switch (reply.answer) {
      case FileExistsAnswer::kCancel: return 0;
      case FileExistsAnswer::kYes: return 1;
      case FileExistsAnswer::kAll: m_nOverwriteAll = 1; return 1;
      case FileExistsAnswer::kRename: name = reply.newPath; break;
    }
  }
  return 1;
}

}  // namespace vorta3
