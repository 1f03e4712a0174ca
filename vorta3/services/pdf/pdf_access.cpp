/*
 * Stands between the program and its PDF engine: it finds a file's passwords, in the page list or
 * by asking the user, and runs the engine's operation with them. CPdfEngineHolder owns the engine
 * and answers 0 when there is none; CPdfAccess adds the passwords, the message boxes and the plain
 * yes-or-no calls of the page services. Its file operations call AskPassword first and stop on -1.
 * The one global object starts without an engine, so InitPdfAccess has to run before it can do any
 * work.
 */
#include "vorta3/services/pdf/pdf_access.h"

#include <cstring>

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pdf/com_pdf_engine.h"
#include "vorta3/services/pdf/pagelift_pdf_engine.h"

namespace vorta3 {

namespace {

constexpr int kTextWrongPassword = 646;
constexpr int kTextNotOurFile = 663;
constexpr int kTextUnsupportedEncryption = 835;
constexpr int kTextPagesMissing = 878;
constexpr int kTextDamagedNoPage = 879;
// The resolution GetPageImage asks for; an engine may disregard it, as the Pagelift one does.
constexpr int kDialogDpi = 300;

// The file name as the page list keeps it.
std::string Name(std::string_view file) { return std::string(file); }

}  // namespace

// ---- the engine owner ------------------------------------------------------------

CPdfEngineHolder::CPdfEngineHolder(std::unique_ptr<CPdfEngine> engine) : engine_(std::move(engine)) {}
CPdfEngineHolder::~CPdfEngineHolder() = default;

bool CPdfEngineHolder::IsComEngineAvailable() { return IsFolvexInstalled(); }

// The Folvex engine is taken whenever it is installed; the Pagelift engine is the fallback, and it
// can only read.
std::unique_ptr<CPdfEngine> CPdfEngineHolder::ChooseEngine() {
  if (IsComEngineAvailable()) return std::make_unique<CComPdfEngine>();
  return std::make_unique<CPageliftPdfEngine>();
}

int CPdfEngineHolder::Initialize() { return engine_ ? engine_->Initialize() : 0; }
void CPdfEngineHolder::Uninitialize() {
  if (engine_) engine_->Uninitialize();
}
int CPdfEngineHolder::GetCapabilities() const { return engine_ ? engine_->GetCapabilities() : 0; }

int CPdfEngineHolder::GetPageCount(std::string_view file, std::string_view user, std::string_view owner) {
  return engine_ ? engine_->GetPageCount(file, user, owner) : 0;
}

// The holder's calls take passwords from the caller and never prompt; ZELInsertPages is the way in
// that looks them up first.
int CPdfEngineHolder::InsertPages(std::string_view target, std::string_view tUser, std::string_view tOwner,
                                  int after, std::string_view source, std::string_view sUser,
                                  std::string_view sOwner, int first, int count, int bookmarks) {
  return engine_ ? engine_->InsertPagesRetry(target, tUser, tOwner, after, source, sUser, sOwner, first, count,
                                             bookmarks)
                 : 0;
}

int CPdfEngineHolder::ReplacePages(std::string_view target, std::string_view tUser, std::string_view tOwner,
                                   int first, std::string_view source, std::string_view sUser,
                                   std::string_view sOwner, int firstSource, int count, int merge) {
  return engine_ ? engine_->ReplacePagesRetry(target, tUser, tOwner, first, source, sUser, sOwner, firstSource,
                                              count, merge)
                 : 0;
}

int CPdfEngineHolder::Encrypt(std::string_view file, const PDFInfo& info) {
  return engine_ ? engine_->Encrypt(file, info) : 0;
}

int CPdfEngineHolder::IsEncrypted(std::string_view file) { return engine_ ? engine_->IsEncrypted(file) : 0; }

int CPdfEngineHolder::CreateFromPages(std::string_view target, int pagesInTarget, std::string_view source,
                                      std::string_view sUser, std::string_view sOwner, int sourcePage, int newFile,
                                      int angle) {
  return engine_ ? engine_->CreateFromPages(target, pagesInTarget, source, sUser, sOwner, sourcePage, newFile, angle)
                 : 0;
}

// ---- the access object ---------------------------------------------------------------

CPdfAccess::CPdfAccess(std::unique_ptr<CPdfEngine> engine, CPageManager& pages)
    : CPdfEngineHolder(std::move(engine)), pages_(pages) {}

CPdfAccess::~CPdfAccess() = default;

// Hands out this object's own address for both roles, so the object must outlive its use by the
// page services. The program's global object does.
void CPdfAccess::Register() {
  pagefiles::SetPdfPageAccess(this);
  pagefiles::SetPdfPageImageReader(this);
}

// All three must hold before a dialog may appear: prompting switched on, no API mode, and a prompt
// object to show it.
bool CPdfAccess::Prompting() const { return promptFlag_ != 0 && !IsAPIMode() && prompt_ != nullptr; }

void CPdfAccess::ShowText(int id) { AppMessageBox(nullptr, GetLocalize().GetMessageText(id), false); }

// Mode 1 looks for the owner password, mode 0 for whatever opens the file. 0 means go on and -1
// means a needed password was not given. 0 does not promise a password: the file may need none, or
// asking may be ruled out, and the engine then decides with what it gets.
int CPdfAccess::AskPassword(std::string_view file, int mode, SharedSecret& user, SharedSecret& owner) {
  // Cleared before the early return, so a caller that goes on after 0 passes empty passwords and
  // not leftovers.
  user.reset();
  owner.reset();
  if (!engine_ || (GetCapabilities() & kPdfCanSecure) == 0 || promptFlag_ == 0 || IsAPIMode()) return 0;
  const std::string name = Name(file);
  PDFInfo cached;
  pages_.GetPDFinfoByFile(name.c_str(), cached);
  user = cached.szUserPassward;
  owner = cached.szOwnerPassward;
  // bEncryption doubles as the mark that the page list has an entry for this file; entries added
  // below are stored with it set to 1.
  const bool known = cached.bEncryption != 0;

  if (mode == 1) {
    if (engine_->IsEncrypted(file) == 0) return 0;
    // A stored owner password, or an entry saying the file has none, settles the matter without a
    // dialog.
    if (known && (!SecretView(owner).empty() || cached.bOEncryption == 0)) return 0;
    // Asks again until CheckOwnerPassword accepts the text or the user gives up. The accepted
    // password goes only to the caller here; CheckOwnerAuthority is what stores it.
    for (;;) {
      SharedSecret typed;
      if (!Prompting() || !prompt_->AskPassword(file, 1, typed)) return -1;
      if (engine_->CheckOwnerPassword(file, SecretView(user), SecretView(typed))) {
        owner = typed;
        return 0;
      }
      ShowText(kTextWrongPassword);
    }
  }

  int result = 0;
  const bool needed = engine_->NeedsPassword(file) != 0;
  // The entry is enough if it holds either password or records that one of them is not set. With
  // both flags set and both passwords empty it is of no help, and the user is asked.
  const bool fromList = known && (!SecretView(user).empty() || cached.bUEncryption == 0 ||
                                  !SecretView(owner).empty() || cached.bOEncryption == 0);
  if (needed && !fromList) {
    for (;;) {
      SharedSecret typed;
      if (!Prompting() || !prompt_->AskPassword(file, 0, typed)) {
        result = -1;
        break;
      }
      // The owner argument stays empty on purpose: OpenSecure would otherwise test that password
      // in place of the typed one.
      if (engine_->CheckUserPassword(file, SecretView(typed), "")) {
        user = typed;
        break;
      }
      ShowText(kTextWrongPassword);
    }
  }
  // Files new to the page list are looked up even when they opened without a password, so later
  // calls find an entry. Unencrypted files make GetSecurityInfo return 0, get no entry and are
  // examined again next time.
  if (!known) {
    PDFInfo info;
    if (engine_->GetSecurityInfo(file, SecretView(user), SecretView(owner), info)) {
      if (info.Authority == 1) {
        // The typed password gave owner rights: it is kept as the owner's.
        owner = user;
        user.reset();
      } else {
        owner.reset();
      }
      // Taken after the swap above, so the entry stores the password under its final role. The
      // std::string copies give the terminated text that c_str() needs.
      const std::string u(SecretView(user)), o(SecretView(owner));
      pages_.AddPasswordEntry(name.c_str(), u.c_str(), o.c_str(), info.Level, info.lFlag, info.Authority, 1,
                              info.bUEncryption, info.bOEncryption);
    }
  }
  return result;
}

// A file refused for what it is says so; other failures pass on silently.
void CPdfAccess::ShowWhyRefused(std::string_view file, bool opened) {
  // The engine's last error belongs to its latest call, so this must run right after the failed
  // one. Both callers have already checked that there is an engine.
  switch (const std::int16_t status = engine_->GetLastError()) {
    // The reason comes with the file's name, in one box: the caller then
    // has nothing left to tell.
    case kPdfStatusNotOurs:
    case kPdfStatusUnsupportedSecurity: {
      const int text = status == kPdfStatusNotOurs ? kTextNotOurFile : kTextUnsupportedEncryption;
      AppMessageBox(nullptr, std::string(file) + "\n" + GetLocalize().GetMessageText(text), false);
      refusalTold_ = true;
      break;
    }
    case kPdfStatusDamaged: {
      WriteAppLogSD("CPdfAccess: %s is damaged (status %d)", std::string(file).c_str(), status);
      // A file that gave no page shows none: it is told as not opened.
      const int text = opened ? kTextPagesMissing : kTextDamagedNoPage;
      AppMessageBox(nullptr, std::string(file) + "\n" + GetLocalize().GetMessageText(text), false);
      refusalTold_ = true;
      break;
    }
    // Other causes show no box and leave refusalTold_ as it was, so the caller can still report
    // the failure itself.
    default: break;
  }
}

int CPdfAccess::GetPageCount(const std::string& file) {
  // Reset before anything can return, so that after a count the flag speaks of this call alone.
  refusalTold_ = false;
  if (!engine_) return 0;
  SharedSecret user, owner;
  if (AskPassword(file, 0, user, owner) == -1) return 0;
  const int count = engine_->GetPageCount(file, SecretView(user), SecretView(owner));
  if (count == 0) ShowWhyRefused(file, false);
  // A damaged file opens with the pages that can be read; the user is told
  // once, not at every count taken while it stays as it is.
  if (count > 0 && !engine_->PagesMissing()) damagedTold_.erase(file);
  // insert().second is true only when the name was not yet in the set. Three counts of a damaged
  // file give one box; a later count with all pages present erases the name, and new damage is
  // then told again.
  if (count > 0 && engine_->PagesMissing() && damagedTold_.insert(file).second) {
    WriteAppLogS("CPdfAccess: pages are missing from %s", file.c_str());
    AppMessageBox(nullptr, file + "\n" + GetLocalize().GetMessageText(kTextPagesMissing), false);
  }
  return count;
}

int CPdfAccess::GetPageImage(std::string_view file, int page, PdfPageImage& image) {
  if (!engine_) return 0;
  SharedSecret user, owner;
  if (AskPassword(file, 0, user, owner) == -1) return 0;
  const int done = engine_->RenderPageRetry(file, SecretView(user), SecretView(owner), page, image, kDialogDpi);
  // Passing true picks the text about missing pages for a damaged file, since the file itself is
  // taken to be open and only this page failed.
  if (done == 0) ShowWhyRefused(file, true);
  return done;
}

int CPdfAccess::ZELInsertPages(std::string_view target, int after, std::string_view source, int first, int count,
                               int bookmarks) {
  if (!engine_) return 0;
  SharedSecret tUser, tOwner, sUser, sOwner;
  // Both files' passwords are settled before the engine touches either, so giving up on the source
  // leaves the target unchanged. If the target is refused, the source is not asked about.
  if (AskPassword(target, 0, tUser, tOwner) == -1 || AskPassword(source, 0, sUser, sOwner) == -1) return 0;
  return engine_->InsertPagesRetry(target, SecretView(tUser), SecretView(tOwner), after, source, SecretView(sUser),
                                   SecretView(sOwner), first, count, bookmarks);
}

int CPdfAccess::ZELReplacePage(std::string_view target, int first, std::string_view source, int firstSource,
                               int count, int merge) {
  if (!engine_) return 0;
  SharedSecret tUser, tOwner, sUser, sOwner;
  // As with inserting, -1 for either file ends the call before any page is replaced.
  if (AskPassword(target, 0, tUser, tOwner) == -1 || AskPassword(source, 0, sUser, sOwner) == -1) return 0;
  return engine_->ReplacePagesRetry(target, SecretView(tUser), SecretView(tOwner), first, source, SecretView(sUser),
                                    SecretView(sOwner), firstSource, count, merge);
}

int CPdfAccess::ZELDeletePages(std::string_view file, int first, int count) {
  if (!engine_) return 0;
  SharedSecret user, owner;
  if (AskPassword(file, 0, user, owner) == -1) return 0;
  return engine_->DeletePages(file, SecretView(user), SecretView(owner), first, count);
}

int CPdfAccess::RemoveSecurity(std::string_view file) {
  if (!engine_) return 0;
  SharedSecret user, owner;
  // Mode 1, because the engine may need the owner password to lift the encryption; a password that
  // only opens the file may not be enough.
  if (AskPassword(file, 1, user, owner) == -1) return 0;
  if (!engine_->RemoveSecurity(file, SecretView(user), SecretView(owner))) return 0;
  // The entry is dropped only after the save succeeded; kept any longer, it would still describe
  // the file as encrypted and supply passwords that no longer apply.
  pages_.ClearPDFinfoByFile(Name(file).c_str());
  return 1;
}

int CPdfAccess::ChangeSecurity(std::string_view file, const PDFInfo& info) {
  if (!engine_) return 0;
  SharedSecret user, owner;
  // Mode 0 asks only for what opens the file. The owner password passed on comes from the page
  // list, or is the typed one if it proved to give owner rights, and ModifyEncryption needs it to
  // be accepted.
  if (AskPassword(file, 0, user, owner) == -1) return 0;
  return engine_->ChangeSecurity(file, SecretView(user), SecretView(owner), info);
}

int CPdfAccess::CheckOwnerAuthority(std::string_view file, const PDFInfo& info) {
  if (!engine_) return 0;
  SharedSecret user, owner;
  if (AskPassword(file, 1, user, owner) == -1) return 0;
  const int r = engine_->CheckOwnerAuthority(file, SecretView(user), SecretView(owner), info);
  // 2 means the file has no encryption: a success, but with nothing to store in the page list.
  if (r == 2) return 1;
  if (r != 1) return 0;
  const std::string name = Name(file);
  PDFInfo cached;
  pages_.GetPDFinfoByFile(name.c_str(), cached);
  const std::string u(SecretView(user)), o(SecretView(owner));
  // A file without an entry gets a full one, with the settings taken from the caller's info, and
  // the cache is applied. An existing entry only has an empty owner password filled in; one that
  // is already there is not overwritten.
  if (cached.bEncryption == 0) {
    pages_.AddPasswordEntry(name.c_str(), u.c_str(), o.c_str(), info.Level, info.lFlag, info.Authority, 1,
                            info.bUEncryption, info.bOEncryption);
    pages_.ApplyPasswordCache();
  } else if (SecretView(cached.szOwnerPassward).empty()) {
    pages_.SetOwnerPasswordByFile(name.c_str(), o.c_str());
  }
  return 1;
}

// ---- the page services' view ------------------------------------------------------------

bool CPdfAccess::InsertPages(const std::string& target, int after, const std::string& source, int firstSource,
                             int count) {
  // The page services know no bookmarks option, so 0 is passed, and the engine's number becomes a
  // plain yes or no.
  return ZELInsertPages(target, after, source, firstSource, count, 0) != 0;
}

bool CPdfAccess::ReplacePages(const std::string& target, int first, const std::string& source, int firstSource,
                              int count) {
  return ZELReplacePage(target, first, source, firstSource, count, 0) != 0;
}

bool CPdfAccess::DeletePages(const std::string& file, int first, int count) {
  return ZELDeletePages(file, first, count) != 0;
}

bool CPdfAccess::GetPageImage(const std::string& file, int page, pagefiles::PdfPageImage& image) {
  PdfPageImage rendered;
  // The rendering goes through the overload that finds the passwords and tells the user why a page
  // failed; on failure image is left untouched.
  if (GetPageImage(std::string_view(file), page, rendered) == 0) return false;
  return ToServicePageImage(rendered, image);
}

// Converts the engine's record, with bottom-up and possibly padded lines, into the services'
// record with top-down lines and no padding. out is assigned only at the end, so a rejected image
// leaves it as it was.
bool ToServicePageImage(const PdfPageImage& image, pagefiles::PdfPageImage& out) {
  const int bpp = image.samples * image.bits;
  // Accepted are 1 sample of 1 or 8 bits and 3 samples of 8 bits, that is 1, 8 or 24 bits per
  // pixel.
  if (!((image.samples == 1 && (image.bits == 1 || image.bits == 8)) || (image.samples == 3 && image.bits == 8)))
    return false;
  if (image.width <= 0 || image.height <= 0) return false;
  // Bits are rounded up to whole bytes: 5 pixels at 24 bits are 120 bits, or 15 bytes. If the
  // record pads that to 16, two rows must hold exactly 32 bytes, and the result holds 30.
  const std::uint64_t line = (static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(bpp) + 7) / 8;
  const auto padded = static_cast<std::uint64_t>(image.bytesPerLine);
  // The exact match of the total is what keeps the copies below inside the source buffer.
  if (padded < line || padded * static_cast<std::uint64_t>(image.height) != image.pixels.size()) return false;
  pagefiles::PdfPageImage made;
  made.width = image.width;
  made.length = image.height;
  made.samples = image.samples;
  made.bits = image.bits;
  made.resolution = image.resolution;
  made.pixels.resize(static_cast<std::size_t>(line * static_cast<std::uint64_t>(image.height)));
  // The record's lines run bottom-up: turned once, here.
  for (int i = 0; i < image.height; ++i) {
    // Source steps use the padded length and target steps the bare one; with 2 rows, target row 0
    // is read from source offset padded.
    std::memcpy(made.pixels.data() + static_cast<std::size_t>(i) * line,
                image.pixels.data() + static_cast<std::size_t>(image.height - 1 - i) * padded,
                static_cast<std::size_t>(line));
  }
  out = std::move(made);
  return true;
}

// ---- the program's one access object -------------------------------------------------------

CPdfAccess g_PdfAccess(nullptr, g_PageManager);

// Gives the global object its engine at start-up; until then its operations return 0 because
// engine_ is null.
void InitPdfAccess() {
  // The program's own PDF engine is registered as installing the suite would,
  // so that a user never has a step of their own to take.
  RegisterFolvexWhenMissing();
  // The order matters: ChooseEngine asks whether Folvex is installed, so the registration has to
  // come first, and the engine is set and initialized before Register lets the page services reach
  // it.
  g_PdfAccess.SetEngine(CPdfEngineHolder::ChooseEngine());
  g_PdfAccess.Initialize();
  g_PdfAccess.Register();
}

}  // namespace vorta3
