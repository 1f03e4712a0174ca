// INI files with the private-profile rules the program's settings files were
// written under: case-insensitive section and key names, blanks around keys
// and values ignored, a value in matching quotes read without them, the first
// of duplicate keys (and of duplicate sections) wins, lines that are not
// entries (comments, blank lines, anything unknown) and the order of
// everything are kept, the file's line ending (CR LF unless the file uses LF)
// is kept. A change rewrites the file atomically (temporary file + rename).
//
// The one implementation behind the job file, SETSCAN.INI and the imaging
// kit's tag files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vd::platform {

// An INI text held in memory, line by line.
class IniDocument {
 public:
  using Entry = std::pair<std::string, std::string>;  // key, value (as read)

  IniDocument() = default;
  // Parses any bytes; nothing is rejected (unknown lines are kept as they are).
  static IniDocument Parse(std::string_view text);
  std::string Serialize() const;

  // The value of the first matching key in the first matching section; quotes
  // around the whole value are removed. nullopt when absent.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  bool HasSection(std::string_view section) const;
  // Each section name once, in file order, as first written.
  std::vector<std::string> SectionNames() const;
  // Key names of a section, in order, each once.
  std::vector<std::string> KeyNames(std::string_view section) const;
  // The entries of a section in order (values with quotes removed).
  std::vector<Entry> SectionEntries(std::string_view section) const;

  // Sets the first matching key, or appends it after the section's last entry
  // (creating the section at the end when missing). False, with nothing
  // changed, when a name or value would break the file's line structure
  // (line breaks, NUL, "=" in a key, "]" in a section name).
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes every matching key of the section; true when one was removed.
  bool RemoveKey(std::string_view section, std::string_view key);
  // Removes the section with all its lines; true when it existed.
  bool RemoveSection(std::string_view section);
  // Replaces the body of the section with the given entries (creating it when
  // missing). Same validation as Set.
  bool ReplaceSection(std::string_view section, const std::vector<Entry>& entries);

  bool uses_crlf() const { return crlf_; }

 private:
  enum class Kind { kOther, kSection, kEntry };
  struct Line {
    Kind kind = Kind::kOther;
    std::string raw;    // the line as written, without its line end
    std::string name;   // section name or key (trimmed)
    std::string value;  // entry value (trimmed, quotes kept)
  };
  // [begin, end) of a section's body lines; nullopt when missing.
  std::optional<std::pair<std::size_t, std::size_t>> FindSection(std::string_view section) const;
  static Line MakeEntry(std::string_view key, std::string_view value);

  std::vector<Line> lines_;
  bool crlf_ = true;
  bool bom_ = false;
  bool final_newline_ = true;
};

enum class IniStatus {
  kOk,
  kMissing,      // no such file (reads see it as empty)
  kUnreadable,   // cannot be read, not a regular file, or too large
  kWriteFailed,  // the new file could not be written; the old one is whole
  kInvalid,      // a name or value that the format cannot hold
};

// One INI file on disk. Every read loads the file afresh; every change loads,
// edits and replaces it, so two objects on one path always agree. A change to
// a file that exists but cannot be read fails rather than replacing it. A new
// file is readable by its owner only; an existing file keeps its permissions.
class IniFile {
 public:
  explicit IniFile(std::filesystem::path path) : path_(std::move(path)) {}
  // A file held in memory only (no path): reads and changes work on `memory`.
  explicit IniFile(std::shared_ptr<IniDocument> memory) : memory_(std::move(memory)) {}
  const std::filesystem::path& path() const { return path_; }

  // The document (empty when the file is missing or unreadable).
  IniDocument Load(IniStatus* status = nullptr) const;
  // Loads, applies `edit` (which returns false to abandon) and writes back.
  // An edit that leaves an existing file's text as it was writes nothing:
  // settings stored again unchanged cost no rewrite and no syncs.
  // Our own processes that change the same file take turns (a lock in the
  // private folder), so no change is lost between a load and a store.
  template <typename Edit>
  IniStatus Modify(Edit&& edit) const {
    const auto turn = LockForChange();
    IniStatus status;
    IniDocument doc = Load(&status);
    if (status == IniStatus::kUnreadable) return status;
    const std::string before = status == IniStatus::kOk ? doc.Serialize() : std::string();
    if (!edit(doc)) return IniStatus::kInvalid;
    if (status == IniStatus::kOk && doc.Serialize() == before) return IniStatus::kOk;
    return Store(doc);
  }
  IniStatus Store(const IniDocument& doc) const;
  // A change made of many steps: `edit` works on a copy of the file held in
  // memory (any number of loads and changes) while this file's change lock
  // is held, and the copy replaces the file in one rename when `edit`
  // returns true. Other processes read the file as it was before or after,
  // never half-way, and their changes wait for this one.
  IniStatus ModifyAtOnce(const std::function<bool(const IniFile& copy)>& edit) const;

 private:
  // Held for the duration of one change; empty when no lock can be had (the
  // change then goes ahead unguarded).
  std::shared_ptr<void> LockForChange() const;
  std::filesystem::path path_;
  std::shared_ptr<IniDocument> memory_;
};

// The private-profile calls, by name and with their results. Buffers are
// (pointer, size in bytes); a text that does not fit is cut at a character
// boundary and terminated.

// Value of the key, or `default_value` (trailing blanks removed; null = "")
// when missing. With a null key: the section's key names; with a null
// section: the section names; both as a list of NUL-terminated strings ended
// by an extra NUL. Returns the number of bytes copied, without the final NUL
// (size - 1 for a cut value, size - 2 for a cut list).
std::uint32_t GetPrivateProfileString(const char* section, const char* key,
                                      const char* default_value, char* buffer,
                                      std::uint32_t size, const std::filesystem::path& file);
// The same, as a string (no cut).
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view default_value,
                                    const std::filesystem::path& file);

// The value's leading decimal integer (optional sign); `default_value` when the
// key is missing or empty; 0 when it does not start with a number.
int GetPrivateProfileInt(std::string_view section, std::string_view key, int default_value,
                         const std::filesystem::path& file);

// Sets a key; a null value removes the key; a null key removes the section.
// Creates the file when missing. False when nothing was written.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::filesystem::path& file);

// The section's entries as "key=value" strings, each NUL-terminated, ended by
// an extra NUL. Returns the bytes copied without the final NUL (size - 2 when cut).
std::uint32_t GetPrivateProfileSection(const char* section, char* buffer, std::uint32_t size,
                                       const std::filesystem::path& file);

// Replaces the section's entries with `data`: "key=value" strings, each
// NUL-terminated, ended by an empty string. False when nothing was written.
bool WritePrivateProfileSection(const char* section, const char* data,
                                const std::filesystem::path& file);

// The section names as a list of NUL-terminated strings ended by an extra
// NUL. Returns the bytes copied without the final NUL (size - 2 when cut).
std::uint32_t GetPrivateProfileSectionNames(char* buffer, std::uint32_t size,
                                            const std::filesystem::path& file);

}  // namespace vd::platform
