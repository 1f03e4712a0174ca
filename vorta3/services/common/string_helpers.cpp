/*
 * Cuts paths, compares page references by file, turns control characters into readable tokens and
 * back into plain filler, and copies texts into bounded buffers. The path functions rest on a
 * backward search for one ASCII byte, which cannot occur inside a multi-byte UTF-8 character.
 * ReplaceControlCharToXXX writes its tokens from the table that ReplaceTokens later searches for,
 * so a change to the table alters both directions. Functions that take a raw pointer test it for
 * null before reading through it.
 */
#include "vorta3/services/common/string_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/text_codec.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/page_reference.h"

namespace vorta3 {

using vd::platform::EndsWithIgnoreCase;
using vd::platform::Utf8Next;

namespace {

// Indexed by the byte value itself, so the order is fixed: a tab, 9, finds "<HT>".
constexpr const char* kControlTokens[32] = {
    "<NUL>", "<SOH>", "<STX>", "<ETX>", "<EOT>", "<ENQ>", "<ACK>", "<BEL>",
    "<BS>",  "<HT>",  "<LF>",  "<VT>",  "<FF>",  "<CR>",  "<SO>",  "<SI>",
    "<DLE>", "<DC1>", "<DC2>", "<DC3>", "<DC4>", "<NAK>", "<SYN>", "<ETB>",
    "<CAN>", "<EM>",  "<SUB>", "<ESC>", "<FS>",  "<GS>",  "<RS>",  "<US>"};

// Tokens that file names lose, in the order they are replaced ("<NUL>" is
// not among them).
std::vector<std::string_view> ReplacedTokens() {
  // The tokens of codes 1 to 31 must come before the doubled brackets. A tab followed by > is
  // written "<HT>>>"; replacing ">>" first would take the token's own closing bracket and leave
  // "<HT" behind.
  std::vector<std::string_view> tokens;
  for (int c = 1; c < 32; ++c) tokens.emplace_back(kControlTokens[c]);
  tokens.emplace_back("<<");
  tokens.emplace_back(">>");
  tokens.emplace_back("<DEL>");
  return tokens;
}

// strchr also finds the terminator of its list, so a zero byte inside a std::string counts as
// forbidden too.
bool IsForbiddenInName(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return c == '\r' || c == '\n' || (u >= 0x1C && u <= 0x1F) ||
         std::strchr("\"*,/:;<>?\\|", c) != nullptr;
}

std::string ReplaceTokens(const std::string& text, std::string_view token_to,
                          char forbidden_to) {
  if (text.empty()) return text;
  std::string s = text;
  for (std::string_view token : ReplacedTokens()) {
    // The search resumes behind the inserted text, so a replacement is not examined again for the
    // same token.
    for (std::size_t at = s.find(token); at != std::string::npos;
         at = s.find(token, at + token_to.size()))
      s.replace(at, token.size(), token_to);
  }
  // Forbidden characters are all single bytes; bytes of multi-byte
  // characters are never below 0x80, so a byte test is a character test.
  for (char& c : s) {
    // Single brackets that belong to no replaced token end here as well, which is why "<NUL>"
    // becomes " NUL " or "-NUL-".
    if (IsForbiddenInName(c)) c = forbidden_to;
  }
  return s;
}

std::size_t LastOf(std::string_view s, char c) { return s.rfind(c); }

}  // namespace

// Page numbers are read only to strip them; the entries already in target keep their suffix, as
// only copies are cut. An appended name takes part in the next comparison, so b.tif followed by
// b.tif(3) in the source adds one entry.
int MergeFileListUnique(const std::vector<std::string>& source, std::vector<std::string>& target) {
  for (const std::string& entry : source) {
    std::string file = entry;
    int page = 0;
    ExtractPageNumber(file, page);
    bool found = false;
    for (const std::string& t : target) {
      std::string other = t;
      ExtractPageNumber(other, page);
      // File identity is the exact name: on this system A.TIF and a.tif are
      // two files.
      if (file == other) {
        found = true;
        break;
      }
    }
    if (!found) target.push_back(file);
  }
  return 0;
}

// A path without a slash comes back whole, and "/scan.tif" gives an empty text because nothing
// stands before its only slash.
std::string GetFileDirectory(std::string_view path) {
  const std::size_t slash = LastOf(path, '/');
  return std::string(slash == std::string_view::npos ? path : path.substr(0, slash));
}

std::string GetFileDirectoryForCreate(std::string_view path) {
  std::string dir = GetFileDirectory(path);
  // A file in the root folder: the folder to create in is "/" itself.
  if (dir.empty() && path.starts_with('/')) dir = "/";
  return dir;
}

std::string GetFileDirectoryWithSlash(std::string_view path) {
  const std::size_t slash = LastOf(path, '/');
  if (slash == std::string_view::npos) return std::string(path) + "/";
  return std::string(path.substr(0, slash + 1));
}

std::string GetFileExtension(std::string_view path) {
  const std::size_t dot = LastOf(path, '.');
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string GetFileNameFromPath(std::string_view path) {
  const std::size_t slash = LastOf(path, '/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string RemoveFileExtension(std::string_view path) {
  const std::size_t dot = LastOf(path, '.');
  return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

std::string GetFileTitleFromPath(std::string_view path) {
  // The folder has to go first: "/d.x/file" gives "file", whereas looking for the dot in the whole
  // path would cut inside the folder name and give "/d".
  return RemoveFileExtension(GetFileNameFromPath(path));
}

bool IsPdfFile(std::string_view name) { return EndsWithIgnoreCase(name, "pdf"); }

bool IsPdfFileName(const char* name) { return name != nullptr && IsPdfFile(name); }

bool IsTifFileName(const char* name) { return name != nullptr && EndsWithIgnoreCase(name, "tif"); }

// The type must equal "tif" as a whole, so "a.tif" is refused, but the PDF test looks at the
// ending only and accepts "a.PDF".
bool IsMultiPageFileType(std::string_view type) {
  return vd::platform::EqualsIgnoreCase(type, "tif") || IsPdfFile(type);
}

void CheckLead(std::string& text) {
  if (vd::platform::Utf8DropIncompleteTail(text)) WriteAppLog("CheckLead() LastString ---> NULL");
}

void CheckLead(char* text) {
  if (text == nullptr) return;
  std::string s(text);
  const std::size_t before = s.size();
  CheckLead(s);
  // The text can only have become shorter, so one NUL at the new end is enough and stays within
  // the caller's buffer.
  if (s.size() != before) text[s.size()] = '\0';
}

std::string ReplaceControlCharToXXX(const char* text) {
  if (text == nullptr) return {};
  WriteAppLogS("ReplaceControlCharToXXX( szText=%s ) in", text);
  const std::string_view s(text);
  std::string out;
  // An empty text skips the loop below, so its token has to be set here.
  if (s.empty()) out = kControlTokens[0];
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t next = Utf8Next(s, i);
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (next == i + 1 && c < 0x20) {
      out += kControlTokens[c];
    } else if (c == 0x7F) {
      out += "<DEL>";
    } else if (c == '<') {
      // Doubling keeps a literal bracket apart from those of a token: "a<b>" becomes "a<<b>>",
      // while a tab becomes "<HT>".
      out += "<<";
    } else if (c == '>') {
      out += ">>";
    } else {
      out.append(s.substr(i, next - i));
    }
    i = next;
  }
  WriteAppLogS("ReplaceControlCharToXXX out szText=%s", out.c_str());
  return out;
}

std::string ReplaceXXXToSpace(const std::string& text) { return ReplaceTokens(text, " ", ' '); }

std::string ReplaceXXXToUnderscore(const std::string& text) {
  return ReplaceTokens(text, "_", '-');
}

bool HasInvalidFileNameChar(const char* name) {
  return name != nullptr && std::strpbrk(name, "\\/:,;*?\"<>|") != nullptr;
}

int AnsiToWide(const char* text, char16_t* buffer, int size) {
  if (text == nullptr || buffer == nullptr) return -1;
  const std::u16string wide = vd::platform::Utf8ToUtf16(text);
  // The NUL needs a unit too: ten letters require 11 units, so a buffer of 8 gives 0 and is left
  // unchanged.
  if (size <= 0 || wide.size() + 1 > static_cast<std::size_t>(size)) return 0;
  std::memcpy(buffer, wide.data(), wide.size() * sizeof(char16_t));
  buffer[wide.size()] = u'\0';
  return static_cast<int>(wide.size() + 1);
}

int SafeStrCopy(char* destination, const char* source, std::size_t size) {
  // Clearing comes before the argument check so that a null source still leaves an empty
  // destination. The zeros also terminate the copy below, which writes no NUL of its own.
  if (destination != nullptr && size > 0) std::memset(destination, 0, size);
  if (destination == nullptr || source == nullptr || size == 0) return -1;
  // strnlen keeps the read within size bytes, so the source may lack a NUL there.
  const std::string_view fit = vd::platform::Utf8CutToFit(
      std::string_view(source, ::strnlen(source, size)), size - 1);
  std::memcpy(destination, fit.data(), fit.size());
  return 0;
}

int SafeWcsCopy(char16_t* destination, const char16_t* source, std::size_t size) {
  // The size is in bytes: 8 bytes are 4 units, room for three and the terminator.
  const std::size_t units = size / 2;
  if (destination != nullptr && units > 0) std::memset(destination, 0, units * 2);
  if (destination == nullptr || source == nullptr || units == 0) return -1;
  std::size_t n = 0;
  while (n + 1 < units && source[n] != u'\0') ++n;
  // Never end on the first half of a surrogate pair.
  if (n > 0 && n + 1 == units && source[n] != u'\0' && source[n - 1] >= 0xD800 &&
      source[n - 1] <= 0xDBFF)
    --n;
  std::memcpy(destination, source, n * 2);
  return 0;
}

int SplitMultiSz(const char* list, std::size_t max_bytes, std::vector<std::string>& out) {
  out.clear();
  if (list == nullptr) {
    out.emplace_back();
    return 0;
  }
  std::size_t i = 0;
  // The body runs once before any test, which gives an empty list its one empty entry. For "one",
  // "two" and the closing NUL, i goes 0, 4, 8 and stops at the zero found there. The bound is
  // tested before list[i], so nothing past max_bytes is read.
  do {
    const std::size_t len = ::strnlen(list + i, max_bytes - std::min(i, max_bytes));
    out.emplace_back(list + i, len);
    i += len + 1;
  } while (i < max_bytes && list[i] != '\0');
  return 0;
}

}  // namespace vorta3
