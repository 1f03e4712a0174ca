/*
 * Stores, reads back and writes the nine named Info entries, and converts text strings and dates
 * from and to their PDF form. Setting a key finds its field through kKeys and keeps the value as a
 * hex string token; getting it finds the same field and decodes the token to UTF-16. Both work on
 * the PdfInfo held by the document, so a new value can be read before any save. When the
 * dictionary is written, the nine fields go out first and the other kept keys follow.
 */
#include "folvex/cos/document/info.h"

#include <array>
#include <cctype>

#include "folvex/cos/syntax/name_hex.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/value_strings.h"

namespace folvex {
namespace {

using Field = std::optional<std::string> PdfInfo::*;

// Ties a key name to a member of PdfInfo, so one lookup serves both setting and getting. A new key
// needs a row in kKeys and another in the save order of PdfWriteInfoEntries.
struct Key {
  std::string_view name;  // without the slash
  Field field;
};

// Lookup order of SetInfo and GetInfo.
constexpr std::array<Key, 9> kKeys = {{{"Author", &PdfInfo::author},
                                       {"CreationDate", &PdfInfo::creationDate},
                                       {"ModDate", &PdfInfo::modDate},
                                       {"Creator", &PdfInfo::creator},
                                       {"Producer", &PdfInfo::producer},
                                       {"Title", &PdfInfo::title},
                                       {"Subject", &PdfInfo::subject},
                                       {"Keywords", &PdfInfo::keywords},
                                       {"Trapped", &PdfInfo::trapped}}};

// Compares without regard to case and returns a pointer into the static table, or null when no
// name matches.
const Key* FindKey(std::string_view key) {
  for (const Key& k : kKeys) {
    // Equal lengths are what make k.name[i] valid below, since the loop runs over key.
    if (k.name.size() != key.size()) continue;
    bool same = true;
    for (size_t i = 0; i < key.size() && same; ++i) {
      // tolower is undefined for negative values, so each char goes through unsigned char first.
      same = std::tolower(static_cast<unsigned char>(key[i])) == std::tolower(static_cast<unsigned char>(k.name[i]));
    }
    if (same) return &k;
  }
  return nullptr;
}

// PDFDocEncoding bytes that differ from Latin-1, as Unicode (0: none).
char16_t DocEncoding(uint8_t b) {
  static constexpr std::array<char16_t, 8> k18 = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  // Indexed from 0x80. The two zeros stand at 0x9F and 0xAD, and PdfTextStringDecode leaves such
  // bytes out of its result.
  static constexpr std::array<char16_t, 46> k80 = {
      0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212, 0x2030,
      0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
      0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC, 0x00A1, 0x00A2, 0x00A3,
      0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0};
  // For example 0x1A gives k18[2], U+02C6, and 0x80 gives k80[0], the bullet U+2022. A byte
  // outside both ranges is its own code point.
  if (b >= 0x18 && b <= 0x1F) return k18[b - 0x18];
  if (b >= 0x80 && b <= 0xAD) return k80[b - 0x80];
  return b;
}

}  // namespace

int PdfWriteInfoEntries(PdfWriter* writer, const PdfInfo* info, PdfFile* file, const PdfSaveHooks* hooks) {
  if (writer == nullptr || info == nullptr) return kPdfOk;
  // The save order differs from kKeys, and these names carry the slash because they are written as
  // they stand.
  const std::pair<std::string_view, Field> order[] = {
      {"/Author", &PdfInfo::author},   {"/Creator", &PdfInfo::creator},   {"/Producer", &PdfInfo::producer},
      {"/Title", &PdfInfo::title},     {"/CreationDate", &PdfInfo::creationDate},
      {"/ModDate", &PdfInfo::modDate}, {"/Subject", &PdfInfo::subject},   {"/Keywords", &PdfInfo::keywords},
      {"/Trapped", &PdfInfo::trapped}};
  int s = PdfWriteToken(writer, "<<", 2, kPdfSepLine);
  for (const auto& [key, field] : order) {
    const auto& value = info->*field;
    // After a failure s stays set, so the remaining fields are passed over and the first error is
    // returned. An empty string is treated like an absent key.
    if (s == kPdfOk && value && !value->empty()) s = PdfWriteKeyValue(file, writer, key, *value);
  }
  // Declared outside the loop because value may be a view of mapped while the entry is written.
  // The encrypted text needs a buffer of its own, as its input can still be that view.
  std::string mapped, encrypted;
  for (const PdfCatalogEntry& entry : info->kept) {
    if (s != kPdfOk) break;
    std::string_view value = entry.value;
    if (hooks != nullptr && hooks->mapValue != nullptr) {
      // Mapping comes before encryption, so the hook sees the strings as they are kept. Only the
      // kept entries pass through it, not the nine fields.
      s = hooks->mapValue(value, &mapped, hooks->context);
      if (s != kPdfOk) break;
      value = mapped;
    }
    // Strings at every depth are encrypted under the Info object's number
    // (the current object of the write).
    if (file != nullptr && file->security != nullptr && file->encryptString != nullptr) {
      s = PdfMapValueStrings(value, &encrypted, file, file->encryptString);
      if (s == kPdfOk) s = PdfWriteKeyText(writer, entry.key, encrypted);
    } else {
      s = PdfWriteKeyText(writer, entry.key, value);
    }
  }
  if (s == kPdfOk) s = PdfWriteToken(writer, ">>", 2, kPdfSepLine);
  return s;
}

int PdfInfoSet(PdfDocument* doc, std::string_view key, std::u16string_view value) {
  if (doc == nullptr || key.data() == nullptr || value.data() == nullptr) return kPdfBadArgument;
  if (key.empty()) return kPdfInfoBadKey;
  const Key* k = FindKey(key);
  if (k == nullptr) return kPdfInfoBadKey;
  // Tested after the key, so an unknown key gives kPdfInfoBadKey even here, and before the PdfInfo
  // is created, so a refused call leaves the document unchanged.
  if (PdfDocChangeForbidden(doc)) return kPdfNotPermitted;
  if (!doc->info) doc->info = std::make_unique<PdfInfo>();
  std::optional<std::string>& slot = (*doc->info).*(k->field);
  if (value.empty()) {
    slot.reset();
  } else {
    std::string hex;
    const int s = PdfStringEncodeHex(value.data(), value.size(), &hex, true);
    if (s != kPdfOk) {
      slot.reset();
      return s;
    }
    slot = std::move(hex);
  }
  // Reached for a removal as well as for a new value, since both alter the dictionary.
  doc->info->id.state |= 1;
  return kPdfOk;
}

int PdfTextStringDecode(std::string_view token, std::u16string* out) {
  if (out == nullptr) return kPdfBadArgument;
  out->clear();
  // A token of two characters or fewer, such as () or <>, has nothing between its delimiters.
  if (token.size() <= 2) return kPdfOk;
  const std::string bytes = PdfStringBytes(token);
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF) {
    std::u16string units;
    // Pairs bytes high first: 0x00 0x41 becomes U+0041. An odd last byte has no partner and is
    // dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      units.push_back(static_cast<char16_t>((static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1])));
    }
    // A language escape is 0x001B, a language (and country) code, 0x001B.
    for (size_t i = 0; i < units.size(); ++i) {
      // Skips to the closing 0x001B, and the loop's own step then passes it. With units 001B 656E
      // 001B 0048, i goes from 0 to 2 and then to 3, the H. A country code moves the closing mark
      // one unit further. Without a closing mark in either place only the 0x001B itself is
      // dropped.
      if (units[i] == 0x001B) {
        if (i + 2 < units.size() && units[i + 2] == 0x001B) {
          i += 2;
        } else if (i + 3 < units.size() && units[i + 3] == 0x001B) {
          i += 3;
        }
        continue;
      }
      out->push_back(units[i]);
    }
    return kPdfOk;
  }
  for (const char c : bytes) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (b == 0) break;
    const char16_t u = DocEncoding(b);
    if (u != 0) out->push_back(u);
  }
  return kPdfOk;
}

int PdfInfoGet(const PdfDocument* doc, std::string_view key, std::u16string* out) {
  if (doc == nullptr || key.data() == nullptr || out == nullptr) return kPdfBadArgument;
  out->clear();
  const Key* k = FindKey(key);
  // An unknown key and a missing dictionary give the same status; out is already empty by then.
  if (k == nullptr || !doc->info) return kPdfInfoBadKey;
  const std::optional<std::string>& slot = (*doc->info).*(k->field);
  if (!slot || slot->empty()) return kPdfInfoBadKey;
  return PdfTextStringDecode(*slot, out);
}

void PdfDateParse(std::string_view text, PdfDate* date) {
  if (date == nullptr) return;
  *date = PdfDate{};
  // Any other start, a hex string included, leaves every field at zero.
  if (text.substr(0, 3) != "(D:") return;
  // Reads up to n digits and stops at the first other character or the end of the text, returning
  // what it has so far. Values are not checked against calendar ranges; two digits make at most
  // 99, which fits int8_t.
  auto number = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (i >= text.size() || text[i] < '0' || text[i] > '9') return v;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  date->year = number(3, 4);
  date->month = static_cast<int8_t>(number(7, 2));
  date->day = static_cast<int8_t>(number(9, 2));
  date->hour = static_cast<int8_t>(number(11, 2));
  date->minute = static_cast<int8_t>(number(13, 2));
  date->second = static_cast<int8_t>(number(15, 2));
  date->zone = text.size() > 17 ? text[17] : 0;
  if (date->zone == '+' || date->zone == '-') {
    date->zoneHours = static_cast<int8_t>(number(18, 2));
    // Position 20 holds the apostrophe between hours and minutes, so the minutes start at 21.
    date->zoneMinutes = static_cast<int8_t>(number(21, 2));
  }
}

std::string PdfInfoModDate(const vd::platform::LocalTime& at) {
  // Pads with zeros on the left to width; a longer number is kept whole.
  auto digits = [](long v, size_t width) {
    std::string s = PdfFormatInt(v);
    if (s.size() < width) s.insert(s.begin(), width - s.size(), '0');
    return s;
  };
  std::string out = "(D:" + digits(at.year, 4) + digits(at.month, 2) + digits(at.day, 2) + digits(at.hour, 2) +
                    digits(at.minute, 2) + digits(at.second, 2);
  // The zone as it is at that moment, daylight saving included.
  const long offset = at.utc_offset_seconds;
  if (offset == 0) return out + "Z00'00')";
  // The sign is taken off before dividing, so hours and minutes are both positive. An offset of
  // -12600 seconds gives 210 minutes, written as -03'30'.
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  out += offset > 0 ? '+' : '-';
  out += digits(minutes / 60, 2) + "'" + digits(minutes % 60, 2) + "')";
  return out;
}

std::string PdfInfoModDateNow(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  vd::platform::LocalTime at;
  // struct tm counts years from 1900 and months from 0, while the date string needs the calendar
  // numbers.
  at.year = local.tm_year + 1900;
  at.month = local.tm_mon + 1;
  at.day = local.tm_mday;
  at.hour = local.tm_hour;
  at.minute = local.tm_min;
  at.second = local.tm_sec;
  at.utc_offset_seconds = static_cast<int>(local.tm_gmtoff);
  return PdfInfoModDate(at);
}

}  // namespace folvex
