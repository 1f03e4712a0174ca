/*
 * Checks the text table from single lines up to whole files, and the choice of language.
 * LanguageFile writes a small UTF-16LE file, LoadLanguageFile reads it, and GetMessageText shows
 * whether a slot was filled or falls back. The tests that go through InitLocalize first switch the
 * application profile name, store General\Language and switch the name at the end to the one the
 * program uses. Three tests need the English file in the program's folder.
 */
#include "vorta3/services/common/localize.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/text_codec.h"
#include "testing/test_folder.h"

namespace vorta3 {

namespace {
namespace fs = std::filesystem;

// A language file as the program ships them: UTF-16LE with its mark.
fs::path LanguageFile(const std::string& utf8, bool bom = true) {
  // Each call overwrites the same file, so load the returned path before calling again. The stream
  // closes on return, which makes the file complete for the reader.
  const fs::path file = vd::test::TestFolder() / "lang.txt";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (bom) out << "\xFF\xFE";
  out << vd::platform::Utf8ToUtf16Le(utf8);
  return file;
}

TEST(LocalizeTest, ReadsLinesByTheirRules) {
  struct Case {
    const char* what;
    const char* line;
    int id;
    const char* expected;  // the text of the id afterwards
  };
  // The "-01" case looks at slot 1 to show that the sign is not simply dropped. A doubled
  // backslash here is a single one in the file, so "\\n" reaches the parser as a backslash and an
  // n.
  const Case cases[] = {
      {"plain", "045,\"Hello\"", 45, "Hello"},
      {"comma in third place is skipped", "12,\"No\"", 12, kLocalizeFallback},
      {"leading blank makes it the fourth", " 12,\"Yes\"", 12, "Yes"},
      {"id 1024 cannot be written in three characters", "1024,\"x\"", 1024, kLocalizeFallback},
      {"negative id", "-01,\"x\"", 1, kLocalizeFallback},
      {"no number", "abc,\"x\"", 0, kLocalizeFallback},
      {"line break and tab", "007,\"A\\nB\\tC\"", 7, "A\r\nB\tC"},
      {"other backslashes stay", "008,\"C:\\dir\\x\"", 8, "C:\\dir\\x"},
      {"text between the first two quotes", "009,\"one\" and \"two\"", 9, "one"},
      {"missing closing quote runs to line end", "010,\"open end", 10, "open end"},
      {"missing opening quote", "011,no quotes", 11, kLocalizeFallback},
      {"id 0 replaces the fallback", "000,\"Nothing here\"", 0, "Nothing here"},
      {"Japanese text", "020,\"\xE3\x81\x82\xE3\x81\x84\"", 20, "\xE3\x81\x82\xE3\x81\x84"},
      {"empty text keeps the fallback", "021,\"\"", 21, kLocalizeFallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLocalize table;
    // The result speaks for the file and not for its lines, so it is 0 even where the line is
    // refused.
    EXPECT_EQ(table.LoadLanguageFile(LanguageFile(std::string(c.line) + "\r\n")), 0);
    EXPECT_STREQ(table.GetMessageText(c.id), c.expected);
  }
}

TEST(LocalizeTest, LaterLinesWinAndIdsOutsideTheTableFallBack) {
  CLocalize table;
  ASSERT_EQ(table.LoadLanguageFile(LanguageFile("045,\"first\"\r\n045,\"second\"\r\n"
                                                "100,\"hundred\"")),
            0);
  EXPECT_STREQ(table.GetMessageText(45), "second");
  EXPECT_STREQ(table.GetMessageText(100), "hundred");  // last line without line end
  // 1025 is the first id past the table and gets its own text. 1024 is a real slot that stayed
  // empty, and -5 is answered from slot 0.
  EXPECT_STREQ(table.GetMessageText(1025), kLocalizeIdTooLarge);
  EXPECT_STREQ(table.GetMessageText(1024), kLocalizeFallback);
  EXPECT_STREQ(table.GetMessageText(-5), kLocalizeFallback);
  EXPECT_STREQ(table.GetMessageText(46), kLocalizeFallback);
}

TEST(LocalizeTest, DamagedFilesLeaveOnlyTheFallback) {
  struct Case {
    const char* what;
    std::string bytes;  // raw file contents; empty name = missing file
    bool create;
  };
  // The one-byte file holds half a mark, so the size has to be checked before the second byte is
  // looked at. The UTF-8 mark is a separate literal because its last hex escape would otherwise
  // swallow the digits 045.
  const Case cases[] = {
      {"missing file", "", false},
      {"empty file", "", true},
      {"one byte", "\xFF", true},
      {"no byte-order mark", "045,\"Hello\"\r\n", true},
      {"UTF-8 mark instead", "\xEF\xBB\xBF" "045,\"Hello\"\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = vd::test::TestFolder() / "damaged.txt";
    // A file left by an earlier case or run would spoil the missing-file case.
    fs::remove(file);
    // The temporary stream is destroyed at the end of the statement, so the bytes are on file
    // before the load.
    if (c.create) std::ofstream(file, std::ios::binary) << c.bytes;
    CLocalize table;
    // A table filled before is emptied by a failed load.
    ASSERT_EQ(table.LoadLanguageFile(LanguageFile("045,\"old\"\r\n")), 0);
    EXPECT_EQ(table.LoadLanguageFile(file), -1);
    EXPECT_STREQ(table.GetMessageText(45), kLocalizeFallback);
  }
  // Odd bytes and lone surrogates become replacement characters, no crash.
  CLocalize table;
  const fs::path odd = vd::test::TestFolder() / "odd.txt";
  // The length 17 is given because the zero bytes would otherwise end the string: two for the
  // mark, fourteen for seven UTF-16 units and one odd byte at the end. The units spell 013," then
  // the lone surrogate D800 and a closing quote, so slot 13 holds one U+FFFD.
  std::ofstream(odd, std::ios::binary) << std::string("\xFF\xFE" "0\0" "1\0" "3\0" ",\0" "\"\0"
                                                      "\x00\xD8" "\"\0" "x", 17);
  EXPECT_EQ(table.LoadLanguageFile(odd), 0);
  EXPECT_STREQ(table.GetMessageText(13), "\xEF\xBF\xBD");
}

TEST(LocalizeTest, OverlongLinesAreCutLikeTheFixedSlots) {
  // 1,023 characters fill a line; what follows is read as a line of its own.
  std::string line = "050,\"" + std::string(2000, 'a');
  line += "\"\r\n";
  CLocalize table;
  ASSERT_EQ(table.LoadLanguageFile(LanguageFile(line)), 0);
  // The opening 050," takes five of the 1,023 characters, which leaves 1,018 letters. The other
  // 982 form a second line whose fourth character is no comma, so it is dropped.
  EXPECT_EQ(std::string(table.GetMessageText(50)), std::string(1023 - 5, 'a'));
}

TEST(LocalizeTest, LanguageChoice) {
  struct Setting {
    const char* value;
    int id;
  };
  // "ChineseT" must not match "Chinese" by its beginning, and "japanese" shows that case counts.
  const Setting settings[] = {{"Japanese", 1041}, {"German", 1031}, {"ChineseT", 1033},
                              {"Chinese", 2052},  {"japanese", 1033}, {"Klingon", 1033}};
  for (const Setting& s : settings) EXPECT_EQ(LanguageIdFromSetting(s.value), s.id) << s.value;

  struct Locale {
    const char* name;
    int id;
  };
  // The territory decides only for "zh"; "de_AT" is German whatever follows the underscore.
  const Locale locales[] = {{"de_AT.UTF-8", 1031}, {"ja_JP.UTF-8", 1041}, {"zh_CN.UTF-8", 2052},
                            {"zh_TW.UTF-8", 1033}, {"en_US.UTF-8", 1033}, {"C", 1033},
                            {"", 1033},            {"ko_KR", 1042},       {"fr", 1036}};
  for (const Locale& l : locales) EXPECT_EQ(LanguageIdFromLocaleName(l.name), l.id) << l.name;
}

TEST(LocalizeTest, ChineseTraditionalSettingLoadsEnglish) {
  vd::platform::SetApplicationProfileName("LocalizeTest");
  // "ChineseT" is not in the language table, so the id becomes 1033, and InitLocalize returns 0
  // only if the English file loads.
  vd::platform::WriteProfileString("General", "Language", std::string_view("ChineseT"));
  CLocalize table;
  EXPECT_EQ(table.InitLocalize(), 0);
  EXPECT_EQ(table.GetLangId(), 1033);
  EXPECT_EQ(table.GetLocaleLanguage(), "English");
  EXPECT_EQ(table.GetMessageTextName(), vd::platform::ProgramFolder() / "Vortaus.txt");

  // This line is reached even when a check above fails, since EXPECT carries on where ASSERT would
  // leave the test. Keep ASSERT out of the stretch between the two name changes.
  vd::platform::SetApplicationProfileName("Vortadesk 3.0");
}

// A language whose file is not shipped, or is damaged, reads in English:
// never the placeholder for every text.
TEST(LocalizeTest, MissingOrDamagedLanguageFileFallsBackToEnglish) {
  CLocalize english;
  ASSERT_EQ(english.LoadLanguageFile(vd::platform::ProgramFolder() / "Vortaus.txt"), 0);
  const std::string english_41 = english.GetMessageText(41);
  // Text 41 must be a real one, or the comparison below would also pass for a table that holds
  // nothing but the fallback.
  ASSERT_NE(english_41, kLocalizeFallback);

  vd::platform::SetApplicationProfileName("LocalizeFallbackTest");
  struct Case {
    const char* setting;
    const char* file;       // the language's file, written damaged; null: absent
  };
  // The rows with null rely on the German and French files being absent from the program's folder;
  // if one were there, its own text 41 would be loaded and differ from the English one.
  const Case cases[] = {{"German", nullptr}, {"French", nullptr}, {"Japanese", "Vortajp.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    const fs::path damaged = c.file ? vd::platform::ProgramFolder() / c.file : fs::path();
    // A shipped file of that language is never overwritten by the test.
    if (c.file && fs::exists(damaged)) continue;
    if (c.file) std::ofstream(damaged, std::ios::binary) << "045,\"no byte-order mark\"\r\n";
    vd::platform::WriteProfileString("General", "Language", std::string_view(c.setting));
    CLocalize table;
    EXPECT_EQ(table.InitLocalize(), 0);
    // The fallback changes the texts but not the language id, so the name is still that of the
    // setting.
    EXPECT_EQ(table.GetLocaleLanguage(), c.setting);
    EXPECT_EQ(std::string(table.GetMessageText(41)), english_41);
    // If the damaged file stayed behind, the exists check would skip this case on the next run.
    if (c.file) fs::remove(damaged);
  }
  vd::platform::SetApplicationProfileName("Vortadesk 3.0");
}

// The shipped English file: every line is read, and the texts used as
// formats carry exactly the placeholders their callers fill.
TEST(LocalizeTest, ShippedEnglishFileIsWhole) {
  CLocalize table;
  ASSERT_EQ(table.LoadLanguageFile(vd::platform::ProgramFolder() / "Vortaus.txt"), 0);
  for (int id : {41, 83, 82, 326, 356, 730, 777, 815, 816, 833}) {
    EXPECT_STRNE(table.GetMessageText(id), kLocalizeFallback) << id;
  }
  struct Format {
    int id;
    const char* placeholder;
  };
  for (const Format f : {Format{132, "%d"}, Format{275, "%d"}, Format{825, "%d"},
                         Format{710, "%s"}, Format{655, "%s"}}) {
    const std::string text = table.GetMessageText(f.id);
    // The text may hold a single percent sign, and the two characters from there must be the
    // placeholder. Even a literal %% would fail.
    const std::size_t first = text.find('%');
    ASSERT_NE(first, std::string::npos) << f.id;
    EXPECT_EQ(text.substr(first, 2), f.placeholder) << f.id;
    EXPECT_EQ(text.find('%', first + 1), std::string::npos) << f.id;
  }
  EXPECT_EQ(table.FormatMessageText(132, {12}), "There are only 12 pages.");
}

}  // namespace

namespace {

// Any bytes after the mark load without harm; no slot is ever longer than a line.
TEST(LocalizeTest, ArbitraryBytesNeverOverfillASlot) {
  // A fixed seed gives the same files on each run. The arithmetic wraps at 32 bits, and the top
  // byte is used because the low bits of such a generator repeat quickly.
  std::uint32_t seed = 99;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<unsigned char>(seed >> 24);
  };
  const fs::path file = vd::test::TestFolder() / "random.txt";
  for (int round = 0; round < 100; ++round) {
    std::string bytes = "\xFF\xFE";
    // Each pass below appends two bytes, so this counts UTF-16 units: 0 to 2 * 255 * 8 = 4080,
    // enough for lines beyond the 1,023 limit.
    const int length = 2 * (next() * 8);
    for (int i = 0; i < length; ++i) {
      // The literal below has eleven characters, and index 11 is its closing NUL, so b % 12 stays
      // inside it and U+0000 turns up too. Its high byte is zero, while other units get two random
      // bytes.
      const unsigned char b = next();
      // Mostly digits, commas, quotes and line ends, so that lines get read.
      bytes += b < 160 ? "0123,\"\\nt\r\n"[b % 12] : static_cast<char>(b);
      bytes += b < 160 ? '\0' : static_cast<char>(next());
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    CLocalize table;
    EXPECT_EQ(table.LoadLanguageFile(file), 0);
    for (int id = 0; id <= kLocalizeMaxId; ++id) {
      // The text arrives as a C string, so a NUL inside it ends the count early.
      const std::string text = table.GetMessageText(id);
      std::size_t chars = 0;
      for (std::size_t i = 0; i < text.size(); i = vd::platform::Utf8Next(text, i)) ++chars;
      // Unescaping cannot break this bound: \n turns two characters into two, and \t turns two
      // into one.
      EXPECT_LE(chars, kLocalizeLineChars) << id;
    }
  }
}

TEST(LocalizeTest, TempNameIsFreshAndLeavesNoFile) {
  std::string a, b;
  EXPECT_EQ(GetMyTempLocFile(a), 0);
  EXPECT_EQ(GetMyTempLocFile(b), 0);
  EXPECT_FALSE(a.empty());
  // The reserving file belongs to an object local to GetMyTempLocFile, so it is gone by the time
  // the call returns.
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(fs::path(a).parent_path(), *vd::platform::PrivateTempFolder());
}

}  // namespace

}  // namespace vorta3
