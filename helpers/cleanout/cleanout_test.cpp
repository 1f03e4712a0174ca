#include "helpers/cleanout/cleanout.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "helpers/devhook/devhook.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace {

namespace fs = std::filesystem;

fs::path TestLibs() { return fs::path(VD_BINARY_DIR) / "testlibs"; }

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CleanoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = vd::test::TestPath("devhook-calls.txt");
    // The fake reads this variable at each call; the 1 replaces a path left by an earlier test in
    // the same process.
    setenv("VD_FAKE_DEVHOOK_LOG", log_.c_str(), 1);
  }
  fs::path log_;
};

TEST_F(CleanoutTest, EachCallHandsTheProductToDevhookAndIgnoresItsAnswer) {
  EXPECT_EQ(vd::cleanout::UnregisterFrom(TestLibs() / "fake-devhook"), 0);
  EXPECT_EQ(vd::cleanout::UnregisterFrom(TestLibs() / "fake-devhook"), 0);
  // The fake answers 5 each time, yet both calls gave 0; it appends, so two calls leave two lines.
  EXPECT_EQ(Lines(log_), (std::vector<std::string>{"Vortadesk 3.0", "Vortadesk 3.0"}));
}

TEST_F(CleanoutTest, AMissingDevhookOrFunctionGivesMinusOne) {
  EXPECT_EQ(vd::cleanout::UnregisterFrom(TestLibs() / "no-such-folder"), -1);
  EXPECT_EQ(vd::cleanout::UnregisterFrom(TestLibs() / "empty-devhook"), -1);
  // No log means that neither failure got as far as a call.
  EXPECT_FALSE(fs::exists(log_));
}

TEST_F(CleanoutTest, UnInitializeDoesNothing) { EXPECT_EQ(UninstUnInitialize(), 0); }

// The real Devhook beside the program removes the suite's launch
// registration and nothing else.
TEST_F(CleanoutTest, TheSuitesDevhookRemovesOnlyTheSuitesRegistration) {
  auto store = vd::platform::Profile::ForKeyTree(vd::devhook::kKeyTree);
  ASSERT_TRUE(store.SetString(vd::devhook::kLaunchSection, "Vortadesk 3.0", "/opt/vortadesk/Vorta3"));
  ASSERT_TRUE(store.SetString(vd::devhook::kLaunchSection, "Other Scanner App", "/usr/bin/other"));
  EXPECT_EQ(UninstInitialize(), 0);
  EXPECT_FALSE(store.GetString(vd::devhook::kLaunchSection, "Vortadesk 3.0"));
  EXPECT_EQ(store.GetString(vd::devhook::kLaunchSection, "Other Scanner App"), "/usr/bin/other");
  // A second run finds nothing to remove and still succeeds.
  EXPECT_EQ(UninstInitialize(), 0);
}

// An uninstaller in a folder of its own still reaches the Devhook installed
// beside the hook.
TEST_F(CleanoutTest, AnUninstallerElsewhereReachesTheDevhookBesideTheHook) {
  auto store = vd::platform::Profile::ForKeyTree(vd::devhook::kKeyTree);
  ASSERT_TRUE(store.SetString(vd::devhook::kLaunchSection, "Vortadesk 3.0", "/opt/vortadesk/Vorta3"));
  const fs::path uninstaller = TestLibs() / "uninstaller" / "cleanout_uninstaller_standin";
  // Guards the premise: in one shared folder the test would prove nothing. canonical resolves
  // links, so two spellings of one folder do not pass as different.
  ASSERT_NE(fs::canonical(uninstaller).parent_path(), fs::canonical(VD_CLEANOUT_MODULE).parent_path());
  const vd::test::ToolRun run = vd::test::RunTool({uninstaller.string(), VD_CLEANOUT_MODULE});
  ASSERT_TRUE(run.ok()) << run.err;
  // The exit code only tells that the hook was loaded and called; its result is the printed
  // number.
  EXPECT_EQ(run.out, "0\n");
  EXPECT_FALSE(store.GetString(vd::devhook::kLaunchSection, "Vortadesk 3.0"));
}

}  // namespace
