// The windows' tests: a case with its own application, the imaging kit
// running, the localised texts and an empty page list.
#pragma once

#include <QApplication>
#include <memory>

#include "vorta3/app/shell/kit_startup.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/kit/kit_test_env.h"
#include "vorta3/services/pages/page_list_undo.h"

namespace vorta3::views_testing {

class WindowTest : public kit_testing::LoggedTest {
 protected:
  void SetUp() override {
    LoggedTest::SetUp();
    qt_ = std::make_unique<QApplication>(argc_, argv_);
    GetLocalize().InitLocalize();
    StartImagingKit(kit_, services_);
    g_PageManager.RemoveAll();
  }
  void TearDown() override {
    g_PageManager.RemoveAll();
    StopImagingKit(kit_, services_, false);
    qt_.reset();
    LoggedTest::TearDown();
  }

  std::unique_ptr<QApplication> qt_;
  KitAppObjects kit_;
  KitStartupServices services_;

 private:
  int argc_ = 1;
  char name_[16] = "views_test";
  char* argv_[2] = {name_, nullptr};
};

}  // namespace vorta3::views_testing
