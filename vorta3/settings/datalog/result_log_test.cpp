/*
 * Tests the result blocks and the logs built on them, from raw bytes to finished lines on disk.
 * Put32, BarcodeBlock and TextBlock lay out blocks by hand, and Handle wraps them for SetResult.
 * The tests then check the readers on sound and damaged blocks, the text that GetText builds, the
 * switches that turn recording on, and the records that WriteLog leaves in the files.
 */
#include "testing/files.h"
#include "testing/test_folder.h"
#include "vorta3/settings/datalog/result_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>


namespace vorta3 {

namespace {


// Low byte first, as the block layout demands whatever the byte order of the host: 31 becomes 1F
// 00 00 00.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Code {
  int32_t x;
  int32_t y;
  std::string text;
};

// The block layout, written here independently of the collector.
std::vector<uint8_t> BarcodeBlock(const std::vector<Code>& codes) {
  std::vector<uint8_t> b;
  Put32(b, static_cast<uint32_t>(codes.size()));
  for (const Code& c : codes) {
    Put32(b, static_cast<uint32_t>(c.x));
    Put32(b, static_cast<uint32_t>(c.y));
    // The 4 added bytes are the offset field itself: at the first entry b holds 12 bytes, so the
    // text starts at 16.
    Put32(b, static_cast<uint32_t>(b.size() + 4));
    b.insert(b.end(), c.text.begin(), c.text.end());
    b.push_back(0);
  }
  Put32(b, 0);
  return b;
}

std::vector<uint8_t> TextBlock(const std::vector<std::string>& texts) {
  std::vector<uint8_t> b;
  Put32(b, static_cast<uint32_t>(texts.size()));
  for (const std::string& t : texts) {
    // Entries here have no coordinates, so the first text starts at 4 + 4 = 8.
    Put32(b, static_cast<uint32_t>(b.size() + 4));
    b.insert(b.end(), t.begin(), t.end());
    b.push_back(0);
  }
  Put32(b, 0);
  return b;
}

datalog::ResultBlock Handle(const std::vector<uint8_t>& bytes) {
  return datalog::MakeResultBlock(bytes);
}

TEST(ResultBlock, LayoutOfTwoCodes) {
  const auto block = BarcodeBlock({{1, 2, "A1"}, {3, 4, ""}});
  // 4 bytes for the count, 15 for the first entry, 13 for the second with its empty text, and 4
  // closing zeros.
  ASSERT_EQ(block.size(), 36u);
  EXPECT_EQ(block[16], 'A');
  EXPECT_EQ(block[27], 31) << "second entry at 19, its text at 31";
  EXPECT_EQ(block[31], 0) << "empty second text";
  const auto handle = Handle(block);
  const auto bytes = datalog::ResultBlockBytes(handle.get());
  ASSERT_EQ(bytes.size(), 36u);
  const auto codes = datalog::ReadBarcodeBlock(bytes);
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[0].text, "A1");
  EXPECT_EQ(codes[1].x, 3);
  EXPECT_EQ(codes[1].y, 4);
  EXPECT_EQ(codes[1].text, "");
  EXPECT_TRUE(datalog::ResultBlockBytes(nullptr).empty());
}

TEST(ResultBlock, DamagedBlocksGiveWhatWasReadBeforeTheFault) {
  const auto good = BarcodeBlock({{1, 2, "A1"}, {3, 4, "B2"}});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::size_t codes;
  };
  // Blocks shorter than 13 bytes are stopped by the bound on the count alone, as 4 / 13 and 10 /
  // 13 both give 0.
  std::vector<Case> cases = {
      {"empty", {}, 0},
      {"count only", {2, 0, 0, 0}, 0},
      {"cut inside the second text", {good.begin(), good.begin() + 30}, 1},
      {"cut inside the first entry", {good.begin(), good.begin() + 10}, 0},
      {"huge count", good, 2},
  };
  // The count becomes 0x7F0000FF, still positive as a signed number, and is capped at 38 / 13 = 2,
  // the entries really present.
  cases[4].bytes[0] = 0xFF;
  cases[4].bytes[3] = 0x7F;
  auto negative = good;
  // Setting the top bit makes the count negative as a signed number.
  negative[3] = 0x80;
  cases.push_back({"negative count", negative, 0});
  auto badOffset = good;
  // Byte 12 begins the first entry's offset, which has to read 16 to be accepted.
  badOffset[12] = 200;
  cases.push_back({"offset that does not point at its text", badOffset, 0});
  auto noNul = BarcodeBlock({{1, 2, "ABC"}});
  // The text ABC fills bytes 16 to 18, so a length of 19 ends just before its NUL.
  noNul.resize(19);
  cases.push_back({"text without its NUL", noNul, 0});
  for (const Case& c : cases) {
    EXPECT_EQ(datalog::ReadBarcodeBlock(c.bytes).size(), c.codes) << c.what;
  }
  auto texts = TextBlock({"one", "two"});
  EXPECT_EQ(datalog::ReadImprinterBlock(texts).size(), 2u);
  // The second offset field starts at byte 12, so only two of its four bytes remain.
  texts.resize(14);
  EXPECT_EQ(datalog::ReadImprinterBlock(texts).size(), 1u);

  // A size header beyond the limit is taken for no block at all.
  auto handle = Handle(good);
  // Byte 7 is the highest byte of the size header, so the stated size becomes enormous while the
  // memory stays as allocated.
  static_cast<uint8_t*>(handle.get())[7] = 0x10;
  EXPECT_TRUE(datalog::ResultBlockBytes(handle.get()).empty());
}

// Blocks damaged at random places and cut at random lengths: the readers
// never read past the block and give no more entries than it can hold.
TEST(ResultBlock, RandomDamageIsHarmless) {
  const auto codes = BarcodeBlock({{1, 2, "A1"}, {3, 4, "B22"}, {5, 6, ""}, {7, 8, "DDDD"}});
  const auto texts = TextBlock({"one", "", "three"});
  // The fixed seed brings the same damage on each run, so a failing round can be repeated.
  uint32_t state = 99;
  const auto next = [&] {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 3000; ++round) {
    for (const auto* good : {&codes, &texts}) {
      // The + 1 lets the full length come up too, so some rounds use an uncut block.
      std::vector<uint8_t> bytes(good->begin(), good->begin() + static_cast<long>(next() % (good->size() + 1)));
      for (int flips = static_cast<int>(next() % 4); flips > 0 && !bytes.empty(); --flips) {
        bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
      }
      // Exactly sized copies, so the sanitizer sees any read past the end.
      const auto exact = std::make_unique<uint8_t[]>(bytes.size());
      std::copy(bytes.begin(), bytes.end(), exact.get());
      const std::span<const uint8_t> view(exact.get(), bytes.size());
      EXPECT_LE(datalog::ReadBarcodeBlock(view).size(), bytes.size() / 13);
      EXPECT_LE(datalog::ReadImprinterBlock(view).size(), bytes.size() / 5);
    }
  }
}

TEST(BarcodeText, CodesTopToBottomThenLeftToRight) {
  CBarcode barcode;
  EXPECT_FALSE(barcode.GetText().has_value()) << "no block";
  barcode.SetResult(Handle(BarcodeBlock({{50, 10, "first"}, {10, 10, "second"}, {0, 5, "third"}})));
  EXPECT_EQ(barcode.GetText(), "third\r\nsecond\r\nfirst");

  // Far more codes than a page used to carry; equal places keep their order.
  std::vector<Code> many;
  // y falls as i grows, so c199 at y 0 leads and c0 at y 199 ends the text. c199 has x 4, which
  // puts it ahead of the ties at x 10.
  for (int i = 0; i < 200; ++i) many.push_back({(i * 37) % 11, 199 - i, "c" + std::to_string(i)});
  many.push_back({10, 0, "tie-a"});
  many.push_back({10, 0, "tie-b"});
  barcode.SetResult(Handle(BarcodeBlock(many)));
  const auto text = barcode.GetText();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->rfind("c199\r\n", 0), 0u);
  EXPECT_NE(text->find("tie-a\r\ntie-b"), std::string::npos);
  EXPECT_EQ(text->substr(text->size() - 4), "\r\nc0");
}

TEST(BarcodeText, ControlCharactersByNameOnlyForBarcodes) {
  CBarcode barcode;
  barcode.SetResult(Handle(BarcodeBlock({{0, 0, "A\tB<C>"}, {0, 1, ""}})));
  // The tab is written by name, each angle bracket is doubled, and an empty code shows as a NUL by
  // name. The imprinter text below keeps its raw tab.
  EXPECT_EQ(barcode.GetText(), "A<HT>B<<C>>\r\n<NUL>");
  CImprint imprint;
  imprint.SetResult(Handle(TextBlock({"A\tB", "2"})));
  EXPECT_EQ(imprint.GetText(), "A\tB\r\n2");
}

TEST(BarcodeText, APageWithoutResultsHasAnEmptyText) {
  CBarcode barcode;
  barcode.SetResult(Handle(BarcodeBlock({{0, 0, "A"}})));
  ASSERT_EQ(barcode.GetText(), "A");
  barcode.SetResult(nullptr);
  EXPECT_FALSE(barcode.GetText().has_value());
  // A block with a count of 0 is still a held block, which is why GetText gives an empty string
  // here and not nothing.
  barcode.SetResult(Handle(BarcodeBlock({})));
  EXPECT_EQ(barcode.GetText(), "") << "no entries: the text cleared by SetResult stays";
  barcode.SetResult(Handle(BarcodeBlock({{0, 0, "A"}})));
  barcode.SetDriverBarcode(1);
  EXPECT_TRUE(barcode.LockResult().empty()) << "a new scan releases the block";
}

TEST(ResultLogSwitches, EnableAndUse) {
  CBarcode barcode;
  EXPECT_FALSE(barcode.IsUsed());
  barcode.SetEnable(1);
  EXPECT_TRUE(barcode.IsUsed());
  EXPECT_FALSE(barcode.IsEnable()) << "nothing produces barcodes in this scan";
  barcode.SetNeed(1);
  EXPECT_TRUE(barcode.IsEnable());
  // With the need flag back at 0, the driver flag has to enable the log by itself.
  barcode.SetNeed(0);
  barcode.SetDriverBarcode(1);
  EXPECT_TRUE(barcode.IsEnable());

  COCR ocr;
  ocr.SetEnable(1);
  EXPECT_FALSE(ocr.IsEnable());
  ocr.SetOcrFlag(1);
  EXPECT_TRUE(ocr.IsEnable());
}

TEST(ResultLogWrite, RecordNamesWithAndWithoutTheCorrectMark) {
  const auto dir = vd::test::FreshFolder("log");
  struct Case {
    const char* reference;
    int correct;
    int compatible;
    const char* barcodeName;
    const char* otherName;
  };
  // Only the barcode log ties the marker to the compatible form, so in the last row it drops the
  // marker while the other two logs keep it.
  const std::vector<Case> cases = {
      {"/s/a.tif(1)", 0, 0, "/s/a.tif", "/s/a.tif"},
      {"/s/a.tif(3)", 0, 0, "/s/a.tif(3)", "/s/a.tif(3)"},
      {"/s/a.tif", 0, 0, "/s/a.tif", "/s/a.tif"},
      {"/s/a.tif(1)", 1, 0, "/s/a.tif---correct---", "/s/a.tif---correct---"},
      {"/s/a.tif(3)", 1, 0, "/s/a.tif---correct---(3)", "/s/a.tif---correct---(3)"},
      {"/s/a.tif(3)", 1, 1, "/s/a.tif(3)", "/s/a.tif---correct---(3)"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    // Each round writes files of its own, so each file can be compared whole with a single record.
    const auto suffix = std::to_string(round++) + ".csv";
    CBarcode barcode;
    CImprint imprint;
    COCR ocr;
    CDataLogFile* logs[] = {&barcode, &imprint, &ocr};
    for (CDataLogFile* log : logs) {
      log->SetEnable(1);
      log->SetCorrectMark(c.correct);
      // A fixed time makes the whole line predictable.
      log->SetDateTimeSource([] { return std::string("2024/01/31 09:05:03"); });
    }
    barcode.SetCompatible(c.compatible);
    barcode.SetFilePath(dir / ("b" + suffix));
    imprint.SetFilePath(dir / ("i" + suffix));
    ocr.SetFilePath(dir / ("o" + suffix));
    barcode.SetResult(Handle(BarcodeBlock({{0, 0, "4901234567894"}})));
    imprint.SetResult(Handle(TextBlock({"IMP 0001"})));
    ocr.SetText("Invoice, \"urgent\"");
    ASSERT_EQ(barcode.WriteLog(c.reference), 0);
    ASSERT_EQ(imprint.WriteLog(c.reference), 0);
    ASSERT_EQ(ocr.WriteLog(c.reference), 0);
    const std::string when = "2024/01/31 09:05:03";
    EXPECT_EQ(vd::test::ReadFile(dir / ("b" + suffix)),
              c.compatible ? when + "," + c.barcodeName + ",4901234567894\n"
                           : "\"" + when + "\",\"" + c.barcodeName + "\",\"4901234567894\"\n");
    EXPECT_EQ(vd::test::ReadFile(dir / ("i" + suffix)),
              "\"" + when + "\",\"" + c.otherName + "\",\"IMP 0001\"\n");
    // Quotes inside a field are doubled, while the comma can stay as it is because the field is
    // quoted.
    EXPECT_EQ(vd::test::ReadFile(dir / ("o" + suffix)),
              "\"" + when + "\",\"" + c.otherName + "\",\"Invoice, \"\"urgent\"\"\"\n");
  }
}

TEST(ResultLogWrite, CheckFileReleasesTheBlockAndTestsTheFile) {
  const auto dir = vd::test::FreshFolder("log");
  CBarcode barcode;
  barcode.SetEnable(1);
  barcode.SetResult(Handle(BarcodeBlock({{0, 0, "A"}})));
  // CheckFile returns 0 before it touches block or file, since neither the need flag nor the
  // driver flag is set.
  EXPECT_EQ(barcode.CheckFile((dir / "b.csv").string()), 0) << "not enabled for this scan";
  EXPECT_FALSE(barcode.LockResult().empty());
  barcode.SetNeed(1);
  EXPECT_EQ(barcode.CheckFile((dir / "b.csv").string()), 0);
  EXPECT_TRUE(barcode.LockResult().empty());
  // The folder in this path is not created by the test, so no file can be opened there. The
  // failure shows as -1, not as the system's error number.
  EXPECT_EQ(barcode.CheckFile((dir / "none" / "b.csv").string()), -1);
}

}  // namespace

}  // namespace vorta3
