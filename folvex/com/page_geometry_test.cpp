/*
 * Checks the page geometry functions on PdfPage objects built in memory, with no document behind
 * them. One test runs a table of boxes and angles through the three box readers, another watches
 * the changed bit in ref.state, and the last follows the angle and the crop box through storing
 * and reading back. Null pages are expected to give the error codes.
 */
#include "folvex/com/page_geometry.h"

#include <gtest/gtest.h>

namespace folvex {
namespace {

TEST(PageGeometry, VisibleBoxSizeAndMediaBox) {
  const struct {
    const char* what;
    std::array<float, 4> media, crop;
    bool hasCrop;
    int32_t rotate;
    std::array<float, 4> visible;
  } cases[] = {
      {"media only", {0, 0, 612, 792}, {}, false, 0, {0, 0, 612, 792}},
      {"crop inside media", {0, 0, 612, 792}, {10, 20, 300, 400}, true, 0, {10, 20, 300, 400}},
      {"crop beyond media", {0, 0, 612, 792}, {-5, -5, 700, 800}, true, 0, {0, 0, 612, 792}},
      {"turned 90", {0, 0, 612, 792}, {}, false, 90, {0, 0, 792, 612}},
      {"turned -90", {0, 0, 612, 792}, {}, false, -90, {0, 0, 792, 612}},
      {"reversed corners stay", {612, 792, 0, 0}, {}, false, 0, {612, 792, 0, 0}},
  };
  // The angle is written straight into the field, because PdfPageSetRotate would refuse the -90 of
  // one case.
  for (const auto& c : cases) {
    PdfPage page;
    page.mediaBoxF = c.media;
    page.cropBoxF = c.crop;
    page.hasCropBox = c.hasCrop;
    page.rotate = c.rotate;
    std::array<float, 4> box;
    ASSERT_EQ(PdfPageGetVisibleBox(&page, &box), 0) << c.what;
    EXPECT_EQ(box, c.visible) << c.what;
    std::array<float, 2> size;
    ASSERT_EQ(PdfPageGetSize(&page, &size), 0);
    // The size is derived from the expected visible box, so the turned cases also prove the swap:
    // 792 wide for a page 612 wide.
    EXPECT_EQ(size[0], c.visible[2] - c.visible[0]) << c.what;
    std::array<float, 4> media;
    ASSERT_EQ(PdfPageGetMediaBox(&page, &media), 0);
    EXPECT_EQ(media, c.media);
  }
  std::array<float, 4> box;
  std::array<float, 2> size;
  EXPECT_EQ(PdfPageGetVisibleBox(nullptr, &box), kPdfPageNone);
  EXPECT_EQ(PdfPageGetSize(nullptr, &size), kPdfPageNone);
  EXPECT_EQ(PdfPageGetMediaBox(nullptr, &box), kPdfPageNone);
}

// Relies on a new PdfPage having angle 0 and a clear changed bit. The steps share one page and the
// bit is not reset between them, so the calls that must leave it clear come before the one that
// sets it. Cropping gets a page of its own for the same reason.
TEST(PageGeometry, TurningOrCroppingMarksThePageForTheNextUpdate) {
  const auto changed = [](const PdfPage& page) { return (page.ref.state & 0x01) != 0; };
  PdfPage page;
  page.mediaBoxF = {0, 0, 612, 792};
  EXPECT_EQ(PdfPageSetRotate(&page, 0), 0);
  EXPECT_FALSE(changed(page)) << "turned to the angle it had";
  EXPECT_EQ(PdfPageSetRotate(&page, 45), kPdfPageBadRotation);
  EXPECT_FALSE(changed(page)) << "a refused angle";
  EXPECT_EQ(PdfPageSetRotate(&page, 180), 0);
  EXPECT_TRUE(changed(page));
  PdfPage cropped;
  cropped.mediaBoxF = {0, 0, 612, 792};
  EXPECT_EQ(PdfPageSetCropBox(&cropped, {10, 700, 600, 20}), 0);
  EXPECT_TRUE(changed(cropped));
}

TEST(PageGeometry, RotationAndTopDownCropBox) {
  PdfPage page;
  page.mediaBoxF = {0, 0, 612, 792};
  // Starts at a value no page stores, so that reading 0 below proves the getter wrote it.
  int32_t angle = -1;
  for (int32_t bad : {-90, 45, 360}) EXPECT_EQ(PdfPageSetRotate(&page, bad), kPdfPageBadRotation) << bad;
  EXPECT_EQ(PdfPageGetRotate(&page, &angle), 0);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(PdfPageSetRotate(&page, 270), 0);
  EXPECT_EQ(PdfPageGetRotate(&page, &angle), 0);
  EXPECT_EQ(angle, 270);
  EXPECT_EQ(PdfPageSetRotate(nullptr, 90), kPdfPageNoRotationPage);

  std::array<float, 4> box;
  // No crop box is set yet, so the media box is converted: y 0 becomes 792 and y 792 becomes 0.
  ASSERT_EQ(PdfPageGetCropBox(&page, &box), 0);
  EXPECT_EQ(box, (std::array<float, 4>{0, 792, 612, 0}));
  ASSERT_EQ(PdfPageSetCropBox(&page, {10, 700, 300, 100}), 0);
  EXPECT_TRUE(page.hasCropBox);
  // 792 - 700 = 92 and 792 - 100 = 692; the x values pass through unchanged.
  EXPECT_EQ(page.cropBoxF, (std::array<float, 4>{10, 92, 300, 692}));
  EXPECT_EQ(page.cropBox[1].kind, PdfNumber::kReal);
  ASSERT_EQ(PdfPageGetCropBox(&page, &box), 0);
  EXPECT_EQ(box, (std::array<float, 4>{10, 700, 300, 100}));  // round trip
  EXPECT_EQ(PdfPageSetCropBox(nullptr, box), kPdfPageNone);
}

}  // namespace
}  // namespace folvex
