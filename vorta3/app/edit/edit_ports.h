// What the page-edit commands need of the rest of the program: the dialogs
// that ask which files and pages, and the PDF layer that edits PDF files.
// The program gives Qt dialogs and the PDF access object; tests script them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vorta3/services/pages/page_info.h"
#include "vorta3/services/pages/secret_text.h"
#include "vorta3/services/pdf/pdf_engine.h"

namespace vorta3 {

// ---- dialogs ---------------------------------------------------------------------

// The answer of the Save As dialog.
struct SaveAsChoice {
  std::string path;        // the chosen path, folder and name as typed
  int typeIndex = 2;       // 0 TIFF, 1 BMP, 2 PDF, 3 JPEG (the filter index - 1)
  int multiPage = 1;       // General\FileSaveas_IsMalti as the dialog left it
  int pageChoice = 0;      // 0 all pages, 1 the current page, 2 the typed list
  std::vector<std::uint16_t> pages;  // the typed list (1-based list positions)
};

// The answer of the Insert File and Replace File dialogs.
struct PageChoice {
  int where = 0;           // Insert File: 0 before, 1 after the current page, else at the end
  int which = 0;           // 0 all offered pages, 1 the previewed one, 2 the typed list
  int previewIndex = 0;    // 0-based into the offered references
  std::vector<std::uint16_t> pages;  // 1-based positions in the offered references
};

// The answer of the PDF security dialog. 128-bit keys unless the user
// chose 40 bits.
struct PdfSecurityChoice {
  bool openPassword = false;         // a password to open the document
  SharedSecret userPassword;
  bool permissionsPassword = false;  // a password for permissions and password changes
  SharedSecret ownerPassword;
  int keyLength = 128;
  bool denyPrint = false, denyEdit = false;
};

class IEditDialogs {
 public:
  virtual ~IEditDialogs() = default;
  // The open-file dialog (several files, filter text 199) starting in
  // `folder` (empty: the system's default); false when cancelled.
  virtual bool ChooseFiles(const std::string& folder, std::vector<std::string>& files) = 0;
  // The Save As dialog with the last name, folder and type; false when cancelled.
  virtual bool AskSaveAs(const std::string& name, const std::string& folder, int typeIndex, SaveAsChoice& choice) = 0;
  // The Insert File (replace false) or Replace File dialog over the offered
  // page references; false when it did not end with OK.
  virtual bool AskPages(const std::vector<std::string>& references, bool replace, PageChoice& choice) = 0;
  // The existing-file question of Save As for `name`: 0 cancel, 1 write it
  // (the name may be changed to another); `all` is set when every later
  // question is to be answered the same.
  virtual int ConfirmOverwrite(std::string& name, bool& all) = 0;
  // The PDF security dialog over the present settings of `file` (named
  // without a page suffix); false for Cancel.
  virtual bool AskPdfSecurity(const std::string& file, const PDFInfo& current, PdfSecurityChoice& choice) = 0;
};

// ---- the PDF layer ---------------------------------------------------------------

class IPdfEditPort {
 public:
  virtual ~IPdfEditPort() = default;
  // The engine's capability bits (kPdfCan*, pdf_engine.h).
  virtual int GetCapabilities() = 0;
  // Pages of the file; 0 or less when it cannot be read.
  virtual int GetPageCount(const std::string& file) = 0;
  // Nonzero when the file is encrypted or cannot be read.
  virtual int IsEncrypted(const std::string& file) = 0;
  // Each edit replaces the file whole or leaves it as it was; true when done.
  virtual bool DeletePages(const std::string& file, int first, int count) = 0;
  // Puts `count` pages of `source` from `firstSource` after page `after` (0: in front).
  virtual bool InsertPages(const std::string& target, int after, const std::string& source, int firstSource,
                           int count) = 0;
  virtual bool ReplacePages(const std::string& target, int first, const std::string& source, int firstSource,
                            int count) = 0;
  // Copies page `page` of `file` (opened with the passwords of `security`,
  // turned by `angle`) into `target` as its page `index` + 1 (a new file
  // when `newFile`); 0, or a negative code.
  virtual int CreateFromPages(const std::string& target, int index, const std::string& file,
                              const PDFInfo& security, int page, bool newFile, int angle) = 0;
  // Security: asks for the owner password when the file needs it (1 given,
  // 0 not); encrypts a plain file, changes an encrypted one's settings,
  // removes them. Each nonzero when done.
  virtual int CheckOwnerAuthority(const std::string& file, const PDFInfo& info) = 0;
  virtual int Encrypt(const std::string& file, const PDFInfo& info) = 0;
  virtual int ChangeSecurity(const std::string& file, const PDFInfo& info) = 0;
  virtual int RemoveSecurity(const std::string& file) = 0;
};

}  // namespace vorta3
