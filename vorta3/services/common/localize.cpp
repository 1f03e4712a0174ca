/*
 * Picks a language from the profile or the environment, reads that language's UTF-16LE file and
 * serves its texts by number. InitLocalize drives the whole path: GetLocale sets m_wLangID, the
 * file name follows from that id, and LoadLanguageFile empties the table, converts the bytes to
 * UTF-8 and passes them to ParseLanguageText, which cuts lines for ParseLine to store. Slot 0
 * holds the fallback text and has to be set before parsing, because a file may replace it.
 * GetMessageText hands out pointers into the slots, so a pointer must not be kept across another
 * load.
 */
#include "vorta3/services/common/localize.h"

#include <cstdlib>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/text_codec.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/temp_files.h"

namespace vorta3 {

namespace {

struct Language {
  const char* setting;  // General\Language
  int id;               // Windows language identifier
  const char* file;
  const char* name;     // English name of the language
};

constexpr Language kLanguages[] = {
    {"Japanese", 1041, "Vortajp.txt", "Japanese"}, {"French", 1036, "Vortafr.txt", "French"},
    {"Italian", 1040, "Vortait.txt", "Italian"},   {"German", 1031, "Vortage.txt", "German"},
    {"Spanish", 1034, "Vortasp.txt", "Spanish"},   {"Dutch", 1043, "Vortadu.txt", "Dutch"},
    {"Chinese", 2052, "Vortach.txt", "Chinese"},   {"Russian", 1049, "Vortaru.txt", "Russian"},
    {"Korean", 1042, "Vortakr.txt", "Korean"},
};
constexpr int kEnglish = 1033;
constexpr const char* kEnglishFile = "Vortaus.txt";

// English has no row, so null stands both for 1033 and for an unknown id; the callers turn it into
// the English name or file.
const Language* ById(int id) {
  for (const Language& l : kLanguages) {
    if (l.id == id) return &l;
  }
  return nullptr;
}

// Replaces every occurrence of `from` by `to`, left to right.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a replacement is not searched again. `from`
  // must not be empty, or the loop would not end.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// Reads the id as the C library's %d would: blanks, a sign, digits.
bool ReadId(std::string_view line, long& id) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
  if (i >= line.size() || line[i] < '0' || line[i] > '9') return false;
  long n = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    n = n * 10 + (line[i] - '0');
    // Stopping here also keeps n from overflowing: it is at most 100000 before the next digit, so
    // it never passes 1000009.
    if (n > 100000) return false;  // far outside the table already
  }
  id = negative ? -n : n;
  return true;
}

void ParseLine(std::string_view line, std::array<std::string, kLocalizeSlots>& slots) {
  // "12,..." is dropped here, while " 12,..." passes and fills slot 12. ReadId stops at the first
  // non-digit, so the comma bounds the id to 999.
  if (line.size() < 4 || line[3] != ',') return;
  long id = 0;
  // "-01" reads as -1 and is refused here, before the cast below could turn it into a huge index.
  if (!ReadId(line, id) || id < 0 || id > kLocalizeMaxId) return;
  const std::size_t open = line.find('"');
  if (open == std::string_view::npos) return;
  // A text without its closing quote runs to the end of the line.
  std::string_view rest = line.substr(open + 1);
  const std::size_t close = rest.find('"');
  std::string text(close == std::string_view::npos ? rest : rest.substr(0, close));
  // A backslash has no escape of its own, so C:\temp written in a language file becomes "C:", a
  // tab and "emp".
  ReplaceAll(text, "\\n", "\r\n");
  ReplaceAll(text, "\\t", "\t");
  // A later line with the same number replaces the earlier one. An empty text empties the slot,
  // which then reads as the fallback.
  slots[static_cast<std::size_t>(id)] = std::move(text);
}

}  // namespace

void ParseLanguageText(std::string_view text, std::array<std::string, kLocalizeSlots>& slots) {
  while (!text.empty()) {
    // A line ends at LF (CR LF read as one end) or after the character limit.
    std::size_t end = 0, chars = 0;
    // The limit counts steps of Utf8Next, not bytes. An LF right after the 1,023rd character still
    // belongs to this line; any other character there starts the next one.
    while (end < text.size() && text[end] != '\n' && chars < kLocalizeLineChars) {
      end = vd::platform::Utf8Next(text, end);
      ++chars;
    }
    std::string_view line = text.substr(0, end);
    const bool newline = end < text.size() && text[end] == '\n';
    // An empty line has end 0 but still gives up its LF, which keeps the outer loop moving.
    text.remove_prefix(newline ? end + 1 : end);
    // Without this, a text lacking its closing quote would end in a CR.
    if (line.ends_with('\r')) line.remove_suffix(1);
    ParseLine(line, slots);
  }
}

CLocalize::CLocalize() : m_texts(std::make_unique<std::array<std::string, kLocalizeSlots>>()) {
  Clear();
}

CLocalize::~CLocalize() = default;

void CLocalize::Clear() {
  // The loop empties slot 0 as well, so the fallback has to be stored after it.
  for (std::string& s : *m_texts) s.clear();
  (*m_texts)[0] = kLocalizeFallback;
}

int LanguageIdFromSetting(std::string_view setting) {
  for (const Language& l : kLanguages) {
    if (setting == l.setting) return l.id;
  }
  return kEnglish;
}

int LanguageIdFromLocaleName(std::string_view locale) {
  // "lang_TERRITORY.codeset@modifier"
  locale = locale.substr(0, locale.find_first_of(".@"));
  const std::size_t underscore = locale.find('_');
  // "de_AT.UTF-8" has become "de_AT" and splits into "de" and "AT". For "fr" the position is npos,
  // and substr then keeps the whole name.
  const std::string_view lang = locale.substr(0, underscore);
  const std::string_view territory =
      underscore == std::string_view::npos ? std::string_view() : locale.substr(underscore + 1);
  struct Primary {
    const char* code;
    int id;
  };
  constexpr Primary kPrimary[] = {{"ja", 1041}, {"fr", 1036}, {"it", 1040}, {"de", 1031},
                                  {"es", 1034}, {"nl", 1043}, {"ru", 1049}, {"ko", 1042}};
  for (const Primary& p : kPrimary) {
    if (lang == p.code) return p.id;
  }
  // Only Simplified Chinese (China) has its own file; other Chinese users get English.
  if (lang == "zh") return territory == "CN" ? 2052 : kEnglish;
  return kEnglish;
}

void CLocalize::GetLocale() {
  WriteAppLog("GetLocale");
  const std::string setting = vd::platform::GetProfileString("General", "Language", "");
  // A non-empty setting decides alone: an unknown name gives English without a look at the
  // environment.
  if (!setting.empty()) {
    m_wLangID = LanguageIdFromSetting(setting);
  } else {
    const char* locale = nullptr;
    // The first variable that is set and not empty wins. If none is, locale ends as null or as an
    // empty LANG, and both lead to English.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      locale = std::getenv(var);
      if (locale != nullptr && *locale != '\0') break;
    }
    m_wLangID = LanguageIdFromLocaleName(locale != nullptr ? locale : "");
  }
  WriteAppLogD("GetLocale=%d", m_wLangID);
}

std::string CLocalize::GetLocaleLanguage() const {
  WriteAppLog("GetLocaleLanguage");
  const Language* l = ById(m_wLangID);
  std::string name = l != nullptr ? l->name : "English";
  WriteAppLogS("GetLocaleLanguage =%s", name.c_str());
  return name;
}

const char* CLocalize::GetMessageTextFileName() const {
  const Language* l = ById(m_wLangID);
  return l != nullptr ? l->file : kEnglishFile;
}

std::filesystem::path CLocalize::GetMessageTextName() const {
  WriteAppLog("GetMessageTextName");
  const std::filesystem::path path = vd::platform::ProgramFolder() / GetMessageTextFileName();
  WriteAppLogS("GetMessageTextName =%s", path.c_str());
  return path;
}

int CLocalize::InitLocalize() {
  WriteAppLog("InitLocalize in");
  GetLocale();
  if (LoadLanguageFile(GetMessageTextName()) == 0) return 0;
  // The English file has just failed, so loading it again would gain nothing.
  if (std::string_view(GetMessageTextFileName()) == kEnglishFile) return -1;
  // A language whose file is missing or damaged reads in English rather
  // than showing the placeholder for every text.
  WriteAppLog("InitLocalize falls back to English");
  // m_wLangID keeps the chosen language, so GetLocaleLanguage may still say "German" while the
  // texts are English.
  return LoadLanguageFile(vd::platform::ProgramFolder() / kEnglishFile);
}

int CLocalize::LoadLanguageFile(const std::filesystem::path& file) {
  // Emptying comes before the first check, so each failure below leaves only the fallback.
  Clear();
  std::string bytes;
  const auto status = vd::platform::ReadWholeFile(file, kMaxLanguageFileBytes, bytes);
  if (status != vd::platform::ReadStatus::kOk) {
    WriteAppLog("InitLocalize rsfile fopen error");
    return -1;
  }
  if (bytes.size() < 2) {
    WriteAppLog("InitLocalize fread error");
    return -1;
  }
  // The casts matter where char is signed: there the byte 0xFF would compare as -1.
  if (static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xFE) {
    // Only UTF-16LE language files are read; anything else keeps the fallback.
    WriteAppLog("InitLocalize not a UTF-16LE file");
    return -1;
  }
  // The mark is left out, as it would otherwise push the first line's comma out of its place. A
  // file with nothing but the mark loads as an empty table and returns 0.
  const std::string text = vd::platform::Utf16LeToUtf8(std::string_view(bytes).substr(2));
  ParseLanguageText(text, *m_texts);
  return 0;
}

const char* CLocalize::GetMessageText(int id) const {
  // An id above the range gets a text of its own, while a negative one falls through to slot 0
  // without being used as an index.
  if (id > kLocalizeMaxId) return kLocalizeIdTooLarge;
  if (id >= 0 && !(*m_texts)[static_cast<std::size_t>(id)].empty())
    return (*m_texts)[static_cast<std::size_t>(id)].c_str();
  return (*m_texts)[0].c_str();
}

std::string CLocalize::FormatMessageText(int id, std::initializer_list<FormatArg> args) const {
  return SafeFormat(GetMessageText(id), args);
}

int GetMyTempLocFile(std::string& name) {
  // Only the name is wanted: the file made to reserve it goes again at once.
  CTempFileName temp(1);
  name = temp.path();
  return 0;
}

CLocalize& GetLocalize() {
  // Built on the first call, and only once even if several threads arrive together. Later loads
  // and reads take no lock here, so they must not overlap.
  static CLocalize table;
  return table;
}

int Unicode2Ascii(const std::filesystem::path& destination, const std::filesystem::path& source) {
  std::string bytes;
  if (vd::platform::ReadWholeFile(source, kMaxLanguageFileBytes, bytes) !=
      vd::platform::ReadStatus::kOk) {
    WriteAppLog("Unicode2Ascii srcfile fopen error");
    return -1;
  }
  if (bytes.size() < 2) return -1;
  const std::string text = vd::platform::Utf16LeToUtf8(std::string_view(bytes).substr(2));
  if (!vd::platform::WriteFileAtomically(destination, text, 0600)) {
    WriteAppLog("Unicode2Ascii dstfile fopen error");
    return -1;
  }
  return 0;
}

}  // namespace vorta3
