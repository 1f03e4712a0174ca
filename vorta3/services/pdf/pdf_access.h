// How the program reaches PDF files: the engine owner (one engine for the
// run of the program: Folvex when it is installed, else the read-only
// Pagelift engine) and the access object in front of it, which finds the
// passwords a file needs -- from the page list's security records, else by
// asking the user until the engine accepts one -- before each page or
// security operation. Passwords are held only as shared secrets, never
// logged, and a client of the program is never asked.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pages/pdf_page_access.h"
#include "vorta3/services/pages/secret_text.h"
#include "vorta3/services/pdf/pdf_engine.h"

namespace vorta3 {

class CPageManager;

class CPdfEngineHolder {
 public:
  // Takes the given engine (none: every operation gives 0).
  explicit CPdfEngineHolder(std::unique_ptr<CPdfEngine> engine);
  virtual ~CPdfEngineHolder();
  CPdfEngineHolder(const CPdfEngineHolder&) = delete;
  CPdfEngineHolder& operator=(const CPdfEngineHolder&) = delete;

  // The engine this machine offers: Folvex when installed, else Pagelift.
  static std::unique_ptr<CPdfEngine> ChooseEngine();
  static bool IsComEngineAvailable();

  int Initialize();
  void Uninitialize();
  int GetCapabilities() const;
  int GetPageCount(std::string_view file, std::string_view user, std::string_view owner);
  int InsertPages(std::string_view target, std::string_view tUser, std::string_view tOwner, int after,
                  std::string_view source, std::string_view sUser, std::string_view sOwner, int first, int count,
                  int bookmarks);
  int ReplacePages(std::string_view target, std::string_view tUser, std::string_view tOwner, int first,
                   std::string_view source, std::string_view sUser, std::string_view sOwner, int firstSource,
                   int count, int merge);
  virtual int Encrypt(std::string_view file, const PDFInfo& info);
  virtual int IsEncrypted(std::string_view file);
  virtual int CreateFromPages(std::string_view target, int pagesInTarget, std::string_view source,
                              std::string_view sUser, std::string_view sOwner, int sourcePage, int newFile, int angle);

  CPdfEngine* Engine() const { return engine_.get(); }
  // Puts another engine in place (start-up's choice, tests).
  void SetEngine(std::unique_ptr<CPdfEngine> engine) { engine_ = std::move(engine); }

 protected:
  std::unique_ptr<CPdfEngine> engine_;
};

// How the access layer asks for a password: the password dialog in the
// program, a script in tests.
class IPdfPasswordPrompt {
 public:
  virtual ~IPdfPasswordPrompt() = default;
  // Mode 0 asks for the password that opens the file, mode 1 for the owner
  // password. False when the user cancelled; `typed` holds what was typed.
  virtual bool AskPassword(std::string_view file, int mode, SharedSecret& typed) = 0;
};

class CPdfAccess : public CPdfEngineHolder, public IPdfPageAccess, public pagefiles::IPdfPageImageReader {
 public:
  explicit CPdfAccess(std::unique_ptr<CPdfEngine> engine, CPageManager& pages);
  ~CPdfAccess() override;

  void SetPrompt(IPdfPasswordPrompt* prompt) { prompt_ = prompt; }
  // Cleared while a client drives the program: no dialog, empty passwords.
  void SetPromptEnabled(bool enabled) { promptFlag_ = enabled ? 1 : 0; }
  // Makes this object the PDF layer the page-file services call.
  void Register();

  // 0 to go on, -1 when the user cancelled. The passwords found or typed
  // are put into `user` and `owner`.
  int AskPassword(std::string_view file, int mode, SharedSecret& user, SharedSecret& owner);

  using CPdfEngineHolder::GetPageCount;
  using CPdfEngineHolder::InsertPages;
  using CPdfEngineHolder::ReplacePages;
  int GetPageCount(const std::string& file) override;
  bool RefusalTold() const override { return refusalTold_; }
  int GetPageImage(std::string_view file, int page, PdfPageImage& image);
  int ZELInsertPages(std::string_view target, int after, std::string_view source, int first, int count,
                     int bookmarks);
  int ZELReplacePage(std::string_view target, int first, std::string_view source, int firstSource, int count,
                     int merge);
  int ZELDeletePages(std::string_view file, int first, int count);
  int RemoveSecurity(std::string_view file);
  int ChangeSecurity(std::string_view file, const PDFInfo& info);
  int CheckOwnerAuthority(std::string_view file, const PDFInfo& info);

  int CanCreate() const { return Capability(kPdfCanCreate); }
  int CanDelete() const { return Capability(kPdfCanDelete); }
  int CanInsert() const { return Capability(kPdfCanInsert); }
  int CanAppend() const { return Capability(kPdfCanAppend); }
  int CanReplace() const { return Capability(kPdfCanReplace); }
  int CanMovePages() const { return Capability(kPdfCanMovePages); }
  int CanSecure() const { return Capability(kPdfCanSecure); }

  // The page-file services' view.
  bool InsertPages(const std::string& target, int after, const std::string& source, int firstSource,
                   int count) override;
  bool ReplacePages(const std::string& target, int first, const std::string& source, int firstSource,
                    int count) override;
  bool DeletePages(const std::string& file, int first, int count) override;
  bool GetPageImage(const std::string& file, int page, pagefiles::PdfPageImage& image) override;

 private:
  int Capability(int bit) const { return GetCapabilities() & bit; }
  bool Prompting() const;
  // Shows text `id` in a message box.
  static void ShowText(int id);
  // After a page count or page image of `file` that failed: the message for
  // a file refused for what it is (another producer's, an encryption not
  // read, damaged: that one names the file and is all the user needs).
  // `opened`: the file gave pages before (only one of them failed now).
  void ShowWhyRefused(std::string_view file, bool opened);

  CPageManager& pages_;
  IPdfPasswordPrompt* prompt_ = nullptr;
  int promptFlag_ = 1;
  // Whether the last refusal was told naming its file (see RefusalTold).
  bool refusalTold_ = false;
  // Damaged files the user was told of, until a count finds them whole.
  std::set<std::string> damagedTold_;
};

// Turns an engine's page image (padded lines, bottom line first) into the
// page services' form (unpadded lines, top line first). False for a record
// whose sizes do not agree with its pixels.
bool ToServicePageImage(const PdfPageImage& image, pagefiles::PdfPageImage& out);

// The program's PDF access: the engine is chosen by InitPdfAccess at start-up.
extern CPdfAccess g_PdfAccess;
// Chooses the engine, initialises it and registers g_PdfAccess with the page
// services; once, at start-up.
void InitPdfAccess();

}  // namespace vorta3
