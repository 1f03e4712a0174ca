// Banded print jobs onto a printer that writes a PDF file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include "imagingkit/kit_limits.h"
#include "imagingkit/pixm_paint.h"
#include "imagingkit/pixm_print.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace vd::pixkit {
namespace {

// Qt allows one application object per process and keeps references to argc and argv, so all of
// them are static and outlive every test.
QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "pixkit_print_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}

// Gives each test its own settings, a small two-tone page and a path for the PDF. Tests that need
// another page build it with GreyPage and free it themselves.
class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    pdf = vd::test::TestPath("print.pdf").string();
    ASSERT_EQ(PixmSettingsNew(&settings, 0), PIX_OK);
    // An 8 x 8 page: black left half, white right half.
    std::vector<uint8_t> pixels;
    // Pixels go in row by row, one byte each: every row is four times 0, then four times 255, 64
    // bytes in all.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) pixels.push_back(x < 4 ? 0 : 255);
    page = GreyPage(8, 8, pixels);
    ASSERT_NE(page, nullptr);
  }
  // An 8-bit grey page of the given rows, or null.
  static PIXM_PAGE GreyPage(int width, int height, const std::vector<uint8_t>& pixels) {
    // The tags describe the buffer before its pixels are stored: one 8-bit sample per pixel, with
    // 0 as black. A page that cannot be finished is freed here; a finished one belongs to the
    // caller.
    PIXM_PAGE made = nullptr;
    if (PixmPageNew(&made) != PIX_OK) return nullptr;
    PixmPageSet(made, TAG_IMAGEWIDTH, width);
    PixmPageSet(made, TAG_IMAGELENGTH, height);
    PixmPageSet(made, TAG_BITSPERSAMPLE, 8);
    PixmPageSet(made, TAG_SAMPLESPERPIXEL, 1);
    PixmPageSet(made, TAG_PHOTOMETRICINTERPRETATION, PIX_PHOTOMETRIC_BLACK_IS_ZERO);
    if (PixmPageStore(made, pixels.data(), pixels.size()) != PIX_OK || PixmPageEnd(made) != PIX_OK) {
      PixmPageFree(made);
      return nullptr;
    }
    return made;
  }
  void TearDown() override {
    PixmPageFree(page);
    PixmSettingsFree(settings);
    // Removing a file that does not exist is no error, which matters for the tests that write no
    // PDF.
    std::filesystem::remove(pdf);
  }
  std::string pdf;
  PIXM_PAGE page = nullptr;
  PIXM_SETTINGS settings = nullptr;
};

TEST_F(PrintTest, PagesArePaintedBandByBandOntoSheets) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  // At 72 dpi a device pixel is one PDF point, so the picture rendered below at 72 dpi has pixels
  // of the same size as the ones painted.
  printer.setResolution(72);
  QPainter painter;
  // The painter has to be active before the job takes it, and beginning it on the printer also
  // opens the first sheet.
  ASSERT_TRUE(painter.begin(&printer));
  PixmPrintJob* job = nullptr;
  intptr_t accel = -1;
  ASSERT_EQ(PixmPrintGetAccel("Any Printer,driver,port", &accel), PIX_OK);
  ASSERT_EQ(PixmPrintJobNew(&job), PIX_OK);
  ASSERT_EQ(PixmPrintJobSet(job, 4139, accel), PIX_OK);
  ASSERT_EQ(PixmPrintJobSetPainter(job, &painter), PIX_OK);
  const PixRect whole{0, 0, 200, 200};
  // The second round makes PageStart ask the printer for a new sheet, which the first page does
  // not need.
  for (int sheet = 0; sheet < 2; ++sheet) {
    ASSERT_EQ(PixmPrintJobPageStart(job, 0), PIX_OK);
    for (int band = 0; band < 2; ++band) {
      // Right and bottom edges are exclusive, so the bands cover rows 0 to 99 and 100 to 199
      // without overlap. Both get the same destination; the band does the cutting.
      const PixRect b{0, band * 100, 200, band * 100 + 100};
      int32_t paint = 0;
      ASSERT_EQ(PixmPrintJobBandStart(job, &b, &paint), PIX_OK);
      ASSERT_EQ(paint, 1);
      ASSERT_EQ(PixmPrintJobPaint(job, page, settings, &whole), PIX_OK);
      ASSERT_EQ(PixmPrintJobBandDone(job), PIX_OK);
    }
    ASSERT_EQ(PixmPrintJobPageDone(job), PIX_OK);
  }
  ASSERT_EQ(PixmPrintJobDone(job, 0), PIX_OK);
  // The job goes first because it needs an active painter. Ending the painter then completes the
  // PDF, which the tools below read.
  ASSERT_TRUE(painter.end());

  const std::string info = vd::test::RunTool({"pdfinfo", pdf}).out;
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos);
  // The label is six characters long, and atoi skips the blanks between it and the number.
  EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 2);
  // The left half of the first sheet's painted square is dark, the right light.
  const std::string pgm = vd::test::RunTool({"pdftoppm", "-f", "1", "-l", "1", "-r", "72", "-gray", "-x", "0", "-y", "0", "-W", "200", "-H", "200", pdf}).out;
  ASSERT_GT(pgm.size(), 200u * 200u);
  // The picture is a text header followed by one byte per pixel. Counting 40,000 bytes back from
  // the end finds the first pixel whatever the header's length; at(50, 150) then reads byte 30,050
  // from there.
  const size_t header = pgm.size() - 200u * 200u;
  const auto at = [&](int x, int y) { return static_cast<uint8_t>(pgm[header + static_cast<size_t>(y) * 200 + x]); };
  EXPECT_LT(at(50, 150), 60);
  EXPECT_GT(at(150, 150), 200);
}

// A band as large as a whole sheet at the printer's resolution (as the
// program hands it) is drawn strip by strip: what is held at once is a
// strip's bitmap, not the sheet's (an A4 sheet at 1200 dpi is half a
// gigabyte at four bytes a pixel), and the strips join without a seam.
TEST_F(PrintTest, ASheetAtPrinterResolutionIsDrawnInStrips) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  printer.setResolution(1200);
  // Full page mode puts the origin at the sheet's corner and makes the device size cover the
  // margins, so the band really is the whole sheet.
  printer.setFullPage(true);
  QPainter painter;
  ASSERT_TRUE(painter.begin(&printer));
  const int32_t width = painter.device()->width(), height = painter.device()->height();
  // Without this guard the test could pass on a sheet that fits one strip and prove nothing.
  ASSERT_GT(int64_t{width} * height * 4, kPrintStripBytes * 8) << "a sheet far larger than a strip";
  PixmPrintJob* job = nullptr;
  ASSERT_EQ(PixmPrintJobNew(&job), PIX_OK);
  ASSERT_EQ(PixmPrintJobSetPainter(job, &painter), PIX_OK);
  ASSERT_EQ(PixmPrintJobPageStart(job, 0), PIX_OK);
  const PixRect sheet{0, 0, width, height};
  int32_t paint = 0;
  ASSERT_EQ(PixmPrintJobBandStart(job, &sheet, &paint), PIX_OK);
  // Paint takes the settings as an argument, so changing them after the band has started still
  // counts.
  ASSERT_EQ(PixmSettingsSet(settings, TAG_SCALE_X, 0, PIXM_SCALE_FIT, 0), PIX_OK);
  ASSERT_EQ(PixmSettingsSet(settings, TAG_SCALE_Y, 0, PIXM_FIT_PAGE, 0), PIX_OK);
  ASSERT_EQ(PixmPrintJobPaint(job, page, settings, &sheet), PIX_OK);
  ASSERT_EQ(PixmPrintJobBandDone(job), PIX_OK);
  ASSERT_EQ(PixmPrintJobPageDone(job), PIX_OK);
  ASSERT_EQ(PixmPrintJobDone(job, 0), PIX_OK);
  ASSERT_TRUE(painter.end());

  // Every image in the file is at most a strip.
  const std::string list = vd::test::RunTool({"pdfimages", "-list", pdf}).out;
  int images = 0;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    int page_no = 0, num = 0, w = 0, h = 0;
    std::string type;
    // The column titles and the dashes under them do not parse as numbers, so just the rows that
    // describe an image are counted.
    if (!(fields >> page_no >> num >> type >> w >> h)) continue;
    ++images;
    // Measured at four bytes a pixel, as the job holds a strip in memory, whatever form the PDF
    // stores it in.
    EXPECT_LE(int64_t{w} * h * 4, kPrintStripBytes) << line;
  }
  // An empty list would pass the loop above, and a single image would mean the band was not split.
  EXPECT_GT(images, 1);
  // The square page fills the sheet's width (and so the top 70% of its
  // height): dark left half, light right half, all the way down, across
  // every join.
  const std::string pgm = vd::test::RunTool({"pdftoppm", "-r", "20", "-gray", pdf}).out;
  std::istringstream header(pgm);
  std::string magic;
  int w20 = 0, h20 = 0, maxval = 0;
  ASSERT_TRUE(header >> magic >> w20 >> h20 >> maxval) << "a grey picture of the sheet";
  ASSERT_GT(w20, 0);
  ASSERT_GT(h20, 0);
  // Pixels are found from the end again, this time with the size taken from the header.
  const size_t start = pgm.size() - static_cast<size_t>(w20) * static_cast<size_t>(h20);
  const auto at = [&](int x, int y) {
    return static_cast<uint8_t>(pgm[start + static_cast<size_t>(y) * static_cast<size_t>(w20) + static_cast<size_t>(x)]);
  };
  // Stopping at 60% of the height keeps the samples clear of the page's lower edge. One picture
  // row stands for about 60 device rows, so this shows a lost strip; single rows are compared in
  // StripsJoinExactly.
  for (int y = 0; y < h20 * 6 / 10; ++y) {
    EXPECT_LT(at(w20 / 4, y), 60) << "row " << y;
    EXPECT_GT(at(w20 * 3 / 4, y), 200) << "row " << y;
  }
}

// The strips of a band are the band painted at once, pixel for pixel: a
// page scaled by an uneven ratio onto a band several strips high.
TEST_F(PrintTest, StripsJoinExactly) {
  std::vector<uint8_t> pixels;
  // As 37 is odd, the 35 values are all different (pixel 7 gives 259 % 256 = 3), so a shifted or
  // swapped row cannot pass unnoticed.
  for (int i = 0; i < 35; ++i) pixels.push_back(static_cast<uint8_t>(i * 37 % 256));
  PIXM_PAGE odd = GreyPage(7, 5, pixels);
  ASSERT_NE(odd, nullptr);
  ASSERT_EQ(PixmSettingsSet(settings, TAG_SCALE_X, 0, PIXM_SCALE_FIT, 0), PIX_OK);
  ASSERT_EQ(PixmSettingsSet(settings, TAG_SCALE_Y, 0, PIXM_FIT_PAGE, 0), PIX_OK);
  constexpr int kWidth = 3001, kHeight = 3999;
  // The band takes 48,003,996 bytes. More than two full strips means at least one join lies away
  // from both ends.
  ASSERT_GT(int64_t{kWidth} * kHeight * 4, kPrintStripBytes * 2) << "three strips or more";
  const PixRect band{0, 0, kWidth, kHeight};
  // The target is 2977 by 3987 pixels for a 7 by 5 page, about 425.3 by 797.4 per source pixel.
  // Neither is whole, so any rounding that depended on the strip would show.
  const PixRect dest{11, 7, kWidth - 13, kHeight - 5};

  QImage whole(kWidth, kHeight, QImage::Format_RGB32);
  whole.fill(Qt::white);
  PixSurface surface{reinterpret_cast<uint32_t*>(whole.bits()), kWidth, kHeight,
                     static_cast<int32_t>(whole.bytesPerLine())};
  // The reference is the same paint call the job makes, but with the whole band as surface and
  // clip.
  ASSERT_GE(PixmRectPaint(&surface, odd, settings, 0, &dest, &band, nullptr, 0, PIXM_PAINT_RECT, 0, nullptr), 0);

  QImage sheet(kWidth, kHeight, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  {
    // The inner scope ends the painter before the rows of the image are read. An image has no
    // further sheets, and one page needs none.
    QPainter painter(&sheet);
    PixmPrintJob* job = nullptr;
    ASSERT_EQ(PixmPrintJobNew(&job), PIX_OK);
    ASSERT_EQ(PixmPrintJobSetPainter(job, &painter), PIX_OK);
    ASSERT_EQ(PixmPrintJobPageStart(job, 0), PIX_OK);
    int32_t paint = 0;
    ASSERT_EQ(PixmPrintJobBandStart(job, &band, &paint), PIX_OK);
    ASSERT_EQ(PixmPrintJobPaint(job, odd, settings, &dest), PIX_OK);
    ASSERT_EQ(PixmPrintJobBandDone(job), PIX_OK);
    ASSERT_EQ(PixmPrintJobPageDone(job), PIX_OK);
    ASSERT_EQ(PixmPrintJobDone(job, 0), PIX_OK);
  }
  PixmPageFree(odd);
  // Rows are compared over all four bytes of each pixel. The counter moves only when a row
  // differs, and the first five are reported by number.
  int wrong_rows = 0;
  for (int y = 0; y < kHeight; ++y)
    if (std::memcmp(whole.constScanLine(y), sheet.constScanLine(y), static_cast<size_t>(kWidth) * 4) != 0 &&
        ++wrong_rows <= 5)
      ADD_FAILURE() << "row " << y << " differs";
  EXPECT_EQ(wrong_rows, 0);
}

TEST_F(PrintTest, CallsOutOfOrderAreRefused) {
  PixmPrintJob* job = nullptr;
  ASSERT_EQ(PixmPrintJobNew(&job), PIX_OK);
  const PixRect band{0, 0, 10, 10};
  int32_t paint = 0;
  EXPECT_EQ(PixmPrintJobPageStart(job, 0), PIX_ERR_SEQUENCE);  // no painter yet
  // A refused call leaves the state alone, so each of these still meets an idle job.
  EXPECT_EQ(PixmPrintJobBandStart(job, &band, &paint), PIX_ERR_SEQUENCE);
  EXPECT_EQ(PixmPrintJobPaint(job, page, settings, &band), PIX_ERR_SEQUENCE);
  EXPECT_EQ(PixmPrintJobBandDone(job), PIX_ERR_SEQUENCE);
  EXPECT_EQ(PixmPrintJobPageDone(job), PIX_ERR_SEQUENCE);
  EXPECT_EQ(PixmPrintJobSet(job, 9999, 0), PIX_ERR_TAG_UNKNOWN);
  QPainter idle;
  EXPECT_EQ(PixmPrintJobSetPainter(job, &idle), PIX_ERR_PARAM);  // not painting on anything
  EXPECT_EQ(PixmPrintJobAbort(job, 0), PIX_OK);
  // The first Abort removed the job from the live set, so the stale address is turned away without
  // being read.
  EXPECT_EQ(PixmPrintJobAbort(job, 0), PIX_ERR_HANDLE);
  // Memory that was never a job is refused in the same way, because its address is not in the set.
  int junk[4] = {};
  EXPECT_EQ(PixmPrintJobPageStart(reinterpret_cast<PixmPrintJob*>(junk), 0), PIX_ERR_HANDLE);
}

}  // namespace
}  // namespace vd::pixkit
