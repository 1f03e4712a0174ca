/*
 * Checks the Info operations through their public functions: setting and getting keys, decoding
 * text strings, parsing and formatting dates, and reading and writing the dictionary. The write
 * tests send their output to a file in the test folder, close the writer and compare the bytes
 * read back. The date test changes the TZ variable of the whole process and puts it back at the
 * end.
 */
#include "folvex/cos/document/info.h"

#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/status.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

TEST(Info, SetAndGet) {
  PdfDocument doc;  // no Info dictionary yet: SetInfo makes one
  ASSERT_EQ(PdfInfoSet(&doc, "title", u"Report"), kPdfOk);
  ASSERT_TRUE(doc.info);
  // The byte-order mark FEFF comes first, then four hex digits for each UTF-16 unit: R is U+0052,
  // so 0052.
  EXPECT_EQ(*doc.info->title, "<FEFF005200650070006F00720074>");
  EXPECT_EQ(doc.info->id.state & 1, 1);
  std::u16string value;
  EXPECT_EQ(PdfInfoGet(&doc, "TITLE", &value), kPdfOk);
  EXPECT_EQ(value, u"Report");
  EXPECT_EQ(PdfInfoSet(&doc, "Foo", u"x"), kPdfInfoBadKey);
  // The empty literal has a non-null data pointer, so it passes the argument check and is refused
  // as a key.
  EXPECT_EQ(PdfInfoSet(&doc, "", u"x"), kPdfInfoBadKey);
  // The dictionary exists by now, so this status comes from the empty Author slot.
  EXPECT_EQ(PdfInfoGet(&doc, "Author", &value), kPdfInfoBadKey);  // absent
  EXPECT_EQ(PdfInfoSet(&doc, "Title", u""), kPdfOk);              // an empty value removes the key
  EXPECT_FALSE(doc.info->title.has_value());
  EXPECT_EQ(PdfInfoSet(nullptr, "Title", u"x"), kPdfBadArgument);
  // The second character has no PDFDocEncoding byte, so the round trip depends on the UTF-16 form.
  EXPECT_EQ(PdfInfoSet(&doc, "Keywords", u"\u00E9\u6F22"), kPdfOk);
  EXPECT_EQ(PdfInfoGet(&doc, "keywords", &value), kPdfOk);
  EXPECT_EQ(value, u"\u00E9\u6F22");
}

TEST(Info, TextStringDecoding) {
  struct Case {
    const char* token;
    std::u16string text;
  };
  // In the first case the octal escape 351 is byte 0xE9, which lies outside both encoding tables
  // and so keeps its Latin-1 meaning. Cases starting with FE FF take the UTF-16 path, and the
  // fourth shows that spaces between hex digits are ignored.
  const Case cases[] = {
      {"(Caf\\351)", u"Caf\u00E9"},
      {"(A\\(B\\))", u"A(B)"},
      {"(a\\nb)", u"a\nb"},  // escapes give their control characters
      {"(tab\\t)", u"tab\t"},
      {"<FE FF 00 41>", u"A"},
      {"<FEFF001B656E001B0048>", u"H"},          // a language escape is dropped
      {"<FEFF001B656E5553001B0048>", u"H"},      // with a country code
      {"(\x80)", u"\u2022"},                     // PDFDocEncoding
      {"()", u""},
      {"(a\\0b)", u"a"},                          // a zero byte ends a PDFDocEncoding text
  };
  for (const Case& c : cases) {
    std::u16string out;
    EXPECT_EQ(PdfTextStringDecode(c.token, &out), kPdfOk) << c.token;
    EXPECT_EQ(out, c.text) << c.token;
  }
  EXPECT_EQ(PdfTextStringDecode("(x)", nullptr), kPdfBadArgument);
}

TEST(Info, Dates) {
  PdfDate d;
  // Position 7 holds the closing parenthesis, so the month finds no digit and stays 0. The text is
  // 8 characters long and has no zone at position 17.
  PdfDateParse("(D:2004)", &d);
  EXPECT_EQ(d.year, 2004);
  EXPECT_EQ(d.month, 0);
  EXPECT_EQ(d.zone, 0);
  PdfDateParse("(D:20040316143012+05'30')", &d);
  EXPECT_EQ(d.year, 2004);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 16);
  EXPECT_EQ(d.hour, 14);
  EXPECT_EQ(d.minute, 30);
  EXPECT_EQ(d.second, 12);
  EXPECT_EQ(d.zone, '+');
  EXPECT_EQ(d.zoneHours, 5);
  EXPECT_EQ(d.zoneMinutes, 30);
  // Without the opening parenthesis the prefix test fails. Year 0 also proves that the values of
  // the previous parse were cleared, as d is reused.
  PdfDateParse("D:2004", &d);
  EXPECT_EQ(d.year, 0);

  const char* saved = std::getenv("TZ");
  // Copied because the setenv calls below may invalidate the pointer returned by getenv.
  const std::string previous = saved ? saved : "";
  struct Zone {
    const char* tz;
    const char* expected;
  };
  // 2024-01-02 03:04:05 UTC.
  const std::time_t when = 1704164645;
  // POSIX TZ offsets count westward, the reverse of the PDF sign: CET-1 is one hour ahead of UTC
  // and gives +01'00'. XST+3:30 is behind, so 03:04:05 becomes 23:34:05 on the day before.
  for (const Zone& z : {Zone{"UTC0", "(D:20240102030405Z00'00')"}, Zone{"CET-1", "(D:20240102040405+01'00')"},
                        Zone{"XST+3:30", "(D:20240101233405-03'30')"}}) {
    setenv("TZ", z.tz, 1);
    // localtime_r need not reread TZ by itself, so the new zone is loaded here.
    tzset();
    // EXPECT rather than ASSERT: a mismatch must not leave the test before TZ is restored.
    EXPECT_EQ(PdfInfoModDateNow(when), z.expected) << z.tz;
  }
  if (saved) {
    setenv("TZ", previous.c_str(), 1);
  } else {
    // An unset TZ and an empty one can mean different zones, so a variable that was not there is
    // removed, not set to empty.
    unsetenv("TZ");
  }
  tzset();
}

TEST(Info, WritesEntriesInSaveOrder) {
  const std::filesystem::path path = vd::test::TestFolder() / "info.txt";
  PdfInfo info;
  // Title is assigned before author, yet the expected text has Author first: the order comes from
  // the writer's table.
  info.title = "(T)";
  info.author = "(A)";
  info.trapped = "/False";
  info.modDate = "(D:2024)";
  PdfFile file;
  PdfWriter w;
  ASSERT_EQ(PdfWriterOpen(&w, path.string(), "wb"), kPdfOk);
  ASSERT_EQ(PdfWriteInfoEntries(&w, &info, &file), kPdfOk);
  // Closed before the file is opened for reading, so that buffered output has reached it.
  ASSERT_EQ(PdfWriterClose(&w), kPdfOk);
  std::ifstream f(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "<<\n/Author (A)\n/Title (T)\n/ModDate (D:2024)\n/Trapped /False\n>>\n");
}

// Keys other than the nine are kept in file order and written after them,
// each value through the save's mapping; a damaged dictionary keeps what
// came before the damage.
TEST(Info, OtherKeysAreKeptInOrderAndWrittenThroughTheMapping) {
  struct Case {
    const char* dict;
    std::vector<std::pair<std::string, std::string>> kept;
  };
  const Case cases[] = {
      {"<< /Title (T) /Company (Acme) /Custom << /A [(x) 6 0 R] >> /Ref 6 0 R >>",
       {{"/Company", "(Acme)"}, {"/Custom", "<< /A [(x) 6 0 R] >>"}, {"/Ref", "6 0 R"}}},
      {"<< /Zeta 1 /Author (A) /Alpha /N >>", {{"/Zeta", "1"}, {"/Alpha", "/N"}}},
      {"<< /Company (Acme) /Broken", {{"/Company", "(Acme)"}}},  // a key without a value ends the walk
      {"<< /Company (Acme) 12 /Later 1 >>", {{"/Company", "(Acme)"}}},  // so does a value where a key belongs
      {"not a dictionary", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    PdfInfo info;
    info.kept.push_back({"/Stale", "1"});  // a second read starts afresh
    PdfFile file;
    // Damaged input also returns kPdfOk; only the length of the kept list shows where reading
    // stopped.
    EXPECT_EQ(PdfInfoRead(c.dict, &info, &file), kPdfOk);
    // ASSERT, because the loop below indexes info.kept by the expected size.
    ASSERT_EQ(info.kept.size(), c.kept.size());
    for (size_t i = 0; i < c.kept.size(); ++i) {
      EXPECT_EQ(info.kept[i].key, c.kept[i].first);
      EXPECT_EQ(info.kept[i].value, c.kept[i].second);
    }
  }

  PdfInfo info;
  PdfFile file;
  ASSERT_EQ(PdfInfoRead("<< /Title (T) /Company (Acme) /Ref 6 0 R >>", &info, &file), kPdfOk);
  // A mapping that renumbers object 6 as 9, and one that fails.
  PdfSaveHooks renumber;
  // The mapping has to fill out for unchanged values too, since the writer uses the result in
  // place of the original.
  renumber.mapValue = [](std::string_view value, std::string* out, void*) {
    *out = value == "6 0 R" ? "9 0 R" : std::string(value);
    return kPdfOk;
  };
  PdfSaveHooks failing;
  failing.mapValue = [](std::string_view, std::string*, void*) { return 7; };
  const std::filesystem::path path = vd::test::TestFolder() / "kept.txt";
  PdfWriter w;
  ASSERT_EQ(PdfWriterOpen(&w, path.string(), "wb"), kPdfOk);
  ASSERT_EQ(PdfWriteInfoEntries(&w, &info, &file, &renumber), kPdfOk);
  // Fails at /Company, the first kept entry, when "<<" and the title have already been written.
  // The hook's own status, 7, comes back unchanged.
  EXPECT_EQ(PdfWriteInfoEntries(&w, &info, &file, &failing), 7);
  ASSERT_EQ(PdfWriterClose(&w), kPdfOk);
  std::ifstream f(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The file also holds the start of the failed write, so only the text up to the first ">>" and
  // its line end is compared.
  EXPECT_EQ(text.substr(0, text.find(">>") + 3), "<<\n/Title (T)\n/Company (Acme)\n/Ref 9 0 R\n>>\n");
}

}  // namespace
}  // namespace folvex
