// Insert File and Replace File: pages of other image files go into the file
// of the current page, which is rewritten on disk; the data logs follow the
// pages and the page list is renumbered.
#include <algorithm>

#include "platform/profile.h"
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/edit/edit_steps.h"
#include "vorta3/app/edit/staged_output.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/settings/datalog/data_log_file.h"

namespace vorta3 {
namespace {

// The references the dialog's choice takes, in order.
std::vector<std::string> TakenReferences(const std::vector<std::string>& offered, const PageChoice& choice) {
  std::vector<std::string> taken;
  const auto take = [&](std::size_t index) {
    if (index < offered.size()) taken.push_back(offered[index]);
  };
  if (choice.which == 0) return offered;
  if (choice.which == 1) {
    if (choice.previewIndex >= 0) take(static_cast<std::size_t>(choice.previewIndex));
  } else {
    for (const std::uint16_t position : choice.pages)
      if (position > 0) take(position - std::size_t{1});
  }
  return taken;
}

// A kit page of the reference, freed when the holder goes.
struct LoadedPage {
  PIXM_PAGE page = nullptr;
  ~LoadedPage() {
    if (page) VorPixmPageFree(page);
  }
};

// Writes the page `reference` into `file` as page n with the insert mode
// (2 insert, 3 replace); 0 or a negative code.
int WritePageInto(const std::string& reference, const std::string& file, int n, int mode) {
  LoadedPage loaded;
  if (const int s = GetPixmPagefromFile(reference, loaded.page); s != 0) return s < 0 ? s : -1;
  const int written = SetPixmPagetoFile(file, reference, loaded.page, n, mode);
  return written < 0 ? written : 0;
}

// A page going behind the last one of a TIFF file would be appended to the
// file in place, and a kill then could leave bytes no page links to at its
// end; the page goes into a whole copy beside the file, which replaces it.
int AppendTiffPageStaged(const std::string& reference, const std::string& file, int n) {
  edit::StagedOutput staged(GetFileDirectoryForCreate(file), GetFileExtension(file));
  if (!staged.CopyOf(file)) return kErrEditFailed;
  if (const int s = WritePageInto(reference, staged.path(), n, 2); s < 0) return s;
  return staged.CommitTo(file) ? 0 : kErrEditFailed;
}

}  // namespace

// The files the user picks, as page references offered to the dialog; the
// dialog's choice. False when the command ends here.
int CEditCommands::CopySourcePages(bool replace, std::vector<std::string>& references, PageChoice& choice) {
  if (!dialogs_) return -1;
  const char* folderKey = replace ? "ReplaceFileDir" : "AppendPageFileDir";
  for (;;) {
    std::string folder = vd::platform::GetProfileString("General", folderKey, "");
    if (folder == "FALSE") folder.clear();
    std::vector<std::string> files;
    if (!dialogs_->ChooseFiles(folder, files) || files.empty()) return -1;
    vd::platform::WriteProfileString("General", folderKey, IsDirectory(files.front()) ? files.front()
                                                                                       : GetFileDirectory(files.front()));
    // A password-protected or unreadable PDF cannot be a source: the user
    // chooses again.
    const bool refused = std::any_of(files.begin(), files.end(), [&](const std::string& f) {
      return IsPdfFile(f) && pdf_ && pdf_->IsEncrypted(f) != 0;
    });
    if (refused) {
      ShowText(657);
      continue;
    }
    SortFileNames(files, true);
    references.clear();
    for (const std::string& file : files) {
      const int pages = CountPages(file);
      if (pages <= 0) {
        GetMessageBoxPort().Show(nullptr, PageNotLoadedText(file), "", MB_OK);
        continue;
      }
      if (pages == 1) {
        references.push_back(file);
      } else {
        for (int page = 1; page <= pages; ++page) references.push_back(file + "(" + std::to_string(page) + ")");
      }
    }
    if (references.empty()) return -1;
    return dialogs_->AskPages(references, replace, choice) ? 0 : -1;
  }
}

int CEditCommands::InsertPageFromFile(const std::string& reference, const std::string& file, int n) {
  if (IsPdfFile(file) && IsPdfFile(reference)) {
    // A one-page PDF goes in as a PDF page; a refusal is a failure.
    if (!pdf_ || !pdf_->InsertPages(file, n - 1, reference, 1, 1)) return kErrEditFailed;
  } else if (const int s = !IsPdfFile(file) && n > CountPages(file) ? AppendTiffPageStaged(reference, file, n)
                                                                    : WritePageInto(reference, file, n, 2);
             s < 0) {
    return s;
  }
  edit::EditStep("page inserted");
  // The new entry takes the place of the file's page n, so the entries of
  // the pages around it keep their own view state.
  int first = -1;
  for (int i = 0; i < g_PageManager.GetCount() && first < 0; ++i) {
    const char* r = g_PageManager.GetFileName(i);
    if (r && FileOfReference(r) == file) first = i;
  }
  const int at = first < 0 ? app_.GetCurrentPageIndex() : std::min(first + n - 1, g_PageManager.GetCount());
  g_PageManager.InsertPathAt(at, PageRef(file, n).c_str());
  app_.m_nPageCount = g_PageManager.GetCount();
  return 0;
}

int CEditCommands::ReplacePageFromFile(const std::string& reference, const std::string& file, int k, int i) {
  const int t = k + i;
  if (IsPdfFile(file) && IsPdfFile(reference)) {
    if (!pdf_ || !pdf_->ReplacePages(file, t, reference, 1, 1)) return kErrEditFailed;
  } else if (const int s = WritePageInto(reference, file, t, 3); s < 0) {
    return s;
  }
  edit::EditStep("page replaced");
  return 0;
}

void CEditCommands::OnInsertFile() {
  WriteAppLog("***OnAppendPageFile in");
  const std::shared_ptr<void> awake = app_.KeepAwake();
  if (app_.m_nScanState != kScanIdle) return;
  app_.HideBrightnessWindow();
  std::vector<std::string> offered;
  PageChoice choice;
  if (CopySourcePages(false, offered, choice) < 0) return;
  std::string file;
  int k = 1;
  if (!CurrentPage(file, k)) return;
  const int p = choice.where == 0 ? k : choice.where == 1 ? k + 1 : CountPages(file) + 1;
  if (BeginPageEdit(kOpAppendFile, file) < 0) return;

  WaitCursor(true);
  int position = p;
  for (const std::string& reference : TakenReferences(offered, choice)) {
    if (InsertPageFromFile(reference, file, position) < 0) {
      ShowText(41);
      break;
    }
    if (barcodeLog_.PageInsert(reference, file, position) < 0) ReportLogError(barcodeLog_);
    if (ocrLog_.PageInsert(reference, file, position) < 0) ReportLogError(ocrLog_);
    edit::EditStep("logs rewritten");
    ++position;
  }
  const int first = RenumberFile(file);
  if (IsPdfFile(file) && pdf_ && pdf_->IsEncrypted(file) != 0) g_PageManager.PropagatePDFinfo(file.c_str());
  ShowAfterEdit(first + p - 1, true);
  WaitCursor(false);
}

void CEditCommands::OnReplaceFile() {
  WriteAppLog("***OnReplaceFile in");
  const std::shared_ptr<void> awake = app_.KeepAwake();
  if (app_.m_nScanState != kScanIdle) return;
  app_.HideBrightnessWindow();
  std::vector<std::string> offered;
  PageChoice choice;
  if (CopySourcePages(true, offered, choice) < 0) return;
  std::string file;
  int k = 1;
  if (!CurrentPage(file, k)) return;
  if (BeginPageEdit(kOpReplaceFile, file) < 0) return;
  const int pages = CountPages(file);

  WaitCursor(true);
  int i = 0;
  for (const std::string& reference : TakenReferences(offered, choice)) {
    const int t = k + i;
    const bool inside = t <= pages;
    if ((inside ? ReplacePageFromFile(reference, file, k, i) : InsertPageFromFile(reference, file, t)) < 0) {
      ShowText(41);
      break;
    }
    bool logged = true;
    for (CDataLogFile* log : {&barcodeLog_, &ocrLog_}) {
      if ((inside ? log->PageReplace(reference, file, t) : log->PageInsert(reference, file, t)) < 0) {
        ReportLogError(*log);
        logged = false;
        break;
      }
    }
    edit::EditStep("logs rewritten");
    if (!logged) break;
    ++i;
  }
  const int first = RenumberFile(file);
  if (IsPdfFile(file) && pdf_ && pdf_->IsEncrypted(file) != 0) g_PageManager.PropagatePDFinfo(file.c_str());
  ShowAfterEdit(first + k - 1, false);
  WaitCursor(false);
}

}  // namespace vorta3
