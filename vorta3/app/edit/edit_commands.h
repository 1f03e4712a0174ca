// The page-edit commands of the application: Delete Page, Close File, Close
// All, Insert File and Replace File, the page move of the thumbnail strip,
// Save As, Undo and Redo and the data-log corrections, with the protocol
// every edit follows (backups first, the list of edited files, the question
// to keep or revert them). Page files change on disk at once; each change
// replaces a file whole, so a file is always as it was or wholly edited.
// Dialogs, windows and the PDF layer are reached through ports; no widgets.
#pragma once

#include <string>
#include <vector>

#include "vorta3/app/edit/do_manager.h"
#include "vorta3/app/edit/edit_ports.h"
#include "vorta3/app/scan/commands/scan_command_ids.h"  // ID_FILE_OPEN
#include "vorta3/app/shell/vorta3_app.h"

namespace vorta3 {

class CDataLogFile;

// Commands of this file.
inline constexpr int ID_FILE_SAVE_AS = 32782;
inline constexpr int ID_EDIT_UNDO = 32820;
inline constexpr int ID_EDIT_REDO = 32821;
inline constexpr int ID_PAGE_DELETE = 32828;
inline constexpr int ID_INSERT_FILE = 32819;
inline constexpr int ID_REPLACE_FILE = 32838;
inline constexpr int ID_FILE_CLOSE = 32843;
inline constexpr int ID_FILE_CLOSE_ALL = 32844;
inline constexpr int ID_THUMB_DELETE = 32835;
inline constexpr int ID_PDF_SECURITY = 32831;
inline constexpr int ID_PDF_REMOVE_SECURITY = 32839;
// Program error codes.
inline constexpr int kErrSaveAsCancelled = -8000;
inline constexpr int kErrEditFailed = -8001;

class CEditCommands final : public IPageEditGuard {
 public:
  CEditCommands(CVorta3App& app, CDataLogFile& barcodeLog, CDataLogFile& ocrLog);
  ~CEditCommands() override;
  CEditCommands(const CEditCommands&) = delete;
  CEditCommands& operator=(const CEditCommands&) = delete;

  void SetHost(IPageWindowHost* host) { host_ = host; }
  void SetDialogs(IEditDialogs* dialogs) { dialogs_ = dialogs; }
  void SetPdf(IPdfEditPort* pdf) { pdf_ = pdf; }

  // ---- the command catalogue ----------------------------------------------------
  static bool Handles(int command);
  bool IsCommandEnabled(int command) const;
  // Whether the PDF layer can secure files (its security commands are offered).
  bool CanSecurePdf() const;
  // The menu text of Undo and Redo ("Undo - Delete Pages"); empty for others.
  std::string MenuText(int command) const;
  void OnCommand(int command);

  // ---- the page-edit protocol --------------------------------------------------------
  // Backups of `file` and the logs before an edit with op code `op`; 0 go
  // on, -1 stopped (text 41 shown, nothing changed).
  int BeginPageEdit(int op, const std::string& file) override;
  bool CanScanIntoFile(int mask) const override { return CanEditFileOf(mask); }
  // The files changed since they were opened, each once.
  std::vector<std::string> EditedFiles() const;
  // Asks for each edited file whether to keep its changes (text 710); 0
  // done, -1 cancelled (files answered before keep their answer).
  int SaveOrRevertEdits() override;
  // Forgets every undo state of the page files (a new document), of the logs.
  void ResetPageUndo() override;
  void ResetLogUndo() override;
  DoManagers& Undo() { return undo_; }

  // ---- the commands ---------------------------------------------------------------------
  void OnDeletePage();
  void OnCloseFile();
  void OnCloseAll();
  void OnUndo();
  void OnRedo();
  void OnInsertFile();
  void OnReplaceFile();
  void OnFileOpen();
  void OnPdfSecurity();
  void OnRemovePdfSecurity();
  // 0 saved, -8000 cancelled, -8001 a write or copy failed (nothing replaced).
  int FileSaveAs();
  // The drop of a thumbnail onto another page of the same file: the checks
  // of the strip, then MovePageInFile.
  int OnThumbnailDrop(int from, int to, int before);
  // 1 moved (or nothing to move), 0 not moved, -1 no backup could be made.
  int MovePageInFile(int from, int to, int before);

  // Puts `reference` (a page of another file) into `file` as page n; 0, or
  // the negative code of the failing step (-8001 a PDF edit failed).
  int InsertPageFromFile(const std::string& reference, const std::string& file, int n);
  // Overwrites page k + i of `file` with `reference`; 0, or a negative code.
  int ReplacePageFromFile(const std::string& reference, const std::string& file, int k, int i);

  // ---- what the data-log correction dialog asks of the application ----------------------
  // Renames a page file and carries the rename into the undo copies; 0 or -1.
  int SetFileName4DataLogFile(const std::string& oldName, const std::string& newName);
  // Carries a corrected text into the undo copy of the barcode or OCR log; 0 or -1.
  int ReviseBarcodeUndo(const std::string& file, const std::string& text);
  int ReviseOcrUndo(const std::string& file, const std::string& text);

 private:
  // Keeping or reverting one edited file's changes (its page file and its
  // rows of the logs); false when a revert could not be made.
  void KeepEdits(const std::string& file);
  bool RevertEdits(const std::string& file);
  void ForgetEditedFile(const std::string& file);
  // The logs' first states are dropped once no edited file needs them.
  void DropLogFirstStatesWhenDone();
  // Pages of a file now: TIFF by its directories, PDF through the PDF layer.
  int CountPages(const std::string& file) const;
  bool CanEditFileOf(int mask) const;
  // The reference of the current page, split.
  bool CurrentPage(std::string& file, int& page) const;
  // Renames the list's entries of `file` to file(1), file(2), ...; the index
  // of the first (the count when none) and the number of the last.
  int RenumberFile(const std::string& file, int* lastNumber = nullptr);
  // Shows page n after a change of the list (forcing a reload).
  void ShowAfterEdit(int n, bool keepGroup);
  void ReportLogError(const CDataLogFile& log) const;
  int ReviseUndoCopy(CDataLogFile& log, CDoManager& undo, const std::string& file, const std::string& text,
                     bool rename);
  int CopySourcePages(bool replace, std::vector<std::string>& references, PageChoice& choice);
  void WaitCursor(bool on) const;
  // A message box with a text of the table.
  static void ShowText(int id);

  CVorta3App& app_;
  CDataLogFile& barcodeLog_;
  CDataLogFile& ocrLog_;
  IPageWindowHost* host_ = nullptr;
  IEditDialogs* dialogs_ = nullptr;
  IPdfEditPort* pdf_ = nullptr;
  DoManagers undo_;
  std::vector<std::string> editedFiles_;
};

}  // namespace vorta3
