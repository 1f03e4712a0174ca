// The job-separation test after each sheet, against the virtual scanner's
// separation tags.
#include <gtest/gtest.h>

#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/app/scan/step/step_test_support.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/scanner/scan_settings.h"
#include "vorta3/services/scanner/scan_test_support.h"
#include "vorta3/settings/datalog/result_log.h"

namespace vorta3 {
namespace {

// The production constant is private to its own source file, so the number is repeated here and
// the two must stay equal.
constexpr uint32_t kTagJobSepFound = 1448;

class ScanStepJobSep : public services::testing::ScannerFixture {
 protected:
  // The base fixture has to be set up before the driver is loaded. Handing barcode_ to the run
  // lets each case decide what barcode text IsJobSep finds.
  void SetUp() override {
    ScannerFixture::SetUp();
    Load(services::testing::kSimDriver);
    run_.SetDataLogs(&barcode_, nullptr);
  }
  // Sets the two tags IsJobSep works from: the separation value and the mark that this sheet was a
  // separation sheet.
  void Driver(intptr_t detection, intptr_t found) {
    ASSERT_GE(VorPixTagSetLong(&g_ScannerDriver, TAG_DETECTJOBSEP, 0, detection), 0);
    ASSERT_GE(VorPixTagSetLong(&g_ScannerDriver, kTagJobSepFound, 0, found), 0);
  }
  // Starts at -1 so that a failed read can't pass for a cleared mark, which is 0.
  intptr_t Found() {
    intptr_t v = -1;
    VorPixTagGetLong(&g_ScannerDriver, kTagJobSepFound, 0, &v);
    return v;
  }
  CScanRun run_;
  CBarcode barcode_;
};

// A found mark, or a status carrying the job separation code, makes the scanner's value decide.
// Without either, a barcode counts only under barcode separation, and the value then comes from
// the run's own setting.
TEST_F(ScanStepJobSep, TableOfCases) {
  struct Case {
    const char* what;
    pix_status status;
    int detection, found;
    int sepMode;
    const char* barcode;  // null: no barcode on the sheet
    int type, keep, end;
  };
  const pix_status atSheet = PixStatusMake(PIX_ERR_JOB_SEPARATION, 1);
  // Stands for every failure other than job separation: IsJobSep returns 0 and touches neither the
  // flags nor the found mark.
  const pix_status jam = PixStatusMake(-4426, 1);
  const Case cases[] = {
      {"ordinary sheet", PIX_OK, 0, 0, 0, nullptr, 0, 1, 0},
      {"found, value 1: stays, batch goes on", PIX_OK, 1, 1, 0, nullptr, 1, 1, 0},
      {"found, value 2: dropped, batch goes on", PIX_OK, 2, 1, 0, nullptr, 2, 0, 0},
      {"found, value 3: stays, batch ends", PIX_OK, 3, 1, 0, nullptr, 3, 1, 1},
      {"found, value 4: dropped, batch ends", PIX_OK, 4, 1, 0, nullptr, 4, 0, 1},
      {"found but detection 0: ordinary", PIX_OK, 0, 1, 0, nullptr, 0, 1, 0},
      {"zone stopped at a separation sheet", atSheet, 4, 0, 0, nullptr, 4, 0, 1},
      {"any other failure leaves the flags", jam, 4, 1, 0, nullptr, 0, 7, 7},
      {"barcode separation, sheet with a barcode, value 2", PIX_OK, 2, 0, kSeparationByBarcode, "A-1", 2, 0, 0},
      {"barcode separation, value 4", PIX_OK, 4, 0, kSeparationByBarcode, "A-1", 4, 0, 1},
      {"barcode separation, value 1 keeps the sheet", PIX_OK, 1, 0, kSeparationByBarcode, "A-1", 1, 1, 0},
      {"barcode separation, value 0 is no separation", PIX_OK, 0, 0, kSeparationByBarcode, "A-1", 0, 1, 0},
      {"barcode separation, sheet without barcode", PIX_OK, 4, 0, kSeparationByBarcode, nullptr, 0, 1, 0},
  };
  for (const Case& c : cases) {
    // The same value goes to the driver's tag and to the run's member, since the scanner route
    // reads the first and the barcode route the second.
    Driver(c.detection, c.found);
    run_.m_nSepMode = c.sepMode;
    run_.m_nSepDetection = c.detection;
    if (c.barcode != nullptr) {
      barcode_.SetResult(datalog::MakeResultBlock(scanstep::testing::BarcodeBlock({c.barcode})));
    } else {
      // Without this, the barcode of an earlier case would still be there for a sheet meant to
      // have none.
      barcode_.FreeResult();
    }
    // 7 is a value no route writes, so a flag still at 7 was left untouched.
    int keep = 7, end = 7;
    EXPECT_EQ(run_.IsJobSep(c.status, &keep, &end), c.type) << c.what;
    EXPECT_EQ(keep, c.keep) << c.what;
    EXPECT_EQ(end, c.end) << c.what;
    // The jam case is left out because its found mark of 1 is still set afterwards.
    if (c.status >= 0 || c.status == atSheet) {
      EXPECT_EQ(Found(), 0) << c.what << ": the driver's result is cleared";
    }
  }
}

// The empty handle makes the tag read fail, which is treated as value 0. That value still writes
// both flags: the sheet is kept and the batch goes on.
TEST_F(ScanStepJobSep, ReadFailureCountsAsNoSeparation) {
  PixDrvHandle none{};
  run_.SetScanner(&none);
  int keep = 7, end = 7;
  EXPECT_EQ(run_.GetJobSepFromDriver(&keep, &end), 0);
  EXPECT_EQ(keep, 1);
  EXPECT_EQ(end, 0);
}

}  // namespace
}  // namespace vorta3
