// Where a client's scanned pages end up, member by member of the batch
// pipelines and mode by mode: the pixels handed over are those the files
// hold at the pages' places, the pages already in a file stay as they were,
// the data-log lines name each page as it is stored, and the page limit
// counts down on the scanner.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testing/tool_run.h"
#include "vorta3/api/server/vtapi_batch_test_support.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "vorta3/services/ocr/textlift_library.h"
#include "vorta3/services/pdf/com_pdf_engine.h"
#include "vorta3/services/pdf/pagelift_pdf_engine.h"
#include "vorta3/services/pdf/pdf_test_support.h"
#include "vorta3/services/scanner/scan_settings.h"
#include "vorta3/settings/datalog/log_csv.h"

namespace vorta3::api {
namespace {

using namespace batchtest;

// What the scanner delivers.
struct Kind {
  const char* sheet;  // SimScanner's kind
  int samples, bits;
};
constexpr Kind kBilevel{"bw", 1, 1};
constexpr Kind kGrey{"grey", 1, 8};
constexpr Kind kColour{"colour", 3, 8};

// The settings of a case of the tables below, set as the client sets them.
using Settings = std::vector<std::pair<uint32_t, int32_t>>;
const Settings kTwoStreams = {{TAG_SCANTYPE, PIX_SCANTYPE_DUPLEX}, {11, 1}, {25, 1}, {27, 1}, {28, 0}, {29, 0},
                              {12, IMAGETYPE_BW}, {14, IMAGETYPE_BW}, {13, IMAGETYPE_GRAY8}, {15, IMAGETYPE_GRAY8},
                              {16, 200}, {17, 200}, {18, 200}, {19, 200}};

// Each page of a PDF file as an image file, in page order, with whether
// its image is stored as JPEG (pdfimages: one image a page).
struct PdfImage {
  fs::path file;
  bool jpeg = false;
};
std::vector<PdfImage> PdfPageImages(const fs::path& pdf, const fs::path& dir) {
  fs::create_directories(dir);
  std::vector<PdfImage> images;
  if (!vd::test::RunToolChecked({"pdfimages", "-png", pdf.string(), (dir / "img").string()})) return images;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  // "page num type width height color comp bpc enc ...": two lines of heading.
  std::istringstream list(vd::test::RunTool({"pdfimages", "-list", pdf.string()}).out);
  std::string line;
  std::vector<bool> jpeg;
  for (int skip = 0; skip < 2 && std::getline(list, line); ++skip) {
  }
  while (std::getline(list, line)) {
    std::istringstream words(line);
    std::string word, encoding;
    for (int i = 0; i < 9 && words >> word; ++i) encoding = word;
    jpeg.push_back(encoding == "jpeg");
  }
  for (std::size_t i = 0; i < files.size(); ++i) images.push_back({files[i], i < jpeg.size() && jpeg[i]});
  return images;
}

class VtApiBatchPlacesTest : public VtApiBatchTest {
 protected:
  // A fresh feeder and session for the next case, writing to `out` with
  // pages of `kind`; grey and colour pages go into TIFF uncompressed.
  void NextCase(const std::string& sheets, const fs::path& out, const Kind& kind) {
    Feed(sheets);
    Load();
    AsClient([&] { Session(); });
    fs::create_directories(out.parent_path());
    ASSERT_EQ(Text(1, out.string()), 0);
    ASSERT_EQ(Long(TAG_SAMPLESPERPIXEL, kind.samples), 0);
    ASSERT_EQ(Long(TAG_BITSPERSAMPLE, kind.bits), 0);
    ASSERT_EQ(Long(68, 1), 0);
    ASSERT_EQ(Long(69, 1), 0);
    client_.pages.clear();
    // Each case's debug log in a folder of its own.
    caseLog_ = folder_ / "logs" / std::to_string(++cases_);
    fs::create_directories(caseLog_);
    SetAppLogTarget(caseLog_, &clock_);
  }
  // The program's debug log of the case, the part moved aside first.
  std::string CaseLog() const {
    return vd::test::ReadFile(caseLog_ / "Vorta3App0.log") + vd::test::ReadFile(caseLog_ / "Vorta3App.log");
  }
  // `count` sheets of `kind`, each with a barcode of its own.
  static std::string Sheets(int count, const Kind& kind) {
    std::string sheets;
    for (int i = 1; i <= count; ++i)
      sheets += std::string("sheet kind=") + kind.sheet + " barcode=6:\"INV-000" + std::to_string(i) + "\"@120,300\n";
    return sheets;
  }

  fs::path caseLog_;
  int cases_ = 0;
};

// Multi-page PDF documents from every member that writes them: the images
// of the documents, page by page and file by file, are the pages the client
// received, in the order it received them, each with the file it is in.
TEST_F(VtApiBatchPlacesTest, MultiPagePdfPagesAreThoseHandedOver) {
  const UsedPdfEngine pdf(std::make_unique<CPageliftPdfEngine>());
  Begin("sheets 1 kind=bw\n");
  const struct {
    const char* what;
    std::string sheets;
    Kind kind;
    int multiPage, perFile, turned, autoColour;
    std::vector<int> pagesPerFile;
    const char* member;  // the pipeline's first log line
  } cases[] = {
      {"bilevel pages", "sheets 3 kind=bw\n", kBilevel, 1, 2, 0, 0, {3}, "ScanBatch4PDF: Start"},
      {"grey pages", "sheets 3 kind=grey\n", kGrey, 1, 2, 0, 0, {3}, "ScanBatch4PDF: Start"},
      {"colour pages", "sheets 3 kind=colour\n", kColour, 1, 2, 0, 0, {3}, "ScanBatch4PDF: Start"},
      {"two pages a file", "sheets 3 kind=bw\n", kBilevel, 2, 2, 0, 0, {2, 1}, "ScanBatch4PDF: Start"},
      {"turned pages copied one by one", "sheets 3 kind=bw\n", kBilevel, 1, 2, 1, 0, {3},
       "ScanBatchWithFromPixm: Start"},
      {"turned pages, two a file", "sheets 3 kind=bw\n", kBilevel, 2, 2, 1, 0, {2, 1}, "ScanBatchWithFromPixm: Start"},
      {"automatic colour", "sheet kind=colour\nsheet kind=grey\nsheet kind=bw\n", kBilevel, 1, 2, 0, 1, {3},
       "ScanAutoColor: Start"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = folder_ / "out" / std::to_string(++n) / "doc.pdf";
    NextCase(c.sheets, out, c.kind);
    ASSERT_EQ(Long(2, 2), 0);
    ASSERT_EQ(Long(5, c.multiPage), 0);
    ASSERT_EQ(Long(6, c.perFile), 0);
    ASSERT_EQ(Long(9, c.turned), 0);
    ASSERT_EQ(Long(TAG_AUTOPAGETYPE, c.autoColour), 0);
    // Pictures at the scan's resolution (the standard compact document
    // keeps colour and grey pictures at 200 dpi at most).
    ASSERT_EQ(Long(65, 0), 0);
    ASSERT_EQ(Scan(), 0);
    ASSERT_EQ(Long(TAG_AUTOPAGETYPE, 0), 0);  // the scanner keeps it for the next case
    EXPECT_NE(CaseLog().find(c.member), std::string::npos) << CaseLog();
    const auto files = Files(out.parent_path());
    ASSERT_EQ(files.size(), c.pagesPerFile.size());
    std::size_t page = 0;
    for (std::size_t f = 0; f < files.size(); ++f) {
      EXPECT_EQ(scancommands::testing::PageCount(files[f]), c.pagesPerFile[f]) << files[f];
      const auto images = PdfPageImages(files[f], folder_ / "images" / std::to_string(n) / std::to_string(f));
      ASSERT_EQ(images.size(), static_cast<std::size_t>(c.pagesPerFile[f])) << files[f];
      for (const PdfImage& image : images) {
        ASSERT_LT(page, client_.pages.size());
        const Page& handed = client_.pages[page++];
        EXPECT_EQ(handed.file, files[f].string());
        ExpectPixelsOf(handed, DecodedPixels(image.file, handed.samples == 3), image.jpeg ? 4 : 0,
                       image.file.string());
      }
    }
    EXPECT_EQ(page, client_.pages.size()) << "every page handed over is in a file";
  }
}

// A TIFF file of three pages of its own, each telling itself apart.
struct OldTiff {
  std::vector<fs::path> pieces;
  fs::path file;
};
OldTiff MakeOldTiff(const fs::path& folder, const fs::path& file) {
  OldTiff old{{}, file};
  std::vector<std::string> tiffcp = {"tiffcp"};
  for (int i = 0; i < 3; ++i) {
    const fs::path piece = folder / ("old" + std::to_string(i) + ".tif");
    vd::test::RunToolChecked({"convert", "-size", std::to_string(41 + i) + "x30", "xc:white", "-fill", "black",
                              "-draw", "rectangle 2,2," + std::to_string(8 + 6 * i) + ",20", "-monochrome",
                              piece.string()});
    old.pieces.push_back(piece);
    tiffcp.push_back(piece.string());
  }
  tiffcp.push_back(file.string());
  fs::remove(file);
  vd::test::RunToolChecked(tiffcp);
  return old;
}

// Places in a file after a scan: 0, 1, 2 the file's own pages, kScanned
// + k the k-th page scanned.
constexpr int kScanned = 100;

// Modes 2-4 into a TIFF file, with pages of each depth: every page of the
// file afterwards is, in its place, either one of its own pages unchanged
// or the scanned page the client received for it, pixel for pixel.
TEST_F(VtApiBatchPlacesTest, ScannedPagesAreThoseInTheTiffFileAtTheirPlaces) {
  Begin("sheets 1 kind=bw\n");
  const fs::path file = folder_ / "out" / "doc.tif";
  const int S0 = kScanned, S1 = kScanned + 1, S2 = kScanned + 2, S3 = kScanned + 3;
  const struct {
    const char* what;
    uint32_t request;
    int32_t startPage;
    Kind kind;
    int colourCompression;
    std::vector<int> places;
    Settings settings = {};
    std::string sheets = "";  // else two sheets of the kind
  } cases[] = {
      {"mode 2, bilevel", WM_VTAPI_SCAN_MODE2, 2, kBilevel, 1, {0, 1, 2, S0, S1}},
      {"mode 3 before page 2, bilevel", WM_VTAPI_SCAN_MODE3, 2, kBilevel, 1, {0, S0, S1, 1, 2}},
      {"mode 3 in front, bilevel", WM_VTAPI_SCAN_MODE3, 0, kBilevel, 1, {S0, S1, 0, 1, 2}},
      {"mode 3 past the end, bilevel", WM_VTAPI_SCAN_MODE3, 9, kBilevel, 1, {0, 1, 2, S0, S1}},
      {"mode 4 from page 1, bilevel", WM_VTAPI_SCAN_MODE4, 1, kBilevel, 1, {S0, S1, 2}},
      {"mode 4 past the end, bilevel", WM_VTAPI_SCAN_MODE4, 3, kBilevel, 1, {0, 1, S0, S1}},
      {"mode 3 before page 3, grey", WM_VTAPI_SCAN_MODE3, 3, kGrey, 1, {0, 1, S0, S1, 2}},
      {"mode 4 from page 2, colour", WM_VTAPI_SCAN_MODE4, 2, kColour, 1, {0, S0, S1}},
      {"mode 2, colour as JPEG", WM_VTAPI_SCAN_MODE2, 1, kColour, 6, {0, 1, 2, S0, S1}},
      {"mode 3 before page 2, automatic colour", WM_VTAPI_SCAN_MODE3, 2, kColour, 1, {0, S0, S1, 1, 2},
       {{TAG_AUTOPAGETYPE, 1}}, "sheet kind=colour\nsheet kind=bw\n"},
      {"mode 4 from page 2, split sheets", WM_VTAPI_SCAN_MODE4, 2, kGrey, 1, {0, S0, S1, S2, S3}, {{7, 1}, {8, 1}}},
      {"mode 3 in front, turned pages", WM_VTAPI_SCAN_MODE3, 1, kBilevel, 1, {S0, S1, 0, 1, 2}, {{9, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const OldTiff old = MakeOldTiff(folder_, file);
    std::vector<std::vector<uint8_t>> oldPixels;
    for (const fs::path& piece : old.pieces) oldPixels.push_back(DecodedPixels(piece, false));
    // The name without its extension: the server completes it.
    const std::string sheets = c.sheets.empty() ? std::string("sheets 2 kind=") + c.kind.sheet + "\n" : c.sheets;
    NextCase(sheets, folder_ / "out" / "doc", c.kind);
    ASSERT_EQ(Long(68, c.colourCompression), 0);
    ASSERT_EQ(Long(99, c.startPage), 0);
    for (const auto& [id, value] : c.settings) ASSERT_EQ(Long(id, value), 0) << id;
    ASSERT_EQ(Scan(c.request), 0);
    ASSERT_EQ(Long(TAG_AUTOPAGETYPE, 0), 0);  // the scanner keeps it for the next case
    const auto scanned = std::count_if(c.places.begin(), c.places.end(), [](int p) { return p >= kScanned; });
    ASSERT_EQ(client_.pages.size(), static_cast<std::size_t>(scanned));
    ASSERT_EQ(scancommands::testing::PageCount(file), static_cast<int>(c.places.size()));
    for (std::size_t at = 0; at < c.places.size(); ++at) {
      const std::string page = file.string() + "[" + std::to_string(at) + "]";
      const int place = c.places[at];
      if (place < kScanned) {
        EXPECT_EQ(DecodedPixels(page, false), oldPixels[static_cast<std::size_t>(place)]) << page;
        continue;
      }
      const Page& handed = client_.pages[static_cast<std::size_t>(place - kScanned)];
      EXPECT_EQ(handed.file, file.string());
      ExpectPixelsOf(handed, DecodedPixels(page, handed.samples == 3), c.colourCompression == 6 ? 4 : 0, page);
    }
    EXPECT_EQ(Files(folder_ / "out"), std::vector<fs::path>{file}) << "no file left beside it";
  }
}

// Modes 2-4 into a PDF document of the program's own, edited by Folvex:
// the document's pages afterwards are its own pages unchanged and the
// scanned pages as the client received them, each in its place.
TEST_F(VtApiBatchPlacesTest, ScannedPagesAreThoseInThePdfFileAtTheirPlaces) {
  ASSERT_TRUE(pdftest::RegisterFolvex(folder_ / "home"));
  const UsedPdfEngine pdf(std::make_unique<CComPdfEngine>());
  constexpr int kEdits = kPdfCanInsert | kPdfCanAppend | kPdfCanReplace;
  ASSERT_EQ(g_PdfAccess.GetCapabilities() & kEdits, kEdits) << "Folvex edits pages";
  Begin("sheets 1 kind=bw\n");
  const fs::path file = folder_ / "out" / "doc.pdf";
  const fs::path original = folder_ / "original.pdf";
  ASSERT_TRUE(pdftest::MakeOwnPdf(original, 3, 400, 300, 100));
  const auto oldImages = PdfPageImages(original, folder_ / "images" / "original");
  ASSERT_EQ(oldImages.size(), 3u);
  std::vector<std::vector<uint8_t>> oldPixels;
  for (const PdfImage& image : oldImages) oldPixels.push_back(DecodedPixels(image.file, false));
  const int S0 = kScanned, S1 = kScanned + 1;
  const struct {
    const char* what;
    uint32_t request;
    int32_t startPage;
    std::vector<int> places;
    Kind kind = kBilevel;
  } cases[] = {
      {"mode 2 adds behind the last page", WM_VTAPI_SCAN_MODE2, 1, {0, 1, 2, S0, S1}},
      {"mode 3 inserts grey pages before page 2", WM_VTAPI_SCAN_MODE3, 2, {0, S0, S1, 1, 2}, kGrey},
      {"mode 3 inserts before page 2", WM_VTAPI_SCAN_MODE3, 2, {0, S0, S1, 1, 2}},
      {"mode 3 inserts in front", WM_VTAPI_SCAN_MODE3, 0, {S0, S1, 0, 1, 2}},
      {"mode 4 replaces from page 1", WM_VTAPI_SCAN_MODE4, 1, {S0, S1, 2}},
      {"mode 4 runs past the end", WM_VTAPI_SCAN_MODE4, 3, {0, 1, S0, S1}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file);
    fs::copy_file(original, file);
    NextCase(std::string("sheets 2 kind=") + c.kind.sheet + "\n", file, c.kind);
    ASSERT_EQ(Long(2, 2), 0);
    ASSERT_EQ(Long(5, 1), 0);
    ASSERT_EQ(Long(99, c.startPage), 0);
    ASSERT_EQ(Scan(c.request), 0);
    ASSERT_EQ(client_.pages.size(), 2u);
    EXPECT_TRUE(pdftest::QpdfCheck(file));
    const auto images = PdfPageImages(file, folder_ / "images" / std::to_string(++n));
    ASSERT_EQ(images.size(), c.places.size());
    for (std::size_t at = 0; at < c.places.size(); ++at) {
      const int place = c.places[at];
      if (place < kScanned) {
        EXPECT_EQ(DecodedPixels(images[at].file, false), oldPixels[static_cast<std::size_t>(place)]) << at;
        continue;
      }
      const Page& handed = client_.pages[static_cast<std::size_t>(place - kScanned)];
      EXPECT_EQ(handed.file, file.string());
      ExpectPixelsOf(handed, DecodedPixels(images[at].file, handed.samples == 3), images[at].jpeg ? 4 : 0,
                     images[at].file.string());
    }
    EXPECT_EQ(Files(folder_ / "out"), std::vector<fs::path>{file}) << "the pages' own PDF is gone";
  }
}

// The recognition library that reports what it was given as its text,
// while a test runs.
struct RecognitionStandIn {
  RecognitionStandIn() : loaded(OcrLibrary().Load(vd::platform::LibraryFolder() / "textlift_standin")) {}
  ~RecognitionStandIn() { OcrLibrary().Unload(); }
  RecognitionStandIn(const RecognitionStandIn&) = delete;
  RecognitionStandIn& operator=(const RecognitionStandIn&) = delete;
  const bool loaded;
};

// A data log's records as the normal form writes them, one after another:
// each the date and time as the reader takes them, the page's reference
// and its text (line breaks as LF), each ending with one LF.
struct Record {
  std::string reference, text;
};
void ExpectRecords(const std::string& log, const std::vector<Record>& records) {
  std::size_t at = 0;
  for (const Record& r : records) {
    SCOPED_TRACE(r.reference);
    ASSERT_LT(at, log.size()) << "a record missing";
    ASSERT_EQ(log[at], '"') << log.substr(at);
    const std::size_t comma = log.find("\",\"", at);
    ASSERT_NE(comma, std::string::npos) << log.substr(at);
    const std::string dateTime = log.substr(at + 1, comma - at - 1);
    EXPECT_TRUE(datalog::IsDateTimeField(dateTime)) << dateTime;
    std::string text = r.text;
    for (std::size_t crlf; (crlf = text.find("\r\n")) != std::string::npos;) text.erase(crlf, 1);
    const std::string expected = "\"" + dateTime + "\",\"" + r.reference + "\",\"" + text + "\"\n";
    ASSERT_EQ(log.substr(at, expected.size()), expected);
    at += expected.size();
  }
  EXPECT_EQ(log.substr(at), "") << "no more records";
}

// The barcode and OCR data logs of every member: one record a page handed
// over, in that order, naming the page as it is stored (the file, and "(n)"
// for page n > 1 of a multi-page file; pages inserted or put over others
// marked as corrections), with the barcode read on its sheet and the text
// recognised on the page (the one the client received).
TEST_F(VtApiBatchPlacesTest, EveryMemberWritesTheDataLogLinesOfItsPages) {
  const UsedPdfEngine pdf(std::make_unique<CPageliftPdfEngine>());
  const RecognitionStandIn ocr;
  ASSERT_TRUE(ocr.loaded);
  Begin("sheets 1 kind=bw\n");
  const std::string C = "---correct---";
  const struct {
    const char* what;
    const char* member;  // a line of the pipeline's own in the debug log
    const char* name;
    Kind kind;
    int sheets;
    Settings settings;
    uint32_t request;
    std::vector<std::string> suffixes;  // behind each page's file
    std::vector<int> sheetOf;           // the sheet whose barcode each page has (0: none)
    bool oldFile = false;               // a TIFF file of three pages is there
    // The sheet's recognised text is logged with its first half (the OCR
    // data log lets go of it after each record).
    bool halves = false;
  } cases[] = {
      {"a TIFF file a page", "ScanBatch: Start", "scan.tif", kBilevel, 3, {}, WM_VTAPI_SCAN_MODE1, {"", "", ""}, {1, 2, 3}},
      {"one TIFF file", "ScanBatch: Start", "scan.tif", kBilevel, 3, {{5, 1}}, WM_VTAPI_SCAN_MODE1, {"", "(2)", "(3)"}, {1, 2, 3}},
      {"a PDF file a page", "ScanBatch: Start", "scan.pdf", kBilevel, 3, {{2, 2}}, WM_VTAPI_SCAN_MODE1, {"", "", ""}, {1, 2, 3}},
      {"one PDF file", "ScanBatch4PDF: Start", "scan.pdf", kBilevel, 3, {{2, 2}, {5, 1}}, WM_VTAPI_SCAN_MODE1, {"", "(2)", "(3)"}, {1, 2, 3}},
      {"automatic colour", "ScanAutoColorWithFromPixm: Start", "scan.tif", kColour, 2, {{TAG_AUTOPAGETYPE, 1}}, WM_VTAPI_SCAN_MODE1, {"", ""}, {1, 2}},
      {"BMP pages copied", "ScanBatchWithFromPixm: Start", "scan.bmp", kBilevel, 2, {{2, 1}}, WM_VTAPI_SCAN_MODE1, {"", ""}, {1, 2}},
      {"turned pages into one PDF file", "ScanBatch4PDFWithFromPixm: Start", "scan.pdf", kBilevel, 2, {{2, 2}, {5, 1}, {9, 1}}, WM_VTAPI_SCAN_MODE1,
       {"", "(2)"}, {1, 2}},
      {"turned pages, a PDF file each", "ScanBatchWithFromPixm: Start", "scan.pdf", kBilevel, 2, {{2, 2}, {9, 1}}, WM_VTAPI_SCAN_MODE1, {"", ""},
       {1, 2}},
      {"automatic colour, turned", "ScanAutoColorWithFromPixm: Start", "scan.tif", kColour, 2, {{TAG_AUTOPAGETYPE, 1}, {9, 1}}, WM_VTAPI_SCAN_MODE1,
       {"", ""}, {1, 2}},
      {"automatic colour into one PDF file", "ScanAutoColor: Start", "scan.pdf", kColour, 2, {{TAG_AUTOPAGETYPE, 1}, {2, 2}, {5, 1}},
       WM_VTAPI_SCAN_MODE1, {"", "(2)"}, {1, 2}},
      {"split sheets", "ScanBatchWithFromPixm: Start", "scan.tif", kGrey, 2, {{7, 1}, {8, 1}}, WM_VTAPI_SCAN_MODE1, {"", "", "", ""}, {1, 1, 2, 2},
       false, true},
      // Only the first stream's front image reads the barcode.
      {"two output streams", "ScanMultiStreamWithFromPixm: PageScanned Start", "scan.tif", kGrey, 1, kTwoStreams, WM_VTAPI_SCAN_MODE1, {"", "", "", ""}, {1, 0, 0, 0}},
      {"mode 2 behind three pages", "ScanBatch: Start", "doc.tif", kBilevel, 2, {}, WM_VTAPI_SCAN_MODE2, {"(4)", "(5)"}, {1, 2}, true},
      {"mode 3 before page 2", "ScanBatch: Start", "doc.tif", kBilevel, 2, {{99, 2}}, WM_VTAPI_SCAN_MODE3, {C + "(2)", C + "(3)"}, {1, 2},
       true},
      {"mode 3 in front", "ScanBatch: Start", "doc.tif", kBilevel, 2, {{99, 1}}, WM_VTAPI_SCAN_MODE3, {C, C + "(2)"}, {1, 2}, true},
      {"mode 4 from page 3", "ScanBatch: Start", "doc.tif", kBilevel, 2, {{99, 3}}, WM_VTAPI_SCAN_MODE4, {C + "(3)", C + "(4)"}, {1, 2},
       true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = folder_ / "out" / std::to_string(++n) / c.name;
    fs::create_directories(out.parent_path());
    if (c.oldFile) MakeOldTiff(folder_, out);
    const fs::path barcodes = folder_ / ("barcodes" + std::to_string(n) + ".csv");
    const fs::path texts = folder_ / ("texts" + std::to_string(n) + ".csv");
    NextCase(Sheets(c.sheets, c.kind), out, c.kind);
    ASSERT_EQ(Long(1691, 1), 0);  // the scanner reads barcodes
    ASSERT_EQ(Long(70, 1), 0);
    ASSERT_EQ(Text(72, barcodes.string()), 0);
    ASSERT_EQ(Long(89, 1), 0);  // OCR on every page
    ASSERT_EQ(Long(71, 1), 0);
    ASSERT_EQ(Text(73, texts.string()), 0);
    for (const auto& [id, value] : c.settings) ASSERT_EQ(Long(id, value), 0) << id;
    ASSERT_EQ(Scan(c.request), 0);
    for (const auto& [id, value] : c.settings)
      if (id == TAG_AUTOPAGETYPE || id == TAG_SCANTYPE) Long(id, 0);  // the scanner keeps them
    EXPECT_NE(CaseLog().find(c.member), std::string::npos);
    ASSERT_EQ(client_.pages.size(), c.suffixes.size());
    std::vector<Record> barcodeRecords, textRecords;
    for (std::size_t i = 0; i < client_.pages.size(); ++i) {
      const Page& page = client_.pages[i];
      const std::string code = c.sheetOf[i] == 0 ? "" : "INV-000" + std::to_string(c.sheetOf[i]);
      EXPECT_EQ(page.barcode, code);
      EXPECT_NE(page.ocr, "") << "the page's recognised text";
      barcodeRecords.push_back({page.file + c.suffixes[i], code});
      textRecords.push_back({page.file + c.suffixes[i], c.halves && i % 2 == 1 ? "" : page.ocr});
    }
    ExpectRecords(vd::test::ReadFile(barcodes), barcodeRecords);
    ExpectRecords(vd::test::ReadFile(texts), textRecords);
  }
}

// A page limit of 3 on five sheets, in every member: the scanner's tag
// 1404 holds 3, 2 and 1 while the three sheets are scanned (for every page
// the sheet makes), no fourth sheet is fed, and the tag is 0 again after
// the batch.
TEST_F(VtApiBatchPlacesTest, ThePageLimitCountsDownInEveryMember) {
  const UsedPdfEngine pdf(std::make_unique<CPageliftPdfEngine>());
  maxPages_ = 3;
  Begin("sheets 1 kind=bw\n");
  client_.readLimit = true;
  const struct {
    const char* what;
    const char* name;
    Kind kind;
    Settings settings;
    uint32_t request;
    std::vector<int32_t> tags;  // as each page is handed over
    std::size_t rest = 2;       // pages of the two sheets left (0: not looked at)
  } cases[] = {
      {"a TIFF file a page", "scan.tif", kBilevel, {}, WM_VTAPI_SCAN_MODE1, {3, 2, 1}},
      {"one TIFF file", "scan.tif", kBilevel, {{5, 1}}, WM_VTAPI_SCAN_MODE1, {3, 2, 1}},
      {"a PDF file a page", "scan.pdf", kBilevel, {{2, 2}}, WM_VTAPI_SCAN_MODE1, {3, 2, 1}},
      {"one PDF file", "scan.pdf", kBilevel, {{2, 2}, {5, 1}}, WM_VTAPI_SCAN_MODE1, {3, 2, 1}},
      {"automatic colour", "scan.tif", kColour, {{TAG_AUTOPAGETYPE, 1}}, WM_VTAPI_SCAN_MODE1, {3, 2, 1}},
      {"BMP pages copied", "scan.bmp", kBilevel, {{2, 1}}, WM_VTAPI_SCAN_MODE1, {3, 2, 1}},
      {"turned pages into one PDF file", "scan.pdf", kBilevel, {{2, 2}, {5, 1}, {9, 1}}, WM_VTAPI_SCAN_MODE1,
       {3, 2, 1}},
      {"turned pages, a PDF file each", "scan.pdf", kBilevel, {{2, 2}, {9, 1}}, WM_VTAPI_SCAN_MODE1, {3, 2, 1}},
      {"automatic colour, turned", "scan.tif", kColour, {{TAG_AUTOPAGETYPE, 1}, {9, 1}}, WM_VTAPI_SCAN_MODE1,
       {3, 2, 1}},
      {"split sheets", "scan.tif", kGrey, {{7, 1}, {8, 1}}, WM_VTAPI_SCAN_MODE1, {3, 3, 2, 2, 1, 1}, 4},
      // Every image of a multi-stream sheet is a pass of its own: the
      // batch ends within the first sheet.
      {"two output streams", "scan.tif", kGrey, kTwoStreams, WM_VTAPI_SCAN_MODE1, {3, 2, 1}, 0},
      {"mode 2", "scan.tif", kBilevel, {}, WM_VTAPI_SCAN_MODE2, {3, 2, 1}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = folder_ / "out" / std::to_string(++n) / c.name;
    fs::create_directories(out.parent_path());
    if (c.request == WM_VTAPI_SCAN_MODE2) MakeOldTiff(folder_, out);
    NextCase(std::string("sheets 5 kind=") + c.kind.sheet + "\n", out, c.kind);
    for (const auto& [id, value] : c.settings) ASSERT_EQ(Long(id, value), 0) << id;
    ASSERT_EQ(Scan(c.request), 0);
    for (const auto& [id, value] : c.settings)
      if (id == TAG_AUTOPAGETYPE || id == TAG_SCANTYPE) Long(id, 0);  // the scanner keeps them
    std::vector<int32_t> tags;
    for (const Page& p : client_.pages) tags.push_back(p.pageLimitTag);
    EXPECT_EQ(tags, c.tags);
    intptr_t tag = -1;
    VorPixTagGetLong(&g_ScannerDriver, 1404, 0, &tag);
    EXPECT_EQ(tag, 0) << "reset after the batch";
    // The two sheets left are still in the feeder: the next batch takes
    // them, counting down from the limit again.
    if (c.rest == 0) continue;
    const fs::path rest = out.parent_path() / ("rest" + out.extension().string());
    ASSERT_EQ(Text(1, rest.string()), 0);
    client_.pages.clear();
    ASSERT_EQ(Scan(c.request == WM_VTAPI_SCAN_MODE2 ? WM_VTAPI_SCAN_MODE1 : c.request), 0);
    ASSERT_EQ(client_.pages.size(), c.rest);
    EXPECT_EQ(client_.pages.front().pageLimitTag, 3);
    EXPECT_EQ(client_.pages.back().pageLimitTag, 2);
  }
}

// A page limit that ends a multi-stream batch between the images of one
// sheet: the batch ends as a success with the pages it was allowed, the
// rest of that sheet goes out with it unscanned, and the next batch begins
// with the next sheet, each image in its own stream's format and file.
TEST_F(VtApiBatchPlacesTest, APageLimitWithinASheetLeavesTheNextBatchWhole) {
  maxPages_ = 3;
  Begin("sheets 1 kind=bw\n");
  const fs::path out = folder_ / "out" / "scan.tif";
  NextCase(Sheets(3, kGrey), out, kGrey);
  ASSERT_EQ(Long(1691, 1), 0);  // the scanner reads barcodes: they tell the sheets apart
  ASSERT_EQ(Long(70, 1), 0);
  ASSERT_EQ(Text(72, (folder_ / "barcodes.csv").string()), 0);
  for (const auto& [id, value] : kTwoStreams) ASSERT_EQ(Long(id, value), 0) << id;
  for (const std::string sheet : {"INV-0001", "INV-0002"}) {
    SCOPED_TRACE(sheet);
    client_.pages.clear();
    ASSERT_EQ(Scan(), 0);
    ASSERT_EQ(client_.pages.size(), 3u);
    // Front first stream, front second stream, back first stream.
    const uint32_t bits[] = {1, 8, 1};
    for (std::size_t i = 0; i < 3; ++i) {
      const Page& page = client_.pages[i];
      EXPECT_EQ(page.barcode, i == 0 ? sheet : "") << i;
      EXPECT_EQ(page.bits, bits[i]) << i;
      ExpectPixelsOf(page, DecodedPixels(page.file, false), 0, page.file);
    }
  }
}

// Turned pages (a quarter turn and a half turn), on either side of a duplex
// sheet and as the halves of a split sheet, into TIFF, BMP and PDF: the
// client receives each page as its file holds it, turned.
TEST_F(VtApiBatchPlacesTest, TurnedPagesAreHandedOverAsWritten) {
  const UsedPdfEngine pdf(std::make_unique<CPageliftPdfEngine>());
  Begin("sheets 1 kind=bw\n");
  const struct {
    const char* what;
    const char* name;
    int turn;  // 1 a quarter, 2 a half
    Settings settings;
    std::size_t pages;
  } cases[] = {
      {"TIFF, a quarter", "scan.tif", 1, {}, 1},
      {"TIFF, a half", "scan.tif", 2, {}, 1},
      {"TIFF, a quarter, both sides", "scan.tif", 1, {{TAG_SCANTYPE, PIX_SCANTYPE_DUPLEX}}, 2},
      {"TIFF, a half, both sides", "scan.tif", 2, {{TAG_SCANTYPE, PIX_SCANTYPE_DUPLEX}}, 2},
      {"TIFF, a quarter, split", "scan.tif", 1, {{7, 1}, {8, 1}}, 2},
      {"TIFF, a half, split", "scan.tif", 2, {{7, 1}, {8, 0}}, 2},
      {"BMP, a quarter", "scan.bmp", 1, {{2, 1}}, 1},
      {"BMP, a quarter, both sides", "scan.bmp", 1, {{2, 1}, {TAG_SCANTYPE, PIX_SCANTYPE_DUPLEX}}, 2},
      {"BMP, a half, split", "scan.bmp", 2, {{2, 1}, {7, 1}, {8, 1}}, 2},
      {"PDF, a quarter", "scan.pdf", 1, {{2, 2}}, 1},
      {"PDF, a quarter, split", "scan.pdf", 1, {{2, 2}, {7, 1}, {8, 1}}, 2},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = folder_ / "out" / std::to_string(++n) / c.name;
    NextCase("sheets 1 kind=bw\n", out, kBilevel);
    ASSERT_EQ(Long(9, 1), 0);
    ASSERT_EQ(Long(10, c.turn), 0);
    for (const auto& [id, value] : c.settings) ASSERT_EQ(Long(id, value), 0) << id;
    ASSERT_EQ(Scan(), 0);
    for (const auto& [id, value] : c.settings)
      if (id == TAG_SCANTYPE) Long(id, 0);  // the scanner keeps it
    ASSERT_EQ(client_.pages.size(), c.pages);
    for (std::size_t i = 0; i < c.pages; ++i) {
      const Page& page = client_.pages[i];
      fs::path image = page.file;
      if (out.extension() == ".pdf") {
        const auto images = PdfPageImages(page.file, folder_ / "images" / std::to_string(n) / std::to_string(i));
        ASSERT_EQ(images.size(), 1u);
        image = images[0].file;
      }
      ExpectPixelsOf(page, DecodedPixels(image, false), 0, page.file);
    }
  }
}

// The OCR of a client's scans is the client's: its switch, its area (in
// 1/1200 inch) and its language, whatever the program's own settings say;
// the text goes to the client with the page and into the OCR data log.
TEST_F(VtApiBatchPlacesTest, TheClientsOcrSettingsDecide) {
  const RecognitionStandIn ocr;
  ASSERT_TRUE(ocr.loaded);
  // The program's own OCR: off, over another area, in another language.
  vd::platform::WriteProfileInt("General", "OCRLogFileEnable", 0);
  for (const char* key : {"OCRbPosX", "OCRbPosY"}) vd::platform::WriteProfileInt("General", key, 0);
  for (const char* key : {"OCRePosX", "OCRePosY"}) vd::platform::WriteProfileInt("General", key, 600);
  vd::platform::WriteProfileInt("General", "OCRLanguage", 2);
  Begin("sheets 1 kind=bw\n");
  const struct {
    const char* what;
    uint32_t request;
    int32_t on;
    const char* text;  // what the recognition was given, as it reports it
  } cases[] = {
      {"a batch", WM_VTAPI_SCAN_MODE1, 1, "w=300 h=600 bpl=40 dpi=300 kind=1 mode=8 option=3"},
      {"one page", WM_VTAPI_START_PAGE, 1, "w=300 h=600 bpl=40 dpi=300 kind=1 mode=8 option=3"},
      {"a batch without OCR", WM_VTAPI_SCAN_MODE1, 0, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = folder_ / "out" / std::to_string(++n) / "scan.tif";
    const fs::path texts = folder_ / ("texts" + std::to_string(n) + ".csv");
    NextCase("sheets 1 kind=bw\n", out, kBilevel);
    ASSERT_EQ(Long(89, c.on), 0);
    ASSERT_EQ(Long(71, 1), 0);
    ASSERT_EQ(Text(73, texts.string()), 0);
    ASSERT_EQ(Long(91, 11), 0);
    const int32_t area[] = {0, 0, 1200, 2400};
    for (uint32_t id = 92; id <= 95; ++id) ASSERT_EQ(Long(id, area[id - 92]), 0) << id;
    ASSERT_EQ(Scan(c.request), 0);
    ASSERT_EQ(client_.pages.size(), 1u);
    const std::string handed = client_.pages[0].ocr;
    EXPECT_EQ(handed.substr(0, handed.find(" black=")), c.text);
    const std::string log = vd::test::ReadFile(texts);
    if (c.on == 0) {
      EXPECT_EQ(log, "") << "no record while OCR is off";
      continue;
    }
    ExpectRecords(log, {{c.request == WM_VTAPI_START_PAGE ? "ScanPage" : client_.pages[0].file, handed}});
  }
}

}  // namespace
}  // namespace vorta3::api
