// Printing kit pages into PDF files and reading them back with poppler's
// tools.
#include "vorta3/services/print/print_job.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <filesystem>
#include <memory>

#include "imagingkit/pixm.h"
#include "testing/file_size_limit.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace vorta3::print {
namespace {

namespace fs = std::filesystem;

QApplication& App() {
  static int argc = 1;
  static char name[] = "vorta3_print_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// A grey page at 300 dpi: white, with a black square at [x0, x1) x [y0, y1).
struct TestPage {
  PIXM_PAGE page = nullptr;
  TestPage(int width, int height, int x0, int y0, int x1, int y1) {
    PixmPageNew(&page);
    PixmPageSet(page, TAG_IMAGEWIDTH, width);
    PixmPageSet(page, TAG_IMAGELENGTH, height);
    PixmPageSet(page, TAG_BITSPERSAMPLE, 8);
    PixmPageSet(page, TAG_SAMPLESPERPIXEL, 1);
    PixmPageSet(page, TAG_PHOTOMETRICINTERPRETATION, PIX_PHOTOMETRIC_BLACK_IS_ZERO);
    PixmPageSet(page, TAG_XRESOLUTION, PixmPackRational(300, 1));
    PixmPageSet(page, TAG_YRESOLUTION, PixmPackRational(300, 1));
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = 0;
    PixmPageStore(page, pixels.data(), pixels.size());
    PixmPageEnd(page);
  }
  ~TestPage() { PixmPageFree(page); }
};

// A 600 dpi printer whose whole sheet, 4800 x 6400 pixels, is printable,
// writing a PDF file.
PrinterFactory PdfPrinter(const fs::path& file) {
  return [file](const PrinterRecord& record) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(file.string()));
    printer->setResolution(record.resolution.value_or(600));
    printer->setFullPage(true);
    printer->setPageSize(QPageSize(QSizeF(8.0, 6400.0 / 600.0), QPageSize::Inch, {}, QPageSize::ExactMatch));
    return printer;
  };
}

PrinterBlob Blob(std::vector<uint8_t> bytes) { return std::make_shared<const std::vector<uint8_t>>(std::move(bytes)); }

class PrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    pdf_ = vd::test::TestPath("print.pdf");
    record_ = {"Test Printer", "pdf", "file", 1, std::nullopt, std::nullopt, std::nullopt, 1, 600, std::nullopt, std::nullopt};
  }
  void TearDown() override { fs::remove(pdf_); }

  int Pages() const {
    std::string info = vd::test::RunTool({"pdfinfo", pdf_.string()}).out;
    size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
  }
  // The first sheet at 60 dpi in grey: one value per 10 printer pixels.
  std::string Sheet() const {
    return vd::test::RunTool({"pdftoppm", "-f", "1", "-l", "1", "-r", "60", "-gray", pdf_.string()}).out;
  }
  static int Grey(const std::string& pgm, int x, int y) {
    // "P5\n480 640\n255\n"
    size_t header = pgm.size() - 480u * 640u;
    return static_cast<uint8_t>(pgm[header + static_cast<size_t>(y) * 480 + static_cast<size_t>(x)]);
  }

  fs::path pdf_;
  PrinterRecord record_;
};

TEST_F(PrintJobTest, ActualSizePageIsCentredAsTheArithmeticSays) {
  // Black at page pixels 300..600 in both directions; at 2:1 with the page
  // moved 150 left and 100 up, printer pixels 450..1050 across, 500..1100 down.
  TestPage page(2550, 3300, 300, 300, 600, 600);
  CPrintState state(PdfPrinter(pdf_));
  state.PrintPrePare(std::nullopt);
  ASSERT_EQ(state.PrintStartDoc(Blob(MakeDevMode(record_)), Blob(MakeDevNames(record_)), true), 0);
  EXPECT_EQ(state.CancelDialog(), nullptr) << "no cancel window while scanning";
  ASSERT_EQ(state.PrintPage(page.page), 0);
  ASSERT_EQ(state.PrintEndDoc(), 0);

  ASSERT_EQ(Pages(), 1);
  std::string sheet = Sheet();
  ASSERT_GE(sheet.size(), 480u * 640u);
  EXPECT_LT(Grey(sheet, 75, 80), 60);    // inside
  EXPECT_GT(Grey(sheet, 40, 80), 200);   // printer x 400: page x 275
  EXPECT_GT(Grey(sheet, 110, 80), 200);  // printer x 1100: page x 625
  EXPECT_GT(Grey(sheet, 75, 45), 200);   // printer y 450: page y 275
  EXPECT_LT(Grey(sheet, 75, 55), 60);    // printer y 550: page y 325
}

TEST_F(PrintJobTest, FitAndOneToOneModes) {
  TestPage page(2550, 3300, 0, 0, 1275, 3300);  // left half black
  {
    CPrintState state(PdfPrinter(pdf_));
    state.PrintPrePare(32787);
    ASSERT_EQ(state.PrintStartDoc(Blob(MakeDevMode(record_)), Blob(MakeDevNames(record_)), true), 0);
    ASSERT_EQ(state.PrintPage(page.page), 0);
    ASSERT_EQ(state.PrintEndDoc(), 0);
    std::string sheet = Sheet();
    // Fitted to the sheet's height: 6400 / 3300 of the page; black ends near 2473 printer pixels.
    EXPECT_LT(Grey(sheet, 200, 300), 60);
    EXPECT_GT(Grey(sheet, 300, 300), 200);
  }
  {
    CPrintState state(PdfPrinter(pdf_));
    state.PrintPrePare(32788);
    ASSERT_EQ(state.PrintStartDoc(Blob(MakeDevMode(record_)), Blob(MakeDevNames(record_)), true), 0);
    ASSERT_EQ(state.PrintPage(page.page), 0);
    ASSERT_EQ(state.PrintEndDoc(), 0);
    std::string sheet = Sheet();
    // One page pixel per printer pixel: black ends at 1275.
    EXPECT_LT(Grey(sheet, 120, 300), 60);
    EXPECT_GT(Grey(sheet, 135, 300), 200);
  }
}

TEST_F(PrintJobTest, EveryPageOnASheetOfItsOwn) {
  TestPage page(600, 600, 0, 0, 10, 10);
  CPrintState state(PdfPrinter(pdf_));
  state.PrintPrePare(std::nullopt);
  ASSERT_EQ(state.PrintStartDoc(Blob(MakeDevMode(record_)), Blob(MakeDevNames(record_)), false), 0);
  ASSERT_NE(state.CancelDialog(), nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(state.PrintPage(page.page), 0);
  ASSERT_EQ(state.PrintEndDoc(), 0);
  EXPECT_EQ(state.CancelDialog(), nullptr);
  EXPECT_EQ(Pages(), 3);
}

TEST_F(PrintJobTest, CancelAbortsThePageAndLeavesNoDocument) {
  TestPage page(600, 600, 0, 0, 10, 10);
  CPrintState state(PdfPrinter(pdf_));
  state.PrintPrePare(std::nullopt);
  ASSERT_EQ(state.PrintStartDoc(Blob(MakeDevMode(record_)), Blob(MakeDevNames(record_)), false), 0);
  ASSERT_EQ(state.PrintPage(page.page), 0);
  // The user's click on the cancel window's button.
  QList<QPushButton*> buttons = state.CancelDialog()->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  buttons.front()->click();
  EXPECT_TRUE(state.Cancelled());
  EXPECT_EQ(state.PrintPage(page.page), -1);
  EXPECT_EQ(state.PrintEndDoc(), -1);
  EXPECT_FALSE(fs::exists(pdf_));
}

// Print to File (PDF), as the print dialog leaves it (a printer without a
// queue name, writing a file): kept in the printer blocks, it writes every
// page into the file chosen, in the colour chosen.
TEST_F(PrintJobTest, PrintToFileWritesThePagesIntoTheFileChosen) {
  QPrinter chosen(QPrinter::HighResolution);
  chosen.setOutputFormat(QPrinter::PdfFormat);
  chosen.setOutputFileName(QString::fromStdString(pdf_.string()));
  chosen.setColorMode(QPrinter::GrayScale);
  const PrinterRecord record = RecordOfPrinter(chosen);
  EXPECT_EQ(record.device, kFilePrinterName);
  EXPECT_EQ(record.port, pdf_.string());
  EXPECT_EQ(record.colour, 1);
  const auto back = ReadPrinterRecord(MakeDevMode(record), MakeDevNames(record));
  ASSERT_TRUE(back);
  const std::unique_ptr<QPrinter> made = MakeSystemPrinter(*back);
  EXPECT_EQ(made->outputFormat(), QPrinter::PdfFormat);
  EXPECT_EQ(made->colorMode(), QPrinter::GrayScale);

  // Black at page pixels 0..1200 of a letter page: the top left of the sheet.
  TestPage page(2550, 3300, 0, 0, 1200, 1200);
  CPrintState state;  // the program's own printers
  state.PrintPrePare(32787);
  ASSERT_EQ(state.PrintStartDoc(Blob(MakeDevMode(record)), Blob(MakeDevNames(record)), true), 0);
  ASSERT_EQ(state.PrintPage(page.page), 0);
  ASSERT_EQ(state.PrintPage(page.page), 0);
  ASSERT_EQ(state.PrintEndDoc(), 0);
  EXPECT_EQ(Pages(), 2);
  const std::string drawn =
      vd::test::RunTool({"pdftoppm", "-f", "1", "-l", "1", "-r", "10", "-gray", pdf_.string()}).out;
  // "P5\n<w> <h>\n255\n", then the grey values: some dark (the square),
  // the last one light (the rest of the sheet).
  const std::size_t header = drawn.find("255\n");
  ASSERT_NE(header, std::string::npos);
  const std::string_view pixels = std::string_view(drawn).substr(header + 4);
  ASSERT_FALSE(pixels.empty());
  EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](char v) { return static_cast<uint8_t>(v) < 128; }))
      << "the black square is printed";
  EXPECT_GT(static_cast<uint8_t>(pixels.back()), 128) << "the rest of the sheet is white";
}

// A file the PDF writer could not write whole (the disk filled up: here a
// file-size limit) is a print that failed, not one that ended well, and the
// broken file is not left looking finished.
TEST_F(PrintJobTest, AFileThatCouldNotBeWrittenWholeIsAFailedPrint) {
  QPrinter chosen(QPrinter::HighResolution);
  chosen.setOutputFormat(QPrinter::PdfFormat);
  chosen.setOutputFileName(QString::fromStdString(pdf_.string()));
  const PrinterRecord record = RecordOfPrinter(chosen);
  TestPage page(2550, 3300, 0, 0, 1200, 1200);
  CPrintState state;
  state.PrintPrePare(32787);
  int ended = 0;
  {
    vd::test::FileSizeLimit limit(4096);
    ASSERT_EQ(state.PrintStartDoc(Blob(MakeDevMode(record)), Blob(MakeDevNames(record)), true), 0);
    state.PrintPage(page.page);
    ended = state.PrintEndDoc();
  }
  EXPECT_EQ(ended, -1);
  EXPECT_FALSE(std::filesystem::exists(pdf_));
}

TEST_F(PrintJobTest, MissingOrDamagedPrinterBlocksAreRefused) {
  CPrintState state(PdfPrinter(pdf_));
  state.PrintPrePare(std::nullopt);
  const PrinterBlob mode = Blob(MakeDevMode(record_));
  const PrinterBlob names = Blob(MakeDevNames(record_));
  EXPECT_EQ(state.PrintStartDoc(mode, nullptr, true), -1);
  EXPECT_EQ(state.PrintStartDoc(mode, Blob({1, 2, 3}), true), -1);
  EXPECT_EQ(state.PrintStartDoc(nullptr, names, true), -1);
  EXPECT_EQ(state.PrintStartDoc(Blob({1, 2, 3}), names, true), -1);
  EXPECT_FALSE(fs::exists(pdf_));

  CPrintState noPrinter([](const PrinterRecord&) { return std::unique_ptr<QPrinter>(); });
  EXPECT_EQ(noPrinter.PrintStartDoc(mode, names, true), -1);
  EXPECT_TRUE(noPrinter.Failed());
  TestPage page(10, 10, 0, 0, 1, 1);
  EXPECT_EQ(noPrinter.PrintPage(page.page), -1);
}

}  // namespace
}  // namespace vorta3::print
