// The print commands' tests: a kit started as the program starts it, and
// G4 TIFF files of known pages made with ImageMagick and tiffcp.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/test_folder.h"
#include "testing/tool_run.h"
#include "vorta3/app/shell/kit_startup.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/services/kit/kit_test_env.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/pages/page_manager.h"

namespace vorta3::print_testing {

// A 400 x 500 page, white with a black rectangle from (50,50) to (350,200),
// `pages` times in one G4 TIFF file.
inline std::filesystem::path MakeTiff(const std::filesystem::path& folder, const std::string& name, int pages) {
  const vd::test::ToolOptions here{.cwd = folder, .stdout_file = {}};
  EXPECT_TRUE(vd::test::RunTool({"convert", "-size", "400x500", "xc:white", "-fill", "black", "-draw",
                                 "rectangle 50,50 350,200", "-monochrome", "-depth", "1", "-compress", "none", "page.tif"},
                                here)
                  .ok());
  std::vector<std::string> args{"tiffcp", "-c", "g4"};
  for (int i = 0; i < pages; ++i) args.push_back("page.tif");
  args.push_back(name);
  EXPECT_TRUE(vd::test::RunTool(args, here).ok());
  return folder / name;
}

class KitPagesTest : public kit_testing::LoggedTest {
 protected:
  void SetUp() override {
    LoggedTest::SetUp();
    StartImagingKit(kit_, services_);
    g_PageManager.RemoveAll();
  }
  void TearDown() override {
    g_PageManager.RemoveAll();
    StopImagingKit(kit_, services_, false);
    LoggedTest::TearDown();
  }
  KitAppObjects kit_;
  KitStartupServices services_;
  CVorta3App app_;
};

}  // namespace vorta3::print_testing
