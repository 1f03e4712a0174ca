// PDF security of the pages in the list, the runs of pages that the menus'
// permissions look at, and the password cache.
#include "vorta3/services/pages/page_manager.h"

#include <new>
#include <string_view>

#include "platform/text_codec.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/pages/pages_limits.h"

namespace vorta3 {


namespace {

std::string FileOf(const PageInfo& page) {
  return page.szFileName ? FileOfReference(*page.szFileName) : std::string();
}

// Lets callers pass either a plain file or a page reference; null becomes an empty string.
std::string FileArgument(const char* file) {
  return file ? FileOfReference(file) : std::string();
}

bool IsPdfName(std::string_view file) { return IsPdfFile(file); }


}  // namespace

// Visits the first page of each run, and that page's security block alone speaks for the whole
// run. Pages of files A, A, B, A make three runs, so a file split by another is visited again. The
// template is defined in this source file, so only code here can use it.
template <typename Visit>
void CPageManager::ForEachRun(Visit visit) const {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    const std::string file = FileOf(pages_[i]);
    // Comparing with the previous page is enough, because a run is by definition unbroken.
    if (i > 0 && vd::platform::EqualsIgnoreCase(file, FileOf(pages_[i - 1]))) continue;
    const bool encryptedPdf = IsPdfName(file) && pages_[i].PDFinfo.bEncryption == 1;
    if (!visit(pages_[i], IsPdfName(file), encryptedPdf)) return;
  }
}

// Gives each page of the file the same block. The result is -1 when no page matches.
int CPageManager::SetPDFinfoByFile(const char* file, const PDFInfo& info) {
  const std::string wanted = FileArgument(file);
  int result = -1;
  // Pages without a name also have an empty file part, so an empty argument would otherwise match
  // them.
  if (wanted.empty()) return result;
  for (int i = 0; i < GetCount(); ++i) {
    if (vd::platform::EqualsIgnoreCase(FileOf(pages_[static_cast<std::size_t>(i)]), wanted)) result = SetPDFinfo(i, info);
  }
  return result;
}

// The first page of the file with a nonzero encryption flag supplies the block. Otherwise the
// result is 0 and the output is blank, never left over from the caller.
int CPageManager::GetPDFinfoByFile(const char* file, PDFInfo& out) const {
  out = PDFInfo{};
  const std::string wanted = FileArgument(file);
  for (const PageInfo& page : pages_) {
    if (page.PDFinfo.bEncryption != 0 && vd::platform::EqualsIgnoreCase(FileOf(page), wanted)) {
      out = page.PDFinfo;
      return 1;
    }
  }
  return 0;
}

// The flags, level and permissions drop to 0, so GetPDFinfoByFile no longer finds these pages. An
// empty argument returns 0, but a file with no page in the list returns -1.
int CPageManager::ClearPDFinfoByFile(const char* file) {
  if (file == nullptr || *file == '\0') return 0;
  PDFInfo cleared;
  cleared.szUserPassward = MakeSecret(std::string_view());
  cleared.szOwnerPassward = MakeSecret(std::string_view());
  return SetPDFinfoByFile(file, cleared);
}

// Fills in pages of the file that are not yet marked encrypted, for example ones added later;
// pages already marked keep their own block. The result is 1 even if there was nothing to pass on.
int CPageManager::PropagatePDFinfo(const char* file) {
  if (file == nullptr || *file == '\0') return -1;
  PDFInfo found;
  if (GetPDFinfoByFile(file, found) == 1) {
    const std::string wanted = FileArgument(file);
    for (PageInfo& page : pages_) {
      if (page.PDFinfo.bEncryption != 1 && vd::platform::EqualsIgnoreCase(FileOf(page), wanted)) page.PDFinfo = found;
    }
  }
  return 1;
}

// True means only that both arguments were usable, not that a page changed. The block of the first
// encrypted page is taken, given the new password and written to all pages of the file, so
// differences between their blocks are lost.
bool CPageManager::SetOwnerPasswordByFile(const char* file, const char* ownerPassword) {
  if (file == nullptr || *file == '\0' || ownerPassword == nullptr || *ownerPassword == '\0') return false;
  PDFInfo found;
  if (GetPDFinfoByFile(file, found) == 1) {
    found.szOwnerPassward = MakeSecret(ownerPassword);
    SetPDFinfoByFile(file, found);
  }
  return true;
}

bool CPageManager::IsSingleEncryptedPdf() const {
  int runs = 0;
  bool encrypted = false;
  ForEachRun([&](const PageInfo&, bool, bool encryptedPdf) {
    ++runs;
    encrypted = encryptedPdf;
    // A second run already settles the answer, so the walk stops there. The encrypted flag then
    // belongs to that second run, which does no harm as the count is tested too.
    return runs < 2;
  });
  return runs == 1 && encrypted;
}

// Counts runs, not distinct names: a PDF whose pages are split by another file counts twice.
int CPageManager::CountPdfFiles() const {
  int count = 0;
  ForEachRun([&](const PageInfo&, bool pdf, bool) {
    count += pdf ? 1 : 0;
    return true;
  });
  return count;
}

int CPageManager::CountEncryptedPdfFiles() const {
  int count = 0;
  ForEachRun([&](const PageInfo&, bool, bool encryptedPdf) {
    count += encryptedPdf ? 1 : 0;
    return true;
  });
  return count;
}

namespace {

// Shared walk of CanPrint and CanEditPages: a second encrypted PDF run, or an
// encrypted run opened without owner rights whose flags deny the action,
// forbids it.
template <typename Walk>
int AllowedForAllRuns(Walk walk, long denyBits) {
  int allowed = 1;
  int encryptedRuns = 0;
  walk([&](const PageInfo& first, bool, bool encryptedPdf) {
    if (!encryptedPdf) return true;
    // This comes before the rights test, so two encrypted runs forbid the action even when both
    // were opened with owner rights.
    if (++encryptedRuns >= 2) {
      allowed = 0;
      return false;
    }
    // The mask joins the 40-bit and 128-bit flags, and one matching bit is enough; the encryption
    // level is not consulted.
    if (first.PDFinfo.Authority == 0 && (first.PDFinfo.lFlag & denyBits) != 0) {
      allowed = 0;
      return false;
    }
    return true;
  });
  return allowed;
}

}  // namespace

int CPageManager::CanPrint() const {
  return AllowedForAllRuns([&](auto visit) { ForEachRun(visit); },
                           ENCRYPTION_40_DENY_PRINT | ENCRYPTION_128_DENY_PRINT);
}

int CPageManager::CanEditPages() const {
  return AllowedForAllRuns([&](auto visit) { ForEachRun(visit); },
                           ENCRYPTION_40_DENY_EDIT | ENCRYPTION_128_DENY_EDIT | ENCRYPTION_128_FORMFILL |
                               ENCRYPTION_128_NOTES);
}

// Only runs of the named file matter, and several encrypted runs do not forbid copying by
// themselves, unlike in CanPrint. With no matching run the answer is 1.
int CPageManager::CanCopy(const char* file) const {
  const std::string_view wanted = file ? std::string_view(file) : std::string_view();
  int allowed = 1;
  ForEachRun([&](const PageInfo& first, bool, bool encryptedPdf) {
    if (encryptedPdf && vd::platform::EqualsIgnoreCase(FileOf(first), wanted) && first.PDFinfo.Authority == 0 &&
        (first.PDFinfo.lFlag & (ENCRYPTION_40_DENY_COPY | ENCRYPTION_128_DENY_COPY)) != 0) {
      allowed = 0;
      return false;
    }
    return true;
  });
  return allowed;
}

int CPageManager::FindPasswordEntry(const char* file, PasswordCacheEntry& out) const {
  out = PasswordCacheEntry{};
  const std::string wanted = FileArgument(file);
  for (const PasswordCacheEntry& entry : passwordCache_) {
    if (FileOfReference(entry.file) == wanted) {
      out = entry;
      return 1;
    }
  }
  return 0;
}

// Returns 1 when the file is in the cache afterwards. An entry that already exists is kept as it
// is, so a second call with other passwords changes nothing.
int CPageManager::AddPasswordEntry(const char* file, const char* userPassword, const char* ownerPassword,
                                   short level, long flags, short authority, int store, int uEncryption,
                                   int oEncryption) {
  if (store != 1 || file == nullptr || *file == '\0') return 0;
  PasswordCacheEntry existing;
  if (FindPasswordEntry(file, existing) == 1) return 1;
  try {
    PasswordCacheEntry entry;
    entry.bEncryption = 1;
    entry.bUEncryption = uEncryption;
    entry.bOEncryption = oEncryption;
    // An empty password stays a null block, which ApplyPasswordCache reads as leaving the page's
    // own in place. Longer ones are cut to the cache's byte limit.
    if (userPassword && *userPassword) entry.userPassword = MakeSecret(vd::platform::Utf8CutToFit(userPassword, vorta3::pages::kMaxCachedPasswordBytes));
    if (ownerPassword && *ownerPassword) entry.ownerPassword = MakeSecret(vd::platform::Utf8CutToFit(ownerPassword, vorta3::pages::kMaxCachedPasswordBytes));
    entry.file = file;
    entry.Level = level;
    entry.lFlag = flags;
    entry.Authority = authority;
    passwordCache_.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

// Run this once the file's pages are in the list: the cache is emptied at the end, and entries
// whose file has no page are dropped with it.
int CPageManager::ApplyPasswordCache() {
  for (const PasswordCacheEntry& entry : passwordCache_) {
    PDFInfo working;
    // Starts from the block the file already has, or a blank one, so a password missing from the
    // entry keeps its earlier value. All other fields come from the entry.
    GetPDFinfoByFile(entry.file.c_str(), working);
    if (entry.userPassword && !entry.userPassword->empty()) working.szUserPassward = entry.userPassword;
    if (entry.ownerPassword && !entry.ownerPassword->empty()) working.szOwnerPassward = entry.ownerPassword;
    working.bEncryption = entry.bEncryption;
    working.bUEncryption = entry.bUEncryption;
    working.bOEncryption = entry.bOEncryption;
    working.Level = entry.Level;
    working.lFlag = entry.lFlag;
    working.Authority = entry.Authority;
    SetPDFinfoByFile(entry.file.c_str(), working);
  }
  passwordCache_.clear();
  return 1;
}

}  // namespace vorta3
