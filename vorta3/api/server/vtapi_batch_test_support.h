// The batch tests' client: a client library connection whose notices are
// recorded (pages with their pixels, answers to the questions), the
// program with a session on a SimScanner script, the client's requests run
// on a thread of their own, and the comparison of the pixels a client
// received with those of a decoded file.
#pragma once

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ipc/ipc_call.h"
#include "testing/tool_run.h"
#include "vorta3/api/client/vtapi_client.h"
#include "vorta3/api/server/vtapi_server.h"
#include "vorta3/api/server/vtapi_test_defaults.h"
#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/scanner/scan_options.h"

namespace vorta3::api::batchtest {

using vd::platform::UniqueFd;
namespace fs = std::filesystem;

struct Page {
  std::string file, barcode;
  uint32_t width = 0, height = 0, bytesPerRow = 0, bits = 0, samples = 0;
  std::vector<uint8_t> pixels;
  int32_t pageLimitTag = -1;
  std::string ocr;  // the text recognised on the page
};

struct Client {
  std::vector<uint32_t> messages;
  std::vector<intptr_t> lParams;
  std::vector<Page> pages;
  VtApiClient* connection = nullptr;
  int fd = -1;
  bool readLimit = false;
  int stopAtPage = 0;  // answer -1 to this page's notice
  int dropAtPage = 0;  // the connection goes away at this page
  intptr_t fileExists = 1;
  intptr_t scanOn = -1;  // the answer to the continue question (code 4)
  int continueQuestions = 0;
  std::vector<intptr_t> paperAnswers;  // to the paper question (code 1), in turn; 0 once used up
  int paperQuestions = 0;
  int32_t lastTagValue = 0;
};

inline intptr_t Notify(void* user, uint32_t message, intptr_t wParam, intptr_t lParam) {
  auto& c = *static_cast<Client*>(user);
  c.messages.push_back(message);
  c.lParams.push_back(lParam);
  if (message == WM_VTAPI_GET_PARAM_LONG) c.lastTagValue = reinterpret_cast<const VtTagInfo*>(wParam)->lValue;
  if (message == WM_VTAPI_MESSAGE_BOX && wParam == 3) return c.fileExists;
  if (message == WM_VTAPI_MESSAGE_BOX && wParam == 4) return ++c.continueQuestions, c.scanOn;
  if (message == WM_VTAPI_MESSAGE_BOX && wParam == 1) {
    const auto asked = static_cast<std::size_t>(c.paperQuestions++);
    return asked < c.paperAnswers.size() ? c.paperAnswers[asked] : 0;
  }
  if (message != WM_VTAPI_NOTIFY_IMAGE) return 0;
  const auto* h = reinterpret_cast<const VtImageHeader*>(wParam);
  Page p{h->texts[0], h->texts[1], h->width, h->height, h->bytesPerRow, h->bits, h->samples, {}, -1, h->texts[2]};
  if (h->pixels) p.pixels.assign(h->pixels, h->pixels + static_cast<std::size_t>(h->bytesPerRow) * h->height);
  c.pages.push_back(std::move(p));
  const int n = static_cast<int>(c.pages.size());
  if (c.readLimit) {
    // A request from inside the notification: the scanner's page limit now.
    VtTagInfo get{VTAPI_TAGINFO_BYTES, 1404, 0, 0, nullptr, 0, 0};
    VtSendTagInfo(c.connection, WM_VTAPI_GET_PARAM_LONG, &get);
    c.pages.back().pageLimitTag = c.lastTagValue;
  }
  if (n == c.dropAtPage) ::shutdown(c.fd, SHUT_RDWR);
  return n == c.stopAtPage ? -1 : 0;
}

class VtApiBatchTest : public scancommands::testing::ScanCommandTest {
 protected:
  void SetUp() override {
    ScanCommandTest::SetUp();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // As in the program: the scan machinery asks the server for API mode.
    SetApiModeSource(&GetVtAPI());
  }
  void TearDown() override {
    if (client_.connection) VtApiClose(client_.connection);
    GetVtAPI().DetachClient();
    GetVtAPI().ForgetApplication();
    GetVtAPI().ReleaseCurrentPage();
    SetClientPaperQuestion({});
    SetApiModeSource(nullptr);
    ScanCommandTest::TearDown();
  }
  // The program with a client attached and a session on `sheets`.
  void Begin(const std::string& sheets) {
    Feed(sheets);
    Load();
    Start();
    GetVtAPI().UseApplication(*app_);
    Connect();
  }
  // A new client: the one before it (if any) is let go first.
  void Connect() {
    if (client_.connection) VtApiClose(client_.connection);
    client_.messages.clear();
    client_.lParams.clear();
    client_.pages.clear();
    UniqueFd serverEnd, clientEnd;
    ASSERT_TRUE(vd::platform::ipc::MakeCallSocketPair(serverEnd, clientEnd));
    ASSERT_EQ(GetVtAPI().AttachClient(std::move(serverEnd)), AttachResult::kAttached);
    client_.fd = clientEnd.Release();
    client_.connection = VtApiAdopt(client_.fd, &Notify, &client_);
    SetClientPaperQuestion([](int) { return GetVtAPI().RequestMessageBox(1, "paper"); });
    AsClient([&] { Session(); });
  }
  // The client's requests run on a thread of their own while this thread
  // serves them, as the program's window thread does (the kit's writers
  // keep per-thread state on the thread that first used them).
  void AsClient(const std::function<void()>& requests) {
    std::atomic<bool> done{false};
    std::thread client([&] {
      requests();
      done = true;
    });
    while (!done) GetVtAPI().ServeClient(20);
    client.join();
  }
  void Session() {
    ASSERT_TRUE(apitest::RestoreServerDefaults(client_.connection));
    ASSERT_EQ(VtSendMessage(client_.connection, WM_VTAPI_SET_HWND, 1, 0), 0);
    ASSERT_EQ(VtSendText(client_.connection, WM_VTAPI_SET_SCANNER, kSimDriver), 0);
    VtScanInfo info{};
    info.dwSize = VTAPI_SCANINFO_BYTES;
    info.lMaxScanPages = maxPages_;
    info.bScanContinue = scanContinue_;
    ASSERT_EQ(VtSendScanInfo(client_.connection, &info), 0);
    // The session's profile is empty: the output comes from the requests.
    ASSERT_EQ(SetText(1, (folder_ / "out" / "scan.tif").string()), 0);
    ASSERT_EQ(SetLong(2, 0), 0);
    ASSERT_EQ(SetLong(5, 0), 0);
    ASSERT_EQ(SetLong(67, 4), 0);
    ASSERT_EQ(SetLong(TAG_PAGESIZE, 2), 0);
    ASSERT_EQ(SetLong(TAG_XRESOLUTION, 300), 0);
    ASSERT_EQ(SetLong(TAG_SAMPLESPERPIXEL, 1), 0);
    ASSERT_EQ(SetLong(TAG_BITSPERSAMPLE, 1), 0);
  }
  intptr_t SetLong(uint32_t id, int32_t value) {
    VtTagInfo tag{VTAPI_TAGINFO_BYTES, id, value, 0, nullptr, 0, 0};
    return VtSendTagInfo(client_.connection, WM_VTAPI_SET_PARAM_LONG, &tag);
  }
  intptr_t SetText(uint32_t id, const std::string& text) {
    VtTagInfo tag{VTAPI_TAGINFO_BYTES, id, 0, 0, text.c_str(), 0, 0};
    return VtSendTagInfo(client_.connection, WM_VTAPI_SET_PARAM_STRING, &tag);
  }
  intptr_t Scan(uint32_t request = WM_VTAPI_SCAN_MODE1) {
    intptr_t result = 0;
    AsClient([&] { result = VtSendMessage(client_.connection, request, 0, 0); });
    return result;
  }
  intptr_t Long(uint32_t id, int32_t value) {
    intptr_t result = 0;
    AsClient([&] { result = SetLong(id, value); });
    return result;
  }
  intptr_t Text(uint32_t id, const std::string& text) {
    intptr_t result = 0;
    AsClient([&] { result = SetText(id, text); });
    return result;
  }

  Client client_;
  int32_t maxPages_ = 0;
  int32_t scanContinue_ = 0;
};

// The PDF engine the program's PDF access uses while a test runs, and
// none afterwards.
class UsedPdfEngine {
 public:
  explicit UsedPdfEngine(std::unique_ptr<CPdfEngine> engine) {
    g_PdfAccess.SetEngine(std::move(engine));
    g_PdfAccess.Register();
  }
  ~UsedPdfEngine() {
    pagefiles::SetPdfPageAccess(nullptr);
    pagefiles::SetPdfPageImageReader(nullptr);
    g_PdfAccess.SetEngine(nullptr);
  }
  UsedPdfEngine(const UsedPdfEngine&) = delete;
  UsedPdfEngine& operator=(const UsedPdfEngine&) = delete;
};

// The pixels of an image file as ImageMagick reads them: 8-bit grey or RGB
// samples, top row first; empty when it cannot read the file.
inline std::vector<uint8_t> DecodedPixels(const fs::path& file, bool colour) {
  const vd::test::ToolRun run = vd::test::RunTool({"convert", file.string(), "-depth", "8", colour ? "rgb:-" : "gray:-"});
  if (!run.ok()) return {};
  return std::vector<uint8_t>(run.out.begin(), run.out.end());
}

// The client's bottom-up block against the decoded file: 1-bit pages pixel
// for pixel (black being one bit value for the whole page), grey and colour
// samples within `tolerance` on average (0: exactly).
inline void ExpectPixelsOf(const Page& page, const std::vector<uint8_t>& file, double tolerance, const std::string& what) {
  const std::size_t channels = page.bits * page.samples == 24 ? 3 : 1;
  ASSERT_EQ(file.size(), static_cast<std::size_t>(page.width) * page.height * channels) << what;
  ASSERT_GE(page.pixels.size(), static_cast<std::size_t>(page.bytesPerRow) * page.height) << what;
  std::optional<bool> blackBit;
  uint64_t difference = 0;
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint8_t* block = page.pixels.data() + static_cast<std::size_t>(page.height - 1 - y) * page.bytesPerRow;
    const uint8_t* decoded = file.data() + static_cast<std::size_t>(y) * page.width * channels;
    for (uint32_t x = 0; x < page.width; ++x) {
      if (page.bits * page.samples == 1) {
        const bool bit = (block[x / 8] >> (7 - x % 8)) & 1, black = decoded[x] < 128;
        if (!blackBit) blackBit = black ? bit : !bit;
        ASSERT_EQ(black, bit == *blackBit) << what << " at " << x << "," << y;
        continue;
      }
      for (std::size_t c = 0; c < channels; ++c)
        difference += static_cast<uint64_t>(std::abs(block[x * channels + c] - decoded[x * channels + c]));
    }
  }
  const double mean = static_cast<double>(difference) / (static_cast<double>(file.size()));
  EXPECT_LE(mean, tolerance) << what;
}

}  // namespace vorta3::api::batchtest
