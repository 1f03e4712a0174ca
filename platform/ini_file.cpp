/*
 * Reads and edits INI text as a list of lines, where a line keeps its written text beside the name
 * and value parsed from it, so comments, blanks and unreadable lines survive a rewrite. Lookups
 * scan that list, and edits replace, insert or erase lines before the document is serialized
 * again. A file wrapper loads and stores documents on disk or in a shared in-memory copy, and a
 * combined change must hold its lock from load to store. The profile calls at the end load the
 * file anew on a read and hand their edits to the wrapper on a write.
 */
#include "platform/ini_file.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/file_io.h"
#include "platform/limits.h"
#include "platform/named_mutex.h"
#include "platform/text_codec.h"

namespace vd::platform {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
  // Carriage returns are not blanks here; Parse takes the one before a line feed off itself.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view StripQuotes(std::string_view v) {
  // The size check keeps a lone quote from counting as both ends. One matching pair goes, so "a'
  // with unlike quotes stays as it is.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

bool HasLineBreakOrNul(std::string_view s) {
  // The explicit length 3 keeps the NUL in the searched set; built from the bare literal, the view
  // would end before it.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool ValidSectionName(std::string_view s) {
  // The name is written between brackets, and Parse ends it at the first ']', so a name holding
  // one would read back shorter.
  return !HasLineBreakOrNul(s) && s.find(']') == std::string_view::npos &&
         s.size() < kMaxIniLineBytes;
}

bool ValidEntry(std::string_view key, std::string_view value) {
  // Refuses what Parse would read back as something else: '=' in the key would move the split, a
  // leading '[' would make a header and a leading ';' a comment. The + 1 counts the '=' that
  // MakeEntry puts between key and value.
  return !Trim(key).empty() && !HasLineBreakOrNul(key) && !HasLineBreakOrNul(value) &&
         key.find('=') == std::string_view::npos && Trim(key).front() != '[' &&
         Trim(key).front() != ';' && key.size() + value.size() + 1 <= kMaxIniLineBytes;
}

// Copies `text` into a caller's buffer, cut at a character boundary; returns
// the bytes copied (without the NUL).
std::uint32_t CopyCut(std::string_view text, char* buffer, std::uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  // One byte is kept for the NUL; size is at least 1 here, so the subtraction cannot wrap.
  const std::string_view fit = Utf8CutToFit(text, size - 1);
  std::memcpy(buffer, fit.data(), fit.size());
  buffer[fit.size()] = '\0';
  return static_cast<std::uint32_t>(fit.size());
}

// Copies a list of strings as NUL-separated items ended by an extra NUL. A
// list that does not fit is cut at size - 2 bytes and double-terminated.
std::uint32_t CopyList(const std::vector<std::string>& items, char* buffer, std::uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  std::string list;
  for (const std::string& item : items) {
    list += item;
    list += '\0';
  }
  // The + 1 is the closing NUL. Items "a" and "bc" make 5 bytes with their own NULs, so they need
  // size 6 and return 5; with size 5 the cut below copies 3 bytes and returns 3.
  if (list.size() + 1 <= size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<std::uint32_t>(list.size());
  }
  // With size 1 the unsigned size - 2 below would wrap to a huge count.
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  // The list is at least size bytes long here, so this never reads past its end.
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

}  // namespace

// ---- IniDocument ----------------------------------------------------------

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument doc;
  // The mark is taken off so that a header on the first line still starts with '[', and remembered
  // so that Serialize can put it back.
  if (text.starts_with(kUtf8Bom)) {
    doc.bom_ = true;
    text.remove_prefix(kUtf8Bom.size());
  }
  const std::size_t first_lf = text.find('\n');
  // The first line break decides for the whole document, and text without one counts as CRLF. A
  // file with mixed endings therefore comes out uniform after Serialize.
  doc.crlf_ = first_lf == std::string_view::npos || (first_lf > 0 && text[first_lf - 1] == '\r');
  doc.final_newline_ = text.empty() || text.back() == '\n';
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view raw = text.substr(0, eol);
    // Text after the last line feed still makes a line, while a closing line feed adds no empty
    // one; final_newline_ records that difference.
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (raw.ends_with('\r')) raw.remove_suffix(1);

    Line line;
    line.raw = std::string(raw);
    const std::string_view t = Trim(raw);
    if (raw.size() > kMaxIniLineBytes || t.empty() || t.front() == ';') {
      // kept as written, never read as an entry
    } else if (t.front() == '[') {
      // Text after the ']' stays in raw alone: "[ a ] x" is named "a". A '[' line without a ']' is
      // kept as plain text, even if it holds a '='.
      const std::size_t close = t.find(']');
      if (close != std::string_view::npos) {
        line.kind = Kind::kSection;
        line.name = std::string(Trim(t.substr(1, close - 1)));
      }
    } else if (const std::size_t eq = t.find('='); eq != std::string_view::npos) {
      // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c". A line such as "=x"
      // has no key and stays plain text.
      const std::string_view key = Trim(t.substr(0, eq));
      if (!key.empty()) {
        line.kind = Kind::kEntry;
        line.name = std::string(key);
        line.value = std::string(Trim(t.substr(eq + 1)));
      }
    }
    doc.lines_.push_back(std::move(line));
  }
  return doc;
}

std::string IniDocument::Serialize() const {
  const std::string_view eol = crlf_ ? "\r\n" : "\n";
  std::string out;
  if (bom_) out += kUtf8Bom;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i].raw;
    // Breaks go between lines whatever the flag says, so a line appended to a file without a final
    // newline still starts on its own row.
    if (i + 1 < lines_.size() || final_newline_) out += eol;
  }
  return out;
}

// Returns the half-open range of lines below the first matching header, up to the next header or
// the end. The header itself is at first - 1, which RemoveSection relies on. Later sections of the
// same name are not looked at, and lines above the first header belong to no section. The indices
// hold only until lines_ changes size.
std::optional<std::pair<std::size_t, std::size_t>> IniDocument::FindSection(
    std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind != Kind::kSection || !EqualsIgnoreCase(lines_[i].name, Trim(section)))
      continue;
    std::size_t end = i + 1;
    while (end < lines_.size() && lines_[end].kind != Kind::kSection) ++end;
    return std::make_pair(i + 1, end);
  }
  return std::nullopt;
}

// The first matching key wins. Nullopt means no such section or key, while an entry with nothing
// after '=' gives an empty string. Quotes are stripped here, not in the stored line, so
// SectionEntries still shows them.
std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
  const auto range = FindSection(section);
  if (!range) return std::nullopt;
  for (std::size_t i = range->first; i < range->second; ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::kEntry && EqualsIgnoreCase(line.name, Trim(key)))
      return std::string(StripQuotes(line.value));
  }
  return std::nullopt;
}

bool IniDocument::HasSection(std::string_view section) const {
  return FindSection(section).has_value();
}

// Names differing only in case are listed once, in the spelling and place of the first.
std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const Line& line : lines_) {
    if (line.kind != Kind::kSection) continue;
    const bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
      return EqualsIgnoreCase(n, line.name);
    });
    if (!seen) names.push_back(line.name);
  }
  return names;
}

// Goes through SectionEntries, so a missing section gives an empty list and keys come from the
// first section of that name.
std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  for (const Entry& entry : SectionEntries(section)) {
    const bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
      return EqualsIgnoreCase(n, entry.first);
    });
    if (!seen) names.push_back(entry.first);
  }
  return names;
}

// Duplicate keys are kept, in file order, and values keep their quotes.
std::vector<IniDocument::Entry> IniDocument::SectionEntries(std::string_view section) const {
  std::vector<Entry> entries;
  if (const auto range = FindSection(section)) {
    for (std::size_t i = range->first; i < range->second; ++i) {
      if (lines_[i].kind == Kind::kEntry) entries.emplace_back(lines_[i].name, lines_[i].value);
    }
  }
  return entries;
}

IniDocument::Line IniDocument::MakeEntry(std::string_view key, std::string_view value) {
  Line line;
  line.kind = Kind::kEntry;
  line.name = std::string(Trim(key));
  line.value = std::string(Trim(value));
  // raw takes the value untrimmed, so blanks around it reach the file, while line.value is trimmed
  // to match what Parse would read back.
  line.raw = line.name + "=" + std::string(value);
  return line;
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  // Checked before any change, so a refused call leaves the document as it was.
  if (!ValidSectionName(section) || !ValidEntry(key, value)) return false;
  auto range = FindSection(section);
  if (!range) {
    Line header;
    header.kind = Kind::kSection;
    header.name = std::string(Trim(section));
    header.raw = "[" + std::string(section) + "]";
    lines_.push_back(std::move(header));
    lines_.push_back(MakeEntry(key, value));
    return true;
  }
  // Ends up just below the last entry, so a new key goes above the blank lines or comments that
  // close the section; without entries it goes right under the header.
  std::size_t insert_at = range->first;
  for (std::size_t i = range->first; i < range->second; ++i) {
    Line& line = lines_[i];
    if (line.kind != Kind::kEntry) continue;
    // This is the same first match that Get reads; a later duplicate is left alone.
    if (EqualsIgnoreCase(line.name, Trim(key))) {
      // Keep the key as the file spells it.
      const std::string spelled = line.name;
      line = MakeEntry(spelled, value);
      return true;
    }
    insert_at = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), MakeEntry(key, value));
  return true;
}

bool IniDocument::RemoveKey(std::string_view section, std::string_view key) {
  const auto range = FindSection(section);
  if (!range) return false;
  const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(range->first);
  const auto last = lines_.begin() + static_cast<std::ptrdiff_t>(range->second);
  // Takes out all duplicates of the key in the section, since Get would otherwise begin to return
  // the next one.
  const auto end = std::remove_if(first, last, [&](const Line& line) {
    return line.kind == Kind::kEntry && EqualsIgnoreCase(line.name, Trim(key));
  });
  if (end == last) return false;
  lines_.erase(end, last);
  return true;
}

bool IniDocument::RemoveSection(std::string_view section) {
  bool removed = false;
  // Remove every copy, so that a later duplicate does not take the place of
  // the removed section.
  while (const auto range = FindSection(section)) {
    // The - 1 takes the header along, so each pass shortens the list and the loop ends. The range
    // is looked up anew because erasing shifts the indices.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->first - 1),
                 lines_.begin() + static_cast<std::ptrdiff_t>(range->second));
    removed = true;
  }
  return removed;
}

bool IniDocument::ReplaceSection(std::string_view section, const std::vector<Entry>& entries) {
  if (!ValidSectionName(section)) return false;
  // All entries are checked before the first change, so one bad entry leaves the old section
  // whole.
  for (const Entry& e : entries) {
    if (!ValidEntry(e.first, e.second)) return false;
  }
  auto range = FindSection(section);
  if (!range) {
    Line header;
    header.kind = Kind::kSection;
    header.name = std::string(Trim(section));
    header.raw = "[" + std::string(section) + "]";
    lines_.push_back(std::move(header));
    // An empty range just past the new header, so the steps below work as for an existing section.
    range = std::make_pair(lines_.size(), lines_.size());
  }
  // Entries go where the first old entry stood; other lines stay.
  std::size_t insert_at = range->first;
  bool found_entry = false;
  std::vector<Line> kept_before, kept_after;
  for (std::size_t i = range->first; i < range->second; ++i) {
    // Old entries are dropped and other lines sorted by whether an entry came before them. From
    // ";c", "a=1", ";d", "b=2" the lines ";c" and ";d" are kept, and the new entries go between
    // them.
    if (lines_[i].kind == Kind::kEntry) {
      found_entry = true;
      continue;
    }
    (found_entry ? kept_after : kept_before).push_back(std::move(lines_[i]));
  }
  std::vector<Line> body = std::move(kept_before);
  if (!found_entry) {
    // Blank lines that end the section stay behind the new entries.
    std::size_t split = body.size();
    while (split > 0 && Trim(body[split - 1].raw).empty()) --split;
    kept_after.assign(std::make_move_iterator(body.begin() + static_cast<std::ptrdiff_t>(split)),
                      std::make_move_iterator(body.end()));
    body.resize(split);
  }
  for (const Entry& e : entries) body.push_back(MakeEntry(e.first, e.second));
  for (Line& l : kept_after) body.push_back(std::move(l));
  // The kept lines were moved out of this range, leaving husks, so the whole range is erased
  // before body takes its place. lines_ has not changed size since range was set, so its end still
  // holds.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at),
               lines_.begin() + static_cast<std::ptrdiff_t>(range->second));
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at),
                std::make_move_iterator(body.begin()), std::make_move_iterator(body.end()));
  return true;
}

// ---- IniFile --------------------------------------------------------------

IniDocument IniFile::Load(IniStatus* status) const {
  if (memory_) {
    if (status != nullptr) *status = IniStatus::kOk;
    return *memory_;
  }
  std::string text;
  const ReadStatus read = ReadWholeFile(path_, kMaxIniFileBytes, text);
  // A missing and an unreadable file both give an empty document; the status alone tells them
  // apart. A caller that stores the result must check it, or an unreadable file would be replaced
  // by little more than the edit.
  IniStatus result = IniStatus::kOk;
  if (read == ReadStatus::kMissing) result = IniStatus::kMissing;
  if (read == ReadStatus::kTooLarge || read == ReadStatus::kError) result = IniStatus::kUnreadable;
  if (status != nullptr) *status = result;
  return result == IniStatus::kOk ? IniDocument::Parse(text) : IniDocument();
}

std::shared_ptr<void> IniFile::LockForChange() const {
  if (memory_) return nullptr;  // one process's own copy
  // One lock per file, named by a hash of its absolute path (paths can be
  // longer than a lock name may be).
  std::error_code ec;
  // Made absolute and normalized so that "a.ini" and "./a.ini" lead to the same lock.
  const std::string key = std::filesystem::absolute(path_, ec).lexically_normal().string();
  char name[32];
  std::snprintf(name, sizeof name, "ini-%016zx", std::hash<std::string>{}(key));
  auto mutex = NamedMutex::Open(name);
  if (!mutex || !mutex->Lock()) return nullptr;
  // The shared_ptr<void> remembers the real type, so the mutex object is destroyed properly when
  // the last holder lets go.
  return std::make_shared<NamedMutex>(std::move(*mutex));
}

IniStatus IniFile::Store(const IniDocument& doc) const {
  if (memory_) {
    *memory_ = doc;
    return IniStatus::kOk;
  }
  return WriteFileAtomically(path_, doc.Serialize(), 0600) ? IniStatus::kOk
                                                           : IniStatus::kWriteFailed;
}

IniStatus IniFile::ModifyAtOnce(const std::function<bool(const IniFile& copy)>& edit) const {
  // Taken before Load and held until Store returns, so that another holder of the lock cannot
  // change the file in between and have its change overwritten.
  const auto turn = LockForChange();
  IniStatus status;
  auto copy = std::make_shared<IniDocument>(Load(&status));
  if (status == IniStatus::kUnreadable) return status;
  // The edit sees a file backed by the copy, so its loads and stores stay in memory, take no lock
  // from LockForChange, and reach the disk together in the one Store below. A false result stores
  // nothing. A missing file passes the check above, so an edit can create it.
  if (!edit(IniFile(copy))) return IniStatus::kInvalid;
  return Store(*copy);
}

// ---- the private-profile calls ---------------------------------------------

std::uint32_t GetPrivateProfileString(const char* section, const char* key,
                                      const char* default_value, char* buffer,
                                      std::uint32_t size, const std::filesystem::path& file) {
  if (buffer == nullptr || size == 0) return 0;
  const IniDocument doc = IniFile(file).Load();
  // A null section asks for the section names and a null key for the section's key names, so
  // section must be tested first.
  if (section == nullptr) return CopyList(doc.SectionNames(), buffer, size);
  if (key == nullptr) return CopyList(doc.KeyNames(section), buffer, size);
  // A key that is present but empty gives an empty string, not the default.
  if (const auto value = doc.Get(section, key)) return CopyCut(*value, buffer, size);
  std::string_view fallback = default_value != nullptr ? default_value : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  return CopyCut(fallback, buffer, size);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view default_value,
                                    const std::filesystem::path& file) {
  if (auto value = IniFile(file).Load().Get(section, key)) return std::move(*value);
  while (!default_value.empty() && default_value.back() == ' ') default_value.remove_suffix(1);
  return std::string(default_value);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int default_value,
                         const std::filesystem::path& file) {
  const auto value = IniFile(file).Load().Get(section, key);
  // An empty value counts as absent, but one without leading digits does not: "abc" gives 0 and
  // "12abc" gives 12.
  if (!value || value->empty()) return default_value;
  std::string_view v = *value;
  const bool negative = v.starts_with('-');
  if (negative || v.starts_with('+')) v.remove_prefix(1);
  // Digits past what fits wrap as the 32-bit value would; never overflow.
  std::uint32_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') break;
    n = n * 10u + static_cast<std::uint32_t>(c - '0');
  }
  // For "-5", n goes from 5 to 4294967291, which the cast turns into -5. Likewise "4294967297" has
  // already wrapped to 1.
  if (negative) n = 0u - n;
  return static_cast<int>(n);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::filesystem::path& file) {
  if (section == nullptr) return false;
  return IniFile(file).Modify([&](IniDocument& doc) {
           // The results of the removals are ignored, so deleting a section or key that is not
           // there is no failure.
           if (key == nullptr) {
             doc.RemoveSection(section);
             return true;
           }
           if (value == nullptr) {
             doc.RemoveKey(section, key);
             return true;
           }
           return doc.Set(section, key, value);
         }) == IniStatus::kOk;
}

std::uint32_t GetPrivateProfileSection(const char* section, char* buffer, std::uint32_t size,
                                       const std::filesystem::path& file) {
  // A null section still goes through CopyList, so a usable buffer is terminated rather than left
  // untouched.
  if (section == nullptr) return CopyList({}, buffer, size);
  std::vector<std::string> items;
  for (const auto& [key, value] : IniFile(file).Load().SectionEntries(section))
    items.push_back(key + "=" + value);
  return CopyList(items, buffer, size);
}

bool WritePrivateProfileSection(const char* section, const char* data,
                                const std::filesystem::path& file) {
  if (section == nullptr) return false;
  // The whole list is parsed before the file is touched. "a=1" and "b" become a with "1" and b
  // with an empty value, written back as "b=". Null or empty data gives no entries, which clears
  // the section's entries but keeps its header.
  std::vector<IniDocument::Entry> entries;
  // The list ends at the first empty string; each item is bounded by the
  // line limit so an unterminated list cannot run on.
  for (const char* p = data; p != nullptr && *p != '\0';) {
    // Looking one byte past the limit tells an item of exactly the limit from one that is too
    // long.
    const std::size_t len = ::strnlen(p, kMaxIniLineBytes + 1);
    if (len > kMaxIniLineBytes) return false;
    const std::string_view item(p, len);
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      entries.emplace_back(std::string(item), std::string());
    } else {
      entries.emplace_back(std::string(item.substr(0, eq)), std::string(item.substr(eq + 1)));
    }
    // Skips the item's NUL, landing on the next item or on the NUL that ends the list.
    p += len + 1;
  }
  return IniFile(file).Modify([&](IniDocument& doc) {
           return doc.ReplaceSection(section, entries);
         }) == IniStatus::kOk;
}

std::uint32_t GetPrivateProfileSectionNames(char* buffer, std::uint32_t size,
                                            const std::filesystem::path& file) {
  // A missing or unreadable file loads as an empty document, so it gives an empty list and 0.
  return CopyList(IniFile(file).Load().SectionNames(), buffer, size);
}

}  // namespace vd::platform
