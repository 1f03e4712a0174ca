/*
 * Stores typed values as plain text in an INI document: each setter encodes its value behind a
 * type tag and each getter accepts only text that carries its own tag. Reads go through Raw, which
 * calls Load on the IniFile per call, so no parsed document is kept here. The value setters meet
 * in SetRaw, which checks the size and makes the folder before the file is modified. The free
 * functions at the end build a Profile from the shared application name on each call, so a changed
 * name takes effect from the next call on.
 */
#include "platform/profile.h"

#include <sys/stat.h>

#include <mutex>

#include "platform/decimal_text.h"
#include "platform/limits.h"
#include "platform/paths.h"

namespace vd::platform {
namespace {

// The tags are matched exactly, lower case and colon included. None is a prefix of another, so the
// order of the tests in GetType does not matter.
constexpr std::string_view kDwordTag = "dword:";
constexpr std::string_view kStringTag = "sz:";
constexpr std::string_view kBinaryTag = "hex:";

// Unescape must undo every sequence made here, so a new escape needs a case in both. The backslash
// itself is doubled, otherwise a text holding a real backslash and "n" would come back as a line
// break.
std::string Escape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default: out += c;
    }
  }
  // INI values lose trailing blanks when read; keep them as "\s".
  std::size_t blanks = 0;
  while (blanks < out.size() && out[out.size() - 1 - blanks] == ' ') ++blanks;
  // Only blanks at the very end are rewritten: "a b  " becomes "a b\s\s". Leading blanks need no
  // escape because the "sz:" tag stands before them.
  out.resize(out.size() - blanks);
  for (std::size_t i = 0; i < blanks; ++i) out += "\\s";
  return out;
}

std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A lone backslash at the end has nothing to pair with and is kept as it is; the length test
    // also keeps the ++i below within the text.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    switch (s[++i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '0': out += '\0'; break;
      case 's': out += ' '; break;
      default: out += s[i];  // "\\" and anything unknown: the character itself
    }
  }
  return out;
}

// Gives -1 for anything but a hex digit, which GetBinary must test before combining digits. Upper
// case is accepted too, though SetBinary writes lower case.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Guards the string that AppName() hands out by reference. AppName() does not lock, so its callers
// must hold this mutex for as long as they use the reference.
std::mutex g_app_name_mutex;
std::string& AppName() {
  static std::string name = "Vortadesk 3.0";
  return name;
}

}  // namespace

Profile Profile::ForKeyTree(std::string_view name) {
  // The extension is appended as text. replace_extension would take ".0" for the extension and
  // turn "Vortadesk 3.0" into "Vortadesk 3.conf".
  return Profile(ProfileHome() / (std::string(name) + ".conf"));
}

Profile Profile::ForMachineKeyTree(std::string_view name) {
  return Profile(MachineProfileHome() / (std::string(name) + ".conf"));
}

Profile::Profile(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<std::string> Profile::Raw(std::string_view section, std::string_view name) const {
  return file_.Load().Get(section, name);
}

bool Profile::SetRaw(std::string_view section, std::string_view name, std::string_view raw) const {
  // Escapes and hex digits at most double a value, and the longest tag has 6 bytes, so a value
  // within the setters' own limit also passes here.
  if (raw.size() > kMaxProfileValueBytes * 2 + 16) return false;
  EnsureFolder();
  return file_.Modify([&](IniDocument& doc) { return doc.Set(section, name, raw); }) ==
         IniStatus::kOk;
}

void Profile::EnsureFolder() const {
  // A profile folder made here is the user's own (mode 0700); one that exists
  // already is left as the user set it up.
  const std::filesystem::path folder = file_.path().parent_path();
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    // Missing parents get the ordinary mode; only the last folder is made with 0700. If another
    // process makes it first, mkdir fails and leaves that folder alone.
    std::filesystem::create_directories(folder.parent_path(), ec);
    ::mkdir(folder.c_str(), 0700);
  }
}

bool Profile::ChangeAtOnce(const std::function<bool(const Profile& copy)>& steps) const {
  EnsureFolder();
  // The steps get a temporary Profile over the copy, so they use the same typed calls. They must
  // work through that argument and not keep a reference to it after returning.
  return file_.ModifyAtOnce([&](const IniFile& copy) { return steps(Profile(copy)); }) == IniStatus::kOk;
}

// Judges by the tag alone: "dword:12x" is reported as kDword although GetDword gives nullopt for
// it.
std::optional<ProfileValueType> Profile::GetType(std::string_view section,
                                                 std::string_view name) const {
  const auto raw = Raw(section, name);
  if (!raw) return std::nullopt;
  if (raw->starts_with(kDwordTag)) return ProfileValueType::kDword;
  if (raw->starts_with(kStringTag)) return ProfileValueType::kString;
  if (raw->starts_with(kBinaryTag)) return ProfileValueType::kBinary;
  return std::nullopt;
}

std::optional<std::uint32_t> Profile::GetDword(std::string_view section,
                                               std::string_view name) const {
  const auto raw = Raw(section, name);
  if (!raw || !raw->starts_with(kDwordTag)) return std::nullopt;
  return ParseDecimal<std::uint32_t>(std::string_view(*raw).substr(kDwordTag.size()));
}

std::optional<std::string> Profile::GetString(std::string_view section,
                                              std::string_view name) const {
  const auto raw = Raw(section, name);
  if (!raw || !raw->starts_with(kStringTag)) return std::nullopt;
  // A bare "sz:" yields an empty string, which stays distinct from the nullopt of a missing value.
  return Unescape(std::string_view(*raw).substr(kStringTag.size()));
}

std::optional<std::vector<std::uint8_t>> Profile::GetBinary(std::string_view section,
                                                            std::string_view name) const {
  const auto raw = Raw(section, name);
  if (!raw || !raw->starts_with(kBinaryTag)) return std::nullopt;
  const std::string_view hex = std::string_view(*raw).substr(kBinaryTag.size());
  if (hex.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    // One bad digit rejects the whole value, so a caller never sees a partly decoded one.
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

bool Profile::SetDword(std::string_view section, std::string_view name,
                       std::uint32_t value) const {
  return SetRaw(section, name, std::string(kDwordTag) + std::to_string(value));
}

bool Profile::SetString(std::string_view section, std::string_view name,
                        std::string_view value) const {
  if (value.size() > kMaxProfileValueBytes) return false;
  return SetRaw(section, name, std::string(kStringTag) + Escape(value));
}

bool Profile::SetBinary(std::string_view section, std::string_view name,
                        const std::vector<std::uint8_t>& value) const {
  if (value.size() > kMaxProfileValueBytes) return false;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string raw(kBinaryTag);
  raw.reserve(raw.size() + value.size() * 2);
  for (std::uint8_t b : value) {
    // High digit first, as GetBinary expects: 0x2c is written as "2c" and read back as 2 * 16 + 12
    // = 44.
    raw += kHex[b >> 4];
    raw += kHex[b & 15];
  }
  return SetRaw(section, name, raw);
}

bool Profile::DeleteValue(std::string_view section, std::string_view name) const {
  return file_.Modify([&](IniDocument& doc) {
           // The step returns true whether or not the key was there, so an absent value does not
           // by itself make the deletion fail.
           doc.RemoveKey(section, name);
           return true;
         }) == IniStatus::kOk;
}

bool Profile::DeleteSection(std::string_view section) const {
  return file_.Modify([&](IniDocument& doc) {
           doc.RemoveSection(section);
           return true;
         }) == IniStatus::kOk;
}

bool Profile::CreateSection(std::string_view section) const {
  return file_.Modify([&](IniDocument& doc) {
           // The HasSection test must come first: replacing an existing section with an empty one
           // would drop its values.
           return doc.HasSection(section) || doc.ReplaceSection(section, {});
         }) == IniStatus::kOk;
}

std::vector<std::string> Profile::SectionNames() const { return file_.Load().SectionNames(); }

std::vector<std::string> Profile::ValueNames(std::string_view section) const {
  return file_.Load().KeyNames(section);
}

void SetApplicationProfileName(std::string_view name) {
  std::lock_guard lock(g_app_name_mutex);
  AppName() = std::string(name);
}

// The lock covers only the reading of the name. The returned Profile has its own path, so file
// access happens outside the lock and a later name change does not redirect it.
Profile ApplicationProfile() {
  std::lock_guard lock(g_app_name_mutex);
  return Profile::ForKeyTree(AppName());
}

int GetProfileInt(std::string_view section, std::string_view entry, int default_value) {
  const auto value = ApplicationProfile().GetDword(section, entry);
  return value ? static_cast<int>(*value) : default_value;
}

std::string GetProfileString(std::string_view section, std::string_view entry,
                             std::string_view default_value) {
  auto value = ApplicationProfile().GetString(section, entry);
  return value ? std::move(*value) : std::string(default_value);
}

bool GetProfileBinary(std::string_view section, std::string_view entry,
                      std::vector<std::uint8_t>& out) {
  auto value = ApplicationProfile().GetBinary(section, entry);
  if (!value) return false;
  // `out` is assigned only on success; after a false return it still holds what the caller put
  // there.
  out = std::move(*value);
  return true;
}

bool WriteProfileInt(std::string_view section, std::string_view entry, int value) {
  // Negative numbers are stored modulo 2^32: -5 is written as "dword:4294967291", and the cast in
  // GetProfileInt turns it back into -5.
  return ApplicationProfile().SetDword(section, entry, static_cast<std::uint32_t>(value));
}

bool WriteProfileString(std::string_view section, std::string_view entry,
                        std::optional<std::string_view> value) {
  // Only nullopt deletes; an empty text is stored as a value of its own, "sz:".
  if (!value) return ApplicationProfile().DeleteValue(section, entry);
  return ApplicationProfile().SetString(section, entry, *value);
}

bool WriteProfileBinary(std::string_view section, std::string_view entry,
                        const std::vector<std::uint8_t>& value) {
  return ApplicationProfile().SetBinary(section, entry, value);
}

}  // namespace vd::platform
