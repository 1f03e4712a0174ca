#include "vorta3/settings/datalog/log_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorta3 {

namespace {

using datalog::FormatCompatibleLines;
using datalog::FormatRecordLine;
using datalog::LogDataEntry;
using datalog::ParseLog;
using datalog::ParsedLog;

constexpr const char* kWhen = "2024/01/31 09:05:03";

TEST(LogCsvWrite, NormalFormIsQuotedWithLfLineEnds) {
  struct Case {
    const char* what;
    std::string name;
    std::string text;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"plain", "/scan/a.tif", "4901234567894",
       "\"2024/01/31 09:05:03\",\"/scan/a.tif\",\"4901234567894\"\n"},
      {"CR LF inside a text becomes LF", "/scan/a.tif(3)", "A\r\nB",
       "\"2024/01/31 09:05:03\",\"/scan/a.tif(3)\",\"A\nB\"\n"},
      {"empty text", "/scan/a.tif", "", "\"2024/01/31 09:05:03\",\"/scan/a.tif\",\"\"\n"},
      {"quotes doubled in the text", "/scan/a.tif", "say \"hi\", ok",
       "\"2024/01/31 09:05:03\",\"/scan/a.tif\",\"say \"\"hi\"\", ok\"\n"},
      {"quotes doubled in the file name", "/scan/\"q\".tif", "x",
       "\"2024/01/31 09:05:03\",\"/scan/\"\"q\"\".tif\",\"x\"\n"},
      {"a lone CR stays", "/scan/a.tif", "A\rB", "\"2024/01/31 09:05:03\",\"/scan/a.tif\",\"A\rB\"\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatRecordLine(kWhen, c.name, c.text), c.line) << c.what;
  }
}

TEST(LogCsvWrite, CompatibleFormIsOneUnquotedLinePerTextLine) {
  struct Case {
    const char* what;
    std::string text;
    std::string lines;
  };
  const std::vector<Case> cases = {
      {"one code", "123", "2024/01/31 09:05:03,/s/a.tif,123\n"},
      {"two codes", "123\r\nABC",
       "2024/01/31 09:05:03,/s/a.tif,123\n2024/01/31 09:05:03,/s/a.tif,ABC\n"},
      {"empty text gives one line", "", "2024/01/31 09:05:03,/s/a.tif,\n"},
      {"a final break gives an empty last piece", "123\n",
       "2024/01/31 09:05:03,/s/a.tif,123\n2024/01/31 09:05:03,/s/a.tif,\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatCompatibleLines(kWhen, "/s/a.tif", c.text), c.lines) << c.what;
  }
  // A line break in a file name would split the line; it is written by name.
  EXPECT_EQ(FormatCompatibleLines(kWhen, "/s/a\nb.tif", "1"), "2024/01/31 09:05:03,/s/a<LF>b.tif,1\n");
}

// Texts from pages that must come back exactly, whatever they hold, with the
// record after them untouched.
TEST(LogCsvRoundTrip, PageTextNeverSplitsOrForgesARecord) {
  const std::vector<std::string> texts = {
      "plain",
      "",
      "comma, and \"quotes\"",
      "\",\"",
      "line one\r\nline two",
      "ends a line with a quote\"\r\nnext line",
      "ends with a quote\"",
      "\"",
      "\"\"",
      "\r\n",
      "x\r\n\"2024/01/01 10:00:00\",\"/other/file.tif\",\"x",
      "x\r\n\"2024/01/01 10:00:00\",\"/other/file.tif\",\"forged\"\r\ny",
      "\"2024/01/01 10:00:00\",\"/other/file.tif\",\"x\"",
      "tab\there",
  };
  for (const std::string& text : texts) {
    const std::string file = FormatRecordLine(kWhen, "/s/a.tif", text) +
                             FormatRecordLine("2024/02/01 00:00:00", "/s/a.tif(2)", "next");
    const datalog::ParsedLog log = ParseLog(file);
    ASSERT_EQ(log.Entries.size(), 2u) << text;
    EXPECT_EQ(log.Entries[0].DateTime, kWhen);
    EXPECT_EQ(log.Entries[0].FileName, "/s/a.tif");
    EXPECT_EQ(log.Entries[0].Text, text);
    EXPECT_EQ(log.Entries[1].FileName, "/s/a.tif(2)");
    EXPECT_EQ(log.Entries[1].Text, "next");
    EXPECT_TRUE(log.Raw.empty());
  }
}

TEST(LogCsvRoundTrip, FileNamesWithQuotesAndCommasComeBack) {
  for (const std::string name : {"/s/\"a\".tif", "/s/a,b.tif(2)", "/s/\",\".tif"}) {
    const auto log = ParseLog(FormatRecordLine(kWhen, name, "t"));
    ASSERT_EQ(log.Entries.size(), 1u) << name;
    EXPECT_EQ(log.Entries[0].FileName, name);
    EXPECT_EQ(log.Entries[0].Text, "t");
  }
}

// Files as the older writer left them: quotes inside texts unchanged.
TEST(LogCsvRead, OlderUnescapedRecordsReadAsBefore) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<LogDataEntry> entries;
  };
  const std::vector<Case> cases = {
      {"quotes and quote-comma inside a text",
       "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"say \"hi\", \"x\",\"y\"\n",
       {{kWhen, "/s/a.tif", "say \"hi\", \"x\",\"y"}}},
      {"a text ending in a quote, then a record",
       "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"end\"\"\n\"2024/01/31 09:05:04\",\"/s/b.tif\",\"b\"\n",
       {{kWhen, "/s/a.tif", "end\""}, {"2024/01/31 09:05:04", "/s/b.tif", "b"}}},
      {"a quote ending a non-last line is lost, the lines stay together",
       "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"A\"\nB\"\n",
       {{kWhen, "/s/a.tif", "A\r\nB"}}},
      {"record without a text field", "\"2024/01/31 09:05:03\",\"/s/a.tif\"\n",
       {{kWhen, "/s/a.tif", ""}}},
      {"CR LF line ends", "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"A\r\nB\"\r\n",
       {{kWhen, "/s/a.tif", "A\r\nB"}}},
      {"no final line end", "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"t\"", {{kWhen, "/s/a.tif", "t"}}},
      {"cut short inside the text", "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"A\nB",
       {{kWhen, "/s/a.tif", "A\r\nB"}}},
      {"a date-time with localised time words is still a record",
       "\"31.01.2024 9:05:03 nachm.\",\"/s/a.tif\",\"t\"\n",
       {{"31.01.2024 9:05:03 nachm.", "/s/a.tif", "t"}}},
  };
  for (const Case& c : cases) {
    const auto log = ParseLog(c.file);
    ASSERT_EQ(log.Entries.size(), c.entries.size()) << c.what;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(log.Entries[i].DateTime, c.entries[i].DateTime) << c.what;
      EXPECT_EQ(log.Entries[i].FileName, c.entries[i].FileName) << c.what;
      EXPECT_EQ(log.Entries[i].Text, c.entries[i].Text) << c.what;
    }
  }
}

TEST(LogCsvRead, LinesThatAreNotRecords) {
  // Lines of the compatible form are kept apart, byte for byte, where they
  // stand, so that a rewrite of such a log loses none of them.
  const std::string compatible =
      "2024/01/31 09:05:03,/s/a.tif,123\n2024/01/31 09:05:03,/s/a.tif,ABC\n";
  auto log = ParseLog(compatible);
  EXPECT_TRUE(log.Entries.empty());
  ASSERT_EQ(log.Raw.size(), 1u);
  EXPECT_EQ(log.Raw[0].Before, 0u);
  EXPECT_EQ(log.Raw[0].Bytes, compatible);

  // Quoted text at a line start that is no date-time is not a record; a
  // plain line right behind a record continues its text.
  log = ParseLog("\"hello\",\"x\",\"y\"\n\"2024/01/31 09:05:03\",\"/s/a.tif\",\"t\"\nmore\"\n");
  ASSERT_EQ(log.Entries.size(), 1u);
  ASSERT_EQ(log.Raw.size(), 1u);
  EXPECT_EQ(log.Raw[0].Bytes, "\"hello\",\"x\",\"y\"\n");
  EXPECT_EQ(log.Entries[0].Text, "t\r\nmore");

  // Compatible lines written after normal records (the setting was switched
  // on later) stay lines of their own, and so does what follows them.
  const std::string mixed = "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"t\"\n" + compatible +
                            "stray\n\"2024/01/31 09:05:04\",\"/s/b.tif\",\"u\"\n";
  log = ParseLog(mixed);
  ASSERT_EQ(log.Entries.size(), 2u);
  EXPECT_EQ(log.Entries[0].Text, "t");
  ASSERT_EQ(log.Raw.size(), 1u);
  EXPECT_EQ(log.Raw[0].Before, 1u);
  EXPECT_EQ(log.Raw[0].Bytes, compatible + "stray\n");
  EXPECT_EQ(datalog::FormatLog(log.Entries, log.Raw, [](const LogDataEntry&) { return true; }), mixed);

  // Binary garbage and empty input never fail.
  const std::string garbage("\"\0\"\",\n\"\"\"\r\r\n,,\"", 15);
  EXPECT_TRUE(ParseLog(garbage).Entries.empty());
  EXPECT_TRUE(ParseLog("").Entries.empty());
}

TEST(LogCsvRead, DateTimeField) {
  EXPECT_TRUE(datalog::IsDateTimeField("2024/01/31 09:05:03"));
  EXPECT_TRUE(datalog::IsDateTimeField("1/2/24 9:05 PM"));
  EXPECT_FALSE(datalog::IsDateTimeField("2024"));
  EXPECT_FALSE(datalog::IsDateTimeField("Hello world, 2024"));
  EXPECT_FALSE(datalog::IsDateTimeField("2024/01/31\n09:05:03"));
  EXPECT_FALSE(datalog::IsDateTimeField(std::string(200, '1')));
}

}  // namespace

namespace {

// Any file at all reads without fault, and what it reads as is written back
// in a form that reads the same again: nothing in a text can move a record
// boundary once it has been through the writer.
TEST(LogCsvRoundTrip, WhatIsReadIsWrittenBackUnchanged) {
  // Pieces that stress the reader: quotes, separators, line breaks, record
  // starts, and bytes of multi-byte characters.
  const std::vector<std::string> pieces = {
      "\"", "\"\"", ",", "\",\"", "\n", "\"\n", "\"\"\n", "x", "2024/01/31 09:05:03", "\"2024/01/31 09:05:03\",\"",
      "/s/a.tif", "(2)", "---delete---", std::string(1, '\0'), "\xE6\x97\xA5", " ", "\t",
      "\n\"2024/01/31 09:05:03\",\"", "\",\""};
  uint32_t state = 12345;
  const auto next = [&] {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 2000; ++round) {
    std::string file;
    const int parts = static_cast<int>(next() % 40);
    for (int i = 0; i < parts; ++i) file += pieces[next() % pieces.size()];
    const ParsedLog first = ParseLog(file);
    const std::string written =
        datalog::FormatLog(first.Entries, first.Raw, [](const LogDataEntry&) { return true; });
    const ParsedLog second = ParseLog(written);
    ASSERT_EQ(second.Raw.size(), first.Raw.size()) << "round " << round;
    for (std::size_t i = 0; i < first.Raw.size(); ++i) {
      EXPECT_EQ(second.Raw[i].Before, first.Raw[i].Before) << "round " << round;
      std::string bytes = first.Raw[i].Bytes;
      if (bytes.back() != '\n') bytes.push_back('\n');
      EXPECT_EQ(second.Raw[i].Bytes, bytes) << "round " << round;
    }
    ASSERT_EQ(second.Entries.size(), first.Entries.size()) << "round " << round;
    for (std::size_t i = 0; i < first.Entries.size(); ++i) {
      EXPECT_EQ(second.Entries[i].DateTime, first.Entries[i].DateTime) << "round " << round;
      EXPECT_EQ(second.Entries[i].FileName, first.Entries[i].FileName) << "round " << round;
      EXPECT_EQ(second.Entries[i].Text, first.Entries[i].Text) << "round " << round;
    }
  }
}

}  // namespace

}  // namespace vorta3
