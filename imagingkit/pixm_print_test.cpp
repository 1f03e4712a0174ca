// Banded print jobs onto a printer that writes a PDF file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>

#include "imagingkit/pixm_print.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace vd::pixkit {
namespace {

QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "pixkit_print_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    pdf = vd::test::TestPath("print.pdf").string();
    ASSERT_EQ(PixmPageNew(&page), PIX_OK);
    ASSERT_EQ(PixmSettingsNew(&settings, 0), PIX_OK);
    // An 8 x 8 page: black left half, white right half.
    PixmPageSet(page, TAG_IMAGEWIDTH, 8);
    PixmPageSet(page, TAG_IMAGELENGTH, 8);
    PixmPageSet(page, TAG_BITSPERSAMPLE, 8);
    PixmPageSet(page, TAG_SAMPLESPERPIXEL, 1);
    PixmPageSet(page, TAG_PHOTOMETRICINTERPRETATION, PIX_PHOTOMETRIC_BLACK_IS_ZERO);
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) pixels.push_back(x < 4 ? 0 : 255);
    ASSERT_EQ(PixmPageStore(page, pixels.data(), pixels.size()), PIX_OK);
    ASSERT_EQ(PixmPageEnd(page), PIX_OK);
  }
  void TearDown() override {
    PixmPageFree(page);
    PixmSettingsFree(settings);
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
  printer.setResolution(72);
  QPainter painter;
  ASSERT_TRUE(painter.begin(&printer));
  PixmPrintJob* job = nullptr;
  intptr_t accel = -1;
  ASSERT_EQ(PixmPrintGetAccel("Any Printer,driver,port", &accel), PIX_OK);
  ASSERT_EQ(PixmPrintJobNew(&job), PIX_OK);
  ASSERT_EQ(PixmPrintJobSet(job, 4139, accel), PIX_OK);
  ASSERT_EQ(PixmPrintJobSetPainter(job, &painter), PIX_OK);
  const PixRect whole{0, 0, 200, 200};
  for (int sheet = 0; sheet < 2; ++sheet) {
    ASSERT_EQ(PixmPrintJobPageStart(job, 0), PIX_OK);
    for (int band = 0; band < 2; ++band) {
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
  ASSERT_TRUE(painter.end());

  const std::string info = vd::test::RunTool({"pdfinfo", pdf}).out;
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos);
  EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 2);
  // The left half of the first sheet's painted square is dark, the right light.
  const std::string pgm = vd::test::RunTool({"pdftoppm", "-f", "1", "-l", "1", "-r", "72", "-gray", "-x", "0", "-y", "0", "-W", "200", "-H", "200", pdf}).out;
  ASSERT_GT(pgm.size(), 200u * 200u);
  const size_t header = pgm.size() - 200u * 200u;
  const auto at = [&](int x, int y) { return static_cast<uint8_t>(pgm[header + static_cast<size_t>(y) * 200 + x]); };
  EXPECT_LT(at(50, 150), 60);
  EXPECT_GT(at(150, 150), 200);
}

TEST_F(PrintTest, CallsOutOfOrderAreRefused) {
  PixmPrintJob* job = nullptr;
  ASSERT_EQ(PixmPrintJobNew(&job), PIX_OK);
  const PixRect band{0, 0, 10, 10};
  int32_t paint = 0;
  EXPECT_EQ(PixmPrintJobPageStart(job, 0), PIX_ERR_SEQUENCE);  // no painter yet
  EXPECT_EQ(PixmPrintJobBandStart(job, &band, &paint), PIX_ERR_SEQUENCE);
  EXPECT_EQ(PixmPrintJobPaint(job, page, settings, &band), PIX_ERR_SEQUENCE);
  EXPECT_EQ(PixmPrintJobBandDone(job), PIX_ERR_SEQUENCE);
  EXPECT_EQ(PixmPrintJobPageDone(job), PIX_ERR_SEQUENCE);
  EXPECT_EQ(PixmPrintJobSet(job, 9999, 0), PIX_ERR_TAG_UNKNOWN);
  QPainter idle;
  EXPECT_EQ(PixmPrintJobSetPainter(job, &idle), PIX_ERR_PARAM);  // not painting on anything
  EXPECT_EQ(PixmPrintJobAbort(job, 0), PIX_OK);
  EXPECT_EQ(PixmPrintJobAbort(job, 0), PIX_ERR_HANDLE);
  int junk[4] = {};
  EXPECT_EQ(PixmPrintJobPageStart(reinterpret_cast<PixmPrintJob*>(junk), 0), PIX_ERR_HANDLE);
}

}  // namespace
}  // namespace vd::pixkit
