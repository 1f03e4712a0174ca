// The facade's wrappers: log lines, the maker-tag gate, error texts, the
// zone-run flag and the checks that happen without a kit call.
#include "vorta3/services/kit/kit_facade.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imagingkit/kit_test_support.h"
#include "imagingkit/scanner/scanner_catalogue.h"
#include "imagingkit/scanner/scanner_status.h"
#include "imagingkit/scanner/sim_scanner.h"
#include "vorta3/services/kit/kit_test_env.h"

namespace vorta3 {

namespace {

// The scanner query takes no arguments, so a test steers its answer through this variable; SetUp
// puts it back to false.
bool g_diruro = false;
bool DiruroQuery() { return g_diruro; }

// Fixture that starts the kit, registers the scanner drivers and the test sink, and installs a
// scanner query answering from g_diruro. Tests work on the shared handles g_ScannerDriver and
// g_PageSink, which LoadSim fills and TearDown empties, so no test inherits a loaded driver.
class KitFacade : public vorta3::kit_testing::LoggedTest {
 protected:
  void SetUp() override {
    LoggedTest::SetUp();
    ASSERT_EQ(VorPixdfltInit(), PIX_OK);
    ASSERT_EQ(vd::scanner::RegisterScannerDrivers(), PIX_OK);
    vd::pixkit::testing::RegisterTestSink();
    // The sink's record is shared by the whole process, so what an earlier test left there is
    // cleared.
    vd::pixkit::testing::Sink() = {};
    g_diruro = false;
    SetDiruroScannerQuery(&DiruroQuery);
  }
  void TearDown() override {
    // Tests that never call LoadSim arrive here with empty handles; unloading one of those simply
    // answers 0.
    VorPixDrvUnloadPipe(&g_ScannerDriver);
    VorPixDrvUnload(&g_ScannerDriver);
    VorPixDrvUnload(&g_PageSink);
    SetDiruroScannerQuery(nullptr);
    VorPixdfltDone();
    // The base class goes last because the unload wrappers above still write to the log it closes.
    LoggedTest::TearDown();
  }
  // Registers the script as a driver called SIMFACADE, loads it and links it straight to the test
  // sink, then sets page size and resolution. ASSERT needs a void function and leaves only this
  // helper when it fails, not the calling test.
  void LoadSim(const std::string& script) {
    ASSERT_EQ(vd::scanner::RegisterSimScannerScript("SIMFACADE", script), PIX_OK);
    ASSERT_EQ(VorPixDrvLoad(0, "SIMFACADE", &g_ScannerDriver, 0), PIX_OK);
    ASSERT_EQ(VorPixDrvInitialize(&g_ScannerDriver, "SIMFACADE", nullptr), PIX_OK);
    ASSERT_EQ(VorPixDrvLoad(0, "TESTSINK", &g_PageSink, 0), PIX_OK);
    ASSERT_EQ(VorPixDrvLink(&g_ScannerDriver, &g_PageSink), PIX_OK);
    ASSERT_EQ(VorPixTagSetLong(&g_ScannerDriver, TAG_PAGESIZE, 0, 2), PIX_OK);
    ASSERT_EQ(VorPixTagSetLong(&g_ScannerDriver, TAG_XRESOLUTION, 0, 100), PIX_OK);
  }
};

TEST(KitGate, MakerTagRanges) {
  // The cases sit on the edges of three ranges: 1792 to 1807, 1811 to 1823 and 1828 to 1949. Only
  // the low 16 bits count: 0x10000 | 1803 is 67339 as a whole but still a maker tag.
  const std::pair<uint32_t, bool> cases[] = {
      {1791, false}, {1792, true},  {1803, true},  {1807, true},  {1808, false},
      {1810, false}, {1811, true},  {1823, true},  {1824, false}, {1825, false},
      {1827, false}, {1828, true},  {1949, true},  {1950, false}, {0x10000 | 1803, true},
      {0x20000 | 1808, false},
  };
  for (const auto& [tag, maker] : cases) EXPECT_EQ(IsDiruroTag(tag), maker) << tag;
}

TEST_F(KitFacade, MakerTagsReachOnlyTheMakersScanner) {
  LoadSim("sheets 1");
  // Drops the lines written while loading, so the searches below see only this test's calls.
  NewLog();
  // A marker value: if it is still 777 afterwards, the gate returned without storing anything.
  intptr_t value = 777;
  // Another maker's scanner: nothing is sent, the value stays.
  EXPECT_EQ(VorPixTagGetLong(&g_ScannerDriver, vd::scanner::kTagAutoNewFile, 0, &value), 0);
  EXPECT_EQ(value, 777);
  EXPECT_NE(NewLog().find("\tDisabled Tag"), std::string::npos);
  // Tags outside the maker's ranges go to any scanner (1808, 1825 are not defined
  // by this scanner, so the driver answers with an error: the call was made).
  for (uint32_t tag : {1808u, 1825u}) {
    EXPECT_LT(VorPixTagGetLong(&g_ScannerDriver, tag, 0, &value), 0);
    const std::string log = NewLog();
    EXPECT_EQ(log.find("Disabled Tag"), std::string::npos);
    EXPECT_NE(log.find("\tPixTagGetLong Error="), std::string::npos);
  }
  // The same maker tag on a filter driver is sent.
  EXPECT_LT(VorPixTagGetLong(&g_PageSink, vd::scanner::kTagAutoNewFile, 0, &value), 0);
  EXPECT_EQ(NewLog().find("Disabled Tag"), std::string::npos);
  // The maker's own scanner gets it.
  g_diruro = true;
  EXPECT_EQ(VorPixTagSetLong(&g_ScannerDriver, vd::scanner::kTagAutoNewFile, 0, 2), PIX_OK);
  EXPECT_EQ(VorPixTagGetLong(&g_ScannerDriver, vd::scanner::kTagAutoNewFile, 0, &value), PIX_OK);
  EXPECT_EQ(value, 2);
  EXPECT_NE(NewLog().find("\tVorPixTagGetLong Long=2"), std::string::npos);
  // A null handle: every gated wrapper answers 0 without a call.
  uint16_t count = 9;
  EXPECT_EQ(VorPixChoiceGetCount(nullptr, TAG_XRESOLUTION, &count), 0);
  EXPECT_EQ(count, 9);
  EXPECT_EQ(VorPixTagSetLong(nullptr, TAG_XRESOLUTION, 0, 1), 0);
}

TEST_F(KitFacade, UnloadOfAnEmptyHandleIsHarmless) {
  PixDrvHandle never{};
  EXPECT_EQ(VorPixDrvUnload(&never), 0);
  EXPECT_NE(NewLog().find(" VorPixDrvUnload out Driver==NULL"), std::string::npos);
  EXPECT_EQ(VorPixDrvUnload(nullptr), 0);
  // Discards the two Driver==NULL lines above; otherwise the check that a real unload logs no such
  // line would fail.
  NewLog();
  PixDrvHandle h{};
  ASSERT_EQ(VorPixDrvLoad(0, "TESTSINK", &h, 0), PIX_OK);
  ASSERT_NE(h.entry, nullptr);
  EXPECT_EQ(VorPixDrvUnload(&h), PIX_OK);
  // Unload clears the entry, which lets the same handle be loaded again below.
  EXPECT_EQ(h.entry, nullptr);
  {
    const std::string log = NewLog();
    EXPECT_NE(log.find(" VorPixDrvUnload out"), std::string::npos);
    EXPECT_EQ(log.find("Driver==NULL"), std::string::npos);
  }
  // A plug-in loaded by its PixMain entry.
  ASSERT_EQ(VorPixDrvLoad(0, &vd::pixkit::testing::TestSinkMain, &h, 1), PIX_OK);
  EXPECT_NE(h.entry, nullptr);
  EXPECT_NE(NewLog().find("\tVorPixDrvLoad out"), std::string::npos);
  EXPECT_EQ(VorPixDrvUnload(&h), PIX_OK);
  // A driver name that does not exist: the kit's text is logged, the handle stays empty.
  EXPECT_LT(VorPixDrvLoad(0, "NOSUCHDRIVER", &h, 0), 0);
  EXPECT_EQ(h.entry, nullptr);
  EXPECT_NE(NewLog().find("\tPixDrvLoad Error="), std::string::npos);
}

TEST_F(KitFacade, CheckErrorGivesTheCodeAndTheText) {
  struct Case {
    pix_status status;
    int32_t code;
  };
  const Case cases[] = {
      {PixStatusMake(-4518, 16), -4518},
      {PIX_ERR_NOMEM, -4500},
      {PixStatusMake(PIX_ERR_SCANNER, 3), PIX_ERR_SCANNER},
  };
  for (const auto& c : cases) {
    char text[kVorPixErrorTextBytes];
    // Filling the buffer with x keeps leftover zero bytes from ending the text, so the wrapper has
    // to write the terminator itself.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(VorPixCheckError(nullptr, c.status, text, sizeof text), c.code);
    const std::string t = text;
    // The text must end with the bare code, as in " (-4518)" for the first case; the second
    // argument of PixStatusMake does not appear in that number.
    const std::string suffix = " (" + std::to_string(c.code) + ")";
    // Asks for some text before the suffix, and keeps the subtraction in the next line from
    // wrapping below zero.
    ASSERT_GT(t.size(), suffix.size());
    EXPECT_EQ(t.substr(t.size() - suffix.size()), suffix);
    EXPECT_EQ(t.find('\n'), std::string::npos);  // no driver, one text
  }
  // Status 0 is no error, so the buffer must keep what the caller had in it.
  char untouched[8] = "keep";
  EXPECT_EQ(VorPixCheckError(nullptr, 0, untouched, sizeof untouched), 0);
  EXPECT_STREQ(untouched, "keep");
  // With the scanner's handle the driver's own text joins the kit's.
  LoadSim("sheets 1");
  char text[kVorPixErrorTextBytes] = {};
  EXPECT_EQ(VorPixCheckError(&g_ScannerDriver,
                             PixStatusMake(PIX_ERR_SCANNER, vd::scanner::kFaultJam), text,
                             sizeof text),
            PIX_ERR_SCANNER);
  const std::string t = text;
  EXPECT_NE(t.find('\n'), std::string::npos) << t;
  EXPECT_NE(t.find("jam"), std::string::npos) << t;
  // A small buffer is filled and terminated, never overrun.
  char small[6];
  VorPixCheckError(nullptr, PIX_ERR_NOMEM, small, sizeof small);
  EXPECT_EQ(std::strlen(small), 5u);
}

TEST_F(KitFacade, IndexSetLongTakesTheNthChoice) {
  LoadSim("sheets 1");
  // Tag 1293 has the choices 0 and 1.
  EXPECT_EQ(VorPixIndexSetLong(&g_ScannerDriver, TAG_SCANAHEAD, 0, 1), PIX_OK);
  // Starts at -1, which is neither choice, so a read that stored nothing would be noticed.
  intptr_t v = -1;
  ASSERT_EQ(VorPixTagGetLong(&g_ScannerDriver, TAG_SCANAHEAD, 0, &v), PIX_OK);
  EXPECT_EQ(v, 1);
  EXPECT_NE(NewLog().find("\tVorPixIndexSetLong Long=1"), std::string::npos);
  // No such choice: nothing is set.
  EXPECT_EQ(VorPixIndexSetLong(&g_ScannerDriver, TAG_SCANAHEAD, 0, 0), PIX_OK);
  EXPECT_EQ(VorPixIndexSetLong(&g_ScannerDriver, TAG_SCANAHEAD, 0, 5), PIX_ERR_TAG_VALUE);
  ASSERT_EQ(VorPixTagGetLong(&g_ScannerDriver, TAG_SCANAHEAD, 0, &v), PIX_OK);
  EXPECT_EQ(v, 0);
  EXPECT_NE(NewLog().find("\tVorPixIndexSetLong Error="), std::string::npos);
}

TEST_F(KitFacade, ChoiceTextsAreCutToTheCallersBuffer) {
  LoadSim("sheets 1");
  // No zero byte to begin with: the comparison with "Hal" holds only if the cut text gets its own
  // terminator in the fourth byte.
  char small[4] = {'z', 'z', 'z', 'z'};
  // Dither choice 1 is "Halftone".
  ASSERT_EQ(VorPixChoiceGetAscii(&g_ScannerDriver, TAG_DITHER, 1, small, sizeof small), PIX_OK);
  EXPECT_STREQ(small, "Hal");
  char text[32] = {};
  // Here the size comes before the buffer, the other way round from VorPixChoiceGetAscii.
  ASSERT_EQ(VorPixTagGetAscii(&g_ScannerDriver, TAG_SCANNERID, sizeof text, text), PIX_OK);
  EXPECT_STREQ(text, "DIRURO SimScanner S-100");
}

int g_yield_calls = 0;
uint8_t g_flag_seen = 0;
// Called by the driver while a zone runs. It samples the run flag there because the flag is down
// again once VorPixRunZone returns; answering 0 lets the scan go on.
int FlagYield() {
  ++g_yield_calls;
  g_flag_seen = IsRunZoneActive();
  return 0;
}

TEST_F(KitFacade, RunZoneFlagsTheRunAndShowsFailuresButNotSeparation) {
  // One sheet for each of the three runs below: a plain one, one that stops for separation and one
  // that jams.
  LoadSim("sheet\nsheet separation=stop\nsheet jam\n");
  ASSERT_EQ(VorPixTagSetPointer(&g_ScannerDriver, TAG_YIELDPROC, 0,
                                reinterpret_cast<void*>(&FlagYield)),
            PIX_OK);
  // Must come before the separation tag is set, as the gate sends maker tags to the scanner only
  // while this is true.
  g_diruro = true;
  ASSERT_EQ(VorPixTagSetLong(&g_ScannerDriver, vd::scanner::kTagSeparationMode, 0, 2), PIX_OK);
  char zone[8192];
  g_yield_calls = 0;
  EXPECT_EQ(VorPixRunZone(&g_ScannerDriver, zone, sizeof zone), PIX_OK);
  EXPECT_GT(g_yield_calls, 0);
  EXPECT_EQ(g_flag_seen, 1);
  EXPECT_EQ(IsRunZoneActive(), 0);
  const pix_status sep = VorPixRunZone(&g_ScannerDriver, zone, sizeof zone);
  // Compares the code alone, because a status can also carry a driver's detail in its other half.
  EXPECT_EQ(PixStatusCode(sep), PIX_ERR_JOB_SEPARATION);
  EXPECT_TRUE(port_.shown.empty());
  EXPECT_EQ(NewLog().find("PixRunZone Error"), std::string::npos);
  const pix_status jam = VorPixRunZone(&g_ScannerDriver, zone, sizeof zone);
  EXPECT_EQ(PixStatusCode(jam), PIX_ERR_SCANNER);
  // Exactly one message in all: the separation stop before it added none.
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_NE(port_.shown[0].find("jam"), std::string::npos);
  EXPECT_NE(NewLog().find("\tPixRunZone Error="), std::string::npos);
  // The flag has to come down after a failed run as well, not just after a good one.
  EXPECT_EQ(IsRunZoneActive(), 0);
}

TEST(KitFacadeQuietEnds, FeederEndsAndCancelAreNoErrorsEverythingElseIs) {
  struct Case {
    pix_status status;
    bool quiet;
  };
  // PIX_ERR_PAPER_OUT is quiet while PIX_ERR_NOPAPER is an error, so the two must not be merged.
  // PIX_OK is not quiet either: a successful zone is no end of the batch.
  const Case cases[] = {
      {PIX_ERR_FEEDER_EMPTY, true},
      {PIX_ERR_PAPER_OUT, true},
      {PIX_ERR_END_OF_BATCH, true},
      {PIX_ERR_NO_MORE_PAGES, true},
      {PIX_ERR_CANCEL, true},
      // The same codes reported by a driver in the high word.
      {PixStatusMake(PIX_ERR_FEEDER_EMPTY, 7), true},
      {PixStatusMake(PIX_ERR_CANCEL, 1), true},
      {PIX_ERR_NOPAPER, false},
      {PixStatusMake(PIX_ERR_SCANNER, 3), false},
      {PIX_ERR_WRITE, false},
      {PIX_ERR_NOMEM, false},
      {PIX_OK, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsQuietZoneEnd(c.status), c.quiet) << c.status;
}

TEST_F(KitFacade, PageStoreRefusesNullWithoutAKitCall) {
  PIXM_PAGE page = nullptr;
  // The fixture starts only the default kit part, so a test that uses pages pairs
  // VorPixmInitialize with VorPixmDone itself.
  ASSERT_EQ(VorPixmInitialize(), PIX_OK);
  ASSERT_EQ(VorPixmPageNew(&page), PIX_OK);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  // Each call has just one null argument, so the log line it leaves must name that argument.
  EXPECT_EQ(VorPixmPageStore(nullptr, bytes, 4), -1);
  EXPECT_EQ(VorPixmPageStore(page, nullptr, 4), -1);
  EXPECT_EQ(VorPixmPageStoreHuge(nullptr, bytes, 4), -1);
  EXPECT_EQ(VorPixmPageStoreHuge(page, nullptr, 4), -1);
  const std::string log = NewLog();
  for (const char* line : {"\tPixmPageStore pPage==NULL ERROR", "\tPixmPageStore lpcBuffer==NULL ERROR",
                           "\tPixmPageStoreHuge pPage==NULL ERROR",
                           "\tPixmPageStoreHuge lpcBuffer==NULL ERROR"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(VorPixmPageFree(page), PIX_OK);
  EXPECT_EQ(VorPixmDone(), PIX_OK);
}

TEST_F(KitFacade, RectPaintIsDumpedAtLevelTwoAndMeasures) {
  ASSERT_EQ(VorPixmInitialize(), PIX_OK);
  PIXM_PAGE page = nullptr;
  ASSERT_EQ(VorPixmPageNew(&page), PIX_OK);
  const PixPageInfo info{200, 100, 8, PIX_COMPRESSION_NONE, PIX_PHOTOMETRIC_BLACK_IS_ZERO, 1, 1,
                         {100, 1}, {100, 1}, 1, 200};
  ASSERT_EQ(vd::pixkit::FillPage(page, info, std::vector<uint8_t>(200 * 100, 0x80)), PIX_OK);
  PIXM_SETTINGS settings = nullptr;
  ASSERT_EQ(VorPixmSettingsNew(&settings, 1), PIX_OK);
  std::vector<uint32_t> pixels(100 * 50, 0);
  // 100 pixels of 4 bytes each make the 400 bytes per row.
  PixSurface surface{pixels.data(), 100, 50, 400};
  const PixRect dest{0, 0, 100, 50};
  // The fixture logs at level 1, too low for the paint dump; its TearDown resets the level, so
  // other tests are not affected.
  SetAppLogLevel(2);
  NewLog();
  // Measuring returns the fitted height: both sides are halved, 200 to 100 and 100 to 50.
  EXPECT_EQ(VorPixmRectPaint(nullptr, &surface, page, settings, 0, &dest, nullptr, nullptr, 0,
                             PIXM_PAINT_MEASURE, 0, nullptr),
            50);  // 200 x 100 fitted into 100 x 50
  EXPECT_NE(NewLog().find("VorPixmRectPaint"), std::string::npos);
  EXPECT_LT(VorPixmRectPaint(nullptr, &surface, nullptr, settings, 0, &dest, nullptr, nullptr, 0,
                             PIXM_PAINT_WINDOW, 0, nullptr),
            0);
  EXPECT_NE(NewLog().find("\tPixmRectPaint Error="), std::string::npos);
  VorPixmSettingsFree(settings);
  VorPixmPageFree(page);
  VorPixmDone();
}

TEST_F(KitFacade, AutoPipeNamesTheConvertersForTheScannersOutput) {
  LoadSim("sheets 1");
  struct Case {
    intptr_t samples, bits;
    int32_t compression;
    const char* pipe;
  };
  const Case cases[] = {
      {3, 8, PIX_COMPRESSION_JPEG, "BGR2RGB|RAS2JPG"},
      {1, 1, PIX_COMPRESSION_CCITT_G4, "RAS2RUN|RUN2G4"},
      {1, 8, PIX_COMPRESSION_NONE, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pipe);
    ASSERT_EQ(VorPixTagSetLong(&g_ScannerDriver, TAG_SAMPLESPERPIXEL, 0, c.samples), PIX_OK);
    ASSERT_EQ(VorPixTagSetLong(&g_ScannerDriver, TAG_BITSPERSAMPLE, 0, c.bits), PIX_OK);
    // The output-format list: count, then (tag, value) pairs.
    const int32_t list[] = {3, TAG_BITSPERSAMPLE, static_cast<int32_t>(c.bits), TAG_COMPRESSION,
                            c.compression, TAG_SAMPLESPERPIXEL, static_cast<int32_t>(c.samples)};
    char pipe[128] = {};
    NewLog();
    const pix_status n = VorPixAutoPipeIsis(&g_ScannerDriver, list, pipe, sizeof pipe);
    EXPECT_STREQ(pipe, c.pipe);
    // The result is the number of converters named. Both non-empty pipes here have two, so a new
    // case with another number needs its own expected value.
    EXPECT_EQ(n, *c.pipe ? 2 : 0);
    const std::string log = NewLog();
    EXPECT_NE(log.find("Tag=259 Value=" + std::to_string(c.compression)), std::string::npos);
    EXPECT_NE(log.find(std::string("\tVorPixAutoPipeIsis Pipe=") + c.pipe), std::string::npos);
  }
  EXPECT_TRUE(port_.shown.empty());
  // A buffer too small for the pipe: the kit's text is logged and shown.
  const int32_t g4[] = {1, TAG_COMPRESSION, PIX_COMPRESSION_CCITT_G4};
  // The last case left 8 bits per sample; 1 bit fits G4 again, and samples per pixel is already 1.
  ASSERT_EQ(VorPixTagSetLong(&g_ScannerDriver, TAG_BITSPERSAMPLE, 0, 1), PIX_OK);
  // RAS2RUN|RUN2G4 needs 14 characters and a terminator, so four bytes cannot hold it.
  char tiny[4];
  EXPECT_LT(VorPixAutoPipeIsis(&g_ScannerDriver, g4, tiny, sizeof tiny), 0);
  EXPECT_EQ(port_.shown.size(), 1u);
  EXPECT_NE(NewLog().find("\tPixAutoPipeIsis Error="), std::string::npos);
}

TEST(KitMemHelpers, FillWholeCountsAndCopyWithinTheBuffer) {
  // 70000 is above 65535: a count cut to 16 bits would clear only 4464 bytes and leave the rest at
  // 1.
  std::vector<uint8_t> big(70000, 1);
  VorPixMemSet(big.data(), 0, big.size());
  EXPECT_EQ(std::count(big.begin(), big.end(), 0), 70000);  // not cut to 16 bits
  char buf[8] = {};
  EXPECT_STREQ(VorPixMemStrcpy(buf, sizeof buf, "abc"), "abc");
  // Eight bytes leave room for seven characters, so after "abc" only "defg" is added.
  EXPECT_STREQ(VorPixMemStrcat(buf, sizeof buf, "defghij"), "abcdefg");
  EXPECT_STREQ(VorPixMemStrcpy(buf, sizeof buf, "0123456789"), "0123456");
  EXPECT_STREQ(VorPixMemStrcpy(buf, sizeof buf, nullptr), "");
  // Full and without a terminator: appending must stop at the buffer's size and still put a zero
  // in the last byte.
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  VorPixMemStrcat(unterminated, sizeof unterminated, "x");
  EXPECT_EQ(unterminated[3], '\0');
}

}  // namespace

}  // namespace vorta3
