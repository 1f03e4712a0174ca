// Test helpers of the scan steps: each case with a profile, log and output
// folder of its own, a recording message-box port, client-API mode on
// demand, a driver that only holds tags, and a recording step port.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "imagingkit/pixkit.h"
#include "testing/test_folder.h"
#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/kit/kit_facade.h"

namespace vorta3::scanstep::testing {

class RecordingBoxes final : public MessageBoxPort {
 public:
  int Show(WindowRef, std::string_view text, std::string_view caption, unsigned type) override {
    shown.emplace_back(text);
    captions.emplace_back(caption);
    types.push_back(type);
    const int answer = answers.empty() ? IDOK : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return answer;
  }
  std::string BrowseForFolder(WindowRef, std::string_view, std::string_view, std::string_view) override {
    return {};
  }
  std::vector<std::string> shown;
  std::vector<std::string> captions;
  std::vector<unsigned> types;
  std::vector<int> answers;  // given in order, then IDOK
};

// Serving a client while it lives.
class ClientMode final : public ApiModeSource {
 public:
  ClientMode() { SetApiModeSource(this); }
  ~ClientMode() override { SetApiModeSource(nullptr); }
  bool IsAPIMode() const override { return true; }
  WindowRef GetHWND() const override { return nullptr; }
};

class ScanStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = vd::test::TestFolder();
    // Cases of one program run side by side: each keeps its own profile.
    std::filesystem::create_directories(folder_ / "home");
    ::setenv("VORTADESK_HOME", (folder_ / "home").c_str(), 1);
    SetMessageBoxPort(&port_);
  }
  void TearDown() override { SetMessageBoxPort(nullptr); }

  std::filesystem::path folder_;
  RecordingBoxes port_;
};

// A barcode result block of codes at the given places (the collector's
// layout), for a CBarcode whose text a step reads.
inline std::vector<uint8_t> BarcodeBlock(const std::vector<std::string>& texts) {
  std::vector<uint8_t> b;
  const auto put = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put(static_cast<uint32_t>(texts.size()));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    put(0);
    put(static_cast<uint32_t>(i * 10));
    put(static_cast<uint32_t>(b.size() + 4));
    b.insert(b.end(), texts[i].begin(), texts[i].end());
    b.push_back(0);
  }
  put(0);
  return b;
}

// Records what the page step asks of the windows; answers the file-exists
// question from a script (Cancel once the script is used up).
class RecordingStepPort final : public IScanStepPort {
 public:
  int GetPageWindowCount() const override { return windows; }
  void ActivatePageWindow(int window) override { calls.push_back("activate " + std::to_string(window)); }
  void ReleasePage(int window) override { calls.push_back("release " + std::to_string(window)); }
  void SetDocImageInfo(int window, const std::string& reference, const DocImageInfo&) override {
    calls.push_back("show " + std::to_string(window) + " " + reference);
  }
  void AddThumbnail(const std::string& reference, PIXM_PAGE) override { thumbnails.push_back(reference); }
  void AddThumbnailPages(const std::string& file, int count) override {
    for (int i = 1; i <= count; ++i) thumbnails.push_back(file + "(" + std::to_string(i) + ")");
  }
  void SelectThumbnail(int index) override { calls.push_back("select " + std::to_string(index)); }
  void SetMainTitle(const std::string& title) override { this->title = title; }
  void PrintPage(PIXM_PAGE) override { calls.push_back("print"); }
  FileExistsReply AskFileExists(const FileExistsQuestion& question) override {
    questions.push_back(question);
    if (replies.empty()) return {};
    FileExistsReply reply = replies.front();
    replies.erase(replies.begin());
    return reply;
  }

  int windows = 1;
  std::vector<std::string> calls;
  std::vector<std::string> thumbnails;
  std::string title;
  std::vector<FileExistsQuestion> questions;
  std::vector<FileExistsReply> replies;
};

// A loaded driver that only keeps the output tags a batch sets.
class TagHolder {
 public:
  TagHolder() {
    EXPECT_EQ(VorPixDrvLoad(0, &Main, &handle, 1), PIX_OK);
  }
  ~TagHolder() { VorPixDrvUnload(&handle); }
  TagHolder(const TagHolder&) = delete;
  TagHolder& operator=(const TagHolder&) = delete;

  pix_status Set(uint32_t tag, intptr_t value) { return VorPixTagSetLong(&handle, tag, 0, value); }
  intptr_t Get(uint32_t tag) {
    intptr_t value = -99;
    EXPECT_GE(VorPixTagGetLong(&handle, tag, 0, &value), 0) << tag;
    return value;
  }
  PixDrvHandle handle{};

 private:
  static pix_status Main(PixFilter* filter, uint32_t message, intptr_t wParam, intptr_t lParam) {
    PixTagHandle tags = nullptr;
    PixEnter(filter, message, wParam, lParam, &tags, 0);
    if ((message & 0xFFFF) == PIXMSG_DRVLOADED) {
      for (const uint32_t tag : {TAG_APPEND, TAG_INSERTMODE, TAG_PAGENUMBER}) {
        PixTagDefine(tags, 0, tag, PIX_TYPE_LONG);
        PixTagSetLong(tags, tag, 0, -1);
      }
    }
    PixLeave(filter, tags);
    return PixPassOn(filter, message, wParam, lParam);
  }
};

}  // namespace vorta3::scanstep::testing
