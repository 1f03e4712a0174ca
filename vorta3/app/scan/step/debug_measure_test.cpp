// The throughput report of batch scans, against a tick clock the test moves.
#include <gtest/gtest.h>

#include <string>

#include "platform/profile.h"
#include "testing/number_locale.h"
#include "vorta3/app/scan/step/debug_measure.h"
#include "vorta3/app/scan/step/step_test_support.h"

namespace vorta3 {
namespace {

using scanstep::testing::ClientMode;
using scanstep::testing::ScanStepTest;

// Drives CDebugMeasure through whole batches on a hand-moved clock and reads the messages from the
// test port.
class ScanStepMeasure : public ScanStepTest {
 protected:
  // A batch of `pages` sheets, each taking `msPerPage` milliseconds.
  void Batch(int pages, std::uint32_t msPerPage) {
    measure_.SetTickClock(&clock_);
    measure_.Start();
    for (int i = 0; i < pages; ++i) {
      // The clock moves before the sheet is counted, so page n is marked n * msPerPage after the
      // start.
      clock_.Advance(msPerPage);
      measure_.PageDone();
    }
    measure_.Report();
  }
  // A negative page number writes nothing and leaves the profile's value as it is.
  void Settings(int mode, int start = -1, int end = -1) {
    vd::platform::WriteProfileInt("General", "DebugMeasure", mode);
    if (start >= 0) vd::platform::WriteProfileInt("General", "DebugMeasureStartPage", start);
    if (end >= 0) vd::platform::WriteProfileInt("General", "DebugMeasureEndPage", end);
  }
  vd::platform::FixedTickClock clock_{1000};
  CDebugMeasure measure_;
};

TEST_F(ScanStepMeasure, ReportTableOfCases) {
  struct Case {
    const char* what;
    int mode, start, end;  // -1: not set
    int pages;
    std::uint32_t msPerPage;
    std::uint32_t clockAt;
    const char* text;     // null: nothing shown
    const char* caption;
  };
  const char* tooFew18 =
      "搬送枚数が少なすぎて計測できませんでした。18 ページ以上スキャンしてください。(@_@)";
  // Order matters: the cases that rely on the default pages run before any case writes its own. In
  // the first, page 8 falls at 1000 + 8 * 600 = 5800 and page 18 at 11800, so 10 images take 6000
  // ms. In the last, page 1 is marked 500 ticks below the 32-bit maximum and page 3 at 1499 after
  // the wrap; the unsigned difference is still 2000.
  const Case cases[] = {
      {"defaults: pages 9 to 18 timed", 1, -1, -1, 30, 600, 1000,
       "100.000000 [ipm]...\nTime = 6000 [msec] / 10 [image]", "計測結果"},
      {"17 pages, mode 1: asks for 18", 1, -1, -1, 17, 600, 1000, tooFew18, "エラー"},
      {"17 pages, mode 2: nothing", 2, -1, -1, 17, 600, 1000, nullptr, nullptr},
      {"start page 0: timed from the start", 1, 0, 4, 10, 250, 1000,
       "240.000000 [ipm]...\nTime = 1000 [msec] / 4 [image]", "計測結果"},
      {"start equals end: never done", 1, 5, 5, 10, 100, 1000,
       "搬送枚数が少なすぎて計測できませんでした。5 ページ以上スキャンしてください。(@_@)", "エラー"},
      {"off", 0, -1, -1, 30, 600, 1000, nullptr, nullptr},
      {"tick count wraps during the batch", 1, 1, 3, 5, 1000, 0xFFFFFFFFu - 1500,
       "60.000000 [ipm]...\nTime = 2000 [msec] / 2 [image]", "計測結果"},
  };
  // Each case alike in the C locale and with a decimal comma: the rate is
  // written with a '.'.
  for (const Case& c : cases) {
    for (const char* locale : {"C", vd::test::kDecimalCommaLocale}) {
      SCOPED_TRACE(locale);
      vd::test::ScopedLocale in(locale);
      Settings(c.mode, c.start, c.end);
      // The port collects messages across cases, so the old ones go before each run.
      port_.shown.clear();
      port_.captions.clear();
      clock_.Set(c.clockAt);
      Batch(c.pages, c.msPerPage);
      if (c.text == nullptr) {
        EXPECT_TRUE(port_.shown.empty()) << c.what;
        continue;
      }
      // This must be an ASSERT: the lines below index the first element and may not run on an
      // empty list.
      ASSERT_EQ(port_.shown.size(), 1u) << c.what;
      EXPECT_EQ(port_.shown[0], c.text) << c.what;
      EXPECT_EQ(port_.captions[0], c.caption) << c.what;
    }
  }
}

TEST_F(ScanStepMeasure, OffTakesNoTicksAndReportsAlsoToAClient) {
  Settings(0);
  measure_.SetTickClock(&clock_);
  measure_.Start();
  measure_.PageDone();
  EXPECT_EQ(measure_.m_nPageCount, 0);
  // The clock stands at 1000, so a zero start time shows that no tick was taken.
  EXPECT_EQ(measure_.m_dwStartTime, 0u);

  Settings(1);
  ClientMode client;
  Batch(3, 10);
  // In mode 1 Report shows exactly one message whether or not the end page was reached.
  EXPECT_EQ(port_.shown.size(), 1u) << "the diagnostic shows in client mode too";
}

}  // namespace
}  // namespace vorta3
