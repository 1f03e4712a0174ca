#include "vorta3/services/scanner/scan_load.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "platform/ini_file.h"
#include "platform/profile.h"
#include "testing/files.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/scanner/driver_tags.h"
#include "vorta3/services/scanner/scan_test_support.h"

namespace vorta3::services {
namespace {

using testing::kSaneDriver;
using testing::kSaneName;
using testing::kSimDriver;
using testing::kSimName;

intptr_t Resolution() {
  intptr_t v = 0;
  EXPECT_GE(TagGetLong(ScannerDriverHandle(), TAG_XRESOLUTION, v), 0);
  return v;
}

class ScanLoad : public testing::ScannerFixture {
 protected:
  void SetUp() override {
    ScannerFixture::SetUp();
    std::filesystem::remove(DefaultScannerTagFile());
    std::filesystem::remove(GetSetScanIni().GetPath());
    vd::platform::WriteProfileString("General", "SelectPxn", std::nullopt);
    vd::platform::WriteProfileString("General", "SelectScanner", std::nullopt);
  }
};

struct ApiMode : ApiModeSource {
  bool IsAPIMode() const override { return true; }
  WindowRef GetHWND() const override { return nullptr; }
};

// Only names of the catalogue are requested, in the catalogue's spelling;
// paths, library names and anything else leave the request as it was.
TEST_F(ScanLoad, RequestsOnlyCatalogueDrivers) {
  CPxnScanner& pxn = GetPxnScanner();
  const char* refused[] = {"", "/usr/lib/x86_64-linux-gnu/libc.so.6", "../SIMTEST", "SIMTEST.pxn",
                           "libZelFPack.so", "sane:test:0/../x", "SIMTEST "};
  for (const char* name : refused) {
    EXPECT_EQ(pxn.SetReqPxn(name), 0) << name;
    EXPECT_STREQ(pxn.GetReqPxn(), "") << name;
  }
  EXPECT_EQ(pxn.SetReqPxn("simtest"), 1);
  EXPECT_STREQ(pxn.GetReqPxn(), kSimDriver);
  EXPECT_STREQ(pxn.GetReqPxnWOExt(), kSimDriver);
  EXPECT_STREQ(pxn.GetReqScanner(), kSimName);
  EXPECT_EQ(pxn.SetReqPxn("/tmp/evil.so"), 0);
  EXPECT_STREQ(pxn.GetReqPxn(), kSimDriver) << "a refused name keeps the earlier request";

  // A scanner name (any case) finds its driver; an unknown one finds none.
  EXPECT_EQ(pxn.SetReqScanner("frontend TESTER"), 1);
  EXPECT_STREQ(pxn.GetReqScanner(), "FRONTEND TESTER");
  EXPECT_STREQ(pxn.GetReqPxn(), kSaneDriver);
  EXPECT_EQ(pxn.SetReqScanner("No Such Scanner"), 1);
  EXPECT_STREQ(pxn.GetReqPxn(), "");
  std::vector<std::string> names;
  pxn.GetPxnScannerList(names);
  EXPECT_EQ(names, (std::vector<std::string>{kSimName, kSaneName}));
}

// The kit's own scanner is requested without the list of SANE's devices,
// which probes every backend of the machine (seconds): a client naming it
// got its first answer only after that.
TEST_F(ScanLoad, TheKitsOwnScannerIsRequestedWithoutListingTheOthers) {
  CPxnScanner& pxn = GetPxnScanner();
  pxn.SetEnumerator({});  // the kit's catalogue
  EXPECT_EQ(pxn.SetReqPxn("simscanner"), 1);
  EXPECT_STREQ(pxn.GetReqPxn(), "SimScanner") << "the catalogue's spelling";
  EXPECT_STREQ(pxn.GetReqScanner(), "DIRURO SimScanner S-100");
  EXPECT_FALSE(pxn.IsListReady()) << "the scanners were listed";
}

TEST(DriverNameString, AtSignFields) {
  const std::pair<const char*, const char*> cases[] = {
      {"@maker@Model 7@extra", "Model 7"}, {"@maker@Model 7", "Model 7"}, {"@Model 7", "Model 7"},
      {"Model 7", "Model 7"},              {"@", ""},                     {"@@", ""},
      {"@a@@b", ""},                       {"", ""}};
  for (const auto& [text, name] : cases) EXPECT_EQ(ReduceDriverNameString(text), name) << text;
}

TEST_F(ScanLoad, ModelOfSetScanIniNamesTheRequestedScanner) {
  ASSERT_TRUE(GetSetScanIni().SetString(kSimDriver, "Model", "Chosen Model X"));
  EXPECT_EQ(GetPxnScanner().SetReqPxn(kSimDriver), 1);
  EXPECT_STREQ(GetPxnScanner().GetReqScanner(), "Chosen Model X");
}

// The profile's scanner is loaded, the names and the profile are written, and
// a second call with the same driver changes nothing.
TEST_F(ScanLoad, LoadsTheProfileScannerOnce) {
  ASSERT_TRUE(vd::platform::WriteProfileString("General", "SelectPxn", std::string("SIMTEST")));
  int notices = 0;
  SetBarcodeSupportNotice([&](bool barcode) {
    ++notices;
    EXPECT_TRUE(barcode);
  });
  ASSERT_EQ(ScanMaybeLoad(), 0);
  EXPECT_TRUE(DriverLoaded(ScannerDriverHandle()));
  EXPECT_STREQ(GetPxnScanner().GetLoadedPxn(), kSimDriver);
  EXPECT_STREQ(GetPxnScanner().GetLoadedScanner(), "DIRURO SIMTEST S-1");
  EXPECT_TRUE(GetPxnScanner().IsLoadedDiruroScanner());
  EXPECT_EQ(vd::platform::GetProfileString("General", "SelectScanner"), kSimName);
  EXPECT_TRUE(LoadedScannerCapabilities().barcode);
  EXPECT_TRUE(LoadedScannerCapabilities().multi_stream);
  EXPECT_EQ(notices, 1);

  vd::platform::WriteProfileString("General", "SelectScanner", std::nullopt);
  ASSERT_EQ(ScanMaybeLoad(), 0);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(vd::platform::GetProfileString("General", "SelectScanner"), "");
}

// A profile that names something the catalogue does not hold counts as no
// choice: the user chooses (or, for a client, -4002); nothing is loaded from it.
TEST_F(ScanLoad, ProfileDriverGoneFallsBackToTheChoice) {
  ASSERT_TRUE(vd::platform::WriteProfileString("General", "SelectPxn", std::string("/tmp/libevil.so")));
  EXPECT_EQ(ScanMaybeLoad(), kScanLoadCancelled);
  EXPECT_FALSE(DriverLoaded(ScannerDriverHandle()));

  ApiMode api;
  SetApiModeSource(&api);
  EXPECT_EQ(ScanMaybeLoad(), kScanLoadNoDriverInClientMode);
  SetApiModeSource(nullptr);

  int asked = 0;
  SetScannerChoice([&](std::string& chosen) {
    ++asked;
    chosen = kSimName;
    return true;
  });
  ASSERT_EQ(ScanMaybeLoad(), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_STREQ(GetPxnScanner().GetLoadedPxn(), kSimDriver);
  EXPECT_EQ(vd::platform::GetProfileString("General", "SelectPxn"), kSimDriver);
}

// Tags survive an unload in the tag file, in the driver's own section, and
// come back at the next load; another driver keeps its own section.
TEST_F(ScanLoad, DriverTagsSavedAndRestored) {
  Load(kSimDriver);
  ASSERT_GE(TagSetLong(ScannerDriverHandle(), TAG_XRESOLUTION, 300), 0);
  ScanMaybeUnload();
  EXPECT_FALSE(DriverLoaded(ScannerDriverHandle()));
  const std::string saved = vd::test::ReadFile(DefaultScannerTagFile());
  EXPECT_NE(saved.find("[SIMTEST]"), std::string::npos) << saved;

  ASSERT_EQ(ScanMaybeLoad(), 0);
  EXPECT_EQ(Resolution(), 300);

  // Check flag with no section for the driver: defaults, then "Common".
  ASSERT_TRUE(vd::platform::WritePrivateProfileString("SIMTEST", nullptr, nullptr, DefaultScannerTagFile()));
  ASSERT_TRUE(vd::platform::WritePrivateProfileString("Common", "282", "150", DefaultScannerTagFile()));
  ASSERT_GE(TagSetLong(ScannerDriverHandle(), TAG_XRESOLUTION, 600), 0);
  LoadScannerTags({}, true);
  EXPECT_NE(Resolution(), 600);
}

// A switch from one scanner to another keeps each one's tags in its own
// section: the departing scanner's under its name, and the next scanner
// comes up with its own.
TEST_F(ScanLoad, ASwitchKeepsEachScannersTagsUnderItsOwnName) {
  ASSERT_EQ(vd::scanner::RegisterSimScannerScript("SIMOTHER", "name \"DIRURO SimOther S-2\"\n", nullptr), PIX_OK);
  GetPxnScanner().SetEnumerator(
      [] { return std::vector<PxnEntry>{{kSimName, kSimDriver}, {"DIRURO SimOther S-2", "SIMOTHER"}}; });
  const auto saved = [](const char* section) {
    return vd::platform::GetPrivateProfileString(section, "282", "", DefaultScannerTagFile());
  };
  Load(kSimDriver);
  ASSERT_GE(TagSetLong(ScannerDriverHandle(), TAG_XRESOLUTION, 300), 0);
  Load("SIMOTHER");
  EXPECT_EQ(saved(kSimDriver), "300");
  EXPECT_EQ(saved("SIMOTHER"), "");
  EXPECT_EQ(Resolution(), 200) << "the next scanner's own default";
  ASSERT_GE(TagSetLong(ScannerDriverHandle(), TAG_XRESOLUTION, 150), 0);
  Load(kSimDriver);
  EXPECT_EQ(saved("SIMOTHER"), "150");
  EXPECT_EQ(saved(kSimDriver), "300");
  EXPECT_EQ(Resolution(), 300);
}

// A damaged tag file neither stops the load nor is lost: its lines stay when
// the driver's tags are saved into it.
TEST_F(ScanLoad, DamagedTagFileKeepsItsLines) {
  const auto file = DefaultScannerTagFile();
  {
    std::ofstream out(file, std::ios::binary);
    out << "\x01\x02 not an ini line\n[SIMTEST]\n282=banana\n258=99999999999999999999\n";
  }
  Load(kSimDriver);
  EXPECT_EQ(Resolution(), 200) << "bad values leave the default";
  ScanMaybeUnload();
  EXPECT_NE(vd::test::ReadFile(file).find("not an ini line"), std::string::npos);
}

struct RecordingBoxes : MessageBoxPort {
  int Show(WindowRef, std::string_view text, std::string_view, unsigned) override {
    texts.emplace_back(text);
    return IDOK;
  }
  std::string BrowseForFolder(WindowRef, std::string_view, std::string_view, std::string_view) override {
    return {};
  }
  std::vector<std::string> texts;
};

// A catalogue entry whose driver does not load: the user is told, the status
// comes back, nothing counts as loaded and the profile keeps its old choice.
TEST_F(ScanLoad, DriverThatDoesNotLoad) {
  GetPxnScanner().SetEnumerator([] { return std::vector<PxnEntry>{{"Gone Scanner", "sim:no-such-script"}}; });
  RecordingBoxes boxes;
  SetMessageBoxPort(&boxes);
  ASSERT_EQ(GetPxnScanner().SetReqPxn("sim:no-such-script"), 1);
  EXPECT_LT(ScanMaybeLoad(), 0);
  SetMessageBoxPort(nullptr);
  EXPECT_FALSE(DriverLoaded(ScannerDriverHandle()));
  EXPECT_STREQ(GetPxnScanner().GetLoadedPxn(), "");
  EXPECT_STREQ(GetPxnScanner().GetLoadedScanner(), "");
  EXPECT_EQ(vd::platform::GetProfileString("General", "SelectPxn"), "");
  ASSERT_EQ(boxes.texts.size(), 1u);
}

// The scanner list is made on a thread of its own while the caller goes on;
// a driver named meanwhile waits, unchecked, until the scanner is needed, and
// is then checked against the list and loaded.
TEST_F(ScanLoad, ListIsMadeInTheBackgroundAndARequestWaitsForIt) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::thread::id> listed_on;
  GetPxnScanner().SetEnumerator([&, released] {
    listed_on.set_value(std::this_thread::get_id());
    // Never forever: a caller that waits here would otherwise hang the test.
    released.wait_for(std::chrono::seconds(20));
    return std::vector<PxnEntry>{{kSimName, kSimDriver}};
  });
  CPxnScanner& scanners = GetPxnScanner();
  scanners.StartEnumeration();
  scanners.RequestPxnLater(kSimDriver);
  EXPECT_FALSE(scanners.IsListReady());
  EXPECT_TRUE(scanners.HasPendingRequest());
  EXPECT_STREQ(scanners.GetReqPxn(), "") << "not checked before the list is there";
  EXPECT_NE(listed_on.get_future().get(), std::this_thread::get_id());
  release.set_value();
  // The scan that needs the scanner takes the request.
  ASSERT_EQ(ScanMaybeLoad(), 0);
  EXPECT_TRUE(scanners.IsListReady());
  EXPECT_FALSE(scanners.HasPendingRequest());
  EXPECT_STREQ(scanners.GetLoadedPxn(), kSimDriver);
  // A driver the list does not hold is refused when it is checked.
  scanners.RequestPxnLater("sim:not-listed");
  EXPECT_EQ(scanners.ResolvePendingRequest(), 0);
  EXPECT_STREQ(scanners.GetReqPxn(), kSimDriver);
}

TEST_F(ScanLoad, IniSectionExistsOnMissingAndPresent) {
  EXPECT_FALSE(IniSectionExists({}, "X"));
  EXPECT_FALSE(IniSectionExists(DefaultScannerTagFile(), "X"));
  ASSERT_TRUE(vd::platform::WritePrivateProfileString("X", "a", "1", DefaultScannerTagFile()));
  EXPECT_TRUE(IniSectionExists(DefaultScannerTagFile(), "X"));
  EXPECT_FALSE(IniSectionExists(DefaultScannerTagFile(), nullptr));
}

}  // namespace
}  // namespace vorta3::services
