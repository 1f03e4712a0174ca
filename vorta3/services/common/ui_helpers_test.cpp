/*
 * Tests the user-interface helpers without a screen. The fixture registers a recording message-box
 * port and a switchable client-API source before each case, and gives the case a settings profile
 * of its own. Each case then calls the helpers and looks at the recorded boxes, the returned
 * values or the stored settings. The port and the source are registered program-wide by pointer,
 * so they are taken out again after each case.
 */
#include "vorta3/services/common/ui_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/temp_files.h"

namespace vorta3 {

namespace {

// Records every box and answers from a script.
class ScriptedPort final : public MessageBoxPort {
 public:
  struct Box {
    WindowRef owner;
    std::string text;
    unsigned type;
  };
  int Show(WindowRef owner, std::string_view text, std::string_view, unsigned type) override {
    // The text is copied because a view may refer to a string that ends with the caller's
    // statement.
    boxes.push_back({owner, std::string(text), type});
    return IDOK;
  }
  std::string BrowseForFolder(WindowRef, std::string_view, std::string_view,
                              std::string_view preselect) override {
    // The answer is built from the preselected folder, which shows that this argument came
    // through.
    return std::string(preselect) + "/chosen";
  }
  std::vector<Box> boxes;
};

class FakeApi final : public ApiModeSource {
 public:
  bool IsAPIMode() const override { return api_mode; }
  WindowRef GetHWND() const override { return client; }
  bool api_mode = false;
  // An arbitrary non-null value that is only compared, never dereferenced.
  WindowRef client = reinterpret_cast<WindowRef>(0x1234);
};

class UiHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxPort(&port_);
    SetApiModeSource(&api_);
    // The profile is named after the running test, so settings written by one case do not reach
    // another.
    vd::platform::SetApplicationProfileName(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A profile left by an earlier run would hide the default that JpegQualityIsStored expects.
    std::filesystem::remove(vd::platform::ApplicationProfile().path());
  }
  // Both pointers lead to members of this fixture and must be cleared before it is destroyed.
  void TearDown() override {
    SetMessageBoxPort(nullptr);
    SetApiModeSource(nullptr);
    vd::platform::SetApplicationProfileName("Vortadesk 3.0");
  }
  ScriptedPort port_;
  FakeApi api_;
};

TEST_F(UiHelpersTest, AppMessageBoxRespectsClientMode) {
  const WindowRef owner = reinterpret_cast<WindowRef>(0x99);
  AppMessageBox(owner, "plain", false);
  api_.api_mode = true;
  AppMessageBox(owner, "suppressed", false);
  AppMessageBox(nullptr, "to the client", true);
  AppMessageBox(owner, "to the owner", true);
  // Four calls leave three boxes: the suppressed one records nothing, so index 1 is the text sent
  // to the client.
  ASSERT_EQ(port_.boxes.size(), 3u);
  EXPECT_EQ(port_.boxes[0].text, "plain");
  // An owner was passed, but outside client-API mode it is dropped.
  EXPECT_EQ(port_.boxes[0].owner, nullptr);
  EXPECT_EQ(port_.boxes[1].owner, api_.client);
  EXPECT_EQ(port_.boxes[2].owner, owner);
  EXPECT_EQ(port_.boxes[2].type, MB_OK);
}

TEST_F(UiHelpersTest, ErrorCodeMessages) {
  struct Case {
    int code;
    int text;
  };
  // Covers both ends of the range -1009 to -1001, the code just below it, and gaps such as -8003
  // that have no text.
  const Case cases[] = {{-8001, 41}, {-1001, 41}, {-1009, 41}, {-1010, 0}, {-8002, 356},
                        {-8003, 0},  {-8007, 730}, {-8008, 815}, {-8009, 816}, {-8011, 833},
                        {0, 0}};
  for (const Case& c : cases) {
    port_.boxes.clear();
    ShowErrorCodeMessage(c.code);
    EXPECT_EQ(ErrorCodeTextId(c.code), c.text) << c.code;
    EXPECT_EQ(port_.boxes.size(), c.text != 0 ? 1u : 0u) << c.code;
  }
  api_.api_mode = true;
  port_.boxes.clear();
  ShowErrorCodeMessage(-8002);
  EXPECT_TRUE(port_.boxes.empty());
  // The file-name error is shown in client mode too.
  EXPECT_EQ(ShowFileNameError("/out/x.tif", 730), 1);
  ASSERT_EQ(port_.boxes.size(), 1u);
  EXPECT_EQ(port_.boxes[0].text,
            std::string("/out/x.tif\n") + GetLocalize().GetMessageText(730));
}

TEST_F(UiHelpersTest, FileTypesAndNameChecks) {
  // The stale entry must vanish, as the list is replaced and not extended.
  std::vector<std::string> types = {"stale"};
  GetFileTypeList(true, types);
  EXPECT_EQ(types, (std::vector<std::string>{"TIFF", "BMP", "PDF"}));
  GetFileTypeList(false, types);
  EXPECT_EQ(types.size(), 4u);
  for (const auto& [type, ext] : std::vector<std::pair<int, const char*>>{
           {0, "tif"}, {1, "bmp"}, {2, "pdf"}, {3, "jpg"}, {7, "tif"}, {-1, "tif"}}) {
    EXPECT_EQ(GetExtensionByType(type), ext);
    EXPECT_EQ(GetTypeExtension(type), ext);
  }
  EXPECT_TRUE(IsJpegNonBinary(6, 3, 8));
  EXPECT_FALSE(IsJpegNonBinary(6, 1, 1));
  EXPECT_FALSE(IsJpegNonBinary(4, 3, 8));

  struct Count {
    const char* name;
    int count;
  };
  // In the first name the doubled backslash counts as a pair and as a single, and the colon makes
  // 3. Repeated question marks count once. The last name has each of the 11 single characters and
  // no pair.
  for (const Count& c : {Count{"a\\\\b:c", 3}, Count{"a??", 1}, Count{"plain", 0},
                         Count{"\\/:,;*?\"<>|", 11}})
    EXPECT_EQ(CountInvalidFileNameChars(c.name), c.count) << c.name;

  EXPECT_FALSE(IsPathTooLong(std::string(200, 'a')));
  EXPECT_TRUE(IsPathTooLong(std::string(201, 'a')));
  std::string japanese;
  // Each character takes three bytes, so the path has 600 bytes but only 200 characters, which is
  // still within the limit.
  for (int i = 0; i < 200; ++i) japanese += "\xE3\x81\x82";
  EXPECT_FALSE(IsPathTooLong(japanese));  // characters, not bytes

  EXPECT_TRUE(IsDirectory(std::getenv("XDG_CACHE_HOME")));
  EXPECT_FALSE(IsDirectory(""));
  EXPECT_FALSE(IsDirectory("/no/such/folder"));
  EXPECT_FALSE(IsValidDrive(""));
  for (const auto& [o, a] : std::vector<std::pair<int, int>>{{1, 0}, {2, 90}, {3, 180}, {4, 270}, {5, 0}})
    EXPECT_EQ(OrientationToAngle(o), a);
  EXPECT_EQ(BrowseForFolder(nullptr, "", "t", "/start"), "/start/chosen");
}

TEST_F(UiHelpersTest, DroppedFilesWarnOnceAboutLongNames) {
  std::vector<std::string> list;
  // The slash and 260 letters make 261 characters, over the limit. Two such names must raise one
  // box, and the short name after them must still be added.
  const std::string long_name = "/" + std::string(260, 'x');
  EXPECT_EQ(GetDroppedFiles({"/a.tif", long_name, long_name + "y", "/b.pdf"}, list), 0);
  EXPECT_EQ(list, (std::vector<std::string>{"/a.tif", "/b.pdf"}));
  EXPECT_EQ(port_.boxes.size(), 1u);
  EXPECT_EQ(port_.boxes[0].text, GetLocalize().GetMessageText(777));
}

TEST_F(UiHelpersTest, JpegQualityIsStored) {
  int quality = 0;
  EXPECT_EQ(LoadJpegQuality(quality), 75);
  EXPECT_EQ(quality, 75);
  struct Case {
    int value;
    int qtype;
  };
  // 90, 75 and 10 have types of their own; 50 stands for the values that fall through to 3.
  for (const Case& c : {Case{90, 0}, Case{75, 1}, Case{10, 2}, Case{50, 3}}) {
    SaveJpegQuality(c.value);
    // The fallback -1 is no valid type, so a missing entry would fail here.
    EXPECT_EQ(vd::platform::GetProfileInt("General", "JPEG_QType", -1), c.qtype);
    EXPECT_EQ(LoadJpegQuality(quality), c.value);
    EXPECT_EQ(JpegQualityToQType(c.value), c.qtype);
  }
}

}  // namespace

}  // namespace vorta3
