/*
 * Drives the naming schema through its public calls and compares the finished names, the counter
 * texts, the stored next starts and the numbered files it proposes. Each case builds a Fixture
 * with a frozen clock and texts of the form T<number>, so expected names can be written out in
 * full. The usual order is schema and options first, then component texts or counter, and the
 * result last. Next starts are read back from the application profile for job 0 and from a
 * recording store for other jobs, while the unique-name cases use real files in scratch folders.
 */
#include "vorta3/services/pages/naming_schema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/text_codec.h"
#include "testing/files.h"
#include "testing/test_folder.h"

namespace vorta3 {

namespace {

namespace fs = std::filesystem;

// Becomes the date-time text 20240102030405006: four digits of year, two each for month to second,
// three for the millisecond. The final 2 does not show in it.
const vd::platform::LocalTime kNow{2024, 1, 2, 3, 4, 5, 6, 2};

// Records what the naming writes into a job.
class FakeJobStore : public INamingJobStore {
 public:
  int job = -1;
  SchemaSetting single{1, 256, 4, 1, 1, 1}, stream1{1, 256, 4, 1, 1, 1}, stream2{1, 256, 4, 1, 1, 1};
  // One line per write in call order, so a single comparison checks job, target, value and
  // sequence.
  std::vector<std::string> writes;

  // The writes below pick this number up, so a save that lands on the wrong job shows in its log
  // line.
  void SetJobNo(int j) override { job = j; }
  int ReadSchema(SchemaSetting& out) override {
    out = single;
    return 0;
  }
  int ReadStreamSchemas(SchemaSetting& a, SchemaSetting& b) override {
    a = stream1;
    b = stream2;
    return 0;
  }
  int WriteSchema(const SchemaSetting& s) override {
    writes.push_back("job " + std::to_string(job) + " schema start " + std::to_string(s.Start));
    return 0;
  }
  int WriteSchema1Start(const SchemaSetting& s) override {
    writes.push_back("job " + std::to_string(job) + " stream1 start " + std::to_string(s.Start));
    return 0;
  }
  int WriteSchema2Start(const SchemaSetting& s) override {
    writes.push_back("job " + std::to_string(job) + " stream2 start " + std::to_string(s.Start));
    return 0;
  }
};

// A schema with fixed clock and texts "<number>".
struct Fixture {
  // Declared before the naming object, which keeps a pointer to it: members are destroyed in
  // reverse order, so the clock outlives its user.
  vd::platform::FixedClock clock{kNow};
  CNamingSchema naming;
  Fixture() {
    // Test cases run side by side: each keeps its own profile.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The name comes from the test, not the fixture, so all fixtures of one test share a profile.
    // Tests that read it therefore clear their keys first.
    vd::platform::SetApplicationProfileName(std::string("naming_") + info->name());
    naming.SetClock(&clock);
    naming.SetTextSource([](int n) { return "T" + std::to_string(n); });
  }
};

SchemaSetting Schema(int flags, int figure = 4, int start = 1, int step = 1, int reset = 1) {
  return SchemaSetting{1, flags, figure, start, step, reset};
}

// The counter is start + index x step, cut to its last `figure` digits and padded with zeros.
// Start 10, step 5 and index 2 give 0020; start 123456 with four figures gives 3456; with one
// figure, 9 + 1 gives 0. The last counter holds the value after the cut.
TEST(NamingSchemaCounter, FiguresStartStepAndWrap) {
  struct Case {
    int figure, start, step, index;
    const char* text;
    int last;
  } cases[] = {
      {4, 1, 1, 0, "0001", 1},       {4, 1, 1, 1, "0002", 2},       {4, 1, 1, 2, "0003", 3},
      {4, 10, 5, 2, "0020", 20},     {4, 7, 0, 9, "0007", 7},       {4, 123456, 1, 0, "3456", 3456},
      {1, 9, 1, 1, "0", 0},          {9, 1, 1, 0, "000000001", 1},  {6, 999999, 1, 1, "000000", 0},
      {0, 5, 1, 0, "5", 5},          {12, 5, 1, 0, "000000005", 5},  // figures outside 1..9 are clamped
  };
  for (const Case& c : cases) {
    Fixture f;
    f.naming.SetSchema(Schema(0x100, c.figure, c.start, c.step));
    f.naming.SetCounter(c.index, false);
    EXPECT_EQ(f.naming.GetCounterText(), c.text) << c.figure << "/" << c.start << "/" << c.step << "/" << c.index;
    EXPECT_EQ(f.naming.GetLastCounter(0), c.last);
  }
}

// Runs through the 512 flag values below 0x200 with unique numbers off and on. With just the
// barcode and counter bits the name is ScanBAR0003, or ScanBAR once unique numbers are on.
TEST(NamingSchemaPrefix, EveryFlagCombinationKeepsTheFixedOrder) {
  // The components in the order a name always lists them, with their texts.
  const std::pair<int, std::string> order[] = {
      {kSchemaBarcode, "BAR"},  {kSchemaOcr, "OCR"},          {kSchemaImprint, "IMP"},
      {kSchemaDateTime, "20240102030405006"},                  {kSchemaSide, "T448"},
      {kSchemaImageType, "T436"}, {kSchemaResolution, "300"}, {kSchemaDropOut, "T582"},
      {kSchemaCounter, "0003"},
  };
  for (int unique = 0; unique <= 1; ++unique) {
    for (int flags = 0; flags < 0x200; ++flags) {
      Fixture f;
      f.naming.SetSchema(Schema(flags));
      f.naming.SetUniqueNumber(static_cast<std::uint8_t>(unique));
      // All nine component texts are set whatever the flags say, so the bits alone decide what
      // appears in the name.
      f.naming.SetCounter(2, false);
      f.naming.SetDateTime();
      f.naming.SetBarcodeText("BAR");
      f.naming.SetOcrText("OCR");
      f.naming.SetImprintText("IMP");
      f.naming.SetSideText(1);
      f.naming.SetImageTypeText(0x1110);
      f.naming.SetResolutionText(300);
      f.naming.SetDropOutText(4);
      std::string expected = "Scan";
      for (const auto& [bit, text] : order) {
        if ((flags & bit) != 0 && !(bit == kSchemaCounter && unique == 1)) expected += text;
      }
      EXPECT_EQ(f.naming.GetPrefix("Scan"), expected) << "flags " << flags << " unique " << unique;
    }
  }
}

// The first row reads N + T447 + T434 + T440: base, side, image type, drop-out. Two image codes
// share T808, and the drop-out codes 9 and -1 add no text.
TEST(NamingSchemaPrefix, ComponentTextsByCode) {
  struct Case {
    int imageType;
    const char* imageText;
    int dropOut;
    const char* dropText;
  } cases[] = {
      {0x1100, "T434", 0, "T440"}, {0x1101, "T435", 1, "T441"}, {0x1111, "T437", 3, "T443"},
      {0x1112, "T692", 5, "T444"}, {0x1113, "T808", 8, "T583"}, {0x1114, "T808", 9, ""},
      {0x1800, "T438", -1, ""},    {0x3800, "T439", 7, "T446"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.naming.SetSchema(Schema(kSchemaImageType | kSchemaDropOut | kSchemaSide));
    f.naming.SetImageTypeText(c.imageType);
    f.naming.SetDropOutText(c.dropOut);
    f.naming.SetSideText(0);
    EXPECT_EQ(f.naming.GetPrefix("N"), std::string("N") + "T447" + c.imageText + c.dropText) << c.imageType;
  }
}

// With multi-stream on, the stream text picks the schema and also goes into the name between base
// and components. "pri" leads to stream 1, whose barcode bit adds B; "Sec" leads to stream 2,
// whose resolution bit adds 200.
TEST(NamingSchemaPrefix, StreamTextPicksTheStreamSchema) {
  Fixture f;
  f.naming.SetMultiStream(1);
  f.naming.SetSchemaStream1(Schema(kSchemaBarcode));
  f.naming.SetSchemaStream2(Schema(kSchemaResolution));
  f.naming.SetBarcodeText("B");
  f.naming.SetResolutionText(200);
  EXPECT_EQ(f.naming.GetPrefix("Doc"), "Doc200");  // no stream text: stream 2
  EXPECT_EQ(f.naming.GetPrefixFromParts("Doc", "pri"), "DocpriB");
  EXPECT_EQ(f.naming.GetPrefixFromParts("Doc", "Sec"), "DocSec200");
  EXPECT_TRUE(f.naming.UsesOcrText(0) == false);
  f.naming.SetSchemaStream1(Schema(kSchemaOcr));
  EXPECT_TRUE(f.naming.UsesOcrText(-1));
  EXPECT_TRUE(f.naming.UsesOcrText(1));
  EXPECT_FALSE(f.naming.UsesOcrText(2));
}

// Page texts can hold characters that mean something in a path. A slash, colon or semicolon
// becomes a space and ".." becomes "__", so "../x" ends as "__ x". Empty inputs give an empty
// name.
TEST(NamingSchemaPrefix, PageTextsStayOneNameInsideTheFolder) {
  struct Case {
    std::string base, barcode, name;
  } cases[] = {
      {"", "..", "__"},
      {"", "", ""},
      {"Scan", "a/b", "Scana b"},
      {"", "../x", "__ x"},
      {"Scan", "A:B;C", "ScanA B C"},
      {"", "CON", "CON"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.naming.SetSchema(Schema(kSchemaBarcode));
    f.naming.SetBarcodeText(c.barcode);
    const std::string name = f.naming.GetPrefix(c.base);
    EXPECT_EQ(name, c.name) << c.barcode;
    EXPECT_EQ(name.find('/'), std::string::npos);
  }
  // Over-long OCR text: cut at a character boundary, within the name limit.
  Fixture f;
  f.naming.SetSchema(Schema(kSchemaOcr));
  std::string ocr;
  for (int i = 0; i < 400; ++i) ocr += "\xE6\x96\x87";
  f.naming.SetOcrText(ocr);
  const std::string name = f.naming.GetPrefix("S");
  // Base S plus whole three-byte characters gives sizes of 1 + 3k. 172 characters make 517 bytes
  // and one more would make 520, so 517 is the one size that fits both bounds without splitting a
  // character.
  EXPECT_LE(name.size(), 519u);
  EXPECT_GE(name.size(), 517u);
  EXPECT_TRUE(vd::platform::Utf8IsValid(name));
  // An OCR text ending inside a character loses the broken tail only.
  f.naming.SetOcrText("ab\xE6\x96");
  EXPECT_EQ(f.naming.GetPrefix("S"), "Sab");
}

// The number is one above the highest among files of the same name and extension, compared without
// regard to case: ab_000009.TIF leads to 10. AB.tif has no number, ABC_000050.tif another name and
// AB_000070.pdf another extension, so they do not count.
TEST(NamingSchemaUnique, MakeUniqueFileNameContinuesAfterTheFilesOnDisk) {
  struct Case {
    std::vector<std::string> files;
    std::string name;
    int number;
  } cases[] = {
      {{}, "AB_000001.tif", 1},
      {{"AB_000003.tif", "AB.tif"}, "AB_000004.tif", 4},
      {{"AB.tif"}, "AB_000001.tif", 1},
      {{"ab_000009.TIF", "ABC_000050.tif", "AB_000070.pdf"}, "AB_000010.tif", 10},
  };
  for (const Case& c : cases) {
    const fs::path dir = vd::test::FreshFolder("case");
    for (const std::string& file : c.files) vd::test::WriteFile(dir / file, "x");
    Fixture f;
    f.naming.SetSchema(Schema(kSchemaBarcode | kSchemaCounter));
    f.naming.SetUniqueNumber(1);
    f.naming.SetBarcodeText("AB");
    // The counter bit is on, yet the name has no counter, because the unique flag takes its place.
    ASSERT_EQ(f.naming.GetPrefix(""), "AB");
    std::string out;
    EXPECT_EQ(f.naming.MakeUniqueFileName((dir / "AB.tif").string(), out, 4096), c.number);
    EXPECT_EQ(out, (dir / c.name).string());
  }
}

// A batch carries on from the number it handed out last, without searching
// the folder again, as long as that next name is free; a taken name sends it
// back to the search.
TEST(NamingSchemaUnique, ConsecutiveNamesCarryOnUnlessTheNextIsTaken) {
  const fs::path dir = vd::test::FreshFolder("batch");
  vd::test::WriteFile(dir / "AB_000003.tif", "x");
  Fixture f;
  f.naming.SetSchema(Schema(kSchemaBarcode));
  f.naming.SetUniqueNumber(1);
  f.naming.SetBarcodeText("AB");
  f.naming.GetPrefix("");
  std::string out;
  const std::string candidate = (dir / "AB.tif").string();
  for (int expected = 4; expected <= 6; ++expected) {
    ASSERT_EQ(f.naming.MakeUniqueFileName(candidate, out, 4096), expected);
    vd::test::WriteFile(out, "page");
  }
  // Someone else took the next name: the folder is searched again.
  vd::test::WriteFile(dir / "AB_000007.tif", "theirs");
  // Tells a renewed search from simple counting: stepping past the taken 7 would give 8, while the
  // search finds 20 and gives 21.
  vd::test::WriteFile(dir / "AB_000020.tif", "theirs");
  EXPECT_EQ(f.naming.MakeUniqueFileName(candidate, out, 4096), 21);
  // Another extension is another series.
  EXPECT_EQ(f.naming.MakeUniqueFileName((dir / "AB.jpg").string(), out, 4096), 1);
  EXPECT_EQ(vd::test::ReadFile(dir / "AB_000007.tif"), "theirs");
}

// A refusal returns -1 and leaves `out` as it was; with the flag off, the path is passed through
// and the result is 0.
TEST(NamingSchemaUnique, BadArgumentsAndFlagOff) {
  Fixture f;
  std::string out = "untouched";
  EXPECT_EQ(f.naming.MakeUniqueFileName("/o/x.tif", out, 0), -1);
  EXPECT_EQ(f.naming.MakeUniqueFileName("", out, 100), -1);
  EXPECT_EQ(f.naming.MakeUniqueFileName("/o/x.tif", out, 8), -1);  // not shorter than the size
  EXPECT_EQ(out, "untouched");
  EXPECT_EQ(f.naming.MakeUniqueFileName("/o/x.tif", out, 100), 0);
  EXPECT_EQ(out, "/o/x.tif");
  // The numbered name would not fit: refused instead of cut.
  f.naming.SetUniqueNumber(1);
  f.naming.SetBarcodeText("x");
  f.naming.SetSchema(Schema(kSchemaBarcode));
  f.naming.GetPrefix("");
  // "/o/x_000001.tif" has 15 characters. A size of 12 admits the 8-character path but not the
  // numbered result.
  EXPECT_EQ(f.naming.MakeUniqueFileName("/o/x.tif", out, 12), -1);
}

// The stored value is the last counter plus the step, cut to the counter's figures. In the second
// row 1 + 4 = 5, so 6 is stored. The bit 0x200, present in 0x300 and absent from 0x100, is what
// makes the value persist.
TEST(NamingSchemaNextStart, ProfileKeepsTheNextStartForJobZero) {
  struct Case {
    int flags, figure, step, index;
    int stored;  // -1: nothing stored
  } cases[] = {
      {0x300, 4, 1, 9998, 0},   // last counter 9999 wraps to 0
      {0x300, 4, 1, 4, 6},
      {0x100, 4, 1, 4, -1},     // without continue numbering nothing is kept
      {0x300, 2, 30, 3, 21},    // last 91 + 30 = 121 wraps past 99
  };
  for (const Case& c : cases) {
    Fixture f;
    // The rows share one profile, so a row that expects -1 would otherwise read what an earlier
    // row stored.
    vd::platform::WriteProfileString("General", "SCHEMASTART", std::nullopt);
    f.naming.Load(0);
    // Has to follow Load, which fills the same schema from the profile and would replace the row's
    // values.
    f.naming.SetSchema(Schema(c.flags, c.figure, 1, c.step));
    f.naming.SetOptions(0, -1, -1);
    f.naming.SetCounter(c.index, false);
    f.naming.SaveNextStart();
    EXPECT_EQ(vd::platform::GetProfileInt("General", "SCHEMASTART", -1), c.stored) << c.flags << " " << c.index;
  }
  // A multi-page single stream, or the unique-number flag, keeps nothing.
  Fixture f;
  vd::platform::WriteProfileString("General", "SCHEMASTART", std::nullopt);
  f.naming.SetSchema(Schema(0x300));
  f.naming.SetOptions(1, -1, -1);
  f.naming.SetCounter(5, false);
  f.naming.SaveNextStart();
  f.naming.SetOptions(0, -1, -1);
  f.naming.SetUniqueNumber(1);
  f.naming.SaveNextStart();
  // One read covers both saves: -1 is the default for a missing key, so neither of them wrote.
  EXPECT_EQ(vd::platform::GetProfileInt("General", "SCHEMASTART", -1), -1);
}

TEST(NamingSchemaNextStart, StreamsAndJobsGoToTheirOwnPlaces) {
  {
    Fixture f;
    vd::platform::WriteProfileString("MultiStream", "nStart_1", std::nullopt);
    vd::platform::WriteProfileString("MultiStream", "nStart_2", std::nullopt);
    f.naming.SetMultiStream(1);
    f.naming.Load(0);
    f.naming.SetSchemaStream1(Schema(0x300));
    f.naming.SetSchemaStream2(Schema(0x100));
    f.naming.SetOptions(-1, 0, 0);
    // Stream 1 counts 1 + 4 = 5 and stores 6. Stream 2 reaches 8 but lacks the 0x200 bit, so its
    // key stays unset.
    f.naming.SetCounter(4, true);
    f.naming.SetCounter(7, false);
    f.naming.SaveNextStart();
    EXPECT_EQ(vd::platform::GetProfileInt("MultiStream", "nStart_1", -1), 6);
    EXPECT_EQ(vd::platform::GetProfileInt("MultiStream", "nStart_2", -1), -1);
  }
  FakeJobStore store;
  store.single = Schema(0x300, 4, 1, 2);
  store.stream1 = Schema(0x300, 4, 1, 1);
  store.stream2 = Schema(0x300, 4, 1, 3);
  Fixture single;
  single.naming.SetJobFile(&store);
  single.naming.Load(7);
  EXPECT_EQ(single.naming.GetSchema(0), store.single);
  single.naming.SetOptions(0, -1, -1);
  single.naming.SetCounter(3, false);  // 1 + 3 x 2 = 7
  single.naming.SaveNextStart();
  Fixture multi;
  multi.naming.SetJobFile(&store);
  multi.naming.SetMultiStream(1);
  multi.naming.Load(12);
  EXPECT_EQ(multi.naming.GetSchema(2), store.stream2);
  multi.naming.SetOptions(-1, 0, 0);
  // Stream 1 stands at 1 and stores 2; stream 2 stands at 1 + 1 x 3 = 4 and stores 7.
  multi.naming.SetCounter(0, true);
  multi.naming.SetCounter(1, false);
  multi.naming.SaveNextStart();
  EXPECT_EQ(store.writes, (std::vector<std::string>{"job 7 schema start 9", "job 12 stream1 start 2",
                                                    "job 12 stream2 start 7"}));
}

TEST(NamingSchemaLoad, ProfileValuesAndDefaults) {
  Fixture f;
  for (const char* key : {"Schema", "SCHEMAFLAG", "SCHEMAFIGURE", "SCHEMASTART", "SCHEMASTEP", "SCHEMARESET"}) {
    vd::platform::WriteProfileString("General", key, std::nullopt);
  }
  f.naming.Load(0);
  EXPECT_EQ(f.naming.GetSchema(0), (SchemaSetting{0, 256, 4, 1, 1, 1}));
  vd::platform::WriteProfileInt("General", "SCHEMAFLAG", 0x181);
  vd::platform::WriteProfileInt("General", "SCHEMASTART", 40);
  // Just two keys are set now, so figures, step and reset still come from the defaults.
  f.naming.Load(0);
  EXPECT_EQ(f.naming.GetSchema(0), (SchemaSetting{0, 0x181, 4, 40, 1, 1}));
  // Reset at a job separation.
  f.naming.SetSchema(Schema(0x100, 4, 40, 1, 5));
  f.naming.SetOptions(0, -1, -1);
  f.naming.ResetCounter();
  EXPECT_EQ(f.naming.GetSchema(0).Start, 5);
  f.naming.SetMultiStream(1);
  f.naming.SetSchemaStream2(Schema(0x100, 4, 40, 1, 9));
  f.naming.SetOptions(-1, 0, 1);
  f.naming.ResetStreamCounter(false);  // stream 2 writes multi-page files: unchanged
  EXPECT_EQ(f.naming.GetSchema(2).Start, 40);
}

}  // namespace

}  // namespace vorta3
