// Test helpers of the facade's tests: the debug log into a folder of the
// test's own, and a message-box port that records what was shown.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/paths.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/ui_port.h"

namespace vorta3::kit_testing {

class RecordingPort final : public MessageBoxPort {
 public:
  int Show(WindowRef, std::string_view text, std::string_view, unsigned) override {
    shown.emplace_back(text);
    return IDOK;
  }
  std::string BrowseForFolder(WindowRef, std::string_view, std::string_view,
                              std::string_view) override {
    return {};
  }
  std::vector<std::string> shown;
};

// Logging into a fresh folder named after the test, and the recording port.
class LoggedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = vd::test::TestFolder();
    SetAppLogTarget(folder_, &clock_);
    SetAppLogLevel(1);
    SetMessageBoxPort(&port_);
  }
  void TearDown() override {
    SetMessageBoxPort(nullptr);
    SetAppLogLevel(0);
    SetAppLogTarget({}, nullptr);
  }
  // The log's text since the last call.
  std::string NewLog() {
    const std::string all = vd::test::ReadFile(folder_ / "Vorta3App.log");
    const std::string fresh = all.substr(std::min(seen_, all.size()));
    seen_ = all.size();
    return fresh;
  }

  std::filesystem::path folder_;
  vd::platform::FixedClock clock_{vd::platform::LocalTime{2026, 12, 17, 10, 0, 0, 0}};
  RecordingPort port_;
  size_t seen_ = 0;
};

}  // namespace vorta3::kit_testing
