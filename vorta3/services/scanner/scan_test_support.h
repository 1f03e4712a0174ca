// A kit with the scanner drivers, a fixed catalogue of two scanners (the
// virtual scanner and SANE's frontend tester) and a clean request, for the
// tests of the settings and of loading.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "imagingkit/pixkit.h"
#include "imagingkit/scanner/sane_test_config.h"
#include "imagingkit/scanner/scanner_catalogue.h"
#include "vorta3/services/scanner/pxn_scanner.h"
#include "vorta3/services/scanner/scan_load.h"

namespace vorta3::services::testing {

inline constexpr const char* kSimDriver = "SIMTEST";
inline constexpr const char* kSimName = "DIRURO SimTest S-1";
inline constexpr const char* kSaneDriver = "sane:test:0";
inline constexpr const char* kSaneName = "Frontend Tester";

class ScannerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // CTest runs the cases of one program side by side: each process keeps
    // its profile, data folder and tag file apart.
    static const bool homed = [] {
      const char* home = std::getenv("VORTADESK_HOME");
      const std::filesystem::path own =
          std::filesystem::path(home ? home : ".") / ("proc-" + std::to_string(::getpid()));
      std::filesystem::create_directories(own / "data");
      ::setenv("XDG_DATA_HOME", (own / "data").c_str(), 1);
      ::setenv("VORTADESK_HOME", own.c_str(), 1);
      return true;
    }();
    ASSERT_TRUE(homed);
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    ASSERT_EQ(vd::scanner::RegisterScannerDrivers(), PIX_OK);
    std::string error;
    ASSERT_EQ(vd::scanner::RegisterSimScannerScript(
                  kSimDriver, std::string("name \"") + kSimName + "\"\nsheets 2\n", &error),
              PIX_OK)
        << error;
    GetPxnScanner().SetEnumerator([] {
      return std::vector<PxnEntry>{{kSimName, kSimDriver}, {kSaneName, kSaneDriver}};
    });
    GetPxnScanner().ClearRequest();
    GetPxnScanner().SetSpecialScanner("Another Scanner");
    SetScannerChoice({});
    SetBarcodeSupportNotice({});
  }
  void TearDown() override {
    ScanMaybeUnload();
    GetPxnScanner().ClearRequest();
    PixdfltDone();
  }
  // Requests and loads one scanner of the catalogue.
  void Load(const char* driver) {
    if (std::string(driver) == kSaneDriver && !vd::scanner::testing::UseProjectSaneConfig())
      GTEST_SKIP() << "SANE tester backend not available";
    ASSERT_EQ(GetPxnScanner().SetReqPxn(driver), 1);
    ASSERT_EQ(ScanMaybeLoad(), 0);
  }
};

}  // namespace vorta3::services::testing
