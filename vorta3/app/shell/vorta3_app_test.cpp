// The application object without windows: its settings and the kit's yield
// callbacks.
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "vorta3/app/shell/vorta3_app.h"

using namespace vorta3;

TEST(AppSettings, LayoutFromTheProfileAndBack) {
  struct Case {
    int rows, columns, windows;
  };
  // Only the three layouts exist; an edited profile with another falls back to one page.
  const Case cases[] = {{1, 1, 1}, {1, 2, 2}, {2, 2, 4}, {3, 3, 1}, {2, 1, 1}};
  for (const Case& c : cases) {
    vd::platform::WriteProfileInt("General", "MViews", c.rows);
    vd::platform::WriteProfileInt("General", "NViews", c.columns);
    CVorta3App app;
    app.LoadProfileSettings();
    EXPECT_EQ(app.m_nWindows, c.windows) << c.rows << "x" << c.columns;
  }
  CVorta3App app;
  app.LoadProfileSettings();
  EXPECT_EQ(app.m_nDuplexEnable, 0);
  EXPECT_EQ(app.m_nMousePoint, 32815);
  app.m_nRows = app.m_nColumns = 2;
  app.m_nJobNo = 7;
  app.SaveProfileSettings(true, "0,1,-1,-1,-1,-1,10,20,810,620");
  EXPECT_EQ(vd::platform::GetProfileInt("General", "MViews", 0), 2);
  EXPECT_EQ(vd::platform::GetProfileInt("General", "JobNo", 0), 7);
  EXPECT_EQ(vd::platform::GetProfileInt("General", "ThumbNail", 0), 1);
  EXPECT_EQ(vd::platform::GetProfileString("Settings", "WindowPos"), "0,1,-1,-1,-1,-1,10,20,810,620");
}

TEST(AppYield, StopReachesTheKitOncePerScan) {
  CVorta3App app;
  static int pumped = 0;
  SetEventPump([] { ++pumped; });
  EXPECT_EQ(VortaYield(), 0);
  app.m_bStopRequest = true;
  EXPECT_EQ(VortaYieldEx(), kYieldCancel);
  EXPECT_EQ(VortaYield(), 0);
  EXPECT_EQ(VortaYieldEx(), 0);
  // The next scan clears both flags.
  app.m_bStopRequest = true;
  app.m_bDirectedCancelToDriver = false;
  EXPECT_EQ(VortaYield(), kYieldCancel);
  EXPECT_EQ(pumped, 5);
  SetEventPump(nullptr);
}
