// Save As: pages of the list into one new multi-page file or one file per
// page, as TIFF, BMP, PDF or JPEG. Every output is written under a
// temporary name in its own folder and renamed over its final name only
// when all of its pages went through, so an existing file is never replaced
// by a part of the new one, and a failure is reported as one.
#include <filesystem>
#include <optional>

#include "platform/profile.h"
#include "platform/text_codec.h"
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/edit/edit_limits.h"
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
#include "vorta3/services/pages/file_copy.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/settings/datalog/data_log_file.h"

namespace vorta3 {
namespace {

using vd::platform::GetProfileInt;
using vd::platform::GetProfileString;
using vd::platform::WriteProfileInt;
using vd::platform::WriteProfileString;
using edit::StagedOutput;

// The page file of a list entry, turned as the page is shown.
struct ListPage {
  std::string reference, file;
  int page = 1;
  int angle = 0;
  PDFInfo security;
};

ListPage PageOfList(int index) {
  ListPage p;
  const char* reference = g_PageManager.GetFileName(index);
  p.reference = reference ? reference : "";
  p.file = p.reference;
  ExtractPageNumber(p.file, p.page);
  p.angle = OrientationToAngle(g_PageManager.GetInt(index, kTagOrientation));
  p.security = g_PageManager.GetPDFinfo(index);
  return p;
}

}  // namespace

int CEditCommands::FileSaveAs() {
  if (!dialogs_ || g_PageManager.GetCount() == 0) return kErrSaveAsCancelled;
  std::string prefix = GetProfileString("General", "FileSave_FileName", "");
  std::string folder = GetProfileString("General", "FileSave_Dir", "");
  int type = GetProfileInt("General", "FileSave_Fmt", 2);
  const int lastMultiPage = GetProfileInt("General", "FileSaveas_IsMalti", 1);
  const ListPage current = PageOfList(std::min(app_.GetCurrentPageIndex(), g_PageManager.GetCount() - 1));
  PDFInfo currentSecurity;
  g_PageManager.GetPDFinfoByFile(current.file.c_str(), currentSecurity);
  const bool canCreatePdf = pdf_ && (pdf_->GetCapabilities() & kPdfCanCreate) != 0;
  if (app_.m_nPdfFiles != 0 && canCreatePdf) type = 2;

  SaveAsChoice choice;
  if (!dialogs_->AskSaveAs(prefix, folder, type, choice)) return kErrSaveAsCancelled;
  WriteAppLogS("***FileSaveAs  Path %s", choice.path.c_str());

  // The old 260-character rule for the whole output name, in bytes.
  std::string path = choice.path;
  const std::string chosenExt = GetTypeExtension(choice.typeIndex);
  const bool typedExt = !GetFileExtension(GetFileNameFromPath(path)).empty();
  std::size_t room = typedExt ? edit::kMaxEditPathBytes : edit::kMaxEditPathBytes - 1 - chosenExt.size();
  if (lastMultiPage == 0) room -= 4;
  room -= 1;
  if (path.size() >= room) {
    path.resize(room - 1);
    CheckLead(path);
  }

  std::string ext = typedExt ? GetFileExtension(GetFileNameFromPath(path)) : std::string();
  if (!ext.empty() && vd::platform::EqualsIgnoreCase(ext, chosenExt)) {
    prefix = GetFileTitleFromPath(path);
  } else {
    prefix = GetFileNameFromPath(path);
    ext = chosenExt;
  }
  WriteProfileString("General", "FileSave_FileName", prefix);
  WriteAppLogS("***FileSaveAs  m_strPrefix %s", prefix.c_str());
  folder = GetFileDirectoryForCreate(path);
  WriteProfileString("General", "FileSave_Dir", folder);
  WriteAppLogS("***FileSaveAs  m_strDir %s", folder.c_str());
  WriteProfileInt("General", "FileSave_Fmt", choice.typeIndex);
  const bool multiPage = choice.multiPage != 0 && IsMultiPageFileType(ext);
  bool overwriteAll = false;
  const std::string single = folder + "/" + prefix + "." + ext;

  // The existing-file question; false when the user cancelled.
  const auto confirm = [&](std::string& name) {
    if (overwriteAll || !FileExists(name)) return true;
    return dialogs_->ConfirmOverwrite(name, overwriteAll) != 0;
  };
  const auto failed = [&](const char* log) {
    WriteAppLog(log);
    GetMessageBoxPort().Show(nullptr, GetLocalize().GetMessageText(41), "", MB_OK);
    return kErrEditFailed;
  };
  // Writes one page into `target` as page `index` + 1 (insert mode 0 a new
  // file, 1 added); 0 written, 1 left out (its image cannot be loaded), or
  // a negative code.
  // A page is written turned as it is shown, so its entry's turn is in the
  // file then.
  bool turnedPage = false;
  const auto writePage = [&](const ListPage& p, const std::string& target, int index, int insertMode) {
    turnedPage |= p.angle != 0;
    if (IsPdfFile(p.file) && canCreatePdf) {
      return pdf_->CreateFromPages(target, index, p.file, p.security, p.page, insertMode == 0, p.angle) < 0 ? -1 : 0;
    }
    PIXM_PAGE image = nullptr;
    if (GetPixmPagefromFile(p.reference, image) != 0 || !image) return 1;
    const int written = SetPixmPagetoFile(target, p.reference, image, index, insertMode);
    VorPixmPageFree(image);
    return written < 0 ? written : 0;
  };
  // A listed file written over now holds the pages saved into it: unless
  // those are its own entries in their order, unturned, its entries are
  // made anew from the file where its first entry was, so that the list
  // and the logs tell what the file holds.
  const auto relist = [&](const std::string& output, const std::vector<std::string>& saved) {
    std::vector<std::string> entries;
    int first = -1;
    for (int i = 0; i < g_PageManager.GetCount(); ++i) {
      const char* r = g_PageManager.GetFileName(i);
      if (!r || FileOfReference(r) != output) continue;
      if (first < 0) first = i;
      entries.emplace_back(r);
    }
    if (first < 0 || (entries == saved && !turnedPage)) return;
    for (int i = g_PageManager.GetCount() - 1; i >= first; --i) {
      const char* r = g_PageManager.GetFileName(i);
      if (r && FileOfReference(r) == output) g_PageManager.RemoveAt(i);
    }
    const int pages = CountPages(output);
    for (int page = 1; page <= pages; ++page)
      g_PageManager.InsertPathAt(first + page - 1,
                                 (pages == 1 ? output : output + "(" + std::to_string(page) + ")").c_str());
    // The logs' records follow the pages as well.
    for (CDataLogFile* log : {&barcodeLog_, &ocrLog_})
      if (log->PagesRewritten(output, static_cast<int>(entries.size()), saved) < 0) ReportLogError(*log);
    ShowAfterEdit(first, false);
  };
  // The edits of a file saved over itself count as accepted.
  const auto acceptEdits = [&](const std::string& reference, const std::string& output) {
    if (reference != output) return;
    const std::string file = FileOfReference(reference);
    KeepEdits(file);
    undo_.orgBarLogFile.RemoveFile(barcodeLog_.GetFilePath());
    undo_.orgOcrLogFile.RemoveFile(ocrLog_.GetFilePath());
    std::erase(editedFiles_, file);
  };

  if (choice.pageChoice == 1) {
    std::string output = single;
    if (!confirm(output)) return kErrSaveAsCancelled;
    StagedOutput staged(folder, ext);
    if (!staged.made()) return failed("FileSaveAs no temporary name");
    if (writePage(current, staged.path(), 0, 0) != 0) return failed("FileSaveAs page write error");
    edit::EditStep("output written");
    if (!staged.CommitTo(output)) return failed("FileSaveAs rename error");
    edit::EditStep("output renamed");
    acceptEdits(current.reference, output);
    relist(output, {current.reference});
    return 0;
  }

  if (choice.pageChoice == 0 && IsPdfFile(current.file) && currentSecurity.bEncryption &&
      app_.m_nSingleEncryptedPdf == 1 && ext == "pdf") {
    // One encrypted PDF is copied byte for byte, its security kept.
    std::string output = single;
    if (!confirm(output)) return kErrSaveAsCancelled;
    return pages::CopyFileAtomically(current.file, output) ? 0 : kErrEditFailed;
  }

  std::vector<int> indexes;
  if (choice.pageChoice == 0) {
    for (int i = 0; i < g_PageManager.GetCount(); ++i) indexes.push_back(i);
  } else {
    for (const std::uint16_t number : choice.pages)
      if (number >= 1 && number <= g_PageManager.GetCount()) indexes.push_back(number - 1);
  }
  const int n = static_cast<int>(indexes.size());
  std::optional<StagedOutput> multi;
  std::string multiOutput;
  int written = 0;
  std::vector<std::string> saved;
  for (int i = 0; i < n; ++i) {
    const ListPage p = PageOfList(indexes[static_cast<std::size_t>(i)]);
    if (multiPage) {
      if (i == 0) {
        multiOutput = single;
        if (!confirm(multiOutput)) return kErrSaveAsCancelled;
        multi.emplace(folder, ext);
        if (!multi->made()) return failed("FileSaveAs no temporary name");
      }
      const int s = writePage(p, multi->path(), i, written > 0 ? 1 : 0);
      if (s < 0) return failed("FileSaveAs page write error");
      if (s == 0) {
        ++written;
        saved.push_back(p.reference);
      }
      edit::EditStep("page written");
      continue;
    }
    std::string output = n == 1 ? single : SafeFormat("%s/%s%04d.%s", {folder, prefix, i + 1, ext});
    WriteAppLogS("***FileSaveAs  strFullPath %s", output.c_str());
    if (!confirm(output)) return kErrSaveAsCancelled;
    StagedOutput staged(folder, ext);
    if (!staged.made()) return failed("FileSaveAs no temporary name");
    const int s = writePage(p, staged.path(), 0, 0);
    if (s < 0) return failed("FileSaveAs page write error");
    if (s == 0 && !staged.CommitTo(output)) return failed("FileSaveAs rename error");
    edit::EditStep("output renamed");
    if (s == 0) relist(output, {p.reference});
  }
  if (multi && written > 0) {
    WriteAppLogS("***FileSaveAs  strFullPath %s", multi->path().c_str());
    WriteAppLogS("***FileSaveAs  strMultiPath %s", multiOutput.c_str());
    if (!multi->CommitTo(multiOutput)) return failed("FileSaveAs rename error");
    edit::EditStep("output renamed");
    acceptEdits(current.file, multiOutput);
    relist(multiOutput, saved);
  }
  return 0;
}

}  // namespace vorta3
