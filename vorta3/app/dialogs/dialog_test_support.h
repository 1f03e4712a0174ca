// What the dialog tests share: each case keeps a profile of its own and the
// program's English texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/profile.h"
#include "testing/test_folder.h"
#include "vorta3/services/common/localize.h"

namespace vorta3::dialog_testing {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = vd::test::TestFolder();
    std::filesystem::create_directories(folder_ / "home");
    ::setenv("VORTADESK_HOME", (folder_ / "home").c_str(), 1);
    ASSERT_EQ(GetLocalize().LoadLanguageFile(std::filesystem::path(VD_SOURCE_DIR) /
                                             "vorta3/services/common/Vortaus.txt"),
              0);
  }
  static int Stored(const char* name) { return vd::platform::GetProfileInt("General", name, -12345); }
  static void Store(const char* name, int value) { ASSERT_TRUE(vd::platform::WriteProfileInt("General", name, value)); }

  std::filesystem::path folder_;
};

}  // namespace vorta3::dialog_testing
