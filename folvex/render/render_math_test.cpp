// Matrix, rectangle, path-shape, colour and dash helpers.
#include "folvex/render/render_math.h"

#include <gtest/gtest.h>

#include <vector>

namespace folvex {
namespace {

// Order shows in the translation: the first matrix scales by 2 and moves by (10, 20), then the
// second adds (5, 5), giving (15, 25). The other way round the 5s would be doubled too, giving
// (20, 30).
TEST(RenderMath, ConcatAppliesTheFirstMatrixFirstInBothModes) {
  for (const int16_t mode : {1, 2}) {
    PdfScopedTransformMode scoped(mode);
    PdfMatrix out;
    EXPECT_EQ(PdfMatrixConcat(&out, {2, 0, 0, 2, 10, 20}, {1, 0, 0, 1, 5, 5}), 1);
    EXPECT_EQ(out, (PdfMatrix{2, 0, 0, 2, 15, 25}));
    // A rotation then a translation moves the rotated point.
    PdfMatrixConcat(&out, {0, 1, -1, 0, 0, 0}, {1, 0, 0, 1, 7, 0});
    // With the operands swapped, the 7 would be rotated as well and end up in the last element
    // instead.
    EXPECT_EQ(out, (PdfMatrix{0, 1, -1, 0, 7, 0}));
  }
}

TEST(RenderMath, DecompositionsGiveAngleAndScales) {
  struct Case {
    PdfMatrix m;
    float xs, ys, angle;
  };
  const Case cases[] = {
      {{0, 2, -3, 0, 0, 0}, 2, 3, 90},
      {{2, 0, 0, 3, 9, 9}, 2, 3, 0},
      {{-2, 0, 0, -3, 0, 0}, 2, 3, 180},
      {{0, -1, 4, 0, 0, 0}, 1, 4, 270},
      {{5, 1, 0, 6, 0, 0}, 5, 6, 0},  // one of b and c zero: the diagonal
  };
  // On a quarter turn the scales come from b and c without their signs: {0, 2, -3, 0} gives 2 and
  // 3 at 90 degrees. Both decompositions must agree on the scales.
  for (const Case& c : cases) {
    float xs = 0, ys = 0, angle = 0;
    PdfMatrixDecompose(c.m, &xs, &ys, &angle);
    EXPECT_NEAR(xs, c.xs, 1e-4) << c.m.a << " " << c.m.b;
    EXPECT_NEAR(ys, c.ys, 1e-4);
    EXPECT_NEAR(angle, c.angle, 1e-4);
    PdfMatrixDecomposeRotated(c.m, &xs, &ys, &angle);
    EXPECT_NEAR(xs, c.xs, 1e-4);
    EXPECT_NEAR(ys, c.ys, 1e-4);
  }
  float xs = 0, ys = 0, angle = 0;
  // Dividing by the cosine cancels the sign of the half turn: -2 / -1 = 2 and -3 / -1 = 3.
  PdfMatrixDecomposeSigned({-2, 0, 0, -3, 0, 0}, &xs, &ys, &angle);
  EXPECT_NEAR(xs, 2, 1e-4);  // divided by cos 180
  EXPECT_NEAR(ys, 3, 1e-4);
  // The outputs start at 1, so the zeros below prove they were written. Outputs that are not
  // wanted may be null.
  float scale = 1, skew = 1, shear = 1;
  PdfMatrixDecomposeFull({0, 0, 0, 0, 0, 0}, &scale, &skew, nullptr, nullptr, nullptr, nullptr, &shear);
  EXPECT_EQ(scale, 0);  // no axis: no division by zero
  EXPECT_EQ(shear, 0);
}

TEST(RenderMath, PageMatrixForEachRotation) {
  const PdfMatrix id;
  struct Case {
    int rotation;
    PdfMatrix expected;
  };
  // Base identity, tx 100, ty 200, unit scales.
  const Case cases[] = {
      {0, {1, 0, 0, -1, 0, 200}},
      {270, {0, -1, -1, 0, 200, 100}},  // turned into 90
      {180, {-1, 0, 0, 1, 100, 0}},
      {90, {0, 1, 1, 0, 0, 0}},  // turned into 270
  };
  // Rotation 0 flips y within the height: y = 200 lands on 0 and y = 0 on 200. Rotation 180
  // mirrors x within the width instead, so x = 100 lands on 0.
  for (const Case& c : cases) {
    PdfMatrix out;
    PdfMatrixForRotation(&out, &id, c.rotation, 100, 200, 1, 1);
    EXPECT_EQ(out, c.expected) << c.rotation;
  }
  PdfMatrix out;
  // Without a base matrix the rotation and both translations are ignored; just the scales remain,
  // y negated.
  PdfMatrixForRotation(&out, nullptr, 90, 100, 200, 2, 3);
  EXPECT_EQ(out, (PdfMatrix{2, 0, 0, -3, 0, 0}));
}

TEST(RenderMath, RectangleIntersectionReportsEmpty) {
  PdfRect out;
  // The return value flags an empty result: 0 means the rectangles overlap, 1 that they do not.
  EXPECT_EQ(PdfRectIntersect(&out, {0, 0, 10, 10}, {5, 5, 20, 20}), 0);
  EXPECT_EQ(out, (PdfRect{5, 5, 10, 10}));
  EXPECT_EQ(PdfRectIntersect(&out, {0, 0, 10, 10}, {20, 20, 30, 30}), 1);
  EXPECT_EQ(out.right - out.left, 0);
  EXPECT_EQ(out.bottom - out.top, 0);
  PdfBox box;
  EXPECT_EQ(PdfBoxIntersect(&box, {0, 0, 612, 792}, {10, 10, 600, 780}), 0);
  EXPECT_EQ(box, (PdfBox{10, 10, 600, 780}));
  EXPECT_EQ(PdfBoxIntersect(&box, {0, 0, 612, 792}, {700, 0, 800, 792}), 1);
  EXPECT_EQ(box.urx, box.llx);  // never a negative width
  // A negative width extends left of the origin, and the edges come out in order: 10 - 5 = 5
  // becomes left and 10 right.
  PdfRectFromOrigin(&out, 10, 20, -5, 8);
  EXPECT_EQ(out, (PdfRect{5, 20, 10, 28}));
}

TEST(RenderMath, PathShapes) {
  const std::vector<PdfPoint> rect = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
  const std::vector<uint8_t> types = {6, 2, 2, 3};
  EXPECT_EQ(PdfPathIsAxisRect(rect, types, 0), 1);
  // The same four corners are refused when the last type is 2 instead of 3, so the points alone do
  // not make a rectangle.
  EXPECT_EQ(PdfPathIsAxisRect(rect, std::vector<uint8_t>{6, 2, 2, 2}, 0), 0);
  // The first edge climbs from y 0 to y 3, so it is not parallel to an axis.
  EXPECT_EQ(PdfPathIsAxisRect(std::vector<PdfPoint>{{0, 0}, {10, 3}, {10, 5}, {0, 5}}, types, 0), 0);
  EXPECT_EQ(PdfPathIsAxisRect(rect, types, 1), 0);  // past the end
  EXPECT_EQ(PdfPathIsRectList(rect, types), 1);

  std::vector<uint8_t> run(70001, kPdfPtLineTo);
  run[40000] |= kPdfPtClose;
  size_t count = run.size();
  // The split falls just after the closing point at index 40000, so 40001 points go first and
  // count is left with 70001 - 40001 = 30000.
  EXPECT_EQ(PdfPathSplitPoint(run, &count), 40001u);
  EXPECT_EQ(count, 30000u);
  // count is also the input length: the close lies beyond these 100 points, so they go out in one
  // piece.
  count = 100;
  EXPECT_EQ(PdfPathSplitPoint(run, &count), 100u);
  EXPECT_EQ(count, 0u);
}

TEST(RenderMath, ColourRecordsAsColorref) {
  // 0.5 * 255 = 127.5 rounds up to 128, which is 0x80 in each channel.
  EXPECT_EQ(PdfColorToColorref(PdfColor{'g', 1, {0.5f}, nullptr}), 0x808080u);
  // A COLORREF keeps red in its lowest byte.
  EXPECT_EQ(PdfColorToColorref(PdfColor{'R', 2, {1, 0, 0}, nullptr}), 0x0000FFu);
  EXPECT_EQ(PdfColorToColorref(PdfColor{'k', 3, {0, 0, 0, 1}, nullptr}), 0u);
  EXPECT_EQ(PdfColorToColorref(PdfColor{'p', 11, {1, 1, 1}, nullptr}), 0u);
}

TEST(RenderMath, DashArrays) {
  struct Case {
    const char* text;
    float phase;
    int16_t mode;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {"[3]", 0, 1, {30000, 30000, 0}},
      {"[]", 2, 1, {20000}},
      {"[1 2 3]", 0, 1, {10000, 20000, 30000, 10000, 20000, 30000, 0}},  // odd lists said twice
      {"[2 1]", 0.5f, 1, {20000, 10000, 5000}},                          // phase kept fixed-point
      {"[0.05 2]", 0, 2, {1200, 20000, 0}},                               // old mode: at least 0.12
      {"[0.05 2]", 0, 1, {500, 20000, 0}},
      {"[2 x]", 0, 1, {20000, 0, 0}},  // junk reads as 0
  };
  // Each result is the lengths times 10000 followed by the phase, so an empty array still gives
  // one entry.
  for (const Case& c : cases) {
    PdfScopedTransformMode scoped(c.mode);
    EXPECT_EQ(PdfDashParse(c.text, c.phase), c.expected) << c.text;
  }
  // However long the text, the result stays within 65 entries.
  std::string many = "[";
  for (int i = 0; i < 1000; ++i) many += "1 ";
  many += "]";
  EXPECT_LE(PdfDashParse(many, 0).size(), 65u);
}

TEST(RenderMath, SettingsReadFromTheirSources) {
  EXPECT_EQ(PdfPlatformProbe(nullptr), 1);
  EXPECT_EQ(PdfPlatformProbe("2"), 2);
  // A value out of range gives the same answer as no value.
  EXPECT_EQ(PdfPlatformProbe("7"), 1);
  // The earliest setting decides, and the encoding after the dot does not matter.
  EXPECT_EQ(PdfSystemLanguageFrom("ja_JP.UTF-8", "en_US", "en_US"), 2);
  EXPECT_EQ(PdfSystemLanguageFrom("", "en_GB.UTF-8", "ja_JP"), 1);
  EXPECT_EQ(PdfSystemLanguageFrom(nullptr, nullptr, "de_DE"), 3);
  EXPECT_EQ(PdfSystemLanguageFrom(nullptr, nullptr, nullptr), 3);
  EXPECT_FALSE(PdfGdiIsNt4());
}

}  // namespace
}  // namespace folvex
