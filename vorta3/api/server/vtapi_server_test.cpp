// The server driven through the client library over a socket pair, on the
// virtual scanner: every request as a client sends it, and clients that do
// not keep to the protocol.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "platform/ipc/ipc_call.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "platform/text_codec.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/api/client/vtapi_client.h"
#include "vorta3/api/server/vtapi_server.h"
#include "vorta3/api/server/vtapi_test_defaults.h"
#include "vorta3/api/wire/vtapi_endpoint.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_buffer.h"
#include "vorta3/services/scanner/scan_test_support.h"

namespace vorta3::api {
namespace {

using vd::platform::UniqueFd;

// What the client saw, in order, and how it answers.
struct ClientScript {
  std::vector<uint32_t> messages;
  std::vector<intptr_t> lParams;
  std::vector<VtTagInfo> tags;
  std::vector<std::string> tagTexts;
  std::vector<std::vector<VtListEntry>> lists;
  std::vector<std::string> listTexts;
  int images = 0, yields = 0;
  VtImageHeader lastImage{};
  std::string lastFileText;
  std::vector<uint8_t> lastPixels;
  std::function<intptr_t(uint32_t, intptr_t, intptr_t)> answer;
};

intptr_t Notify(void* user, uint32_t message, intptr_t wParam, intptr_t lParam) {
  auto& s = *static_cast<ClientScript*>(user);
  s.messages.push_back(message);
  s.lParams.push_back(lParam);
  if (message == WM_VTAPI_NOTIFY_BATCH_YIELD) ++s.yields;
  if (message == WM_VTAPI_NOTIFY_IMAGE) {
    ++s.images;
    s.lastImage = *reinterpret_cast<const VtImageHeader*>(wParam);
    if (s.lastImage.pixels) s.lastPixels.assign(s.lastImage.pixels, s.lastImage.pixels + s.lastImage.pixelBytes);
    s.lastImage.pixels = nullptr;
    s.lastFileText = s.lastImage.texts[0];
    for (auto& t : s.lastImage.texts) t = nullptr;
    s.lastImage.block = nullptr;
  }
  if (message == WM_VTAPI_GET_PARAM_LONG || message == WM_VTAPI_GET_PARAM_STRING ||
      message == WM_VTAPI_GET_PARAM_RATIONAL || (message >= WM_VTAPI_CHOICE_GET_COUNT && message <= WM_VTAPI_CHOICE_GET_FLAGS)) {
    s.tags.push_back(*reinterpret_cast<const VtTagInfo*>(wParam));
    s.tagTexts.emplace_back(s.tags.back().lpText);
  }
  if (message >= WM_VTAPI_GET_ALL_IMAGE_TYPE_LIST && message <= WM_VTAPI_GET_ALL_DROPOUT_LIST) {
    const auto* list = reinterpret_cast<const VtListInfo*>(wParam);
    s.lists.emplace_back(list->entries, list->entries + list->nCount);
    for (auto& e : s.lists.back()) s.listTexts.emplace_back(e.string);
  }
  return s.answer ? s.answer(message, wParam, lParam) : 0;
}

class VtApiServerTest : public services::testing::ScannerFixture {
 protected:
  void SetUp() override {
    ScannerFixture::SetUp();
    ASSERT_EQ(VorPixDrvLoad(0, "PIXMISIS", &g_PageSink, 0), PIX_OK);
    UniqueFd serverEnd, clientEnd;
    ASSERT_TRUE(vd::platform::ipc::MakeCallSocketPair(serverEnd, clientEnd));
    ASSERT_EQ(GetVtAPI().AttachClient(std::move(serverEnd)), AttachResult::kAttached);
    GetVtAPI().SetClientEndedProc([this] { ended_ = true; });
    clientFd_ = clientEnd.Release();
    client_ = VtApiAdopt(clientFd_, &Notify, &script_);
    ASSERT_NE(client_, nullptr);
    server_ = std::thread([] {
      while (GetVtAPI().ServeClient(20)) {
      }
    });
    ASSERT_TRUE(apitest::RestoreServerDefaults(client_));
  }
  void TearDown() override {
    VtApiClose(client_);
    client_ = nullptr;
    if (server_.joinable()) server_.join();
    GetVtAPI().SetClientEndedProc({});
    GetVtAPI().ReleaseCurrentPage();
    VorPixDrvUnload(&g_PageSink);
    ScannerFixture::TearDown();
  }
  // A session on the virtual scanner.
  void Ready() {
    ASSERT_EQ(VtSendMessage(client_, WM_VTAPI_SET_HWND, 77, 0), 0);
    ASSERT_EQ(VtSendText(client_, WM_VTAPI_SET_SCANNER, services::testing::kSimDriver), 0);
    VtScanInfo info{};
    info.dwSize = VTAPI_SCANINFO_BYTES;
    ASSERT_EQ(VtSendScanInfo(client_, &info), 0);
  }
  intptr_t SetLong(uint32_t id, int32_t value, int32_t index = 0) {
    VtTagInfo tag{VTAPI_TAGINFO_BYTES, id, value, index, nullptr, 0, 0};
    return VtSendTagInfo(client_, WM_VTAPI_SET_PARAM_LONG, &tag);
  }
  // The value the server answers for `id`, and its status in lParam.
  int32_t GetLong(uint32_t id, intptr_t* status = nullptr) {
    script_.tags.clear();
    VtTagInfo tag{VTAPI_TAGINFO_BYTES, id, 0, 0, nullptr, 0, 0};
    EXPECT_EQ(VtSendTagInfo(client_, WM_VTAPI_GET_PARAM_LONG, &tag), 0) << id;
    if (status) *status = script_.lParams.empty() ? 1 : script_.lParams.back();
    return script_.tags.empty() ? INT32_MIN : script_.tags.back().lValue;
  }
  // A session on the virtual scanner running `sim` instead.
  void ReadyOn(const std::string& sim) {
    EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_UNLOAD_SCANNER, 0, 0), 0);
    std::string error;
    ASSERT_EQ(vd::scanner::RegisterSimScannerScript(services::testing::kSimDriver, sim, &error), PIX_OK) << error;
    Ready();
  }

  ClientScript script_;
  VtApiClient* client_ = nullptr;
  int clientFd_ = -1;
  std::thread server_;
  std::atomic<bool> ended_{false};
};

TEST_F(VtApiServerTest, SessionAndOnePageReachTheClient) {
  ASSERT_EQ(VtSendMessage(client_, WM_VTAPI_SET_HWND, 77, 0), 0);
  EXPECT_TRUE(script_.messages.empty()) << "the ready notice never overtakes the reply";
  ASSERT_EQ(VtApiServe(client_, 1000), 0);
  ASSERT_EQ(script_.messages, std::vector<uint32_t>{WM_VTAPI_SERVER_READY});
  EXPECT_EQ(VtSendText(client_, WM_VTAPI_SET_SCANNER, "/usr/lib/x86_64-linux-gnu/libc.so.6"), VTAPI_ERR_PARAM)
      << "only a driver of the catalogue, never a file";
  ASSERT_EQ(VtSendText(client_, WM_VTAPI_SET_SCANNER, services::testing::kSimDriver), 0);
  VtScanInfo info{};
  info.dwSize = VTAPI_SCANINFO_BYTES;
  info.szUserPassword = "user secret";
  ASSERT_EQ(VtSendScanInfo(client_, &info), 0);
  EXPECT_EQ(script_.messages.back(), static_cast<uint32_t>(WM_VTAPI_READY));
  script_.messages.clear();
  script_.lParams.clear();
  ASSERT_EQ(VtSendMessage(client_, WM_VTAPI_START_PAGE, 0, 0), 0);
  ASSERT_GE(script_.messages.size(), 3u);
  EXPECT_EQ(script_.messages.front(), static_cast<uint32_t>(WM_VTAPI_NOTIFY_SCAN_START));
  EXPECT_EQ(script_.lParams.front(), 0);
  EXPECT_EQ(script_.messages.back(), static_cast<uint32_t>(WM_VTAPI_NOTIFY_SCAN_RESULT));
  EXPECT_EQ(script_.lParams.back(), 0);
  EXPECT_GT(script_.yields, 0);
  ASSERT_EQ(script_.images, 1);
  const VtImageHeader& page = script_.lastImage;
  EXPECT_GT(page.width, 0u);
  EXPECT_GT(page.height, 0u);
  EXPECT_EQ(page.bytesPerRow % 4, 0u);
  EXPECT_EQ(script_.lastFileText, "") << "a page kept in memory names no file";
  EXPECT_GE(script_.lastPixels.size(), static_cast<size_t>(page.bytesPerRow) * page.height);
}

// Without pixel transfer the header alone goes, its rows counted as the
// pixel block would lay them out (a multiple of 4 bytes) in either text mode.
TEST_F(VtApiServerTest, HeaderAloneKeepsTheRowSizeOfTheBlock) {
  Ready();
  ASSERT_EQ(SetLong(108, 0), 0);
  for (const int wide : {0, 1}) {
    ASSERT_EQ(VtSendMessage(client_, WM_VTAPI_SET_WIDE_CHAR, wide, 0), 0);
    script_.lastPixels.clear();
    script_.images = 0;
    ASSERT_EQ(VtSendMessage(client_, WM_VTAPI_START_PAGE, 0, 0), 0);
    ASSERT_EQ(script_.images, 1);
    EXPECT_TRUE(script_.lastPixels.empty()) << "no pixel block";
    const VtImageHeader& h = script_.lastImage;
    const uint64_t bits = uint64_t{h.width} * (h.samples * h.bits == 1 ? 1 : h.samples * h.bits == 8 ? 8 : 24);
    EXPECT_EQ(h.bytesPerRow, ((bits + 31) / 32) * 4) << "wide " << wide;
  }
}

// The pixel block is the page's bitmap as Page2Buffer makes it (bottom-up,
// 1-bit white at 1), colour rows turned to red, green, blue, for every depth.
TEST_F(VtApiServerTest, PixelBlockIsThePagesBitmapAtEveryDepth) {
  ReadyOn("sheets 3\n");
  ASSERT_EQ(SetLong(TAG_PAGESIZE, 2), 0);
  ASSERT_EQ(SetLong(TAG_XRESOLUTION, 100), 0);
  struct Depth {
    int32_t samples, bits;
  };
  for (const Depth d : {Depth{1, 1}, Depth{1, 8}, Depth{3, 8}}) {
    SCOPED_TRACE(d.samples * d.bits);
    ASSERT_EQ(SetLong(TAG_SAMPLESPERPIXEL, d.samples), 0);
    ASSERT_EQ(SetLong(TAG_BITSPERSAMPLE, d.bits), 0);
    script_.lastPixels.clear();
    ASSERT_EQ(VtSendMessage(client_, WM_VTAPI_START_PAGE, 0, 0), 0);
    const VtImageHeader& h = script_.lastImage;
    ASSERT_EQ(h.samples * h.bits, static_cast<uint32_t>(d.samples * d.bits));
    ASSERT_NE(GetVtAPI().m_CurrentPage, nullptr);

    PIXM_SETTINGS settings = nullptr;
    ASSERT_GE(VorPixmSettingsNew(&settings, 0), 0);
    VorPixmSettingsSet(settings, 286, 0, 0, 0);
    VorPixmSettingsSet(settings, 287, 0, 0, 0);
    PageBufferDesc desc;
    desc.width = static_cast<int32_t>(h.width);
    desc.lLength = static_cast<int32_t>(h.height);
    const int made = Page2Buffer(GetVtAPI().m_CurrentPage, settings, desc, false);
    VorPixmSettingsFree(settings);
    ASSERT_EQ(made, 0);
    ASSERT_EQ(h.bytesPerRow, static_cast<uint32_t>(desc.lBpl));
    std::vector<uint8_t> expected = desc.hData;
    if (d.samples == 3) {
      for (int32_t row = 0; row < desc.lLength; ++row)
        for (int32_t x = 0; x < desc.width; ++x)
          std::swap(expected[static_cast<std::size_t>(row) * desc.lBpl + 3 * x],
                    expected[static_cast<std::size_t>(row) * desc.lBpl + 3 * x + 2]);
      EXPECT_NE(expected, desc.hData) << "the page has colours whose order shows";
    }
    EXPECT_EQ(script_.lastPixels, expected);
    EXPECT_NE(std::count(expected.begin(), expected.end(), uint8_t{0}), static_cast<std::ptrdiff_t>(expected.size()))
        << "the page has something on it";
  }
}

// The driver's refusal of a tag length is the client's answer.
TEST_F(VtApiServerTest, RefusedTagLengthIsNoSuccess) {
  Ready();
  VtTagInfo tag{VTAPI_TAGINFO_BYTES, 65000, 4, 0, nullptr, 0, 0};
  EXPECT_EQ(VtSendTagInfo(client_, WM_VTAPI_SET_PARAM_LENGTH, &tag), VTAPI_ERR_PARAM) << "no such tag";
}

// Passwords reach the session but never the debug log.
TEST_F(VtApiServerTest, PasswordsAreNeverLogged) {
  const std::filesystem::path logs = vd::test::TestFolder();
  const vd::platform::FixedClock clock{vd::platform::LocalTime{2026, 12, 17, 10, 0, 0, 0}};
  SetAppLogTarget(logs, &clock);
  SetAppLogLevel(1);
  ASSERT_EQ(VtSendMessage(client_, WM_VTAPI_SET_HWND, 77, 0), 0);
  ASSERT_EQ(VtSendText(client_, WM_VTAPI_SET_SCANNER, services::testing::kSimDriver), 0);
  VtScanInfo info{};
  info.dwSize = VTAPI_SCANINFO_BYTES;
  info.szUserPassword = "usersecret-4711";
  info.szOwnerPassword = "ownersecret-0815";
  ASSERT_EQ(VtSendScanInfo(client_, &info), 0);
  VtTagInfo tag{VTAPI_TAGINFO_BYTES, 102, 0, 0, "tagsecret-1234", 0, 0};
  ASSERT_EQ(VtSendTagInfo(client_, WM_VTAPI_SET_PARAM_STRING, &tag), 0);
  SetAppLogLevel(0);
  SetAppLogTarget({}, nullptr);
  std::string all;
  for (const auto& e : std::filesystem::directory_iterator(logs)) all += vd::test::ReadFile(e.path());
  EXPECT_NE(all.find("VtAPIScanInfo Parameters is..."), std::string::npos) << "the block was dumped";
  for (const char* secret : {"usersecret", "ownersecret", "tagsecret"})
    EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

// Server parameters: what a set accepts and what a get answers.
TEST_F(VtApiServerTest, ServerParameterTable) {
  Ready();
  struct Row {
    uint32_t id;
    int32_t value;
    intptr_t expected;
    const char* what;
  } rows[] = {
      {6, 1, VTAPI_ERR_PARAM, "pages per file below 2"},
      {6, 2, 0, "pages per file 2"},
      {6, 9999, 0, "pages per file 9999"},
      {36, 4, 0, "stream 1 figure 4"},
      {37, 9999, 0, "start within 4 figures"},
      {37, 10000, VTAPI_ERR_PARAM, "start past 4 figures"},
      {37, -5, 0, "a negative start is accepted"},
      {55, 0x08, VTAPI_ERR_PARAM, "only the feeder-side component"},
      {55, 0x108, 0, "with a naming component"},
      {24, 1, VTAPI_ERR_PARAM, "read-only stream use"},
      {1, 0, VTAPI_ERR_PARAM, "a text id as a number"},
      {67, 4, 0, "G4 for bilevel TIFF"},
      {67, 3, VTAPI_ERR_PARAM, "no such bilevel compression"},
      {107, 0x1000000, VTAPI_ERR_PARAM, "background past RGB"},
      {109, 1, VTAPI_ERR_PARAM, "scanner condition is read only"},
      {1299, 0x41414141, VTAPI_ERR_PARAM, "the yield callback's address"},
      {2176, 1, VTAPI_ERR_PARAM, "the extended yield callback's address"},
      {1883, 1, VTAPI_ERR_PARAM, "the custom-colour record"},
  };
  for (const Row& row : rows) EXPECT_EQ(SetLong(row.id, row.value), row.expected) << row.what;

  script_.tags.clear();
  VtTagInfo get{VTAPI_TAGINFO_BYTES, 24, 0, 0, nullptr, 0, 0};
  EXPECT_EQ(VtSendTagInfo(client_, WM_VTAPI_GET_PARAM_LONG, &get), 0);
  ASSERT_EQ(script_.tags.size(), 1u);
  EXPECT_EQ(script_.tags[0].lValue, 1);
  EXPECT_EQ(script_.lParams.back(), 0);
  get.dwTagID = 1;
  VtSendTagInfo(client_, WM_VTAPI_GET_PARAM_LONG, &get);
  EXPECT_EQ(script_.lParams.back(), VTAPI_ERR_PARAM) << "a text id read as a number";
  get.dwTagID = 6;
  script_.messages.clear();
  VtSendTagInfo(client_, WM_VTAPI_GET_PARAM_LENGTH, &get);
  EXPECT_EQ(script_.messages, std::vector<uint32_t>{WM_VTAPI_GET_PARAM_LONG}) << "length answered as 0x807B";
  // Texts: the two data logs never share a file; passwords never come back.
  VtTagInfo text{VTAPI_TAGINFO_BYTES, 72, 0, 0, "codes.csv", 0, 0};
  EXPECT_EQ(VtSendTagInfo(client_, WM_VTAPI_SET_PARAM_STRING, &text), 0);
  text.dwTagID = 73;
  text.lpText = "CODES.CSV";
  EXPECT_EQ(VtSendTagInfo(client_, WM_VTAPI_SET_PARAM_STRING, &text), VTAPI_ERR_PARAM);
  text.dwTagID = 101;
  text.lpText = "pw";
  EXPECT_EQ(VtSendTagInfo(client_, WM_VTAPI_SET_PARAM_STRING, &text), 0);
  get.dwTagID = 101;
  VtSendTagInfo(client_, WM_VTAPI_GET_PARAM_STRING, &get);
  EXPECT_EQ(script_.lParams.back(), VTAPI_ERR_PARAM);
  EXPECT_EQ(script_.tagTexts.back(), "");
  EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_GET_PARAM_TYPE, 72, 0), 1);
  EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_GET_PARAM_TYPE, 110, 0), 0) << "ids to 120 are the server's here";
}

// A profile the client has the server write is what a later session reads.
TEST_F(VtApiServerTest, ProfileWrittenIsReadAtTheNextSession) {
  Ready();
  const std::string profile = (vd::test::TestFolder() / "client.ini").string();
  ASSERT_EQ(SetLong(6, 12), 0);
  ASSERT_EQ(SetLong(62, 90), 0);
  VtTagInfo text{VTAPI_TAGINFO_BYTES, 72, 0, 0, "codes.csv", 0, 0};
  ASSERT_EQ(VtSendTagInfo(client_, WM_VTAPI_SET_PARAM_STRING, &text), 0);
  ASSERT_EQ(VtSendText(client_, WM_VTAPI_MAKE_PROFILE, profile.c_str()), 0);
  ASSERT_EQ(SetLong(6, 2), 0);
  VtScanInfo info{};
  info.dwSize = VTAPI_SCANINFO_BYTES;
  info.szProfile = profile.c_str();
  ASSERT_EQ(VtSendScanInfo(client_, &info), 0);
  script_.tags.clear();
  script_.tagTexts.clear();
  for (const uint32_t id : {6u, 62u}) {
    VtTagInfo get{VTAPI_TAGINFO_BYTES, id, 0, 0, nullptr, 0, 0};
    VtSendTagInfo(client_, WM_VTAPI_GET_PARAM_LONG, &get);
  }
  VtTagInfo get{VTAPI_TAGINFO_BYTES, 72, 0, 0, nullptr, 0, 0};
  VtSendTagInfo(client_, WM_VTAPI_GET_PARAM_STRING, &get);
  get.dwTagID = 100;
  VtSendTagInfo(client_, WM_VTAPI_GET_PARAM_STRING, &get);
  ASSERT_EQ(script_.tags.size(), 4u);
  EXPECT_EQ(script_.tags[0].lValue, 12);
  EXPECT_EQ(script_.tags[1].lValue, 90);
  EXPECT_EQ(script_.tagTexts[2], "codes.csv");
  EXPECT_EQ(script_.tagTexts[3], profile) << "the session's profile path";
}

TEST_F(VtApiServerTest, ChoicesListsAndCapabilities) {
  Ready();
  VtSendListRequest(client_, WM_VTAPI_GET_ALL_RESOLUTION_LIST, 12);
  ASSERT_EQ(script_.lists.size(), 1u);
  ASSERT_FALSE(script_.lists[0].empty());
  EXPECT_EQ(std::to_string(script_.lists[0][0].num), script_.listTexts[0]);
  VtTagInfo tag{VTAPI_TAGINFO_BYTES, 5, 0, 0, nullptr, 0, 0};
  VtSendTagInfo(client_, WM_VTAPI_CHOICE_GET_COUNT, &tag);
  EXPECT_EQ(script_.lParams.back(), VTAPI_ERR_PARAM) << "a server id has no choices";
  tag.dwTagID = TAG_XRESOLUTION;
  VtSendTagInfo(client_, WM_VTAPI_CHOICE_GET_COUNT, &tag);
  EXPECT_EQ(script_.lParams.back(), 0);
  script_.answer = [](uint32_t, intptr_t, intptr_t) -> intptr_t { return 5; };
  EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_IS_SUPPORTED_MULTISTREAM, 0, 0), 0) << "reports by its answer only";
  EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_IS_SUPPORTED_BARCODE, 0, 0), 5) << "the client's answer";
}

// Clients that break the protocol get the server's codes, and the server
// goes on serving.
TEST_F(VtApiServerTest, HostileRequestsAreRefused) {
  Ready();
  std::vector<uint8_t> tag(VTAPI_TAGINFO_BYTES, 0);
  tag[4] = 6;
  std::vector<uint8_t> pastFrame = tag;
  pastFrame[0] = 200;
  std::vector<uint8_t> badText = tag;
  badText[16] = 100;
  struct Case {
    const char* what;
    uint32_t message;
    std::vector<uint8_t> payload;
    intptr_t expected;
  } cases[] = {
      {"TagInfo shorter than its record", WM_VTAPI_SET_PARAM_LONG, std::vector<uint8_t>(10, 0), VTAPI_ERR_PARAM},
      {"dwSize past its frame", WM_VTAPI_SET_PARAM_LONG, pastFrame, VTAPI_ERR_PARAM},
      {"text offset past the frame", WM_VTAPI_SET_PARAM_STRING, badText, VTAPI_ERR_PARAM},
      {"scan info shorter than its record", WM_VTAPI_READY, std::vector<uint8_t>(20, 0), VTAPI_ERR_PARAM},
      {"profile path without its NUL", WM_VTAPI_MAKE_PROFILE, std::vector<uint8_t>{'/', 't'}, VTAPI_ERR_PROFILE},
      {"no such request", 0x9000, {}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VtSendRaw(client_, c.message, 0, 0, c.payload.data(), c.payload.size()), c.expected) << c.what;
  // Driver messages: only plain-number ones pass.
  VtTagInfo send{VTAPI_TAGINFO_BYTES, PIXMSG_TAGSETPOINTER, 1299, 0x41414141, nullptr, 0, 0};
  EXPECT_EQ(VtSendTagInfo(client_, WM_VTAPI_DRV_SEND, &send), VTAPI_ERR_PARAM) << "pointer tag through DrvSend";
  send.dwTagID = PIXMSG_DRVVENDORTEXT;
  EXPECT_EQ(VtSendTagInfo(client_, WM_VTAPI_DRV_SEND, &send), VTAPI_ERR_PARAM) << "a message taking a buffer";
  // Profiles: empty, too long, or something that is not a regular file.
  const std::filesystem::path folder = vd::test::TestFolder();
  std::filesystem::create_directories(folder / "dir.ini");
  std::filesystem::create_symlink(folder / "elsewhere.ini", folder / "link.ini");
  EXPECT_EQ(VtSendText(client_, WM_VTAPI_MAKE_PROFILE, ""), VTAPI_ERR_PROFILE);
  EXPECT_EQ(VtSendText(client_, WM_VTAPI_MAKE_PROFILE, (folder / std::string(250, 'p')).c_str()), VTAPI_ERR_PROFILE);
  EXPECT_EQ(VtSendText(client_, WM_VTAPI_MAKE_PROFILE, (folder / "dir.ini").c_str()), VTAPI_ERR_PROFILE);
  EXPECT_EQ(VtSendText(client_, WM_VTAPI_MAKE_PROFILE, (folder / "link.ini").c_str()), VTAPI_ERR_PROFILE);
  EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere.ini"));
  EXPECT_EQ(VtSendText(client_, WM_VTAPI_MAKE_PROFILE, (folder / "p.ini").c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "p.ini"));
  EXPECT_EQ(SetLong(6, 5), 0) << "still serving";
}

// Server parameter 109: paper in the feeder (2) or not (0), the code of a
// scanner that answers the paper query with its end-of-batch status, 0 for
// a scanner without a feeder to ask, and busy while a scan runs.
TEST_F(VtApiServerTest, ScannerConditionTellsWhetherPaperIsThere) {
  Ready();
  EXPECT_EQ(GetLong(109), 2);
  ASSERT_EQ(VtSendMessage(client_, WM_VTAPI_START_PAGE, 0, 0), 0);
  EXPECT_EQ(GetLong(109), 2) << "one sheet left";
  ASSERT_EQ(VtSendMessage(client_, WM_VTAPI_START_PAGE, 0, 0), 0);
  EXPECT_EQ(GetLong(109), 0) << "the feeder is empty";

  intptr_t status = 0;
  int32_t during = 0;
  script_.answer = [&](uint32_t message, intptr_t, intptr_t) -> intptr_t {
    if (message == WM_VTAPI_NOTIFY_BATCH_YIELD && during == 0) during = GetLong(109, &status);
    return 0;
  };
  ReadyOn("sheets 1\n");
  ASSERT_EQ(VtSendMessage(client_, WM_VTAPI_START_PAGE, 0, 0), 0);
  EXPECT_EQ(during, VTAPI_ERR_BUSY);
  EXPECT_EQ(status, VTAPI_ERR_BUSY);
  script_.answer = {};

  ReadyOn("empty-query no-more-pages\n");
  EXPECT_EQ(GetLong(109, &status), PIX_ERR_NO_MORE_PAGES);
  EXPECT_EQ(status, 0);
  ReadyOn("feeder-bits 0\nempty-query no-more-pages\n");
  EXPECT_EQ(GetLong(109, &status), 0) << "no feeder: the scanner is not asked";
  EXPECT_EQ(status, 0);
}

// The maker's scanners are those whose vendor text names the maker and the
// model line, in any case; without a scanner there is none.
TEST_F(VtApiServerTest, IsDiruroScannerReadsTheLoadedScannersVendorText) {
  EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_IS_DIRURO_SCANNER, 0, 0), 0) << "nothing loaded";
  const struct {
    const char* name;
    intptr_t expected;
  } rows[] = {{"DIRURO DRAV-100", 1}, {"Diruro fi drav-7", 1}, {"DIRURO S-1", 0}, {"ACME DRAV-100", 0}};
  for (const auto& row : rows) {
    ReadyOn(std::string("name \"") + row.name + "\"\nsheets 1\n");
    EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_IS_DIRURO_SCANNER, 0, 0), row.expected) << row.name;
  }
}

// The driver's settings dialog for a client: the session's JPEG quality is
// the scanner's during the dialog and what the scanner holds afterwards is
// the session's; no imprinter and no second stream are left on; the answer
// 0x8065 carries the dialog's result, which is the request's.
TEST_F(VtApiServerTest, ScannerSettingsKeepTheSessionAndTheScannerInStep) {
  Ready();
  ASSERT_EQ(SetLong(62, 75), 0);
  ASSERT_EQ(SetLong(61, 3), 0);
  ASSERT_EQ(SetLong(TAG_JPEGQUALITY, 20), 0);
  ASSERT_EQ(SetLong(1890, 39), 0);
  ASSERT_EQ(SetLong(1708, 2), 0);
  ASSERT_EQ(SetLong(1707, 2), 0);
  script_.messages.clear();
  script_.lParams.clear();
  const intptr_t result = VtSendMessage(client_, WM_VTAPI_SCANNER_SETTINGS, 0, 0);
  ASSERT_EQ(script_.messages, std::vector<uint32_t>{WM_VTAPI_SCANNER_SETTINGS});
  EXPECT_EQ(script_.lParams.back(), result);
  EXPECT_EQ(result, PIX_ERR_UNSUPPORTED) << "the virtual scanner has no dialog of its own";
  EXPECT_EQ(GetLong(TAG_JPEGQUALITY), 75);
  EXPECT_EQ(GetLong(62), 75);
  EXPECT_EQ(GetLong(61), 1) << "the quality type follows the quality read back";
  EXPECT_EQ(GetLong(1890), 0);
  EXPECT_EQ(GetLong(1708), 1);
  EXPECT_EQ(GetLong(1707), 1);
}

// What the client's paint procedure was given, its pixels as 0x00RRGGBB.
struct Painted {
  int count = 0;
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  bool Dark(uint32_t x, uint32_t y) const {
    const uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
    return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128;
  }
};

intptr_t PaintInto(void* user, intptr_t, const VtBitmap* bitmap) {
  auto& p = *static_cast<Painted*>(user);
  ++p.count;
  p.width = bitmap->width;
  p.height = bitmap->height;
  p.pixels.assign(static_cast<std::size_t>(bitmap->width) * bitmap->height, 0);
  for (uint32_t y = 0; y < bitmap->height; ++y)
    for (uint32_t x = 0; x < bitmap->width; ++x) {
      uint32_t value = 0;
      std::memcpy(&value, bitmap->pixels + static_cast<std::size_t>(y) * bitmap->bytesPerRow + 4 * x, 4);
      p.pixels[static_cast<std::size_t>(y) * bitmap->width + x] = value & 0xFFFFFF;
    }
  return 0;
}

// The current page drawn into the client's window: the window's size comes
// from the client and the bitmap goes back to it. Without a page the window
// gets the background colour (a Windows colour value); window 0 and windows
// the client does not offer get nothing; the request answers 0 throughout.
TEST_F(VtApiServerTest, DrawImagePaintsTheCurrentPageIntoTheClientsWindow) {
  Ready();
  Painted small, exact;
  ASSERT_EQ(VtApiSetWindow(client_, 5, 64, 48, &PaintInto, &small), 0);
  ASSERT_EQ(SetLong(107, 0x563412), 0);  // red 0x12, green 0x34, blue 0x56
  EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_DRAW_IMAGE_EX, 0, 0), 0);
  EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_DRAW_IMAGE_EX, 9, 0), 0);
  EXPECT_EQ(small.count, 0);
  EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_DRAW_IMAGE_EX, 5, 0), 0);
  ASSERT_EQ(small.count, 1);
  EXPECT_EQ(small.width, 64u);
  EXPECT_EQ(small.height, 48u);
  EXPECT_EQ(std::count(small.pixels.begin(), small.pixels.end(), 0x123456u), 64 * 48) << "the background alone";

  // A bilevel page: in a window of the page's own size every pixel is the
  // page's, dark where the page handed over has a black pixel (which bit
  // value is black is the pixel block's own convention).
  ASSERT_EQ(SetLong(TAG_PAGESIZE, 2), 0);
  ASSERT_EQ(SetLong(TAG_XRESOLUTION, 100), 0);
  ASSERT_EQ(SetLong(TAG_SAMPLESPERPIXEL, 1), 0);
  ASSERT_EQ(SetLong(TAG_BITSPERSAMPLE, 1), 0);
  ASSERT_EQ(VtSendMessage(client_, WM_VTAPI_START_PAGE, 0, 0), 0);
  const VtImageHeader page = script_.lastImage;
  ASSERT_EQ(page.bits * page.samples, 1u);
  ASSERT_EQ(script_.lastPixels.size(), static_cast<std::size_t>(page.bytesPerRow) * page.height);
  ASSERT_EQ(VtApiSetWindow(client_, 6, page.width, page.height, &PaintInto, &exact), 0);
  EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_DRAW_IMAGE_EX, 6, 0), 0);
  ASSERT_EQ(exact.count, 1);
  int dark = 0;
  std::optional<bool> blackBit;
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint8_t* row = script_.lastPixels.data() + static_cast<std::size_t>(page.height - 1 - y) * page.bytesPerRow;
    for (uint32_t x = 0; x < page.width; ++x) {
      const bool bit = (row[x / 8] >> (7 - x % 8)) & 1;
      if (!blackBit) blackBit = exact.Dark(x, y) ? bit : !bit;
      dark += exact.Dark(x, y);
      ASSERT_EQ(exact.Dark(x, y), bit == *blackBit) << x << "," << y;
    }
  }
  EXPECT_GT(dark, 0) << "the page has something on it";
  EXPECT_LT(dark, static_cast<int>(page.width * page.height) / 2) << "and is mostly white";

  // Server parameter 105: every page handed over is painted there too.
  ASSERT_EQ(SetLong(105, 5), 0);
  ASSERT_EQ(VtSendMessage(client_, WM_VTAPI_START_PAGE, 0, 0), 0);
  ASSERT_EQ(small.count, 2);
  EXPECT_LT(std::count(small.pixels.begin(), small.pixels.end(), 0x123456u), 64 * 48) << "the page shows";
  // A withdrawn window is painted no more.
  ASSERT_EQ(VtApiSetWindow(client_, 5, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_DRAW_IMAGE_EX, 5, 0), 0);
  EXPECT_EQ(small.count, 2);
  EXPECT_EQ(VtApiSetWindow(client_, 7, 16385, 1, &PaintInto, &small), -1) << "wider than any window";
}

// A client answers the size question with sizes no bitmap can have: the
// server paints nothing and still answers the request.
TEST(VtApiDrawTest, SizesNoBitmapCanHaveAreRefused) {
  UniqueFd serverEnd, clientEnd;
  ASSERT_TRUE(vd::platform::ipc::MakeCallSocketPair(serverEnd, clientEnd));
  CVtAPI& server = GetVtAPI();
  ASSERT_EQ(server.AttachClient(std::move(serverEnd)), AttachResult::kAttached);
  auto channel = vd::platform::ipc::CallChannel::Adopt(std::move(clientEnd));
  ASSERT_TRUE(channel);
  VtEndpoint client(std::move(*channel));
  std::vector<uint32_t> seen;
  int64_t size = 0;
  client.SetHandler([&](CallFrame& frame) -> int64_t {
    seen.push_back(frame.message);
    return frame.message == WM_VTAPI_WINDOW_SIZE ? size : 0;
  });
  std::thread serving([&server] {
    while (server.ServeClient(20)) {
    }
  });
  const auto draw = [&](int64_t answer) {
    seen.clear();
    size = answer;
    CallFrame request;
    request.message = WM_VTAPI_DRAW_IMAGE_EX;
    request.wParam = 5;
    int64_t result = -99;
    EXPECT_EQ(client.Call(std::move(request), result), IpcStatus::kOk);
    EXPECT_EQ(result, 0);
    return seen;
  };
  const int64_t bad[] = {(int64_t{16385} << 32) | 10, (int64_t{10} << 32) | 16385, (int64_t{16384} << 32) | 16384,
                         int64_t{1} << 32, 5, -1, INT64_MIN};
  for (const int64_t answer : bad)
    EXPECT_EQ(draw(answer), std::vector<uint32_t>{WM_VTAPI_WINDOW_SIZE}) << std::hex << answer;
  EXPECT_EQ(draw((int64_t{4} << 32) | 3), (std::vector<uint32_t>{WM_VTAPI_WINDOW_SIZE, WM_VTAPI_PAINT_WINDOW}));
  client.Close();
  serving.join();
}

// A scan request from inside the yield notification is refused as busy; a
// nonzero yield answer cancels the scan, reported once as -4526.
TEST_F(VtApiServerTest, RequestsDuringAScan) {
  Ready();
  intptr_t nested = 1;
  script_.answer = [&](uint32_t message, intptr_t, intptr_t) -> intptr_t {
    if (message == WM_VTAPI_NOTIFY_BATCH_YIELD && nested == 1) {
      nested = VtSendMessage(client_, WM_VTAPI_START_PAGE, 0, 0);
      VtTagInfo get{VTAPI_TAGINFO_BYTES, 6, 0, 0, nullptr, 0, 0};
      VtSendTagInfo(client_, WM_VTAPI_GET_PARAM_LONG, &get);  // served in the middle of the scan
    }
    return 0;
  };
  EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_START_PAGE, 0, 0), 0);
  EXPECT_EQ(nested, VTAPI_ERR_BUSY);
  EXPECT_EQ(script_.tags.size(), 1u);
  script_.answer = [](uint32_t message, intptr_t, intptr_t) -> intptr_t {
    return message == WM_VTAPI_NOTIFY_BATCH_YIELD ? 1 : 0;
  };
  script_.lParams.clear();
  script_.messages.clear();
  EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_START_PAGE, 0, 0), VTAPI_ERR_CANCELLED);
  EXPECT_EQ(script_.messages.back(), static_cast<uint32_t>(WM_VTAPI_NOTIFY_SCAN_RESULT));
  EXPECT_EQ(script_.lParams.back(), VTAPI_ERR_CANCELLED);
}

TEST_F(VtApiServerTest, ClientThatDropsMidScanEndsTheServerCleanly) {
  Ready();
  // The client's connection goes away from inside the scan's yield notice.
  script_.answer = [&](uint32_t message, intptr_t, intptr_t) -> intptr_t {
    if (message == WM_VTAPI_NOTIFY_BATCH_YIELD) ::shutdown(clientFd_, SHUT_RDWR);
    return 0;
  };
  EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_START_PAGE, 0, 0), VTAPI_ERR_NO_CLIENT);
  server_.join();
  EXPECT_TRUE(ended_) << "the program is told to close";
  EXPECT_FALSE(GetVtAPI().IsAPIMode());
  EXPECT_EQ(GetVtAPI().ClientFd(), -1);
}

// The yield callback asks the client on every call and gives the kit -4526
// once; while the client takes its time the server's windows are looked
// after. A client before it that cancelled changes nothing of that.
TEST(VtApiYieldTest, CancelReachesTheKitOnceAndTheServerStaysResponsive) {
  CVtAPI& server = GetVtAPI();
  {
    UniqueFd serverEnd, clientEnd;
    ASSERT_TRUE(vd::platform::ipc::MakeCallSocketPair(serverEnd, clientEnd));
    ASSERT_EQ(server.AttachClient(std::move(serverEnd)), AttachResult::kAttached);
    server.SetAPIMode(true, 1);
    VtApiClient* before = VtApiAdopt(clientEnd.Release(), [](void*, uint32_t message, intptr_t, intptr_t) -> intptr_t {
      return message == WM_VTAPI_NOTIFY_BATCH_YIELD ? 1 : 0;
    }, nullptr);
    std::thread serving([before] {
      while (VtApiServe(before, 100) == 0) {
      }
    });
    EXPECT_EQ(server.Yield(), VTAPI_ERR_CANCELLED);
    server.DetachClient();
    serving.join();
    VtApiClose(before);
  }
  UniqueFd serverEnd, clientEnd;
  ASSERT_TRUE(vd::platform::ipc::MakeCallSocketPair(serverEnd, clientEnd));
  ASSERT_EQ(server.AttachClient(std::move(serverEnd)), AttachResult::kAttached);
  server.SetAPIMode(true, 1);
  int idles = 0;
  server.SetIdleProc([&] { ++idles; });
  std::atomic<int> yields{0};
  struct Slow {
    std::atomic<int>* yields;
  } slow{&yields};
  VtApiClient* client = VtApiAdopt(clientEnd.Release(), [](void* user, uint32_t message, intptr_t, intptr_t) -> intptr_t {
    if (message != WM_VTAPI_NOTIFY_BATCH_YIELD) return 0;
    // The first answer keeps the server waiting.
    if (static_cast<Slow*>(user)->yields->fetch_add(1) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return 1;
  }, &slow);
  std::thread serving([client] {
    while (VtApiServe(client, 100) == 0) {
    }
  });
  EXPECT_EQ(server.Yield(), VTAPI_ERR_CANCELLED);
  EXPECT_GE(idles, 5) << "the windows kept painting while the client decided";
  EXPECT_EQ(server.Yield(), 0);
  EXPECT_EQ(server.Yield(), 0);
  EXPECT_EQ(yields.load(), 3) << "the client is asked on every yield";
  server.SetIdleProc({});
  server.DetachClient();
  serving.join();
  VtApiClose(client);
}

// The client ends while a child of it still holds its end of the socket:
// no hang-up comes, the watch on the client's process reports the end.
// The server's windows, answered from a script: each page of the wizard
// records that it was shown and edits its record unless it is cancelled.
class ScriptedDialogs final : public IVtApiDialogs {
 public:
  WindowRef Owner(int64_t window) override {
    owners.push_back(window);
    return &ownerToken;
  }
  bool SelectScanner(std::string& name) override {
    offered.push_back(name);
    if (scanner.empty()) return false;
    name = scanner;
    return true;
  }
  FileExistsReply AskFileExists(const FileExistsQuestion&) override { return {}; }
  bool AskContinue(ContinueChoice&) override { return false; }
  WizardStep FileSettingsPage(ScanFileSetting& s) override { return Page(0, false, [&] { s.FileFormatIndex = 2; }); }
  WizardStep DataLogPage(BarcodeOcrSetting& s, bool previous, bool) override {
    return Page(1, previous, [&] { s.OcrEnable = 1; });
  }
  WizardStep FolderCapacityPage(KeikokuSettings& s, bool previous) override {
    return Page(2, previous, [&] { s.Enable[0] = 1; });
  }
  WizardStep OcrPage(OCRSettings& s, bool previous) override { return Page(3, previous, [&] { s.Enable = 1; }); }

  WizardStep Page(int page, bool previous, const std::function<void()>& edit) {
    pages.emplace_back(page, previous);
    WizardStep step = WizardStep::kNext;
    if (!steps.empty()) step = steps.front(), steps.erase(steps.begin());
    if (step != WizardStep::kCancel) edit();
    return step;
  }

  int ownerToken = 0;
  std::vector<int64_t> owners;
  std::vector<std::string> offered;
  std::string scanner;
  std::vector<WizardStep> steps;
  std::vector<std::pair<int, bool>> pages;
};

// The wizard shows the pages of the mask in order, each told whether a page
// lies before it; back goes to the page shown before, cancel ends it all and
// keeps what the pages before stored.
TEST_F(VtApiServerTest, SettingsWizardWalksTheMaskedPages) {
  using W = WizardStep;
  using Pages = std::vector<std::pair<int, bool>>;
  ScriptedDialogs dialogs;
  GetVtAPI().SetDialogs(&dialogs);
  struct Case {
    const char* what;
    intptr_t mask;
    std::vector<W> steps;
    Pages pages;
    intptr_t result;
    int format, ocrLog, folderLimit, ocr;  // the records afterwards
  } cases[] = {
      {"folder page alone, cancelled", 0x04, {W::kCancel}, {{2, false}}, VTAPI_ERR_CANCELLED, 0, 0, 0, 0},
      {"all four", 0, {}, {{0, false}, {1, true}, {2, true}, {3, true}}, 0, 2, 1, 1, 1},
      {"back from the last to the one before",
       0x0A,
       {W::kNext, W::kBack, W::kNext, W::kNext},
       {{1, false}, {3, true}, {1, false}, {3, true}},
       0, 0, 1, 0, 1},
      {"cancel keeps the first page's record", 0x03, {W::kNext, W::kCancel}, {{0, false}, {1, true}},
       VTAPI_ERR_CANCELLED, 2, 0, 0, 0},
      {"no way back from the first page", 0x09, {W::kBack, W::kNext}, {{0, false}, {3, true}}, 0, 2, 0, 0, 1},
  };
  for (const Case& c : cases) {
    CVtAPI& server = GetVtAPI();
    server.m_ScanFileSetting = {};
    server.m_BarcodeOcrSetting = {};
    server.m_KeikokuSettings = {};
    server.m_OCRSettings = {};
    dialogs.steps = c.steps;
    dialogs.pages.clear();
    script_.messages.clear();
    script_.lParams.clear();
    EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_SET_PARAM_UI, c.mask, 0), c.result) << c.what;
    EXPECT_EQ(script_.messages, std::vector<uint32_t>{WM_VTAPI_SET_PARAM_UI}) << c.what;
    EXPECT_EQ(script_.lParams, std::vector<intptr_t>{c.result}) << c.what;
    EXPECT_EQ(dialogs.pages, c.pages) << c.what;
    EXPECT_EQ(server.m_ScanFileSetting.FileFormatIndex, c.format) << c.what;
    EXPECT_EQ(server.m_BarcodeOcrSetting.OcrEnable, c.ocrLog) << c.what;
    EXPECT_EQ(server.m_KeikokuSettings.Enable[0], c.folderLimit) << c.what;
    EXPECT_EQ(server.m_OCRSettings.Enable, c.ocr) << c.what;
  }
  GetVtAPI().SetDialogs(nullptr);
  // Without the program's windows nothing is shown: cancelled.
  EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_SET_PARAM_UI, 0x02, 0), VTAPI_ERR_CANCELLED);
}

// The scanner choice is answered 0x8064 (0, 0) whatever the user chose, and
// only a choice changes the requested scanner.
TEST_F(VtApiServerTest, ScannerChoiceOverTheClientsWindow) {
  ScriptedDialogs dialogs;
  GetVtAPI().SetDialogs(&dialogs);
  Ready();
  ASSERT_EQ(VtApiServe(client_, 200), 0);
  vd::platform::WriteProfileString("General", "SelectScanner", "");
  for (const std::string choice : {"", services::testing::kSimName}) {
    dialogs.scanner = choice;
    script_.messages.clear();
    script_.lParams.clear();
    EXPECT_EQ(VtSendMessage(client_, WM_VTAPI_SELECT_SCANNER, 0, 0), 0) << choice;
    EXPECT_EQ(script_.messages, std::vector<uint32_t>{WM_VTAPI_SELECT_SCANNER}) << choice;
    EXPECT_EQ(script_.lParams, std::vector<intptr_t>{0}) << choice;
  }
  ASSERT_EQ(dialogs.offered.size(), 2u);
  EXPECT_TRUE(vd::platform::EqualsIgnoreCase(vd::platform::GetProfileString("General", "SelectScanner", ""),
                                             services::testing::kSimName));
  GetVtAPI().SetDialogs(nullptr);
}

// The client's window is another program's: its number never becomes an
// owner the program's windows would use as one of theirs.
TEST_F(VtApiServerTest, TheClientsWindowNumberIsNoOwner) {
  ASSERT_EQ(VtSendMessage(client_, WM_VTAPI_SET_HWND, 0x5A5A5A, 0), 0);
  EXPECT_EQ(GetVtAPI().GetHWND(), nullptr);
  ScriptedDialogs dialogs;
  GetVtAPI().SetDialogs(&dialogs);
  EXPECT_EQ(GetVtAPI().GetHWND(), &dialogs.ownerToken);
  EXPECT_EQ(dialogs.owners, std::vector<int64_t>{0x5A5A5A});
  GetVtAPI().SetDialogs(nullptr);
}

TEST(VtApiWatchTest, ClientWhoseChildKeepsTheSocketIsSeenToEnd) {
  UniqueFd toParent, toChild;
  ASSERT_TRUE(vd::platform::ipc::MakeCallSocketPair(toParent, toChild));
  const pid_t client = ::fork();
  ASSERT_GE(client, 0);
  if (client == 0) {
    toParent.Reset();
    UniqueFd mine, theirs;
    if (!vd::platform::ipc::MakeCallSocketPair(mine, theirs)) ::_exit(2);
    if (::fork() == 0) {  // the child keeps the client's end open until the server lets go
      theirs.Reset();
      char byte = 0;
      (void)::read(mine.Get(), &byte, 1);
      ::_exit(0);
    }
    auto channel = vd::platform::ipc::CallChannel::Adopt(std::move(toChild));
    vd::platform::ipc::CallFrame frame;
    frame.fds.push_back(std::move(theirs));
    ::_exit(channel && channel->Send(frame) ? 0 : 3);
  }
  toChild.Reset();
  auto channel = vd::platform::ipc::CallChannel::Adopt(std::move(toParent));
  ASSERT_TRUE(channel);
  vd::platform::ipc::CallFrame frame;
  ASSERT_EQ(channel->Receive(frame, 5000), vd::platform::ipc::IpcStatus::kOk);
  ASSERT_EQ(frame.fds.size(), 1u);
  std::atomic<bool> ended{false};
  GetVtAPI().SetClientEndedProc([&] { ended = true; });
  ASSERT_EQ(GetVtAPI().AttachClient(std::move(frame.fds[0])), AttachResult::kAttached);
  GetVtAPI().SetAPIMode(true, 0);  // only a client in API mode ends the program
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!ended && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(ended) << "the client's end was reported without a hang-up";
  EXPECT_TRUE(GetVtAPI().ServeClient(0)) << "the socket itself is still open";
  GetVtAPI().DetachClient();
  GetVtAPI().SetClientEndedProc({});
  int status = 0;
  ::waitpid(client, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(VtApiAttachTest, OnlyASocketOfThisUserBecomesTheClient) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ::close(pipeEnds[1]);
  EXPECT_EQ(GetVtAPI().AttachClient(UniqueFd(pipeEnds[0])), AttachResult::kNotSocket);
  EXPECT_EQ(GetVtAPI().ClientFd(), -1);
}

}  // namespace
}  // namespace vorta3::api
