// Batches for a client: sheets of a SimScanner script through the client
// library, the server and the program's batch pipeline into files, each page
// handed to the client with its file; the client's limits, questions and
// failures.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <set>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "platform/ipc/ipc_call.h"
#include "testing/small_disk.h"
#include "testing/tool_run.h"
#include "vorta3/api/client/vtapi_client.h"
#include "vorta3/api/server/vtapi_batch_test_support.h"
#include "vorta3/api/server/vtapi_server.h"
#include "vorta3/app/scan/commands/scan_test_support.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pdf/pagelift_pdf_engine.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/app/scan/step/scan_run.h"

namespace vorta3::api {
namespace {

using namespace batchtest;

// The rows of a TIFF page, top first, as 1-bit rows of (width + 7) / 8 bytes
// with 1 for black.
std::vector<std::vector<uint8_t>> TiffRows(const std::string& file) {
  std::vector<std::vector<uint8_t>> rows;
  TIFF* tif = TIFFOpen(file.c_str(), "r");
  if (!tif) return rows;
  uint32_t height = 0;
  uint16_t photometric = 0;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  const tmsize_t size = TIFFScanlineSize(tif);
  for (uint32_t y = 0; y < height; ++y) {
    std::vector<uint8_t> row(static_cast<std::size_t>(size));
    if (TIFFReadScanline(tif, row.data(), y) < 0) break;
    if (photometric == PHOTOMETRIC_MINISBLACK)
      for (uint8_t& b : row) b = static_cast<uint8_t>(~b);
    rows.push_back(std::move(row));
  }
  TIFFClose(tif);
  return rows;
}

// The client's bottom-up pixel block against the file: equal row for row,
// with the block's bit meaning found from the first differing page content.
void ExpectSamePixels(const Page& page) {
  const auto rows = TiffRows(page.file);
  ASSERT_EQ(rows.size(), page.height) << page.file;
  const std::size_t bytes = (page.width + 7) / 8;
  int inverted = -1;
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint8_t* block = page.pixels.data() + static_cast<std::size_t>(page.height - 1 - y) * page.bytesPerRow;
    for (std::size_t x = 0; x < bytes; ++x) {
      // The last byte's padding bits are no pixels.
      const int used = x + 1 < bytes || page.width % 8 == 0 ? 8 : static_cast<int>(page.width % 8);
      const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - used));
      const uint8_t file = rows[y][x] & mask, mine = block[x] & mask;
      if (inverted < 0 && file != (mask & static_cast<uint8_t>(~file))) inverted = (file != mine) ? 1 : 0;
      const uint8_t expected = inverted == 1 ? static_cast<uint8_t>(~file) & mask : file;
      ASSERT_EQ(mine, expected) << page.file << " row " << y << " byte " << x;
    }
  }
}

TEST_F(VtApiBatchTest, EveryPageIsStoredAndHandedOverWithItsFile) {
  Begin("sheets 4 kind=bw\n");
  EXPECT_EQ(Scan(), 0);
  EXPECT_EQ(client_.messages.back(), static_cast<uint32_t>(WM_VTAPI_NOTIFY_SCAN_RESULT));
  EXPECT_EQ(client_.lParams.back(), 0);
  const auto files = Files(folder_ / "out");
  ASSERT_EQ(files.size(), 4u);
  ASSERT_EQ(client_.pages.size(), 4u);
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(client_.pages[i].file, files[i].string());
    EXPECT_EQ(client_.pages[i].bits * client_.pages[i].samples, 1u);
    ExpectSamePixels(client_.pages[i]);
    const vd::test::ToolRun info = vd::test::RunTool({"tiffinfo", files[i].string()});
    EXPECT_NE(info.out.find("CCITT Group 4"), std::string::npos) << info.out;
  }
  EXPECT_EQ(g_PageManager.GetCount(), 0) << "the program's own page list is not the client's";
}

TEST_F(VtApiBatchTest, PageLimitCountsDownOnTheScanner) {
  maxPages_ = 3;
  Begin("sheets 5 kind=bw\n");
  client_.readLimit = true;
  EXPECT_EQ(Scan(), 0);
  ASSERT_EQ(client_.pages.size(), 3u);
  EXPECT_EQ(client_.pages[0].pageLimitTag, 3);
  EXPECT_EQ(client_.pages[1].pageLimitTag, 2);
  EXPECT_EQ(client_.pages[2].pageLimitTag, 1);
  EXPECT_EQ(Files(folder_ / "out").size(), 3u);
  intptr_t tag = 0;
  VorPixTagGetLong(&g_ScannerDriver, 1404, 0, &tag);
  EXPECT_EQ(tag, 0) << "reset after the batch";
}

TEST_F(VtApiBatchTest, AClientStopAfterAPageKeepsEveryPageWritten) {
  Begin("sheets 6 kind=bw\n");
  client_.stopAtPage = 2;
  EXPECT_EQ(Scan(), VTAPI_ERR_CANCELLED);
  const auto files = Files(folder_ / "out");
  ASSERT_EQ(files.size(), 2u);
  for (const auto& f : files) EXPECT_EQ(vd::test::RunTool({"tiffinfo", f.string()}).exit_code, 0) << f;
}

TEST_F(VtApiBatchTest, AClientThatDropsMidBatchLeavesWholePages) {
  Begin("sheets 8 kind=bw\n");
  client_.dropAtPage = 3;
  EXPECT_EQ(Scan(), VTAPI_ERR_NO_CLIENT);
  GetVtAPI().ServeClient(0);
  EXPECT_FALSE(GetVtAPI().IsAPIMode());
  const auto files = Files(folder_ / "out");
  ASSERT_GE(files.size(), 3u);
  for (const auto& f : files) {
    EXPECT_EQ(f.filename().string().rfind("~~$", 0), std::string::npos) << "a half-written page: " << f;
    EXPECT_EQ(vd::test::RunTool({"tiffinfo", f.string()}).exit_code, 0) << f;
  }
}

TEST_F(VtApiBatchTest, OneMultiPageFile) {
  Begin("sheets 5 kind=bw\n");
  ASSERT_EQ(Long(5, 1), 0);
  EXPECT_EQ(Scan(), 0);
  const auto files = Files(folder_ / "out");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(scancommands::testing::PageCount(files[0]), 5);
  ASSERT_EQ(client_.pages.size(), 5u);
  for (const Page& p : client_.pages) EXPECT_EQ(p.file, files[0].string());
}

// In UTF-16 mode the header's texts come as UTF-16 and read back the same.
TEST_F(VtApiBatchTest, WideTextsNameTheSameFiles) {
  Begin("sheets 2 kind=bw\n");
  intptr_t wide = -1;
  AsClient([&] { wide = VtSendMessage(client_.connection, WM_VTAPI_SET_WIDE_CHAR, 1, 0); });
  ASSERT_EQ(wide, 0);
  EXPECT_EQ(Scan(), 0);
  const auto files = Files(folder_ / "out");
  ASSERT_EQ(client_.pages.size(), 2u);
  ASSERT_EQ(files.size(), 2u);
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(client_.pages[i].file, files[i].string());
}

// Clients one after another, each with a session and a batch of its own;
// each new client ends the watch on the one before.
TEST_F(VtApiBatchTest, EightClientsInTurn) {
  Begin("sheets 20 kind=bw\n");
  for (int n = 0; n < 8; ++n) {
    if (n > 0) {
      Feed("sheets 20 kind=bw\n");
      Load();
      Connect();
    }
    ASSERT_EQ(Text(1, (folder_ / "out" / ("client" + std::to_string(n)) / "scan.tif").string()), 0);
    std::filesystem::create_directories(folder_ / "out" / ("client" + std::to_string(n)));
    EXPECT_EQ(Scan(), 0) << "client " << n;
    EXPECT_EQ(client_.pages.size(), 20u) << "client " << n;
    EXPECT_EQ(Files(folder_ / "out" / ("client" + std::to_string(n))).size(), 20u) << "client " << n;
  }
}

// No paper at the first page: never a success with nothing scanned.
TEST_F(VtApiBatchTest, AnEmptyFeederIsNoSuccess) {
  Begin("");
  EXPECT_LT(Scan(), 0);
  EXPECT_LT(client_.lParams.back(), 0);
  EXPECT_TRUE(Files(folder_ / "out").empty());
}

// A scanner whose page query fails with "no paper": the client is asked
// to load paper; "loaded" looks again, anything else ends the batch with
// the pages scanned so far; an answer that decides nothing leaves the
// question to the program's own Yes/No box.
TEST_F(VtApiBatchTest, ThePaperQuestionGoesToTheClient) {
  Begin("empty-query no-paper\nsheets 2 kind=bw\n");
  client_.paperAnswers = {1, -1};
  EXPECT_EQ(Scan(), 0);
  EXPECT_EQ(client_.paperQuestions, 2);
  EXPECT_EQ(client_.pages.size(), 2u);
  EXPECT_EQ(Files(folder_ / "out").size(), 2u);
  EXPECT_TRUE(boxes_.shown.empty());

  Feed("empty-query no-paper\nsheets 1 kind=bw\n");
  Load();
  Connect();
  std::filesystem::create_directories(folder_ / "out2");
  ASSERT_EQ(Text(1, (folder_ / "out2" / "scan.tif").string()), 0);
  client_.paperQuestions = 0;
  client_.paperAnswers.clear();
  boxes_.answer = IDNO;
  EXPECT_EQ(Scan(), 0);
  EXPECT_EQ(client_.paperQuestions, 1);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0], GetLocalize().GetMessageText(589));
  EXPECT_EQ(Files(folder_ / "out2").size(), 1u);
}

// A scanner that reports the end of its batch from the paper query: a
// client that cannot scan on into its file gets that code as the batch's
// result, with every page written; one that can is asked whether to scan on.
TEST_F(VtApiBatchTest, EndOfBatchFromThePaperQueryIsTheResultWhenTheFileCannotTakeMore) {
  Begin("empty-query paper-out\nsheets 2 kind=bw\n");
  EXPECT_EQ(Scan(), PIX_ERR_PAPER_OUT);
  EXPECT_EQ(client_.lParams.back(), PIX_ERR_PAPER_OUT);
  EXPECT_EQ(client_.pages.size(), 2u);
  const auto files = Files(folder_ / "out");
  ASSERT_EQ(files.size(), 2u);
  for (const auto& f : files) EXPECT_EQ(vd::test::RunTool({"tiffinfo", f.string()}).exit_code, 0) << f;
  EXPECT_EQ(client_.continueQuestions, 0);

  scanContinue_ = 1;
  Feed("empty-query paper-out\nsheets 2 kind=bw\n");
  Load();
  Connect();
  std::filesystem::create_directories(folder_ / "out2");
  ASSERT_EQ(Text(1, (folder_ / "out2" / "scan.tif").string()), 0);
  EXPECT_EQ(Scan(), 0);
  EXPECT_EQ(client_.continueQuestions, 1);
  EXPECT_EQ(client_.pages.size(), 2u);
}

// Each page comes with the barcode the batch read on it.
TEST_F(VtApiBatchTest, BarcodeTextsTravelWithTheirPages) {
  Begin("sheet kind=bw barcode=6:\"INV-0042\"@120,300\nsheet kind=bw barcode=6:\"INV-0043\"@120,300\n");
  ASSERT_EQ(Long(1691, 1), 0);  // the scanner reads barcodes
  ASSERT_EQ(Long(70, 1), 0);
  ASSERT_EQ(Text(72, (folder_ / "codes.csv").string()), 0);
  EXPECT_EQ(Scan(), 0);
  ASSERT_EQ(client_.pages.size(), 2u);
  EXPECT_EQ(client_.pages[0].barcode, "INV-0042");
  EXPECT_EQ(client_.pages[1].barcode, "INV-0043");
  const std::string log = vd::test::ReadFile(folder_ / "codes.csv");
  EXPECT_NE(log.find("INV-0043"), std::string::npos) << log;
}

// One page kept in memory: its barcode travels with it and its log line
// names it "ScanPage".
TEST_F(VtApiBatchTest, OnePageWritesItsDataLogLine) {
  Begin("sheet kind=bw barcode=6:\"INV-0042\"@120,300\n");
  ASSERT_EQ(Long(1691, 1), 0);
  ASSERT_EQ(Long(70, 1), 0);
  ASSERT_EQ(Text(72, (folder_ / "codes.csv").string()), 0);
  EXPECT_EQ(Scan(WM_VTAPI_START_PAGE), 0);
  ASSERT_EQ(client_.pages.size(), 1u);
  EXPECT_EQ(client_.pages[0].file, "");
  EXPECT_EQ(client_.pages[0].barcode, "INV-0042");
  const std::string log = vd::test::ReadFile(folder_ / "codes.csv");
  EXPECT_NE(log.find("ScanPage"), std::string::npos) << log;
  EXPECT_NE(log.find("INV-0042"), std::string::npos) << log;
}

// After a batch the client that asked for it is asked whether to scan on;
// with a page limit it never is.
TEST_F(VtApiBatchTest, ContinueQuestionAfterTheBatch) {
  scanContinue_ = 1;
  Begin("sheets 2 kind=bw\n");
  EXPECT_EQ(Scan(), 0);
  EXPECT_EQ(client_.continueQuestions, 1);
  EXPECT_EQ(client_.pages.size(), 2u);
}

// Two output streams: every image of a duplex sheet goes into the files of
// its stream, named with the stream's word, and reaches the client with its
// file; the scanner's own settings come back after the batch.
TEST_F(VtApiBatchTest, TwoOutputStreamsIntoTheirOwnFiles) {
  Feed("sheets 2 kind=grey\n");
  Load();
  Start();
  GetVtAPI().UseApplication(*app_);
  Connect();
  ASSERT_EQ(Long(TAG_SCANTYPE, PIX_SCANTYPE_DUPLEX), 0);
  ASSERT_EQ(Long(11, 1), 0);
  ASSERT_EQ(Long(25, 1), 0);  // the second stream on the front
  ASSERT_EQ(Long(27, 1), 0);  // and on the back
  ASSERT_EQ(Long(28, 0), 0);  // TIFF
  ASSERT_EQ(Long(29, 3), 0);  // JPEG
  for (uint32_t id : {12u, 14u}) ASSERT_EQ(Long(id, IMAGETYPE_BW), 0);
  for (uint32_t id : {13u, 15u}) ASSERT_EQ(Long(id, IMAGETYPE_GRAY8), 0);
  for (uint32_t id = 16; id <= 19; ++id) ASSERT_EQ(Long(id, 200), 0);
  EXPECT_EQ(Scan(), 0);
  std::size_t primary = 0, secondary = 0;
  for (const fs::path& f : Files(folder_ / "out")) {
    const std::string name = f.filename().string();
    if (name.find("Pri") != std::string::npos) {
      ++primary;
      EXPECT_EQ(f.extension(), ".tif") << name;
    } else if (name.find("Sec") != std::string::npos) {
      ++secondary;
      EXPECT_EQ(f.extension(), ".jpg") << name;
    } else {
      ADD_FAILURE() << "a file of no stream: " << name;
    }
  }
  EXPECT_EQ(primary, 4u);
  EXPECT_EQ(secondary, 4u);
  ASSERT_EQ(client_.pages.size(), 8u);
  for (const Page& p : client_.pages) EXPECT_TRUE(fs::exists(p.file)) << p.file;
  EXPECT_EQ(client_.pages.front().bits, 1u) << "the first image is the primary stream's";
}

// The program's own dialogs where the client leaves a question open: they
// decide; without them nothing is overwritten and no pass follows.
class OpenQuestionDialogs final : public IVtApiDialogs {
 public:
  WindowRef Owner(int64_t) override { return nullptr; }
  bool SelectScanner(std::string&) override { return false; }
  FileExistsReply AskFileExists(const FileExistsQuestion& question) override {
    asked.push_back(question.name);
    FileExistsReply reply;
    reply.answer = FileExistsAnswer::kYes;
    return reply;
  }
  bool AskContinue(ContinueChoice& choice) override {
    asked.push_back("continue " + choice.extension);
    choice.rotationOn = 1;  // the next pass turns its pages
    return continues-- > 0;
  }
  WizardStep FileSettingsPage(ScanFileSetting&) override { return WizardStep::kCancel; }
  WizardStep DataLogPage(BarcodeOcrSetting&, bool, bool) override { return WizardStep::kCancel; }
  WizardStep FolderCapacityPage(KeikokuSettings&, bool) override { return WizardStep::kCancel; }
  WizardStep OcrPage(OCRSettings&, bool) override { return WizardStep::kCancel; }
  std::vector<std::string> asked;
  int continues = 1;
};

TEST_F(VtApiBatchTest, QuestionsLeftOpenGoToTheProgramsDialogs) {
  scanContinue_ = 1;
  Begin("sheets 2 kind=bw\n");
  ASSERT_EQ(Long(5, 1), 0);
  const fs::path file = folder_ / "out" / "scan.tif";
  { std::ofstream(file) << "old"; }
  client_.fileExists = 0;  // neither yes nor no
  client_.scanOn = 0;
  EXPECT_EQ(Scan(), VTAPI_ERR_CANCELLED) << "without the program's dialog";
  EXPECT_EQ(vd::test::ReadFile(file), "old");

  OpenQuestionDialogs dialogs;
  GetVtAPI().SetDialogs(&dialogs);
  Feed("sheets 2 kind=bw\n");
  Load();
  client_.pages.clear();
  // The dialog's OK runs one more pass, on the feeder that is empty by then:
  // that pass has no paper, which ends the scan as not done.
  EXPECT_EQ(Scan(), VTAPI_ERR_CANCELLED);
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[0], file.string());
  EXPECT_EQ(dialogs.asked[1], "continue tif");
  EXPECT_EQ(GetVtAPI().m_ScanFileSetting.Kaiten.Enable, 1) << "what the dialog changed is the session's";
  EXPECT_EQ(scancommands::testing::PageCount(file), 2);
  GetVtAPI().SetDialogs(nullptr);
}

TEST_F(VtApiBatchTest, NoContinueQuestionUnderAPageLimit) {
  scanContinue_ = 1;
  maxPages_ = 5;
  Begin("sheets 2 kind=bw\n");
  EXPECT_EQ(Scan(), 0);
  EXPECT_EQ(client_.continueQuestions, 0);
}

// The program's other pipelines serve clients too: pages copied through the
// page source (BMP, turned pages) and PDF documents merged after the pass.
TEST_F(VtApiBatchTest, PageCopiesAndPdfDocuments) {
  const UsedPdfEngine pdf(std::make_unique<CPageliftPdfEngine>());
  Begin("sheets 3 kind=bw\n");
  struct Case {
    const char* what;
    std::string name;
    int format, multiPage, rotate;
    std::size_t files;
    int pagesOfFirst;
  } cases[] = {
      {"BMP pages", "bmp/scan.bmp", 1, 0, 0, 3, 1},
      {"turned TIFF pages", "turned/scan.tif", 0, 0, 1, 3, 1},
      {"one PDF document", "pdf/scan.pdf", 2, 1, 0, 1, 3},
  };
  for (const Case& c : cases) {
    Feed("sheets 3 kind=bw\n");
    Load();
    AsClient([&] { Session(); });
    std::filesystem::create_directories((folder_ / "out" / c.name).parent_path());
    ASSERT_EQ(Text(1, (folder_ / "out" / c.name).string()), 0) << c.what;
    ASSERT_EQ(Long(2, c.format), 0) << c.what;
    ASSERT_EQ(Long(5, c.multiPage), 0) << c.what;
    ASSERT_EQ(Long(9, c.rotate), 0) << c.what;
    client_.pages.clear();
    EXPECT_EQ(Scan(), 0) << c.what;
    EXPECT_EQ(client_.pages.size(), 3u) << c.what;
    const auto files = Files((folder_ / "out" / c.name).parent_path());
    ASSERT_EQ(files.size(), c.files) << c.what;
    if (c.format != 1) {
      EXPECT_EQ(scancommands::testing::PageCount(files[0]), c.pagesOfFirst) << c.what;
    }
  }
}

// An engine that can secure files and records what it is asked to do.
class SecuringEngine final : public CPageliftPdfEngine {
 public:
  SecuringEngine() { capabilities_ |= kPdfCanSecure; }
  int Encrypt(std::string_view file, const PDFInfo& info) override {
    calls.push_back({std::string(file), info});
    return 0;
  }
  std::vector<std::pair<std::string, PDFInfo>> calls;
};

// PDF output is secured with the session's passwords: 128-bit keys always,
// and an owner password nobody knows when the client gave only a user one.
TEST_F(VtApiBatchTest, PdfOutputIsSecuredWithTheSessionsPasswords) {
  auto engine = std::make_unique<SecuringEngine>();
  SecuringEngine& secure = *engine;
  const UsedPdfEngine pdf(std::move(engine));
  Begin("sheets 2 kind=bw\n");
  VtTagInfo password{VTAPI_TAGINFO_BYTES, 101, 0, 0, "only-user", 0, 0};
  AsClient([&] { VtSendTagInfo(client_.connection, WM_VTAPI_SET_PARAM_STRING, &password); });
  ASSERT_EQ(Long(103, 0x04), 0);  // permission bits that once asked for 40-bit keys
  std::filesystem::create_directories(folder_ / "out" / "one");
  ASSERT_EQ(Text(1, (folder_ / "out" / "one" / "scan.pdf").string()), 0);
  ASSERT_EQ(Long(2, 2), 0);
  EXPECT_EQ(Scan(), 0);
  const auto files = Files(folder_ / "out" / "one");
  ASSERT_EQ(files.size(), 2u);
  ASSERT_EQ(secure.calls.size(), 2u) << "each one-page file";
  for (std::size_t i = 0; i < 2; ++i) {
    const PDFInfo& info = secure.calls[i].second;
    EXPECT_EQ(secure.calls[i].first, files[i].string());
    EXPECT_EQ(info.Level, 128);
    EXPECT_EQ(info.lFlag, 0x04);
    EXPECT_EQ(SecretView(info.szUserPassward), "only-user");
    EXPECT_EQ(SecretView(info.szOwnerPassward).size(), 32u);
    EXPECT_NE(SecretView(info.szOwnerPassward), "only-user");
  }
  EXPECT_NE(SecretView(secure.calls[0].second.szOwnerPassward), SecretView(secure.calls[1].second.szOwnerPassward));
  // A document of many pages is secured once, when it is complete.
  Feed("sheets 3 kind=bw\n");
  Load();
  secure.calls.clear();
  std::filesystem::create_directories(folder_ / "out" / "doc");
  ASSERT_EQ(Text(1, (folder_ / "out" / "doc" / "scan.pdf").string()), 0);
  ASSERT_EQ(Long(5, 1), 0);
  EXPECT_EQ(Scan(), 0);
  ASSERT_EQ(secure.calls.size(), 1u);
  EXPECT_EQ(secure.calls[0].first, (folder_ / "out" / "doc" / "scan.pdf").string());
}

// What was written in a folder: each name and how often it was written in
// place or renamed onto (an atomic rewrite), counted by inotify.
class FolderWrites {
 public:
  explicit FolderWrites(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(::inotify_add_watch(fd_.Get(), folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0) << folder;
  }
  // The writes since the last call.
  std::map<std::string, int> Take() {
    std::map<std::string, int> writes;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd_.Get(), buffer, sizeof buffer);
      if (n <= 0) return writes;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) ++writes[event->name];
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  UniqueFd fd_;
};

// A station serving one client: round after round the client stores its
// profile and scans into a new file. Each batch starts from an empty page
// list, and the profile and the scanner's settings file are written only
// when what they hold changes, in one change each.
TEST_F(VtApiBatchTest, RoundAfterRoundStartsAfreshAndWritesOnlyWhatChanged) {
  maxPages_ = 3;
  Begin("sheets 40 kind=bw\n");
  client_.fileExists = 1;
  const fs::path profile = folder_ / "profiles" / "client.ini";
  const fs::path out = folder_ / "out" / "station";
  fs::create_directories(profile.parent_path());
  fs::create_directories(out);
  ASSERT_EQ(Text(1, (out / "scan.tif").string()), 0);
  FolderWrites profileWrites(profile.parent_path());
  std::optional<FolderWrites> settingsWrites;
  fs::path settings;
  // The first round makes the files, the second stores what the scanner
  // reported in the first; then nothing changes until the last round
  // changes one setting.
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (const fs::path& file : Files(out)) fs::remove(file);
    intptr_t made = -1;
    AsClient([&] {
      if (round == kRounds - 1) SetLong(6, 5);  // pages per file
      made = VtSendText(client_.connection, WM_VTAPI_MAKE_PROFILE, profile.c_str());
    });
    ASSERT_EQ(made, 0);
    if (!settingsWrites) {
      settings = GetVtAPI().m_ScanFileSetting.ScannerSettingFile;
      ASSERT_FALSE(settings.empty());
      settingsWrites.emplace(settings.parent_path());
    }
    EXPECT_EQ(Scan(), 0);
    EXPECT_EQ(Files(out).size(), 3u);
    ASSERT_NE(GetVtAPI().ClientPages(), nullptr);
    EXPECT_EQ(GetVtAPI().ClientPages()->GetCount(), 3) << "only this batch's pages are listed";
    EXPECT_EQ(GetVtAPI().ClientRun()->m_nCurrentPage, 2) << "the index starts again with each batch";

    const auto profileWritten = profileWrites.Take();
    const auto settingsWritten = settingsWrites->Take();
    if (round < 2) continue;
    const auto times = [](const std::map<std::string, int>& writes, const fs::path& file) {
      const auto found = writes.find(file.filename().string());
      return found == writes.end() ? 0 : found->second;
    };
    EXPECT_EQ(times(profileWritten, profile), round == kRounds - 1 ? 1 : 0);
    EXPECT_EQ(times(settingsWritten, settings), 0) << "the scanner's settings did not change";
  }
}

TEST_F(VtApiBatchTest, RefusedBeforeAnySheetIsFed) {
  Begin("sheets 3 kind=bw\n");
  struct Case {
    const char* what;
    std::function<void()> set;
    uint32_t request;
    intptr_t expected;
  } cases[] = {
      {"mode 2 on BMP", [&] { Long(2, 1); }, WM_VTAPI_SCAN_MODE2, VTAPI_ERR_MODE},
      {"mode 3 on BMP", [&] { Long(2, 1); }, WM_VTAPI_SCAN_MODE3, VTAPI_ERR_MODE},
      {"mode 4 on PDF", [&] { Long(2, 2); }, WM_VTAPI_SCAN_MODE4, VTAPI_ERR_MODE},
      {"two output streams into one file", [&] { Long(2, 0), Long(11, 1); }, WM_VTAPI_SCAN_MODE2, VTAPI_ERR_MODE},
      {"output folder missing",
       [&] { Long(11, 0), Text(1, (folder_ / "no such folder" / "scan.tif").string()); }, WM_VTAPI_SCAN_MODE1,
       VTAPI_ERR_NO_FOLDER},
  };
  for (const Case& c : cases) {
    c.set();
    EXPECT_EQ(Scan(c.request), c.expected) << c.what;
    EXPECT_EQ(client_.lParams.back(), c.expected) << c.what;
  }
  EXPECT_TRUE(client_.pages.empty());
  EXPECT_TRUE(Files(folder_ / "out").empty());
}

// The disk fills up part-way through a client's batch: the client is
// answered with the protocol's write error, not as the cancel the failure's
// own stop made of the rest of the batch; the pages before it stay whole.
// The disk read-only, the batch is refused with it before a sheet is fed.
TEST_F(VtApiBatchTest, AFullOrReadOnlyDiskIsAnsweredAsAWriteError) {
  const fs::path disk = folder_ / "disk";
  const int result = vd::test::RunOnSmallDisk(disk, 96 * 1024, [&] {
    Begin("sheets 80 kind=bw\n");
    if (Text(1, (disk / "scan.tif").string()) != 0 || Long(5, 1) != 0) return 1;
    const intptr_t scanned = Scan();
    if (scanned != VTAPI_ERR_WRITE || client_.lParams.back() != VTAPI_ERR_WRITE) return static_cast<int>(scanned);
    const auto files = Files(disk);
    if (files.size() != 1 || scancommands::testing::PageCount(files[0]) != static_cast<int>(client_.pages.size()) ||
        client_.pages.empty() || client_.pages.size() >= 80) {
      return 2;
    }
    // The same disk read-only: refused before a sheet is fed.
    if (::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return 3;
    const std::size_t handed = client_.pages.size();
    if (Scan() != VTAPI_ERR_WRITE || client_.pages.size() != handed) return 4;
    return 0;
  });
  if (result == vd::test::kNoSmallDisk) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(result, 0);
}

// The pixels the client receives are those of the file written: grey and
// colour pages into TIFF uncompressed as the client asked (not as the
// program's own settings say) and bilevel pages into a one-page PDF exactly,
// grey and colour pages into JPEG within the loss of its compression.
TEST_F(VtApiBatchTest, ThePixelsHandedOverAreThoseOfTheFile) {
  const UsedPdfEngine pdf(std::make_unique<CPageliftPdfEngine>());
  Begin("sheets 1 kind=bw\n");
  const struct {
    const char* what;
    const char* name;
    int format, samples, bits;
    double tolerance;
  } cases[] = {
      {"grey TIFF", "tif8/scan.tif", 0, 1, 8, 0},
      {"colour TIFF", "tif24/scan.tif", 0, 3, 8, 0},
      {"grey JPEG", "jpg8/scan.jpg", 3, 1, 8, 4},
      {"colour JPEG", "jpg24/scan.jpg", 3, 3, 8, 4},
      {"bilevel PDF", "pdf1/scan.pdf", 2, 1, 1, 0},
      {"bilevel BMP", "bmp1/scan.bmp", 1, 1, 1, 0},
      {"grey BMP", "bmp8/scan.bmp", 1, 1, 8, 0},
      {"colour BMP", "bmp24/scan.bmp", 1, 3, 8, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Feed(std::string("sheets 1 kind=") + (c.samples == 3 ? "colour" : c.bits == 8 ? "grey" : "bw") + "\n");
    Load();
    AsClient([&] { Session(); });
    const fs::path out = folder_ / "out" / c.name;
    std::filesystem::create_directories(out.parent_path());
    ASSERT_EQ(Text(1, out.string()), 0);
    ASSERT_EQ(Long(TAG_SAMPLESPERPIXEL, c.samples), 0);
    ASSERT_EQ(Long(TAG_BITSPERSAMPLE, c.bits), 0);
    ASSERT_EQ(Long(2, c.format), 0);  // JPEG only once the pages are not bilevel
    ASSERT_EQ(Long(68, 1), 0);        // TIFF colour and grey pages uncompressed
    ASSERT_EQ(Long(69, 1), 0);
    client_.pages.clear();
    ASSERT_EQ(Scan(), 0);
    ASSERT_EQ(client_.pages.size(), 1u);
    const Page& page = client_.pages[0];
    EXPECT_EQ(page.samples, static_cast<uint32_t>(c.samples));
    EXPECT_EQ(page.bits, static_cast<uint32_t>(c.bits));
    if (c.format == 0) {
      const vd::test::ToolRun info = vd::test::RunTool({"tiffinfo", page.file});
      EXPECT_NE(info.out.find("Compression Scheme: None"), std::string::npos) << info.out;
    }
    fs::path image = page.file;
    if (c.format == 2) {
      ASSERT_TRUE(vd::test::RunToolChecked({"pdfimages", "-png", page.file, (out.parent_path() / "image").string()}));
      image = out.parent_path() / "image-000.png";
    }
    ExpectPixelsOf(page, DecodedPixels(image, c.samples == 3), c.tolerance, c.what);
  }
}

// The same for the pipelines that decide per image: automatic colour (one
// sheet of each kind), split sheets (each half its own page and file) and
// two output streams (bilevel TIFF and grey JPEG from every side): every
// page handed over equals its own file, exactly or within the JPEG loss.
// Automatic colour into TIFF writes its grey and colour pages as the client
// asked (uncompressed), not as the program's own settings say, so exactly.
TEST_F(VtApiBatchTest, EachImageOfAPerImagePipelineIsThatOfItsFile) {
  Begin("sheets 1 kind=bw\n");
  const auto grey = [&] {
    ASSERT_EQ(Long(TAG_SAMPLESPERPIXEL, 1), 0);
    ASSERT_EQ(Long(TAG_BITSPERSAMPLE, 8), 0);
  };
  const struct {
    const char* what;
    const char* sheets;
    std::function<void()> settings;
    std::size_t pages;
    bool uncompressedTiff = false;  // no JPEG in TIFF, pixels exact
  } cases[] = {
      {"automatic colour into TIFF", "sheet kind=colour\nsheet kind=grey\nsheet kind=bw\n",
       [&] { ASSERT_EQ(Long(TAG_AUTOPAGETYPE, 1), 0); }, 3, true},
      {"automatic colour into BMP", "sheet kind=colour\nsheet kind=grey\nsheet kind=bw\n",
       [&] {
         ASSERT_EQ(Long(TAG_AUTOPAGETYPE, 1), 0);
         ASSERT_EQ(Long(2, 1), 0);
       },
       3},
      {"sheets split left and right", "sheets 2 kind=grey\n",
       [&] {
         grey();
         ASSERT_EQ(Long(7, 1), 0);
         ASSERT_EQ(Long(8, 1), 0);
       },
       4},
      {"sheets split top and bottom", "sheets 2 kind=grey\n",
       [&] {
         grey();
         ASSERT_EQ(Long(7, 1), 0);
         ASSERT_EQ(Long(8, 0), 0);
       },
       4},
      {"two output streams", "sheets 1 kind=grey\n",
       [&] {
         ASSERT_EQ(Long(TAG_SCANTYPE, PIX_SCANTYPE_DUPLEX), 0);
         ASSERT_EQ(Long(11, 1), 0);
         ASSERT_EQ(Long(25, 1), 0);
         ASSERT_EQ(Long(27, 1), 0);
         ASSERT_EQ(Long(28, 0), 0);  // TIFF
         ASSERT_EQ(Long(29, 3), 0);  // JPEG
         for (uint32_t id : {12u, 14u}) ASSERT_EQ(Long(id, IMAGETYPE_BW), 0);
         for (uint32_t id : {13u, 15u}) ASSERT_EQ(Long(id, IMAGETYPE_GRAY8), 0);
         for (uint32_t id = 16; id <= 19; ++id) ASSERT_EQ(Long(id, 200), 0);
       },
       4},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Feed(c.sheets);
    Load();
    AsClient([&] { Session(); });
    const fs::path out = folder_ / "out" / std::to_string(++n) / "scan.tif";
    std::filesystem::create_directories(out.parent_path());
    ASSERT_EQ(Text(1, out.string()), 0);
    ASSERT_EQ(Long(68, 1), 0);  // TIFF colour and grey pages uncompressed
    ASSERT_EQ(Long(69, 1), 0);
    ASSERT_EQ(Long(TAG_AUTOPAGETYPE, 0), 0);  // the scanner keeps what the case before set
    c.settings();
    client_.pages.clear();
    ASSERT_EQ(Scan(), 0);
    ASSERT_EQ(client_.pages.size(), c.pages);
    std::set<std::string> files;
    for (const Page& page : client_.pages) {
      files.insert(page.file);
      const std::string info = vd::test::RunTool({"tiffinfo", page.file}).out;
      const bool jpeg = fs::path(page.file).extension() == ".jpg" ||
                        info.find("Compression Scheme: JPEG") != std::string::npos;
      if (c.uncompressedTiff && page.bits * page.samples > 1) {
        EXPECT_NE(info.find("Compression Scheme: None"), std::string::npos) << page.file << "\n" << info;
        EXPECT_FALSE(jpeg) << page.file;
        ExpectPixelsOf(page, DecodedPixels(page.file, page.samples == 3), 0, page.file);
        continue;
      }
      ExpectPixelsOf(page, DecodedPixels(page.file, page.samples == 3), jpeg ? 4 : 0, page.file);
    }
    EXPECT_EQ(files.size(), c.pages) << "a file for every image";
  }
}

// Modes 2-4 put the scanned pages into an existing TIFF file: behind its
// last page, in front of the start page, or in place of the pages from the
// start page on (running past its end); its other pages stay as they were.
TEST_F(VtApiBatchTest, PagesGoIntoAnExistingTiffFile) {
  Begin("sheets 2 kind=bw\n");
  const fs::path file = folder_ / "out" / "doc.tif";
  constexpr int S = 0;  // a scanned page
  struct Case {
    const char* what;
    uint32_t request;
    int32_t startPage;
    std::vector<int> widths;
  } cases[] = {
      {"mode 2 adds behind the last page", WM_VTAPI_SCAN_MODE2, 2, {41, 42, 43, S, S}},
      {"mode 3 inserts before the start page", WM_VTAPI_SCAN_MODE3, 2, {41, S, S, 42, 43}},
      {"mode 3 with start page 0 inserts in front", WM_VTAPI_SCAN_MODE3, 0, {S, S, 41, 42, 43}},
      {"mode 3 past the end adds behind", WM_VTAPI_SCAN_MODE3, 9, {41, 42, 43, S, S}},
      {"mode 4 replaces from the start page", WM_VTAPI_SCAN_MODE4, 1, {S, S, 43}},
      {"mode 4 runs past the end", WM_VTAPI_SCAN_MODE4, 3, {41, 42, S, S}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> tiffcp = {"tiffcp"};
    for (int i = 0; i < 3; ++i) {
      const std::string piece = (folder_ / ("p" + std::to_string(i) + ".tif")).string();
      vd::test::RunToolChecked({"convert", "-size", std::to_string(41 + i) + "x30", "xc:white", "-monochrome", piece});
      tiffcp.push_back(piece);
    }
    tiffcp.push_back(file.string());
    fs::remove(file);
    vd::test::RunToolChecked(tiffcp);
    Feed("sheets 2 kind=bw\n");
    Load();
    AsClient([&] { Session(); });
    // The name without its extension: the server completes it.
    ASSERT_EQ(Text(1, (folder_ / "out" / "doc").string()), 0) << c.what;
    ASSERT_EQ(Long(99, c.startPage), 0) << c.what;
    client_.pages.clear();
    EXPECT_EQ(Scan(c.request), 0) << c.what;
    ASSERT_EQ(client_.pages.size(), 2u) << c.what;
    for (const Page& p : client_.pages) EXPECT_EQ(p.file, file.string()) << c.what;
    std::vector<int> widths = scancommands::testing::PageWidths(file);
    for (int& w : widths)
      if (w > 100) w = S;
    EXPECT_EQ(widths, c.widths) << c.what;
    EXPECT_EQ(Files(folder_ / "out"), std::vector<fs::path>{file}) << c.what << ": no file left beside it";
  }
}

// An engine that can put pages into a PDF file and records where it is
// asked to put them.
class EditingEngine final : public CPageliftPdfEngine {
 public:
  EditingEngine() { capabilities_ |= kPdfCanInsert | kPdfCanAppend | kPdfCanReplace; }
  int InsertPagesRetry(std::string_view target, std::string_view, std::string_view, int after, std::string_view,
                       std::string_view, std::string_view, int first, int count, int) override {
    calls.push_back(fs::path(target).filename().string() + " insert after " + std::to_string(after) + " " +
                    std::to_string(first) + "+" + std::to_string(count));
    return 1;
  }
  int ReplacePagesRetry(std::string_view target, std::string_view, std::string_view, int from, std::string_view,
                        std::string_view, std::string_view, int first, int count, int) override {
    calls.push_back(fs::path(target).filename().string() + " replace from " + std::to_string(from) + " " +
                    std::to_string(first) + "+" + std::to_string(count));
    return 1;
  }
  std::vector<std::string> calls;
};

// Modes 2-4 on a PDF file: the pass's pages are gathered in a PDF of their
// own and then put into the file by the engine, behind its last page, in
// front of the start page or over the pages from it on.
TEST_F(VtApiBatchTest, PagesGoIntoAnExistingPdfFileThroughTheEngine) {
  auto engine = std::make_unique<EditingEngine>();
  EditingEngine& edits = *engine;
  const UsedPdfEngine pdf(std::move(engine));
  Begin("sheets 2 kind=bw\n");
  const fs::path file = folder_ / "out" / "doc.pdf";
  const auto output = [&](int32_t start) {
    ASSERT_EQ(Text(1, file.string()), 0);
    ASSERT_EQ(Long(2, 2), 0);
    ASSERT_EQ(Long(5, 1), 0);
    ASSERT_EQ(Long(99, start), 0);
  };
  output(0);
  ASSERT_EQ(Scan(), 0);
  ASSERT_EQ(scancommands::testing::PageCount(file), 2) << "the document the cases add to";
  using Calls = std::vector<std::string>;
  struct Case {
    const char* what;
    uint32_t request;
    int32_t startPage;
    Calls calls;
  } cases[] = {
      {"mode 2 adds behind the last page", WM_VTAPI_SCAN_MODE2, 1, {"doc.pdf insert after 2 1+2"}},
      {"mode 3 inserts before the start page", WM_VTAPI_SCAN_MODE3, 2, {"doc.pdf insert after 1 1+2"}},
      {"mode 3 with start page 0 inserts in front", WM_VTAPI_SCAN_MODE3, 0, {"doc.pdf insert after 0 1+2"}},
      {"mode 4 replaces from the start page", WM_VTAPI_SCAN_MODE4, 1, {"doc.pdf replace from 1 1+2"}},
      {"mode 4 runs past the end", WM_VTAPI_SCAN_MODE4, 2, {"doc.pdf replace from 2 1+1", "doc.pdf insert after 2 2+1"}},
      {"mode 4 past the end adds behind", WM_VTAPI_SCAN_MODE4, 3, {"doc.pdf insert after 2 1+2"}},
  };
  for (const Case& c : cases) {
    Feed("sheets 2 kind=bw\n");
    Load();
    AsClient([&] { Session(); });
    output(c.startPage);
    edits.calls.clear();
    client_.pages.clear();
    EXPECT_EQ(Scan(c.request), 0) << c.what;
    EXPECT_EQ(edits.calls, c.calls) << c.what;
    ASSERT_EQ(client_.pages.size(), 2u) << c.what;
    for (const Page& p : client_.pages) EXPECT_EQ(p.file, file.string()) << c.what;
    EXPECT_EQ(Files(folder_ / "out"), std::vector<fs::path>{file}) << c.what << ": the pages' own PDF is gone";
    EXPECT_EQ(scancommands::testing::PageCount(file), 2) << c.what << ": only the engine changes the file";
  }
  // Turned pages are copied one by one into their file: not into this one.
  Feed("sheets 2 kind=bw\n");
  Load();
  AsClient([&] { Session(); });
  output(1);
  ASSERT_EQ(Long(9, 1), 0);
  edits.calls.clear();
  client_.pages.clear();
  EXPECT_EQ(Scan(WM_VTAPI_SCAN_MODE2), VTAPI_ERR_MODE);
  EXPECT_TRUE(edits.calls.empty());
  EXPECT_TRUE(client_.pages.empty());
  EXPECT_EQ(scancommands::testing::PageCount(file), 2);
}

// Pages inserted into or put over an existing file are corrections in the
// data logs; pages added behind its last page are not.
TEST_F(VtApiBatchTest, InsertedAndReplacedPagesAreCorrectionsInTheLogs) {
  const std::string sheets = "sheet kind=bw barcode=6:\"INV-0042\"@120,300\n";
  Begin(sheets);
  const fs::path file = folder_ / "out" / "doc.tif";
  ASSERT_EQ(Text(1, file.string()), 0);
  ASSERT_EQ(Long(5, 1), 0);
  ASSERT_EQ(Scan(), 0);  // a file of one page
  struct Case {
    const char* what;
    uint32_t request;
    bool marked;
  } cases[] = {
      {"mode 2", WM_VTAPI_SCAN_MODE2, false},
      {"mode 3", WM_VTAPI_SCAN_MODE3, true},
      {"mode 4", WM_VTAPI_SCAN_MODE4, true},
  };
  for (const Case& c : cases) {
    Feed(sheets);
    Load();
    AsClient([&] { Session(); });
    const fs::path log = folder_ / (std::string(c.what) + ".csv");
    ASSERT_EQ(Text(1, file.string()), 0);
    ASSERT_EQ(Long(1691, 1), 0);  // the scanner reads barcodes
    ASSERT_EQ(Long(70, 1), 0);
    ASSERT_EQ(Text(72, log.string()), 0);
    ASSERT_EQ(Long(99, 1), 0);
    EXPECT_EQ(Scan(c.request), 0) << c.what;
    const std::string lines = vd::test::ReadFile(log);
    EXPECT_NE(lines.find("INV-0042"), std::string::npos) << c.what << lines;
    EXPECT_EQ(lines.find("---correct---") != std::string::npos, c.marked) << c.what << lines;
  }
}

// Mode 2 on a name that holds no file scans a new file, as mode 1 does.
TEST_F(VtApiBatchTest, ModeTwoWithoutAFileMakesOne) {
  Begin("sheets 2 kind=bw\n");
  EXPECT_EQ(Scan(WM_VTAPI_SCAN_MODE2), 0);
  EXPECT_EQ(scancommands::testing::PageCount(folder_ / "out" / "scan.tif"), 2);
}

TEST_F(VtApiBatchTest, ExistingMultiPageFileIsTheClientsQuestion) {
  Begin("sheets 2 kind=bw\n");
  ASSERT_EQ(Long(5, 1), 0);
  { std::ofstream(folder_ / "out" / "scan.tif") << "old"; }
  client_.fileExists = -1;  // cancel
  EXPECT_EQ(Scan(), VTAPI_ERR_CANCELLED);
  EXPECT_EQ(vd::test::ReadFile(folder_ / "out" / "scan.tif"), "old") << "nothing overwritten";
  client_.fileExists = 1;
  Feed("sheets 2 kind=bw\n");
  Load();
  EXPECT_EQ(Scan(), 0);
  EXPECT_EQ(scancommands::testing::PageCount(folder_ / "out" / "scan.tif"), 2);
}

}  // namespace
}  // namespace vorta3::api
