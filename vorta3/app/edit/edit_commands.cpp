// The command catalogue of the page-edit commands: which commands they
// carry, when each is enabled, and the helpers the commands share.
#include "vorta3/app/edit/edit_commands.h"

#include <algorithm>

#include "platform/text_codec.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/safe_format.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/pages/page_renumber.h"
#include "vorta3/settings/datalog/data_log_file.h"

namespace vorta3 {

// The callback reads pdf_ each time it is called, so SetPdf may come after construction. The loop
// goes over pointers because an initializer list cannot hold references.
CEditCommands::CEditCommands(CVorta3App& app, CDataLogFile& barcodeLog, CDataLogFile& ocrLog)
    : app_(app), barcodeLog_(barcodeLog), ocrLog_(ocrLog) {
  // The logs' rewrites after an edit count the pages of the edited file.
  for (CDataLogFile* log : {&barcodeLog_, &ocrLog_})
    log->SetPageCountSource([this](const std::string& file) { return CountPages(file); });
}

// Destroying undo_ runs the destructor of each CDoManager, which deletes its backup files.
CEditCommands::~CEditCommands() = default;

// Says only that a command belongs here, not that it can run now. A new command needs a case here,
// in IsCommandEnabled and in OnCommand; without one in IsCommandEnabled it counts as disabled and
// OnCommand drops it.
bool CEditCommands::Handles(int command) {
  switch (command) {
    case ID_FILE_SAVE_AS:
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
    case ID_PAGE_DELETE:
    case ID_THUMB_DELETE:
    case ID_INSERT_FILE:
    case ID_REPLACE_FILE:
    case ID_FILE_CLOSE:
    case ID_FILE_CLOSE_ALL:
    case ID_FILE_OPEN:
    case ID_PDF_SECURITY:
    case ID_PDF_REMOVE_SECURITY: return true;
    default: return false;
  }
}

int CEditCommands::CountPages(const std::string& file) const {
  // Without a PDF layer the count is -1, which callers must tell apart from a real number of
  // pages.
  if (IsPdfFile(file)) return pdf_ ? pdf_->GetPageCount(file) : -1;
  return GetFilePageCount(file, nullptr);
}

bool CEditCommands::CurrentPage(std::string& file, int& page) const {
  const int current = app_.GetCurrentPageIndex();
  // The index is checked against the count first, so an empty list gives no reference. The outputs
  // are meant for use only when the result is true.
  const char* reference = current < g_PageManager.GetCount() ? g_PageManager.GetFileName(current) : nullptr;
  if (!reference || !*reference) return false;
  file = reference;
  // file goes in holding the whole reference and comes out as the name alone: a reference a.tif(2)
  // gives a.tif and page 2.
  ExtractPageNumber(file, page);
  return !file.empty();
}

// Insert File, Replace File and the scans that append or replace: a TIFF
// file always, a PDF file when the engine can do it and the list's
// security allows editing; no other type.
bool CEditCommands::CanEditFileOf(int mask) const {
  if (app_.m_nScanState != kScanIdle || app_.m_nPageCount == 0) return false;
  std::string file;
  int page = 1;
  // The length check keeps size() - 4 below from wrapping round to a huge unsigned offset, at
  // which substr would throw.
  if (!CurrentPage(file, page) || file.size() < 4) return false;
  const std::string ext = file.substr(file.size() - 4);
  if (vd::platform::EqualsIgnoreCase(ext, ".tif")) return true;
  // mask is a set of capability bits, and one of them present in the engine is enough. The list's
  // own permission is needed besides.
  if (vd::platform::EqualsIgnoreCase(ext, ".pdf")) return pdf_ && (pdf_->GetCapabilities() & mask) != 0 && app_.m_nCanEditPages != 0;
  return false;
}

// Every command handled here needs the scanner idle. Undo and Redo do not ask for loaded pages,
// only for a recorded state. The braces inside some cases keep their local variables from being
// jumped over by later labels, which C++ forbids.
bool CEditCommands::IsCommandEnabled(int command) const {
  const bool idle = app_.m_nScanState == kScanIdle;
  const bool loaded = app_.m_nPageCount > 0;
  switch (command) {
    case ID_EDIT_UNDO: return idle && undo_.imageFile.CanUnDo();
    case ID_EDIT_REDO: return idle && undo_.imageFile.CanReDo();
    case ID_FILE_CLOSE: {
      std::string file;
      int page = 1;
      return idle && loaded && CurrentPage(file, page);
    }
    case ID_FILE_CLOSE_ALL: return idle && loaded;
    case ID_FILE_OPEN: return idle;
    case ID_PDF_SECURITY:
    case ID_PDF_REMOVE_SECURITY: {
      std::string file;
      int page = 1;
      if (!idle || !loaded || !CanSecurePdf() || !CurrentPage(file, page) || !IsPdfFile(file))
        return false;
      // Security can be set on a PDF whether it is encrypted or not; removing it goes on to ask
      // whether there is encryption to remove.
      if (command == ID_PDF_SECURITY) return true;
      PDFInfo info;
      g_PageManager.GetPDFinfoByFile(file.c_str(), info);
      return info.bEncryption != 0;
    }
    // One encrypted PDF among other files disables Save As, while an encrypted PDF that is the
    // only file loaded still allows it.
    case ID_FILE_SAVE_AS: return idle && loaded && (app_.m_nSingleEncryptedPdf == 1 || app_.m_nEncryptedPdfFiles == 0);
    case ID_INSERT_FILE: return CanEditFileOf(kPdfCanInsert);
    case ID_REPLACE_FILE: return CanEditFileOf(kPdfCanReplace);
    case ID_PAGE_DELETE:
    case ID_THUMB_DELETE: {
      std::string file;
      int page = 1;
      if (!idle || !loaded || !CurrentPage(file, page)) return false;
      // Deleting from a file that is not a PDF does not go through the PDF layer, so no capability
      // is asked for.
      if (!IsPdfFile(file)) return true;
      PDFInfo info;
      g_PageManager.GetPDFinfoByFile(file.c_str(), info);
      // An encrypted PDF opened without owner authority follows the list's
      // permission to edit; every other PDF the engine's ability to delete.
      if (info.bEncryption && info.Authority == 0 && CountPages(file) != 1) return app_.m_nCanEditPages != 0;
      // An encrypted PDF without owner authority also gets here when it has exactly one page. A
      // count of -1 is not 1, so such a file is decided by the list's permission above.
      return pdf_ && (pdf_->GetCapabilities() & kPdfCanDelete) != 0;
    }
    default: return false;
  }
}

std::string CEditCommands::MenuText(int command) const {
  const bool undo = command == ID_EDIT_UNDO;
  if (!undo && command != ID_EDIT_REDO) return {};
  const std::string text = GetLocalize().GetMessageText(undo ? 511 : 512);
  // A disabled command has no entry to name, so the plain text is returned. When enabled, undo
  // names the entry below the position and redo the one at it.
  if (!IsCommandEnabled(command)) return text;
  return text + " - " + (undo ? undo_.imageFile.GetUnDoName() : undo_.imageFile.GetReDoName());
}

void CEditCommands::OnCommand(int command) {
  // Checked again at the moment of running, since the state may have changed after a menu was
  // drawn. The handlers are thus entered from here only with their conditions met.
  if (!IsCommandEnabled(command)) return;
  switch (command) {
    case ID_EDIT_UNDO: OnUndo(); break;
    case ID_EDIT_REDO: OnRedo(); break;
    case ID_PAGE_DELETE:
    case ID_THUMB_DELETE: OnDeletePage(); break;
    case ID_FILE_CLOSE: OnCloseFile(); break;
    case ID_FILE_CLOSE_ALL: OnCloseAll(); break;
    case ID_INSERT_FILE: OnInsertFile(); break;
    case ID_REPLACE_FILE: OnReplaceFile(); break;
    case ID_FILE_SAVE_AS: FileSaveAs(); break;
    case ID_FILE_OPEN: OnFileOpen(); break;
    case ID_PDF_SECURITY: OnPdfSecurity(); break;
    case ID_PDF_REMOVE_SECURITY: OnRemovePdfSecurity(); break;
    default: break;
  }
}

// ---- helpers the commands share ------------------------------------------------------------

int CEditCommands::RenumberFile(const std::string& file, int* lastNumber) {
  return RenumberFileEntries(g_PageManager, file, lastNumber);
}

void CEditCommands::ShowAfterEdit(int n, bool keepGroup) {
  app_.RefreshPageListState();
  app_.m_nFirstPage = 100;
  const int count = g_PageManager.GetCount();
  // The upper bound is held at 0 because std::clamp is undefined when it lies below the lower one.
  // With 3 pages left, n = 3 becomes 2; with none, n is 0 and the thumbnails are given -1 instead.
  n = std::clamp(n, 0, std::max(count - 1, 0));
  app_.ShowPage(n, keepGroup);
  if (host_) host_->RefreshThumbnails(count > 0 ? n : -1);
}

void CEditCommands::ReportLogError(const CDataLogFile& log) const {
  GetMessageBoxPort().Show(nullptr, SafeFormat("%s write error \n%s", {log.GetFilePath(), GetLocalize().GetMessageText(41)}),
                           "", MB_OK);
}

// The port is tested before it is used, so without a PDF layer both security commands are
// disabled.
bool CEditCommands::CanSecurePdf() const { return pdf_ != nullptr && (pdf_->GetCapabilities() & kPdfCanSecure) != 0; }

void CEditCommands::ShowText(int id) { GetMessageBoxPort().Show(nullptr, GetLocalize().GetMessageText(id), "", MB_OK); }

void CEditCommands::WaitCursor(bool on) const {
  // The host is optional; without one the cursor is simply left alone.
  if (host_) host_->SetWaitCursor(on);
}

}  // namespace vorta3
