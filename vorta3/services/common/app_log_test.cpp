/*
 * Checks the log and the dumps through the file they really write. The fixture sends the log to a
 * test folder with a fixed clock, which makes every line prefix predictable, so tests can compare
 * whole file contents. Some compare the raw bytes, others the text with prefixes removed. A test
 * that checks two outputs in turn deletes the log between them, so the second comparison starts
 * from an empty file.
 */
#include "vorta3/services/common/app_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/log_file.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "vorta3/services/common/app_log_dumps.h"

namespace vorta3 {

namespace {
namespace fs = std::filesystem;
using vd::platform::FixedClock;
using vd::platform::LocalTime;

class AppLogTest : public ::testing::Test {
 protected:
  // The target is set before the level is raised, so no line can reach the private temporary
  // folder in between.
  void SetUp() override {
    folder_ = vd::test::TestFolder();
    SetAppLogTarget(folder_, &clock_);
    SetAppLogLevel(1);
  }
  // Runs in the reverse order of `SetUp`: logging is off before the target returns to the default.
  // The target must let go of `clock_`, which is destroyed with the fixture.
  void TearDown() override {
    SetAppLogLevel(0);
    SetAppLogTarget({}, nullptr);
  }
  // Contains the calling thread's id, so it matches only lines written by the test's own thread.
  std::string Prefix() const {
    return vd::platform::FormatLogPrefix(clock_.Now(), vd::platform::CurrentThreadId());
  }
  std::string Log() const { return vd::test::ReadFile(folder_ / "Vorta3App.log"); }
  // The log's lines without their prefixes.
  std::string Texts() const {
    std::string out, log = Log();
    const std::string prefix = Prefix();
    for (std::size_t at = 0; at < log.size();) {
      const std::size_t end = log.find("\r\n", at);
      // If the last line has no line end, `end` is `npos` and the huge length makes `substr` take
      // the rest.
      std::string line = log.substr(at, end - at);
      // A null text is logged without a prefix, so the prefix is removed only where it is found.
      if (line.starts_with(prefix)) line = line.substr(prefix.size());
      out += line + "\n";
      at = end == std::string::npos ? log.size() : end + 2;
    }
    return out;
  }
  fs::path folder_;
  FixedClock clock_{LocalTime{2006, 3, 1, 14, 5, 9, 42, 3}};
};

TEST_F(AppLogTest, LinesCarryPrefixAndCrLf) {
  WriteAppLog("OnFileOpen in");
  WriteAppLog(nullptr);
  WriteAppLogString("from the job file");
  // The null text in the middle leaves a bare CR LF between two prefixed lines.
  EXPECT_EQ(Log(), Prefix() + "OnFileOpen in\r\n\r\n" + Prefix() + "from the job file\r\n");
  EXPECT_TRUE(Prefix().starts_with("2006/03/01-14:05:09.042-"));
  EXPECT_EQ(GetAppLogPath(), folder_ / "Vorta3App.log");
}

TEST_F(AppLogTest, LevelZeroTouchesNothing) {
  SetAppLogLevel(0);
  WriteAppLog("x");
  WriteAppLogS("%s", "x");
  WriteAppLogD("%d", 1);
  WriteAppLogTag("t", 256, nullptr);
  PDFInfoView pdf;
  DumpVtAPIPDFInfo(&pdf);
  DumpPixmRectPaint("paint", nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0,
                    0, 0, nullptr);
  // At level 0 not even an empty log file may be created.
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(AppLogTest, LevelIsReadFromTheProfile) {
  vd::platform::SetApplicationProfileName("AppLogTest");
  vd::platform::WriteProfileInt("General", "APP_LOG", 2);
  EXPECT_EQ(LoadAppLogLevel(), 2);
  EXPECT_EQ(GetAppLogLevel(), 2);
  // Writing `nullopt` takes the entry away, so the next load falls back to the default of 0.
  vd::platform::WriteProfileString("General", "APP_LOG", std::nullopt);
  EXPECT_EQ(LoadAppLogLevel(), 0);
  vd::platform::SetApplicationProfileName("Vortadesk 3.0");
}

TEST_F(AppLogTest, PrintfVariantsSkipNullStringsAndCutLongLines) {
  // These three calls and the null format further down must leave no trace, so the expected text
  // starts with "D=0".
  WriteAppLogS("S=%s", nullptr);
  WriteAppLogSS("%s%s", "a", nullptr);
  WriteAppLogSD("%s %d", nullptr, 1);
  WriteAppLogD("D=%d", 0);
  WriteAppLogDD("%d,%d", -1, 2);
  // 4000000000 does not fit a signed 32-bit int, which shows that this variant passes its values
  // unsigned.
  WriteAppLogDDD("%u/%x/%X", 4000000000u, 255u, 255u);
  WriteAppLogSSS("%s-%s-%s", "a", "b", "c");
  WriteAppLogSDD("%s(%d,%d)", "f", 3, 4);
  WriteAppLogS(nullptr, "x");
  EXPECT_EQ(Texts(), "D=0\n-1,2\n4000000000/ff/FF\na-b-c\nf(3,4)\n");

  fs::remove(folder_ / "Vorta3App.log");
  // 2,047 bytes fit; a cut never leaves half a character.
  std::string long_text(2045, 'a');
  long_text += "\xE3\x81\x82";  // ends across the limit
  // The text has 2048 bytes, one more than fits. Two bytes of the last character would remain, and
  // both must go, leaving 2045.
  WriteAppLogS("%s", long_text.c_str());
  EXPECT_EQ(Texts(), std::string(2045, 'a') + "\n");
}

TEST_F(AppLogTest, RotatesPastHalfAMegabyteIntoFiveGenerations) {
  // Each line costs its prefix and two bytes for CR LF; subtracting them lets a single line fill
  // the file to the exact limit.
  const std::size_t overhead = Prefix().size() + 2;
  // A file of exactly 524,288 bytes stays.
  WriteAppLog(std::string(kAppLogMaxBytes - overhead, 'x').c_str());
  EXPECT_EQ(fs::file_size(folder_ / "Vorta3App.log"), kAppLogMaxBytes);
  EXPECT_FALSE(fs::exists(folder_ / "Vorta3App0.log"));
  // The next line crosses the limit and goes with the file into generation 0.
  WriteAppLog("crossing");
  EXPECT_FALSE(fs::exists(folder_ / "Vorta3App.log"));
  EXPECT_TRUE(vd::test::ReadFile(folder_ / "Vorta3App0.log").ends_with("crossing\r\n"));
  EXPECT_FALSE(fs::exists(folder_ / "Vorta3App1.log"));

  // Each of these lines alone exceeds the limit once its prefix is added, so each write causes one
  // rotation. The "crossing" file moves from generation 0 to 1 at i = 2 and reaches generation 4,
  // the last one, at i = 5.
  for (int i = 2; i <= 5; ++i) {
    WriteAppLog(std::string(kAppLogMaxBytes, 'y').c_str());
    EXPECT_EQ(fs::exists(folder_ / "Vorta3App4.log"), i == 5) << i;
  }
  EXPECT_TRUE(vd::test::ReadFile(folder_ / "Vorta3App4.log").ends_with("crossing\r\n"));
  EXPECT_FALSE(fs::exists(folder_ / "Vorta3App5.log"));
}

// The table covers named tags, two unknown numbers, the one tag that prints a path, and the two
// rows with double names.
TEST_F(AppLogTest, TagLinesName133Tags) {
  struct Case {
    int tag;
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {256, nullptr, "set  TAG_IMAGEWIDTH"},
      {1525, nullptr, "set  TAG_SHARPNESS"},
      {9999, nullptr, "set  TAG=9999"},
      {4104, "/out/a.tif", "set  TAG_FILENAME File=/out/a.tif"},
      {1792, nullptr, "set  TAG_QEF_TYPE ?\xE3\x80\x80TAG_ZEL_AUTOSTARTDELAY ? "},
      {1793, nullptr, "set  TAG_QEF_OCRLANGUAGE ? TAG_ZEL_BLANKSKIP ? "},
      {-1, nullptr, "set  TAG=-1"},
  };
  std::string expected;
  for (const Case& c : cases) {
    WriteAppLogTag("set", c.tag, c.path);
    expected += std::string(c.expected) + "\n";
  }
  // A null text writes nothing, so `expected` gets no line for it.
  WriteAppLogTag(nullptr, 256, nullptr);
  EXPECT_EQ(Texts(), expected);

  int named = 0;
  // The range runs well past the highest tag in the table, and each comparison adds 0 or 1. The
  // total below must change whenever a row is added or removed.
  for (int tag = 0; tag < 70000; ++tag) named += AppLogTagName(tag) != nullptr;
  EXPECT_EQ(named, 133);
}

// The same call is made at level 1, where it must not create a file, and at level 2. The missing
// clip rectangle must show as zeros.
TEST_F(AppLogTest, PaintDumpOnlyAtLevelTwo) {
  const AppLogRect dest{1, 2, 3, 4};
  DumpPixmRectPaint("Paint ", nullptr, nullptr, nullptr, nullptr, 5, &dest, nullptr, nullptr, 0,
                    0x10, 0xCC0020, nullptr);
  EXPECT_FALSE(fs::exists(folder_ / "Vorta3App.log"));
  SetAppLogLevel(2);
  DumpPixmRectPaint("Paint ", nullptr, nullptr, nullptr, nullptr, 5, &dest, nullptr, nullptr, 64,
                    0x10, 0xCC0020, nullptr);
  EXPECT_EQ(Texts(),
            "Paint HWND=0x0 HDC=0x0 PIXM_PAGE=0x0 PIXM_SETTINGS=0x0 Index=5 rcDest=(1,2,3,4) "
            "rcClip(0,0,0,0) Buffer=0x0 BufSize=64 Option=0x10 Rop=0xcc0020 CallBack=0x0\n");
}

TEST_F(AppLogTest, DumpsListFieldsAndHidePasswords) {
  PDFInfoView pdf;
  pdf.bEncryption = 1;
  pdf.has_user_password = true;
  pdf.Level = 128;
  pdf.lFlag = 0x2004;
  DumpVtAPIPDFInfo(&pdf);
  DumpVtAPIPDFInfo(nullptr);
  // The null view adds nothing, so a single block is expected. The set password appears only as
  // "(set)", and 0x2004 without a prefix or padding.
  EXPECT_EQ(Texts(),
            "PDFInfo Parameters is...\n\tbEncryption     = 1\n\tbUEncryption    = 0\n"
            "\tbOEncryption    = 0\n\tszOwnerPassward = NULL\n\tszUserPassward  = (set)\n"
            "\tAuthority       = 0\n\tLevel\t        = 128\n\tlFlag           = 2004\n");

  fs::remove(folder_ / "Vorta3App.log");
  BarcodeOcrSettingView bo;
  bo.BarcodeEnable = 1;
  // An empty name, unlike a null one, tests that the dump itself turns it into NULL.
  bo.BarcodeFileName = "";
  bo.OcrFileName = "/data/ocr.csv";
  DumpVtAPIBarcodeOcrSetting(&bo);
  EXPECT_EQ(Texts(),
            "BarcodeOcrSetting Parameters is...\n\tBarcodeEnable    = 1\n\tOcrEnable        = 0\n"
            "\tBarcodeFileName  = NULL\n\tOcrFileName      = /data/ocr.csv\n");
}

TEST_F(AppLogTest, ListDumpNeverWalksPastTheEntries) {
  const std::vector<ListInfoEntryView> entries = {{"A4", 2, 1}};
  ListInfoView list;
  // The count far exceeds both the single entry and the 4096 limit. The dump must stop at the
  // entry and report 1000000 - 1 = 999999 as not shown.
  list.nCount = 1000000;  // as a client might claim
  list.entries = &entries;
  DumpVtAPIListInfo(&list);
  EXPECT_EQ(Texts(),
            "ListInfo Parameters is...\n\tdwSize    = 0\n\tnCount   = 1000000\n"
            "\tstring    = A4\n\tdwlen    = 2\n\tnum    = 1\n\tentries not shown = 999999\n");
  fs::remove(folder_ / "Vorta3App.log");
  list.nCount = 2;
  // Without an array each claimed entry gets a NULL line. Both count as shown, so no remainder
  // line follows.
  list.entries = nullptr;
  DumpVtAPIListInfo(&list);
  EXPECT_EQ(Texts(),
            "ListInfo Parameters is...\n\tdwSize    = 0\n\tnCount   = 2\n"
            "\tlpVtApiListFactorinfo    = NULL\n\tlpVtApiListFactorinfo    = NULL\n");
}

}  // namespace

}  // namespace vorta3
