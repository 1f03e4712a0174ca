// The localised text table: every text the program shows is fetched by a
// number (0..1024) from one process-wide table, filled once at start-up from
// the language file beside the program ("Vortaus.txt" for English). The file
// is UTF-16LE with a byte-order mark; each line "NNN,...\"text\"" fills slot
// NNN (the id is three characters wide, so the comma is the fourth
// character). A missing number or file gives the fallback text of slot 0.
#pragma once

#include <array>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "vorta3/services/common/safe_format.h"

namespace vorta3 {

inline constexpr int kLocalizeMaxId = 1024;
inline constexpr int kLocalizeSlots = kLocalizeMaxId + 1;
// A line (and so a text) is read up to this many characters, as the table's
// fixed slots allowed; the rest of a longer line is read as the next line.
inline constexpr std::size_t kLocalizeLineChars = 1023;
// No language file is larger than this.
inline constexpr std::size_t kMaxLanguageFileBytes = 8u * 1024u * 1024u;

inline constexpr const char* kLocalizeFallback = "Undefined string!!!";
inline constexpr const char* kLocalizeIdTooLarge = "ID too large";

class CLocalize {
 public:
  CLocalize();
  virtual ~CLocalize();

  // Chooses the language, clears the table and loads the language file from
  // the program's folder. 0, or -1 when the file is missing or unusable (the
  // table then holds only the fallback text).
  int InitLocalize();
  // Clears the table and loads the given language file; 0 or -1 as above.
  int LoadLanguageFile(const std::filesystem::path& file);

  // The text of a number; valid for the life of the table.
  const char* GetMessageText(int id) const;
  // A format text of the table with its placeholders filled safely.
  std::string FormatMessageText(int id, std::initializer_list<FormatArg> args) const;

  // Sets the language identifier from General\Language or the user's locale.
  void GetLocale();
  // The English name of the table's language.
  std::string GetLocaleLanguage() const;
  // The language file's full path: the program's folder and the file name.
  std::filesystem::path GetMessageTextName() const;
  // The language file's name for the current language.
  const char* GetMessageTextFileName() const;

  int GetLangId() const { return m_wLangID; }
  void SetLangId(int id) { m_wLangID = id; }

 private:
  void Clear();
  std::unique_ptr<std::array<std::string, kLocalizeSlots>> m_texts;
  int m_wLangID = 1033;
};

// The process-wide table.
CLocalize& GetLocalize();

// The language identifier that a General\Language value names (exact,
// case-sensitive), 1033 for any other non-empty value.
int LanguageIdFromSetting(std::string_view setting);
// The language identifier of a POSIX locale name such as "de_AT.UTF-8".
int LanguageIdFromLocaleName(std::string_view locale);

// Converts a UTF-16LE text file with a byte-order mark into a UTF-8 text
// file. 0 on success, -1 on failure (the destination is then not written).
int Unicode2Ascii(const std::filesystem::path& destination, const std::filesystem::path& source);

// A fresh unique name in the private temporary folder (the file is not kept;
// the name may be created again exclusively). 0.
int GetMyTempLocFile(std::string& name);

// Parses the text of a language file (UTF-8, after conversion) into the slots.
void ParseLanguageText(std::string_view text, std::array<std::string, kLocalizeSlots>& slots);

}  // namespace vorta3
