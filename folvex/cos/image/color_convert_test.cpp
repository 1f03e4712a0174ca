/*
 * Checks the colour conversions against values worked out by hand. Small builders assemble colour
 * spaces and functions in memory, and tables of named cases run them through the public
 * converters, so a failure message names its case. The spaces are held by shared pointers because
 * a PdfColor only borrows its space, which has to stay alive during the conversion. Later tests
 * cover packed colour values, palettes with short or failing data, and the lookup of operand
 * names.
 */
#include "folvex/cos/image/color_convert.h"

#include <gtest/gtest.h>

#include "folvex/cos/status.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace folvex {
namespace {

// No filter is set, so the bytes are meant to be read as they stand. The extra allocated byte is
// not counted in length.
std::unique_ptr<PdfStream> RawStream(const std::string& bytes) {
  auto s = std::make_unique<PdfStream>();
  s->length = static_cast<int32_t>(bytes.size());
  s->data = std::make_unique<uint8_t[]>(bytes.size() + 1);
  std::memcpy(s->data.get(), bytes.data(), bytes.size());
  return s;
}

std::shared_ptr<PdfColorSpace> Space(int32_t family) {
  auto cs = std::make_shared<PdfColorSpace>();
  cs->family = family;
  return cs;
}

// Sets the alternate family and no profile, which is enough because the converter looks at nothing
// else in an ICCBased space.
std::shared_ptr<PdfColorSpace> Icc(int32_t alternate) {
  auto cs = Space(kPdfCsICCBased);
  cs->icc.alternateFamily = alternate;
  return cs;
}

// With Y = 1 this is the white that the XYZ conversion maps to RGB 1, 1, 1, so neutral inputs
// should come out with three equal channels.
const std::array<float, 3> kD65 = {0.9505f, 1.0f, 1.089f};

std::shared_ptr<PdfColorSpace> LabSpace() {
  auto cs = Space(kPdfCsLab);
  cs->lab.whitePoint = kD65;
  return cs;
}

// hival and the lookup are independent, so a case can promise more entries than the table has.
// base may be null.
std::shared_ptr<PdfColorSpace> Indexed(std::shared_ptr<PdfColorSpace> base, int32_t hival, const std::string& lookup) {
  auto cs = Space(kPdfCsIndexed);
  cs->indexed = std::make_unique<PdfIndexed>();
  cs->indexed->base = std::move(base);
  cs->indexed->hival = hival;
  cs->indexed->lookup = RawStream(lookup);
  return cs;
}

// domain holds a low and high pair for each input and range a pair for each output, so six range
// numbers mean three outputs.
PdfFunction Calculator(std::vector<float> domain, std::vector<float> range, const std::string& program) {
  PdfFunction f;
  f.kind = kPdfFuncPostScript;
  f.domain = std::move(domain);
  f.range = std::move(range);
  f.stream = RawStream(program);
  return f;
}

// size has one sample count per input, and each input gets the domain 0..1. Samples are one byte
// each, with all outputs of a grid point together and the first input varying fastest.
PdfFunction SampledFn(std::vector<float> size, std::vector<float> range, const std::string& samples) {
  PdfFunction f;
  f.kind = kPdfFuncSampled;
  f.size = size;
  for (size_t i = 0; i < size.size(); ++i) f.domain.insert(f.domain.end(), {0, 1});
  f.range = std::move(range);
  f.bitsPerSample = 8;
  f.stream = RawStream(samples);
  return f;
}

// The exponent keeps its default, and the expected values below rely on a straight line from c0 to
// c1. Empty vectors serve for a case that never evaluates the function.
PdfFunction Exponential(std::vector<float> c0, std::vector<float> c1) {
  PdfFunction f;
  f.kind = kPdfFuncExponential;
  f.domain = {0, 1};
  f.c0 = std::move(c0);
  f.c1 = std::move(c1);
  return f;
}

std::shared_ptr<PdfColorSpace> Separation(std::shared_ptr<PdfColorSpace> alternate, PdfFunction f) {
  auto cs = Space(kPdfCsSeparation);
  cs->separation = std::make_unique<PdfSeparation>();
  cs->separation->colorant = "/Spot";
  cs->separation->alternate = std::move(alternate);
  cs->separation->function = std::move(f);
  return cs;
}

// The slashes in names set the component count when this space is the base of an Indexed one, so
// they must match the inputs the function takes.
std::shared_ptr<PdfColorSpace> DeviceN(const std::string& names, std::shared_ptr<PdfColorSpace> alternate,
                                       PdfFunction f) {
  auto cs = Space(kPdfCsDeviceN);
  cs->deviceN = std::make_unique<PdfDeviceN>();
  cs->deviceN->names = names;
  cs->deviceN->alternate = std::move(alternate);
  cs->deviceN->function = std::move(f);
  return cs;
}

// The default tolerance absorbs the rounding of the matrix and of the constants below; a tolerance
// of 0 demands values that were not touched at all.
void ExpectRgb(const float* got, std::array<float, 3> want, const std::string& what, float tolerance = 2e-3f) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " channel " << i;
}

// sRGB of a linear value, computed by hand from the transfer curve.
constexpr float kHalfLinear = 0.735357f;   // 1.055 * 0.5^(1/2.4) - 0.055
// (50 + 16) / 116 = 0.568966, and its cube is the Y given here, which then goes through the
// transfer curve.
constexpr float kLab50 = 0.466327f;        // L* 50: Y = 0.184187

TEST(Color, XyzToSrgb) {
  const struct {
    const char* name;
    float x, y, z;
    std::array<float, 3> rgb;
  } cases[] = {
      {"black_stays_black", 0, 0, 0, {0, 0, 0}},
      {"d65_white", 0.9505f, 1.0f, 1.089f, {1, 1, 1}},
      {"half_white", 0.47525f, 0.5f, 0.5445f, {kHalfLinear, kHalfLinear, kHalfLinear}},
      {"red_primary", 0.4124f, 0.2126f, 0.0193f, {1, 0, 0}},
      {"green_primary", 0.3576f, 0.7152f, 0.1192f, {0, 1, 0}},
      {"linear_toe", 0.0019f, 0.002f, 0.0022f, {12.92f * 0.002f, 12.92f * 0.002f, 12.92f * 0.002f}},
      {"clamped_above", 5, 5, 5, {1, 1, 1}},
      {"nan_is_black", NAN, NAN, NAN, {0, 0, 0}},
  };
  // The toe case stays under the 0.0031308 threshold and so tests the linear part of the curve,
  // while the half_white case tests the power part.
  for (const auto& c : cases) {
    float rgb[3];
    PdfColorXyzToSrgb(c.x, c.y, c.z, rgb);
    ExpectRgb(rgb, c.rgb, c.name);
  }
  // The two inputs lie on either side of 6/29, about 0.207: 0.5 is cubed, and 0.1 takes the line
  // and comes out slightly negative.
  EXPECT_NEAR(PdfColorLabInverseF(0.5f), 0.125f, 1e-6);
  EXPECT_NEAR(PdfColorLabInverseF(0.1f), (0.1f - 4.0f / 29) * 0.12841854934601665f, 1e-7);
}

TEST(Color, DeviceAndCieSpaces) {
  auto calRgb = Space(kPdfCsCalRGB);
  calRgb->calRgb.whitePoint = kD65;
  // The three triples are the XYZ of the red, green and blue primaries. They add up to the D65
  // white, for example 0.4124 + 0.3576 + 0.1805 = 0.9505, so equal components stay neutral.
  calRgb->calRgb.matrix = {0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.7152f, 0.1192f, 0.1805f, 0.0722f, 0.9505f};
  auto calRgbGamma = Space(kPdfCsCalRGB);
  calRgbGamma->calRgb = calRgb->calRgb;
  // With gamma 2 the input 0.70710678 squares to 0.5, so this case must give the same result as
  // calrgb_half.
  calRgbGamma->calRgb.gamma = {2, 2, 2};
  auto calGray = Space(kPdfCsCalGray);
  calGray->calGray.whitePoint = kD65;
  auto lab = LabSpace();

  float v[3] = {0.2f, 0.5f, 0.9f};
  PdfColorGrayToRgb(v);
  ExpectRgb(v, {0.2f, 0.2f, 0.2f}, "gray");
  // Each channel is one minus ink plus black: 1 - (0.2 + 0.1) = 0.7 for red.
  const float cmyk[4] = {0.2f, 0.3f, 0.4f, 0.1f};
  PdfColorCmykToRgb(cmyk, v);
  ExpectRgb(v, {0.7f, 0.6f, 0.5f}, "cmyk");
  // Cyan and black add up to 1.3, which must stop at 0 instead of going negative; the other two
  // channels stay under the cap.
  const float heavy[4] = {0.8f, 0.1f, 0.0f, 0.5f};
  PdfColorCmykToRgb(heavy, v);
  ExpectRgb(v, {0.0f, 0.4f, 0.5f}, "cmyk over one");

  const struct {
    const char* name;
    std::shared_ptr<PdfColorSpace> cs;
    void (*convert)(const PdfColor&, float*);
    std::array<float, 3> in, out;
  } cases[] = {
      {"calrgb_red", calRgb, PdfColorCalRgbToRgb, {1, 0, 0}, {1, 0, 0}},
      {"calrgb_half", calRgb, PdfColorCalRgbToRgb, {0.5f, 0.5f, 0.5f}, {kHalfLinear, kHalfLinear, kHalfLinear}},
      {"calrgb_gamma", calRgbGamma, PdfColorCalRgbToRgb, {0.70710678f, 0.70710678f, 0.70710678f},
       {kHalfLinear, kHalfLinear, kHalfLinear}},
      {"calgray_half", calGray, PdfColorCalGrayToRgb, {0.5f, 0, 0}, {kHalfLinear, kHalfLinear, kHalfLinear}},
      {"lab_white", lab, PdfColorLabToRgb, {100, 0, 0}, {1, 1, 1}},
      {"lab_black", lab, PdfColorLabToRgb, {0, 0, 0}, {0, 0, 0}},
      {"lab_mid_grey", lab, PdfColorLabToRgb, {50, 0, 0}, {kLab50, kLab50, kLab50}},
      {"calrgb_on_other_space_is_a_no_op", lab, PdfColorCalRgbToRgb, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}},
      {"lab_through_separation_alternate", Separation(lab, Exponential({}, {})), PdfColorLabToRgb, {50, 0, 0},
       {kLab50, kLab50, kLab50}},
  };
  for (const auto& c : cases) {
    PdfColor color;
    // Only the space is set, not color.family, because the converters decide by the family of the
    // space itself.
    color.colorSpace = c.cs.get();
    float values[3] = {c.in[0], c.in[1], c.in[2]};
    c.convert(color, values);
    ExpectRgb(values, c.out, c.name);
  }
}

TEST(Color, IndexedLooksUpThroughTheBase) {
  auto calRgb = Space(kPdfCsCalRGB);
  // The white point is left alone because the CalRGB conversion uses only the gamma and the
  // matrix.
  calRgb->calRgb.matrix = {0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.7152f, 0.1192f, 0.1805f, 0.0722f, 0.9505f};
  auto lab = LabSpace();
  // The tint becomes the cyan ink, so lookup byte 128 gives red 1 - 128/255 and leaves green and
  // blue at 1.
  auto spot = Separation(Space(kPdfCsDeviceCMYK), Exponential({0, 0, 0, 0}, {1, 0, 0, 0}));
  // The program leaves both inputs on the stack and pushes a 0, so the two inks come out as red
  // and green with no blue.
  auto twoInks = DeviceN("/A /B", Space(kPdfCsDeviceRGB), Calculator({0, 1, 0, 1}, {0, 1, 0, 1, 0, 1}, "{ 0 }"));
  const struct {
    const char* name;
    std::shared_ptr<PdfColorSpace> cs;
    float index;
    std::array<float, 3> out;
  } cases[] = {
      {"rgb", Indexed(Space(kPdfCsDeviceRGB), 1, std::string("\x00\x00\x00\xff\x80\x00", 6)), 1, {1, 128 / 255.f, 0}},
      {"index_above_hival_uses_hival", Indexed(Space(kPdfCsDeviceRGB), 1, std::string("\x00\x00\x00\xff\x80\x00", 6)),
       300, {1, 128 / 255.f, 0}},
      {"negative_index_uses_zero", Indexed(Space(kPdfCsDeviceRGB), 1, std::string("\x10\x20\x30\xff\x80\x00", 6)), -4,
       {16 / 255.f, 32 / 255.f, 48 / 255.f}},
      {"fraction_truncated", Indexed(Space(kPdfCsDeviceRGB), 1, std::string("\x10\x20\x30\xff\x80\x00", 6)), 0.9f,
       {16 / 255.f, 32 / 255.f, 48 / 255.f}},
      {"gray", Indexed(Space(kPdfCsDeviceGray), 1, std::string("\x00\x33", 2)), 1, {0.2f, 0.2f, 0.2f}},
      {"cmyk", Indexed(Space(kPdfCsDeviceCMYK), 0, std::string("\x33\x4c\x66\x1a", 4)), 0, {0.7f, 0.6f, 0.5f}},
      {"icc_cmyk", Indexed(Icc(kPdfCsDeviceCMYK), 0, std::string("\x33\x4c\x66\x1a", 4)), 0, {0.7f, 0.6f, 0.5f}},
      {"icc_gray", Indexed(Icc(kPdfCsDeviceGray), 0, std::string("\x33", 1)), 0, {0.2f, 0.2f, 0.2f}},
      {"icc_rgb", Indexed(Icc(kPdfCsDeviceRGB), 0, std::string("\x33\x66\x99", 3)), 0, {0.2f, 0.4f, 0.6f}},
      {"calrgb", Indexed(calRgb, 0, std::string("\xff\x00\x00", 3)), 0, {1, 0, 0}},
      {"lab", Indexed(lab, 0, std::string("\xff\x80\x80", 3)), 0, {1, 1, 1}},
      {"separation", Indexed(spot, 0, std::string("\x80", 1)), 0, {1 - 128 / 255.f, 1, 1}},
      {"devicen", Indexed(twoInks, 0, std::string("\x33\x66", 2)), 0, {0.2f, 0.4f, 0}},
  };
  for (const auto& c : cases) {
    PdfColor color;
    color.colorSpace = c.cs.get();
    float values[3] = {c.index, 0, 0};
    PdfColorIndexedToRgb(color, values);
    // The wider tolerance covers the byte steps of the lookup: 0x4c is 0.298 rather than 0.3, and
    // in the Lab case byte 0x80 lies slightly off a neutral a* and b*.
    ExpectRgb(values, c.out, c.name, 0.01f);
  }
}

// The cases stop at different checks: table length, an Indexed base, a base without a component
// count, and a missing base. In each of them the input must survive unchanged.
TEST(Color, IndexedWithoutDataLeavesTheValues) {
  const struct {
    const char* name;
    std::shared_ptr<PdfColorSpace> cs;
  } cases[] = {
      {"hival_past_the_table", Indexed(Space(kPdfCsDeviceRGB), 255, std::string("\x01\x02\x03", 3))},
      {"short_cmyk_entry", Indexed(Space(kPdfCsDeviceCMYK), 0, std::string("\x01\x02\x03", 3))},
      {"empty_table", Indexed(Space(kPdfCsDeviceRGB), 0, "")},
      {"indexed_base", Indexed(Indexed(Space(kPdfCsDeviceRGB), 0, "abc"), 0, "a")},
      {"pattern_base", Indexed(Space(kPdfCsPattern), 0, "abc")},
      {"no_base", Indexed(nullptr, 0, "abc")},
  };
  for (const auto& c : cases) {
    PdfColor color;
    color.colorSpace = c.cs.get();
    // Index 200 with hival 255 would need bytes 600 to 602 of a 3-byte table. Where hival is 0 the
    // index clamps to 0, so those cases fail for another reason.
    float values[3] = {200, 0.5f, 0.25f};
    PdfColorIndexedToRgb(color, values);
    ExpectRgb(values, {200, 0.5f, 0.25f}, c.name, 0);
  }
  float values[3] = {1, 2, 3};
  PdfColorIndexedToRgb(PdfColor{}, values);
  ExpectRgb(values, {1, 2, 3}, "no space", 0);
}

TEST(Color, SeparationAndDeviceNThroughTintTransforms) {
  struct Case {
    const char* name;
    std::shared_ptr<PdfColorSpace> cs;
    // The number of inputs is the length of this vector; a Separation case uses only the first.
    std::vector<float> in;
    std::array<float, 3> out;
  };
  // Two cases show the order of values. In calculator_to_cmyk_in_order the tint stays at the
  // bottom of the stack and becomes cyan, so 0.25 gives red 0.75. In sampled_devicen_two_inputs
  // the second input lies halfway between the samples ff0000 and ffffff, which gives 1, 0.5, 0.5.
  const Case cases[] = {
      {"exponential_to_cmyk", Separation(Space(kPdfCsDeviceCMYK), Exponential({0, 0, 0, 0}, {1, 0, 0, 0})), {0.5f},
       {0.5f, 1, 1}},
      {"calculator_to_rgb", Separation(Space(kPdfCsDeviceRGB), Calculator({0, 1}, {0, 1, 0, 1, 0, 1}, "{ pop 1 0 0 }")),
       {0.5f}, {1, 0, 0}},
      {"calculator_to_cmyk_in_order",
       Separation(Space(kPdfCsDeviceCMYK), Calculator({0, 1}, {0, 1, 0, 1, 0, 1, 0, 1}, "{ 0 0 0 }")), {0.25f},
       {0.75f, 1, 1}},
      {"to_gray", Separation(Space(kPdfCsDeviceGray), Exponential({1}, {0})), {0.25f}, {0.75f, 0.75f, 0.75f}},
      {"to_icc_gray", Separation(Icc(kPdfCsDeviceGray), Exponential({1}, {0})), {0.25f}, {0.75f, 0.75f, 0.75f}},
      {"to_lab", Separation(LabSpace(), Exponential({0, 0, 0}, {100, 0, 0})), {0.5f}, {kLab50, kLab50, kLab50}},
      {"failing_calculator_keeps_the_tint",
       Separation(Space(kPdfCsDeviceGray), Calculator({0, 1}, {0, 1}, "{ 1 0 div }")), {0.3f}, {0.3f, 0.3f, 0.3f}},
      {"stitching_transform", nullptr, {0.75f}, {0.5f, 0.5f, 0.5f}},
      {"devicen_two_inputs", DeviceN("/A /B", Space(kPdfCsDeviceRGB), Calculator({0, 1, 0, 1}, {0, 1, 0, 1, 0, 1}, "{ 0 }")),
       {0.2f, 0.6f}, {0.2f, 0.6f, 0}},
      {"sampled_separation_to_rgb",
       Separation(Space(kPdfCsDeviceRGB), SampledFn({2}, {0, 1, 0, 1, 0, 1}, std::string("\xff\xff\xff\x00\x80\xff", 6))),
       {0.5f}, {0.5f, (255 + 128) / 510.0f, 1}},
      {"sampled_devicen_two_inputs",
       DeviceN("/A /B", Space(kPdfCsDeviceRGB),
               SampledFn({2, 2}, {0, 1, 0, 1, 0, 1}, std::string("\x00\x00\x00\xff\x00\x00\x00\xff\x00\xff\xff\xff", 12))),
       {1, 0.5f}, {1, 0.5f, 0.5f}},
      {"devicen_to_cmyk", DeviceN("/A", Space(kPdfCsDeviceCMYK), Exponential({0, 0, 0, 0}, {0, 0, 0, 1})), {0.4f},
       {0.6f, 0.6f, 0.6f}},
  };
  for (const Case& c : cases) {
    auto cs = c.cs;
    if (!cs) {  // a stitching transform: gray 1 .. 0 on the upper half
      PdfFunction st;
      st.kind = kPdfFuncStitching;
      st.domain = {0, 1};
      // Input 0.75 falls in the upper part, 0.5..1, and is encoded to 0.5, where the second
      // function gives 0.5. The first function is constant 1, so choosing the wrong part would
      // show.
      st.bounds = {0.5f};
      st.encode = {0, 1, 0, 1};
      st.functions.push_back(std::make_unique<PdfFunction>(Exponential({1}, {1})));
      st.functions.push_back(std::make_unique<PdfFunction>(Exponential({1}, {0})));
      cs = Separation(Space(kPdfCsDeviceGray), std::move(st));
    }
    PdfColor color;
    color.colorSpace = cs.get();
    if (cs->family == kPdfCsSeparation) {
      // The Separation converter works in place and needs four floats, while the DeviceN one takes
      // its inputs separately and leaves the result in color.comps.
      float values[4] = {c.in[0], 0, 0, 0};
      PdfColorSeparationToRgb(color, values);
      ExpectRgb(values, c.out, c.name);
    } else {
      PdfColorDeviceNToRgb(&color, c.in);
      ExpectRgb(color.comps.data(), c.out, c.name);
    }
  }
}

TEST(Color, Colorrefs) {
  EXPECT_EQ(PdfColorCmykToColorref(0x80000080u), 0x007F7F00u);  // C 128, K 128: red 0, green 127, blue 127
  EXPECT_EQ(PdfColorCmykToColorref(0), 0x00FFFFFFu);
  const struct {
    const char* name;
    char op;
    std::array<float, 4> comps;
    uint32_t ref;
  } ops[] = {
      {"gray_half", 'g', {0.5f, 0, 0, 0}, 0x00808080u},
      {"rgb", 'r', {1, 0, 0.5f, 0}, 0x008000FFu},
      {"cmyk", 'k', {0, 1, 0, 0}, 0x00FF00FFu},
      {"out_of_range_clamped", 'r', {2.0f, -1.0f, NAN, 0}, 0x000000FFu},
      {"unknown_letter", 'x', {1, 1, 1, 1}, 0},
  };
  // In the out-of-range case 2 becomes 255 while -1 and NaN become 0, so only the red byte in the
  // low position is set.
  for (const auto& c : ops) EXPECT_EQ(PdfColorOpToColorref(c.op, c.comps.data()), c.ref) << c.name;
  // The same numbers are read three ways below: as RGB they are red, as gray they are white, and
  // as CMYK they are full cyan.
  const float rgb[4] = {1, 0, 0, 0};
  EXPECT_EQ(PdfColorCompsToColorref(0, 3, rgb), 0x000000FFu);
  EXPECT_EQ(PdfColorCompsToColorref(0, 1, rgb), 0x00FFFFFFu);
  EXPECT_EQ(PdfColorCompsToColorref(0, 4, rgb), 0x00FFFF00u);
  // An explicit family overrides the count, so all four components are read as CMYK although the
  // count says 1.
  EXPECT_EQ(PdfColorCompsToColorref(3, 1, rgb), 0x00FFFF00u);
  EXPECT_EQ(PdfColorCompsToColorref(0, 2, rgb), 0u);
  EXPECT_EQ(PdfColorCompsToColorref(9, 3, rgb), 0u);
  EXPECT_EQ(PdfCountNames("/Cyan /Magenta /Spot#20One"), 3);
  EXPECT_EQ(PdfMinShort(-3, 2), -3);
  EXPECT_EQ(PdfMinFloat(1.5f, 0.5f), 0.5f);
}

TEST(Color, Palettes) {
  // The program drops the tint and pushes 1 0 0, so each entry it fills is pure red whatever the
  // lookup byte is.
  auto sep = Separation(Space(kPdfCsDeviceRGB), Calculator({0, 1}, {0, 1, 0, 1, 0, 1}, "{ pop 1 0 0 }"));
  auto dn = DeviceN("/A /B", Space(kPdfCsDeviceRGB), Calculator({0, 1, 0, 1}, {0, 1, 0, 1, 0, 1}, "{ pop pop 1 0 0 }"));
  std::vector<vd::dib::RGBQUAD> palette(2);
  ASSERT_EQ(PdfColorSeparationPalette(*sep, std::vector<uint8_t>{0, 255}, 1, palette), 0);
  EXPECT_EQ(palette[1].rgbRed, 255);
  EXPECT_EQ(palette[1].rgbBlue, 0);
  // Four lookup bytes over hival + 1 = 2 entries make two inputs for each entry, which matches the
  // two names.
  ASSERT_EQ(PdfColorDeviceNPalette(*dn, std::vector<uint8_t>{0, 0, 9, 9}, 1, palette), 0);
  EXPECT_EQ(palette[0].rgbRed, 255);
  EXPECT_EQ(palette[0].rgbBlue, 0);

  // Through a CMYK alternate: lookup byte 255 is full cyan.
  auto cyan = Separation(Space(kPdfCsDeviceCMYK), Exponential({0, 0, 0, 0}, {1, 0, 0, 0}));
  ASSERT_EQ(PdfColorSeparationPalette(*cyan, std::vector<uint8_t>{0, 255}, 1, palette), 0);
  EXPECT_EQ(palette[0].rgbRed, 255);
  EXPECT_EQ(palette[1].rgbRed, 0);
  EXPECT_EQ(palette[1].rgbGreen, 255);

  // A lookup shorter than hival promises fills only what it has; a palette
  // shorter than hival + 1 is never written past.
  std::vector<vd::dib::RGBQUAD> small(1);
  EXPECT_EQ(PdfColorSeparationPalette(*sep, std::vector<uint8_t>{0}, 255, small), 0);
  // 512 bytes over 256 entries give two inputs each, and the one-entry palette limits the work to
  // entry 0.
  EXPECT_EQ(PdfColorDeviceNPalette(*dn, std::vector<uint8_t>(512, 1), 255, small), 0);
  // One byte divided over 256 entries leaves no input for an entry, so the call is refused before
  // anything is written.
  EXPECT_EQ(PdfColorDeviceNPalette(*dn, std::vector<uint8_t>{1}, 255, small), kPdfBadArgument);
  EXPECT_EQ(PdfColorSeparationPalette(*dn, std::vector<uint8_t>{1}, 0, small), kPdfBadArgument);
  EXPECT_EQ(PdfColorSeparationPalette(*sep, std::vector<uint8_t>{1}, -1, small), kPdfBadArgument);

  // A full 256-entry palette of an ordinary program gets every entry; a
  // program that runs copies of itself gives none (and stops early).
  auto tint = DeviceN("/A /B", Space(kPdfCsDeviceRGB),
                      Calculator({0, 1, 0, 1}, {0, 1, 0, 1, 0, 1},
                                 "{ 2 copy add 0.5 gt { pop pop 0 1 0 } { pop 0.25 gt { 0 0 1 } { 1 0 0 } ifelse } "
                                 "ifelse }"));
  auto hostile = DeviceN("/A /B", Space(kPdfCsDeviceRGB), Calculator({0, 1, 0, 1}, {0, 1, 0, 1, 0, 1}, "{ dup } dup"));
  std::vector<uint8_t> lookup(512);
  // Both bytes of entry i equal i, so the two inputs are always the same. Entry 63 sums to 0.494
  // and turns red, and entry 64 sums to 0.502 and turns green.
  for (size_t i = 0; i < lookup.size(); ++i) lookup[i] = static_cast<uint8_t>(i / 2);
  for (const auto* space : {tint.get(), hostile.get()}) {
    // The value 7 marks entries nobody wrote: the ordinary program yields only 0 or 1 in a
    // channel, which become 0 or 255.
    std::vector<vd::dib::RGBQUAD> full(256, vd::dib::RGBQUAD{7, 7, 7, 0});
    ASSERT_EQ(PdfColorDeviceNPalette(*space, lookup, 255, full), 0);
    const auto untouched = std::count_if(full.begin(), full.end(), [](const auto& q) { return q.rgbRed == 7; });
    EXPECT_EQ(untouched, space == tint.get() ? 0 : 256);
  }

  // A transform stream that does not decode gives the decoder's status.
  auto broken = Separation(Space(kPdfCsDeviceRGB), Calculator({0, 1}, {0, 1}, "{}"));
  // The stream is decoded before the first entry, so the status comes back from that step and no
  // palette entry is computed.
  broken->separation->function.stream->filterCodes = "-1";
  EXPECT_EQ(PdfColorSeparationPalette(*broken, std::vector<uint8_t>{1}, 0, small), kPdfFilterUnknown);
}

TEST(Color, ResolveOperandNames) {
  PdfColor color;
  // Non-zero components show that the call resets the whole colour and does not just change its
  // family.
  color.comps = {1, 1, 1, 1};
  EXPECT_EQ(PdfColorSpaceResolve(nullptr, nullptr, nullptr, &color, "/DeviceRGB"), 0);
  EXPECT_EQ(color.family, kPdfCsDeviceRGB);
  EXPECT_EQ(color.comps[0], 0.0f);
  EXPECT_EQ(PdfColorSpaceResolve(nullptr, nullptr, nullptr, &color, "/Pattern"), 0);
  EXPECT_EQ(color.family, kPdfCsPattern);

  // The tables are given plain pointers to these spaces, so the spaces are declared first and
  // outlive both the tables and the lookups.
  auto lab = LabSpace();
  auto rgb = Space(kPdfCsDeviceRGB);
  std::unique_ptr<PdfResTable> page, form;
  ASSERT_EQ(PdfResTableNew(&page, 4), 0);
  ASSERT_EQ(PdfResTableNew(&form, 4), 0);
  ASSERT_EQ(PdfResTableAdd(&page, lab.get(), "/CS0"), 0);
  ASSERT_EQ(PdfResTableAdd(&form, rgb.get(), "/CS1"), 0);
  EXPECT_EQ(PdfColorSpaceResolve(nullptr, nullptr, page.get(), &color, "/CS0"), 1);
  EXPECT_EQ(color.colorSpace, lab.get());
  EXPECT_EQ(color.family, kPdfCsLab);
  // The form's table is searched before the page's, and only it.
  EXPECT_EQ(PdfColorSpaceResolve(nullptr, form.get(), page.get(), &color, "/CS0"), 0);
  // The previous call had set the Lab space, so null here shows that a failed lookup still clears
  // the colour.
  EXPECT_EQ(color.colorSpace, nullptr);
  EXPECT_EQ(PdfColorSpaceResolve(nullptr, form.get(), page.get(), &color, "/CS1"), 1);
  EXPECT_EQ(color.colorSpace, rgb.get());
  // A null colour is accepted and returns 0 before anything is written.
  EXPECT_EQ(PdfColorSpaceResolve(nullptr, nullptr, nullptr, nullptr, "/CS1"), 0);
}

}  // namespace
}  // namespace folvex
