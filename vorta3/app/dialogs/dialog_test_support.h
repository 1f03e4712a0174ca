// What the dialog tests share: each case keeps a profile and a data folder
// of its own and the program's English texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"
#include "vorta3/app/dialogs/scan_setting_dialog.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_port.h"

namespace vorta3::dialog_testing {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = vd::test::TestFolder();
    std::filesystem::create_directories(folder_ / "home");
    ::setenv("VORTADESK_HOME", (folder_ / "home").c_str(), 1);
    // The user's data folder of this case only.
    ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    ASSERT_EQ(GetLocalize().LoadLanguageFile(std::filesystem::path(VD_SOURCE_DIR) /
                                             "vorta3/services/common/Vortaus.txt"),
              0);
  }
  static int Stored(const char* name) { return vd::platform::GetProfileInt("General", name, -12345); }
  static std::string StoredText(const std::string& name) {
    return vd::platform::GetProfileString("General", name, "<none>");
  }
  static void StoreText(const std::string& name, const std::string& value) {
    ASSERT_TRUE(vd::platform::WriteProfileString("General", name, value));
  }
  static void Store(const char* name, int value) { ASSERT_TRUE(vd::platform::WriteProfileInt("General", name, value)); }

  std::filesystem::path folder_;
};

// The page references of a TIFF file of `pages` small grey pages, each a
// different grey, made in `folder`.
inline std::vector<std::string> MultiPageTiff(const std::filesystem::path& folder, int pages) {
  const std::string path = (folder / ("f" + std::to_string(pages) + ".tif")).string();
  std::vector<std::string> args{"convert"};
  for (int i = 0; i < pages; ++i) args.insert(args.end(), {"-size", "40x60", "xc:gray" + std::to_string(20 * i)});
  args.push_back(path);
  EXPECT_TRUE(vd::test::RunToolChecked(args));
  std::vector<std::string> references;
  for (int i = 1; i <= pages; ++i) references.push_back(PageRef(path, i));
  return references;
}

// What the scan-settings and batch dialogs ask of a scanner that is not
// there: 1-bit pages as `binary` says, the new-file modes `modes` (mode 0
// current), the detection choices 0, 1 and 3, and a mode change accepted.
inline ScanSettingServices FixedScanner(std::vector<uint16_t> modes, std::function<bool()> binary,
                                        std::function<bool()> jobRunning) {
  ScanSettingServices s;
  s.isBinaryImage = std::move(binary);
  s.jobRunning = std::move(jobRunning);
  s.batchSep = {[modes](std::vector<uint16_t>& list) {
                  list = modes;
                  return 0;
                },
                [](int mode) { return "mode " + std::to_string(mode); },
                [](std::vector<uint16_t>& list) {
                  list = {0, 1, 3};
                  return 0;
                },
                [](int) { return 0; }};
  return s;
}

// Message boxes answered at once (from `answers` in turn, then IDOK), their
// texts kept; the folder chooser answers `folder`.
class RecordingBoxes final : public MessageBoxPort {
 public:
  RecordingBoxes() { SetMessageBoxPort(this); }
  ~RecordingBoxes() override { SetMessageBoxPort(nullptr); }
  int Show(WindowRef, std::string_view text, std::string_view, unsigned) override {
    shown.emplace_back(text);
    if (answers.empty()) return IDOK;
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::string BrowseForFolder(WindowRef, std::string_view, std::string_view, std::string_view preselect) override {
    browsedFrom.emplace_back(preselect);
    return folder;
  }
  std::vector<std::string> shown;
  std::vector<int> answers;
  std::vector<std::string> browsedFrom;
  std::string folder;
};

}  // namespace vorta3::dialog_testing
