// Images on the page: scans made by img2pdf (JPEG grey and RGB, CCITT G4)
// and hand-written images of every bit depth and layout, drawn through the
// platform's drawing context at one image pixel a device pixel and compared
// with pdftoppm's aliased rendering; plus the bitmaps themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/cos/status.h"
#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/render_form.h"
#include "folvex/render/render_image.h"
#include "folvex/render/render_image_bitmap.h"
#include "folvex/render/render_page.h"
#include "folvex/render/render_limits.h"
#include "folvex/render/render_path_paint.h"
#include "folvex/render/testing/render_raster.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/render/testing/render_test_page.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/gdi/gdi_test_surface.h"
#include "testing/files.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

namespace gdi = vd::gdi;
using testing::Raster;
using testing::ReadPpm;

// pdftoppm blends neighbouring image pixels (bilinear) unless an image is
// blown up at least four times; at four device pixels an image pixel both
// sides sample exactly, so every image pixel is compared.
constexpr int kDpi = 288;
constexpr int kScale = kDpi / 72;

// A pixel differs when a channel is more than this far from pdftoppm's; at
// most this share of a page's pixels may differ.
constexpr int kChannelTolerance = 2;
constexpr double kDifferingShare = 0.001;

// Recorded painting whose images, forms and paths are really drawn.
class PaintingImages : public testing::RecordingPaint {
 public:
  using RecordingPaint::RecordingPaint;
  void PathPaint(PdfRenderVariant, PdfGState* state, PdfPathBuffer* path, int code, PdfRenderContext* ctx) override {
    ++paths;
    PdfRenderPaintPath(state, path, code, ctx);
  }
  void XObjectDrawForm(const PdfRenderRequest& sub, std::string_view name, PdfRenderContext* ctx, PdfGState* state,
                       PdfGStateStack* stack) override {
    forms += PdfXObjectDrawForm(sub, name, ctx, state, stack) ? 1 : 0;
  }
  int paths = 0, forms = 0;
  bool XObjectDrawImage(const PdfRenderRequest& request, std::string_view name, PdfRenderContext* ctx,
                        PdfGState* state) override {
    return PdfXObjectDrawImage(request, name, ctx, state);
  }
  size_t InlineImageDraw(const PdfRenderRequest& request, std::string_view afterBI, PdfRenderContext* ctx,
                         PdfGState* state) override {
    return PdfInlineImageDraw(request, afterBI, ctx, state);
  }
};

bool Differs(uint32_t a, uint32_t b) { return testing::ChannelsDiffer(a, b, kChannelTolerance); }

// pdftoppm lets an image reach one device pixel further right and down,
// repeating its last column or row, where we stop at the image's edge.
bool PdftoppmImageOverhang(const Raster& ours, const Raster& ref, int x, int y) {
  if (ours.At(x, y) != 0xFFFFFF) return false;
  const auto repeats = [&](int px, int py) {
    return px >= 0 && py >= 0 && ours.At(px, py) != 0xFFFFFF && !Differs(ours.At(px, py), ref.At(px, py)) &&
           !Differs(ref.At(px, py), ref.At(x, y));
  };
  return repeats(x - 1, y) || repeats(x, y - 1) || repeats(x - 1, y - 1);
}

// pdftoppm gives the first row or column of a mirrored or turned image one
// device pixel more and shifts the rest by it: such pages compare each of
// our pixels with the reference's pixel and its eight neighbours.
bool MatchesShifted(const Raster& ours, const Raster& ref, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = x + dx, ny = y + dy;
      if (nx >= 0 && ny >= 0 && nx < ref.w && ny < ref.h && !Differs(ours.At(x, y), ref.At(nx, ny))) return true;
    }
  }
  return false;
}

enum class Match { kExact, kShifted };

double DifferingShare(const Raster& ours, const Raster& ref, Match match) {
  size_t differing = 0;
  for (int y = 0; y < ref.h; ++y) {
    for (int x = 0; x < ref.w; ++x) {
      if (!Differs(ours.At(x, y), ref.At(x, y)) || PdftoppmImageOverhang(ours, ref, x, y)) continue;
      if (match == Match::kShifted && MatchesShifted(ours, ref, x, y)) continue;
      ++differing;
    }
  }
  return static_cast<double>(differing) / static_cast<double>(ref.rgb.size());
}

// The page (w x h points) drawn by us at kDpi.
Raster DrawOurs(const testing::OpenedTestPage& opened, int pointsW, int pointsH) {
  const int w = pointsW * kScale, h = pointsH * kScale;
  vd::test::TestSurface surface(w, h);
  surface.Fill(0xFFFFFF);
  gdi::SetGraphicsMode(surface.dc(), gdi::GM_ADVANCED);
  gdi::SetMapMode(surface.dc(), gdi::MM_ANISOTROPIC);
  gdi::SetWindowExtEx(surface.dc(), pointsW * 20, pointsH * 20, nullptr);
  gdi::SetViewportExtEx(surface.dc(), w, h, nullptr);
  auto dc = PdfGdiRenderDc::Borrow(surface.dc());
  auto log = std::make_shared<testing::RenderLog>();
  log->on = false;
  PaintingImages paint(log);
  EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), dc.get(), &paint, 100 * kScale, 0, nullptr), 0);
  dc.reset();
  Raster r{w, h, {}};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) r.rgb.push_back(surface.Rgb(x, y));
  }
  return r;
}

// The share of pixels of the w x h point page that differ from pdftoppm's.
double CompareWithPdftoppm(const std::string& pdfBytes, const std::string& name, int w, int h,
                           Match match = Match::kExact) {
  const auto pdf = vd::test::TestFolder() / (name + ".pdf");
  testing::OpenedTestPage opened(pdf.string(), pdfBytes);
  EXPECT_TRUE(opened.ok());
  if (!opened.ok()) return 1.0;
  const auto out = vd::test::TestFolder() / name;
  EXPECT_TRUE(vd::test::RunToolChecked(
      {"pdftoppm", "-aa", "no", "-aaVector", "no", "-r", std::to_string(kDpi), "-singlefile", pdf.string(), out.string()}));
  const Raster ref = ReadPpm(vd::test::ReadFile(out.string() + ".ppm"));
  const Raster ours = DrawOurs(opened, w, h);
  vd::test::WriteFile(out.string() + "-ours.ppm", testing::PpmBytes(ours));  // for a look when a comparison fails
  EXPECT_EQ(ref.w, ours.w);
  EXPECT_EQ(ref.h, ours.h);
  if (ref.w != ours.w || ref.h != ours.h) return 1.0;
  return DifferingShare(ours, ref, match);
}

// ---- scans made by img2pdf ---------------------------------------------------------

struct ScanCase {
  const char* name;
  std::vector<std::string> convert;  // ImageMagick arguments making the scan
  const char* file;
};

TEST(ImagePixels, Img2pdfScansMatchPdftoppm) {
  for (const char* tool : {"pdftoppm", "img2pdf", "convert"}) {
    if (!vd::test::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  // 72 pixels an inch: one image pixel a point, and a point a pixel at 72 dpi.
  const std::vector<std::string> drawing = {"-fill", "black", "-draw", "rectangle 10,10 50,40", "-fill", "gray60",
                                            "-draw", "circle 80,40 100,60", "-fill", "rgb(200,30,90)", "-draw",
                                            "polygon 5,70 60,50 110,75"};
  const std::vector<ScanCase> cases = {
      {"jpeg-grey", {"-colorspace", "Gray", "-quality", "90"}, "grey.jpg"},
      {"jpeg-rgb", {"-quality", "90"}, "rgb.jpg"},
      {"g4", {"-monochrome", "-compress", "Group4"}, "bw.tif"},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = vd::test::TestFolder() / c.file;
    std::vector<std::string> args = {"convert", "-size", "121x83", "gradient:white-navy"};
    args.insert(args.end(), drawing.begin(), drawing.end());
    args.insert(args.end(), c.convert.begin(), c.convert.end());
    args.insert(args.end(), {"-units", "PixelsPerInch", "-density", "72", image.string()});
    ASSERT_TRUE(vd::test::RunToolChecked(args));
    const auto pdf = vd::test::TestFolder() / (std::string(c.name) + "-scan.pdf");
    ASSERT_TRUE(vd::test::RunToolChecked({"img2pdf", "-o", pdf.string(), image.string()}));
    EXPECT_LT(CompareWithPdftoppm(vd::test::ReadFile(pdf.string()), c.name, 121, 83), kDifferingShare);
  }
}

TEST(ImagePixels, Tiff2pdfCalRgbScansKeepTheirColoursAsPdftoppmShowsThem) {
  for (const char* tool : {"pdftoppm", "tiff2pdf", "convert"}) {
    if (!vd::test::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  // tiff2pdf writes an RGB TIFF's samples in a CalRGB space: stored as they
  // are, or deflated with a predictor. Red, green and blue stripes.
  for (const char* compression : {"none", "zip"}) {
    SCOPED_TRACE(compression);
    const auto tiff = vd::test::TestFolder() / (std::string("stripes-") + compression + ".tif");
    ASSERT_TRUE(vd::test::RunToolChecked({"convert", "-size", "30x40", "xc:red", "xc:lime", "xc:blue", "xc:orange",
                                          "+append", "-depth", "8", "-compress", compression, "-units",
                                          "PixelsPerInch", "-density", "72", tiff.string()}));
    const auto pdf = vd::test::TestFolder() / (std::string("stripes-") + compression + ".pdf");
    ASSERT_TRUE(vd::test::RunToolChecked({"tiff2pdf", "-o", pdf.string(), tiff.string()}));
    const std::string bytes = vd::test::ReadFile(pdf.string());
    ASSERT_NE(bytes.find("/CalRGB"), std::string::npos);
    EXPECT_LT(CompareWithPdftoppm(bytes, std::string("calrgb-") + compression, 120, 40), kDifferingShare);
  }
}

// ---- hand-written images ----------------------------------------------------------

// Samples packed bits wide, rows starting on a byte boundary; value(x, y, c)
// gives component c of pixel (x, y).
template <typename Value>
std::string PackSamples(int w, int h, int comps, int bits, Value value) {
  std::string out;
  for (int y = 0; y < h; ++y) {
    uint32_t acc = 0;
    int filled = 0;
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < comps; ++c) {
        const uint32_t v = static_cast<uint32_t>(value(x, y, c)) & ((bits == 16 ? 0xFFFFu : (1u << bits) - 1));
        if (bits == 16) {
          out += {static_cast<char>(v >> 8), static_cast<char>(v)};
          continue;
        }
        acc = acc << bits | v;
        filled += bits;
        if (filled == 8) {
          out += static_cast<char>(acc);
          acc = 0;
          filled = 0;
        }
      }
    }
    if (filled > 0) out += static_cast<char>(acc << (8 - filled));
  }
  return out;
}

struct HandImage {
  const char* name;
  std::string dict;  // without /Type, /Subtype, /Width, /Height, /Length
  int w, h;
  std::string data;
  std::string place;  // the cm operands
};

std::string ImagePage(const std::vector<HandImage>& images, int pageW, int pageH, const std::string& extra = "",
                      const std::string& pageEntries = "") {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"};
  std::string xobjects, content = extra;
  for (size_t i = 0; i < images.size(); ++i) {
    xobjects += std::string(" /") + images[i].name + " " + std::to_string(5 + i) + " 0 R";
    content += "q " + images[i].place + " cm /" + images[i].name + " Do Q\n";
  }
  objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(pageW) + " " +
                    std::to_string(pageH) + "] " + pageEntries + " /Resources << /XObject <<" + xobjects +
                    " >> >> /Contents 4 0 R >>");
  objects.push_back(vd::test::PdfStream("", content));
  for (const HandImage& image : images) {
    objects.push_back(vd::test::PdfStream("/Type /XObject /Subtype /Image /Width " + std::to_string(image.w) +
                                              " /Height " + std::to_string(image.h) + " " + image.dict,
                                          image.data));
  }
  return vd::test::MakePdfFile(objects);
}

std::string Place(int w, int h, int x, int y) {
  return std::to_string(w) + " 0 0 " + std::to_string(h) + " " + std::to_string(x) + " " + std::to_string(y);
}

TEST(ImagePixels, HandWrittenImagesOfEveryDepthMatchPdftoppm) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const auto wave = [](int x, int y, int c) { return (x * 37 + y * 11 + c * 101) ^ (x * y); };
  const std::string rgbLookup = "<FF0000 00FF00 0000FF FFFF00 00FFFF FF00FF 808080 000000 400000 004000 000040 "
                                "C0C0C0 123456 654321 ABCDEF FEDCBA>";
  std::vector<HandImage> images = {
      {"Gray8", "/ColorSpace /DeviceGray /BitsPerComponent 8", 37, 21, PackSamples(37, 21, 1, 8, wave), ""},
      {"Gray4", "/ColorSpace /DeviceGray /BitsPerComponent 4", 31, 21, PackSamples(31, 21, 1, 4, wave), ""},
      {"Gray2", "/ColorSpace /DeviceGray /BitsPerComponent 2", 29, 21, PackSamples(29, 21, 1, 2, wave), ""},
      {"Gray1", "/ColorSpace /DeviceGray /BitsPerComponent 1", 27, 21, PackSamples(27, 21, 1, 1, wave), ""},
      {"Neg8", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]", 23, 21,
       PackSamples(23, 21, 1, 8, wave), ""},
      {"Rgb8", "/ColorSpace /DeviceRGB /BitsPerComponent 8", 25, 19, PackSamples(25, 19, 3, 8, wave), ""},
      {"Rgb16", "/ColorSpace /DeviceRGB /BitsPerComponent 16 /Filter /FlateDecode", 21, 19,
       testing::TestDeflate(PackSamples(21, 19, 3, 16, [&](int x, int y, int c) { return wave(x, y, c) * 257; })),
       ""},
      {"Rgb4", "/ColorSpace /DeviceRGB /BitsPerComponent 4", 19, 19, PackSamples(19, 19, 3, 4, wave), ""},
      {"Ix8", "/ColorSpace [/Indexed /DeviceRGB 15 " + rgbLookup + "] /BitsPerComponent 8", 23, 17,
       PackSamples(23, 17, 1, 8, [&](int x, int y, int) { return wave(x, y, 0) % 16; }), ""},
      {"Ix4", "/ColorSpace [/Indexed /DeviceRGB 15 " + rgbLookup + "] /BitsPerComponent 4", 21, 17,
       PackSamples(21, 17, 1, 4, wave), ""},
      {"Ix2", "/ColorSpace [/Indexed /DeviceRGB 3 " + rgbLookup + "] /BitsPerComponent 2", 19, 17,
       PackSamples(19, 17, 1, 2, wave), ""},
      {"Ix1", "/ColorSpace [/Indexed /DeviceGray 1 <30C0>] /BitsPerComponent 1", 17, 17,
       PackSamples(17, 17, 1, 1, wave), ""},
      {"Mask", "/ImageMask true /Decode [1 0]", 33, 15, PackSamples(33, 15, 1, 1, wave), ""},
      {"MaskPlain", "/ImageMask true", 33, 15, PackSamples(33, 15, 1, 1, wave), ""},
  };
  // A grid of 1:1 placements, then the first image mirrored and turned.
  int x = 2, y = 2;
  for (HandImage& image : images) {
    if (x + image.w > 198) {
      x = 2;
      y += 24;
    }
    image.place = Place(image.w, image.h, x, y);
    x += image.w + 3;
  }
  const std::string inlineImage =
      "q 6 0 0 4 170 180 cm BI /W 6 /H 4 /BPC 8 /CS /G ID " + PackSamples(6, 4, 1, 8, wave) + "\nEI Q\n";
  EXPECT_LT(CompareWithPdftoppm(ImagePage(images, 200, 200, "1 0 0 rg\n" + inlineImage), "hand", 200, 200),
            kDifferingShare);
  {
    // The old transform mode places upright images by rectangle, to the same pixels.
    PdfScopedTransformMode oldMode(2);
    EXPECT_LT(CompareWithPdftoppm(ImagePage(images, 200, 200, "1 0 0 rg\n" + inlineImage), "hand-old", 200, 200),
              kDifferingShare);
  }
  // Mirrored, upside down and turned a quarter: right way round, in place.
  const std::vector<HandImage> turned = {
      {"Mirror", images[0].dict, images[0].w, images[0].h, images[0].data, "-37 0 0 21 60 10"},
      {"Flip", images[5].dict, images[5].w, images[5].h, images[5].data, "25 0 0 -19 70 40"},
      {"Turn", images[5].dict, images[5].w, images[5].h, images[5].data, "0 25 -19 0 30 40"},
      {"Mask", images[12].dict, images[12].w, images[12].h, images[12].data, "0 -33 15 0 70 80"},
  };
  EXPECT_LT(CompareWithPdftoppm(ImagePage(turned, 100, 90, "0 0 1 rg\n"), "turned", 100, 90, Match::kShifted),
            kDifferingShare);
}

// ---- the bitmaps -------------------------------------------------------------------

// The greys a one-row image of every sample value of a bit depth comes to.
std::vector<uint32_t> RampGreys(int bits) {
  const int n = 1 << std::min(bits, 8);
  PdfImage image;
  image.width = n;
  image.height = 1;
  image.bitsPerComponent = bits;
  image.colorSpace = std::make_shared<PdfColorSpace>();
  image.colorSpace->family = kPdfCsDeviceGray;
  const std::string data = PackSamples(n, 1, 1, bits, [&](int x, int, int) { return bits == 16 ? x * 257 : x; });
  image.stream = std::make_unique<PdfStream>();
  image.stream->length = static_cast<int32_t>(data.size());
  image.stream->data = std::make_unique<uint8_t[]>(data.size());
  std::copy(data.begin(), data.end(), image.stream->data.get());
  PdfImageBitmap bitmap;
  EXPECT_EQ(PdfImageMakeBitmap(image, &bitmap), PdfImageStatus::kOk);
  std::vector<uint32_t> greys;
  for (int x = 0; x < n; ++x) {
    uint32_t index = 0;
    if (bitmap.dib.bitCount == 1) index = (bitmap.bits[x / 8] >> (7 - x % 8)) & 1;
    if (bitmap.dib.bitCount == 8) index = bitmap.bits[x];
    greys.push_back(bitmap.dib.palette[index] & 0xFF);
  }
  return greys;
}

TEST(ImageBitmap, GreySamplesSpreadOverTheWholeRamp) {
  // l x 255 / (2^bits - 1): the lightest sample of every depth is white.
  EXPECT_EQ(RampGreys(1), (std::vector<uint32_t>{0, 255}));
  EXPECT_EQ(RampGreys(2), (std::vector<uint32_t>{0, 85, 170, 255}));
  const std::vector<uint32_t> four = RampGreys(4);
  for (uint32_t l = 0; l < 16; ++l) EXPECT_EQ(four[l], l * 17) << l;
  const std::vector<uint32_t> eight = RampGreys(8);
  for (uint32_t l = 0; l < 256; ++l) EXPECT_EQ(eight[l], l) << l;
}

TEST(ImageBitmap, BadSizesAndDepthsAreRefusedNotDrawn) {
  struct Case {
    int w, h, bits;
    int32_t family;
    PdfImageStatus want;
  };
  const std::vector<Case> cases = {
      {0, 5, 8, kPdfCsDeviceGray, PdfImageStatus::kBadImage},
      {5, -1, 8, kPdfCsDeviceGray, PdfImageStatus::kBadImage},
      {5, 5, 3, kPdfCsDeviceGray, PdfImageStatus::kBadImage},
      {5, 5, 1, kPdfCsDeviceRGB, PdfImageStatus::kBadImage},
      {5, 5, 8, kPdfCsPattern, PdfImageStatus::kBadImage},
      {1 << 20, 1 << 20, 8, kPdfCsDeviceGray, PdfImageStatus::kTooLarge},  // 2^40 pixels
      {INT32_MAX, 2, 8, kPdfCsDeviceGray, PdfImageStatus::kBadImage},
      {1 << 20, 300, 8, kPdfCsDeviceGray, PdfImageStatus::kTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.bits));
    PdfImage image;
    image.width = c.w;
    image.height = c.h;
    image.bitsPerComponent = c.bits;
    image.colorSpace = std::make_shared<PdfColorSpace>();
    image.colorSpace->family = c.family;
    image.stream = std::make_unique<PdfStream>();
    PdfImageBitmap bitmap;
    EXPECT_EQ(PdfImageMakeBitmap(image, &bitmap), c.want);
    EXPECT_TRUE(bitmap.bits.empty());
  }
}

TEST(ImageBitmap, AnIndexedPaletteReadsOnlyWhatItsLookupTableHolds) {
  PdfImage image;
  image.width = 4;
  image.height = 1;
  image.bitsPerComponent = 8;
  image.colorSpace = std::make_shared<PdfColorSpace>();
  image.colorSpace->family = kPdfCsIndexed;
  image.colorSpace->indexed = std::make_unique<PdfIndexed>();
  image.colorSpace->indexed->base = std::make_shared<PdfColorSpace>();
  image.colorSpace->indexed->base->family = kPdfCsDeviceRGB;
  image.colorSpace->indexed->hival = 255;  // promises 256 entries, holds one and a half
  const std::string lookup = "\x10\x20\x30\x40\x50";
  image.colorSpace->indexed->lookup = std::make_unique<PdfStream>();
  image.colorSpace->indexed->lookup->length = 5;
  image.colorSpace->indexed->lookup->data = std::make_unique<uint8_t[]>(5);
  std::copy(lookup.begin(), lookup.end(), image.colorSpace->indexed->lookup->data.get());
  image.stream = std::make_unique<PdfStream>();
  image.stream->length = 4;
  image.stream->data = std::make_unique<uint8_t[]>(4);
  PdfImageBitmap bitmap;
  ASSERT_EQ(PdfImageMakeBitmap(image, &bitmap), PdfImageStatus::kOk);
  EXPECT_EQ(bitmap.dib.palette[0], 0x102030u);
  EXPECT_EQ(bitmap.dib.palette[1], 0u);  // the partial entry is not read
  EXPECT_EQ(bitmap.dib.colorsUsed, 256u);
}

// ---- forms -------------------------------------------------------------------------

// A page whose content draws forms; forms[i] is object 5 + i, given as
// (dictionary entries, content), and every form's resources name every form
// (/Fm1 is forms[0]), so forms may draw one another and themselves.
std::string FormPage(const std::string& content, const std::vector<std::pair<std::string, std::string>>& forms) {
  std::string names;
  for (size_t i = 0; i < forms.size(); ++i) {
    names += " /Fm" + std::to_string(i + 1) + " " + std::to_string(5 + i) + " 0 R";
  }
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject <<" + names +
          " >> >> /Contents 4 0 R >>",
      vd::test::PdfStream("", content)};
  for (const auto& [dict, body] : forms) {
    objects.push_back(vd::test::PdfStream(
        "/Type /XObject /Subtype /Form " + dict + " /Resources << /XObject <<" + names + " >> >>", body));
  }
  return vd::test::MakePdfFile(objects);
}

TEST(FormPixels, FormsAreClippedToTheirBBoxInsideTheClipInForce) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const std::vector<std::pair<const char*, std::string>> pages = {
      // The form reaches past its BBox and past the page's clip: only the overlap is red.
      {"clipped", FormPage("10 10 60 60 re W n /Fm1 Do",
                           {{"/BBox [0 0 50 50] /Matrix [1 0 0 1 30 30]", "1 0 0 rg -100 -100 300 300 re f"}})},
      // A scaling Matrix scales the BBox as well.
      {"scaled", FormPage("q 1 0 0 1 5 5 cm /Fm1 Do Q",
                          {{"/BBox [0 0 10 10] /Matrix [2 0 0 2 0 0]", "0 0 1 rg 0 0 40 40 re f"}})},
      // A form inside a form, each with its own Matrix.
      {"nested", FormPage("/Fm1 Do", {{"/BBox [0 0 80 80] /Matrix [1 0 0 1 10 10]", "0 1 0 rg 0 0 20 20 re f /Fm2 Do"},
                                      {"/BBox [0 0 30 30] /Matrix [1 0 0 1 30 30]", "0 0 1 rg 0 0 50 50 re f"}})},
  };
  for (const auto& [name, pdf] : pages) {
    SCOPED_TRACE(name);
    EXPECT_LT(CompareWithPdftoppm(pdf, name, 100, 100, Match::kShifted), kDifferingShare);
  }
}

// The paths and forms one page's drawing paints.
std::pair<int, int> PathsAndForms(const std::string& pdf, const std::string& name) {
  testing::OpenedTestPage opened((vd::test::TestFolder() / (name + ".pdf")).string(), pdf);
  EXPECT_TRUE(opened.ok());
  if (!opened.ok()) return {};
  vd::test::TestSurface surface(100, 100);
  gdi::SetMapMode(surface.dc(), gdi::MM_ANISOTROPIC);
  gdi::SetWindowExtEx(surface.dc(), 2000, 2000, nullptr);
  gdi::SetViewportExtEx(surface.dc(), 100, 100, nullptr);
  auto dc = PdfGdiRenderDc::Borrow(surface.dc());
  auto log = std::make_shared<testing::RenderLog>();
  log->on = false;
  PaintingImages paint(log);
  EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), dc.get(), &paint, 100, 0, nullptr), 0);
  return {paint.paths, paint.forms};
}

TEST(FormNesting, AFormDrawingItselfIsDrawnOnceAlongItsChain) {
  // Directly.
  EXPECT_EQ(PathsAndForms(FormPage("/Fm1 Do", {{"/BBox [0 0 100 100]", "0 0 1 1 re f /Fm1 Do"}}), "self"),
            std::make_pair(1, 1));
  // Through another form: each of the two once.
  EXPECT_EQ(PathsAndForms(FormPage("/Fm1 Do", {{"/BBox [0 0 100 100]", "0 0 1 1 re f /Fm2 Do"},
                                               {"/BBox [0 0 100 100]", "0 0 2 2 re f /Fm1 Do"}}),
                          "pair"),
            std::make_pair(2, 2));
  // The same form twice side by side is no cycle: both drawn.
  EXPECT_EQ(PathsAndForms(FormPage("/Fm1 Do /Fm1 Do", {{"/BBox [0 0 100 100]", "0 0 1 1 re f"}}), "twice"),
            std::make_pair(2, 2));
}

TEST(FormNesting, AChainOfDistinctFormsEndsAtTheNestingBound) {
  std::vector<std::pair<std::string, std::string>> forms;
  const int chain = limits::kMaxFormNesting + 8;
  for (int i = 1; i <= chain; ++i) {
    forms.push_back({"/BBox [0 0 100 100]", "0 0 1 1 re f /Fm" + std::to_string(i + 1) + " Do"});
  }
  EXPECT_EQ(PathsAndForms(FormPage("/Fm1 Do", forms), "chain"),
            std::make_pair(limits::kMaxFormNesting, limits::kMaxFormNesting));
}

TEST(ImagePixels, ColourKeyMasksLetThePageShowThroughAsPdftoppmDoes) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const auto wave = [](int x, int y, int c) { return (x * 37 + y * 11 + c * 101) ^ (x * y); };
  const std::string rgbLookup = "<FF0000 00FF00 0000FF FFFF00 00FFFF FF00FF 808080 000000>";
  const std::vector<HandImage> images = {
      {"Gray", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Mask [0 100]", 37, 21, PackSamples(37, 21, 1, 8, wave),
       Place(37, 21, 5, 5)},
      {"Rgb", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 128 0 255 0 60]", 25, 19,
       PackSamples(25, 19, 3, 8, wave), Place(25, 19, 50, 5)},
      {"Ix", "/ColorSpace [/Indexed /DeviceRGB 7 " + rgbLookup + "] /BitsPerComponent 8 /Mask [3 5]", 23, 17,
       PackSamples(23, 17, 1, 8, [&](int x, int y, int) { return wave(x, y, 0) % 8; }), Place(23, 17, 5, 35)},
  };
  // pdftoppm's one-pixel image overhang lands on the green here, not on white.
  EXPECT_LT(CompareWithPdftoppm(ImagePage(images, 90, 60, "0 0.5 0 rg 0 0 90 30 re f\n"), "colourkey", 90, 60,
                                Match::kShifted),
            kDifferingShare);
}

// ---- rotated pages, hostile images, refused drawing ---------------------------------

TEST(ImagePixels, ImagesOnTurnedPagesMatchPdftoppm) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  const auto wave = [](int x, int y, int c) { return (x * 37 + y * 11 + c * 101) ^ (x * y); };
  const std::vector<HandImage> images = {
      {"Rgb", "/ColorSpace /DeviceRGB /BitsPerComponent 8", 25, 19, PackSamples(25, 19, 3, 8, wave), Place(25, 19, 5, 7)},
      {"Gray", "/ColorSpace /DeviceGray /BitsPerComponent 8", 37, 21, PackSamples(37, 21, 1, 8, wave),
       Place(37, 21, 40, 30)},
  };
  for (const int rotate : {90, 180, 270}) {
    SCOPED_TRACE(rotate);
    const std::string pdf = ImagePage(images, 90, 60, "", "/Rotate " + std::to_string(rotate));
    const bool turned = rotate != 180;
    EXPECT_LT(CompareWithPdftoppm(pdf, "rotate" + std::to_string(rotate), turned ? 60 : 90, turned ? 90 : 60,
                                  Match::kShifted),
              kDifferingShare);
  }
}

// A 40 x 40 point page drawn on surface at 72 dpi (a point a pixel) through
// paint (null: the production painting); PdfRenderPage's status, or -1
// when the file does not open.
int DrawSmallPage(const std::string& pdf, vd::test::TestSurface* surface, PdfRenderPaint* paint) {
  testing::OpenedTestPage opened((vd::test::TestFolder() / "small-page.pdf").string(), pdf);
  if (!opened.ok()) return -1;
  gdi::SetGraphicsMode(surface->dc(), gdi::GM_ADVANCED);
  gdi::SetMapMode(surface->dc(), gdi::MM_ANISOTROPIC);
  gdi::SetWindowExtEx(surface->dc(), 800, 800, nullptr);
  gdi::SetViewportExtEx(surface->dc(), 40, 40, nullptr);
  auto dc = PdfGdiRenderDc::Borrow(surface->dc());
  return PdfRenderPage(opened.page(), opened.content(), dc.get(), paint, 100, 0, nullptr);
}

TEST(ImageHostile, HugeAndDamagedImagesAreSkippedAndTheRestIsDrawn) {
  const std::string grey(16, '\x40');
  const std::vector<HandImage> images = {
      {"Wide", "/ColorSpace /DeviceGray /BitsPerComponent 8", 2147483647, 1, grey, Place(10, 10, 0, 0)},
      {"Tall", "/ColorSpace /DeviceGray /BitsPerComponent 8", 65536, 65536, grey, Place(10, 10, 0, 0)},
      {"BadBits", "/ColorSpace /DeviceGray /BitsPerComponent 7", 4, 4, grey, Place(10, 10, 0, 0)},
      {"Shallow", "/ImageMask true /BitsPerComponent 8", 4, 4, grey, Place(10, 10, 0, 0)},
      // Data that inflates to nothing: no image, not a black box.
      {"NotFlate", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode", 4, 4, grey,
       Place(10, 10, 0, 0)},
      {"Good", "/ColorSpace /DeviceGray /BitsPerComponent 8", 4, 4, grey, Place(10, 10, 20, 20)},
  };
  vd::test::TestSurface surface(40, 40);
  auto log = std::make_shared<testing::RenderLog>();
  PaintingImages paint(log);
  EXPECT_EQ(DrawSmallPage(ImagePage(images, 40, 40), &surface, &paint), 0);
  // Only the good image reached the page; nothing else was touched.
  EXPECT_EQ(surface.Ink(), 100);
  EXPECT_EQ(surface.Rgb(25, 15), 0x404040u);
}

// Images whose data has no decoder here: JPEG 2000 (as img2pdf stores a
// .jp2 file, with and without /ColorSpace) and a filter of an unknown name. They are left out, the rest
// of the page is drawn, and the drawing reports the decode status.
TEST(ImageHostile, ImagesWithoutADecoderAreReportedAndTheRestIsDrawn) {
  const std::string grey(16, '\x40');
  std::string jpx;
  if (vd::test::HaveTool("convert") && vd::test::HaveTool("img2pdf")) {
    const auto jp2 = vd::test::TestFolder() / "red.jp2";
    const auto pdf = vd::test::TestFolder() / "red-jp2.pdf";
    if (vd::test::RunToolChecked({"convert", "-size", "8x8", "xc:red", jp2.string()}) &&
        vd::test::RunToolChecked({"img2pdf", "-o", pdf.string(), jp2.string()})) {
      const std::string made = vd::test::ReadFile(pdf.string());
      ASSERT_NE(made.find("/JPXDecode"), std::string::npos);
      jpx = vd::test::ReadFile(jp2.string());
    }
  }
  if (jpx.empty()) jpx = std::string("\x00\x00\x00\x0CjP  \r\n\x87\n", 12);  // a JP2 signature box
  struct Case {
    const char* what;
    std::string dict, data;
  };
  const Case cases[] = {
      {"JPEG 2000", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode", jpx},
      // The data may give its own colour space and depth: the dictionary
      // then names neither.
      {"JPEG 2000 naming no colour space", "/Filter /JPXDecode", jpx},
      {"an unknown filter", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /NoSuchDecode", grey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<HandImage> images = {
        {"Undecoded", c.dict, 8, 8, c.data, Place(10, 10, 0, 0)},
        {"Good", "/ColorSpace /DeviceGray /BitsPerComponent 8", 4, 4, grey, Place(10, 10, 20, 20)},
    };
    vd::test::TestSurface surface(40, 40);
    EXPECT_EQ(DrawSmallPage(ImagePage(images, 40, 40), &surface, nullptr), kPdfFilterUnknown);
    EXPECT_EQ(surface.Ink(), 100);
    EXPECT_EQ(surface.Rgb(25, 15), 0x404040u);
    // Thumbnails and the clipboard take such a page as drawn.
    testing::OpenedTestPage opened((vd::test::TestFolder() / "zoomed.pdf").string(), ImagePage(images, 40, 40));
    ASSERT_TRUE(opened.ok());
    vd::test::TestSurface zoomed(40, 40);
    auto dc = PdfGdiRenderDc::Borrow(zoomed.dc());
    EXPECT_EQ(PdfRenderPageZoomed(opened.page(), opened.content(), dc.get(), nullptr, false, 0, 0, 40, 40, 0, 0,
                                  100.0f, 0),
              kPdfOk);
    EXPECT_GT(zoomed.Ink(), 0);
  }
}

TEST(ImageHostile, ARefusedBlitIsReportedNotTakenForDrawn) {
  PdfImage image;
  image.width = image.height = 2;
  image.bitsPerComponent = 1;
  image.imageMask = 'y';
  image.stream = std::make_unique<PdfStream>();
  image.stream->length = 2;
  image.stream->data = std::make_unique<uint8_t[]>(2);
  vd::test::TestSurface surface(20, 20);
  gdi::SetGraphicsMode(surface.dc(), gdi::GM_ADVANCED);
  gdi::SetMapMode(surface.dc(), gdi::MM_ANISOTROPIC);
  gdi::SetWindowExtEx(surface.dc(), 400, 400, nullptr);
  gdi::SetViewportExtEx(surface.dc(), 20, 20, nullptr);
  auto dc = PdfGdiRenderDc::Borrow(surface.dc());
  PdfRenderContext ctx;
  ctx.dc = dc.get();
  ctx.pageWidth = ctx.pageHeight = 20;
  PdfGState state;
  PdfGStateInit(&state);
  state.ctm = PdfMatrix{10, 0, 0, 10, 0, 0};
  {
    gdi::GdiRecording recording;
    recording.FailCall("StretchDIBits");
    EXPECT_EQ(PdfImageDraw(image, &state, &ctx), PdfImageStatus::kRefused);
  }
  EXPECT_EQ(surface.Ink(), 0);
  EXPECT_EQ(PdfImageDraw(image, &state, &ctx), PdfImageStatus::kOk);
  EXPECT_GT(surface.Ink(), 0);
}

// ---- large JPEG images ---------------------------------------------------------------

TEST(ImageBitmap, LargeJpegImagesAreDecodedReduced) {
  if (!vd::test::HaveTool("convert")) GTEST_SKIP() << "convert is not installed";
  struct Case {
    int w, h;
    int32_t wantW, wantH;
  };
  // 36 MB as 24-bit pixels: half size; 12 MB: full size.
  for (const Case& c : {Case{3000, 4000, 1500, 2000}, Case{2000, 2000, 2000, 2000}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const auto jpeg = vd::test::TestFolder() / "large.jpg";
    ASSERT_TRUE(vd::test::RunToolChecked({"convert", "-size", std::to_string(c.w) + "x" + std::to_string(c.h),
                                          "gradient:red-blue", "-quality", "50", jpeg.string()}));
    const std::string data = vd::test::ReadFile(jpeg.string());
    PdfImage image;
    image.width = c.w;
    image.height = c.h;
    image.bitsPerComponent = 8;
    image.colorSpace = std::make_shared<PdfColorSpace>();
    image.colorSpace->family = kPdfCsDeviceRGB;
    image.stream = std::make_unique<PdfStream>();
    image.stream->filterCodes = " 32";
    image.stream->length = static_cast<int32_t>(data.size());
    image.stream->data = std::make_unique<uint8_t[]>(data.size());
    std::copy(data.begin(), data.end(), image.stream->data.get());
    PdfImageBitmap bitmap;
    ASSERT_EQ(PdfImageMakeBitmap(image, &bitmap), PdfImageStatus::kOk);
    EXPECT_EQ(bitmap.dib.width, c.wantW);
    EXPECT_EQ(bitmap.dib.height, -c.wantH);
    // Top row red, bottom row blue: the rows run top-down.
    const size_t stride = (static_cast<size_t>(bitmap.dib.width) * 3 + 3) & ~size_t{3};
    ASSERT_GE(bitmap.bits.size(), stride * static_cast<size_t>(c.wantH));
    EXPECT_GT(bitmap.bits[2], 200);  // BGR: red of the first pixel
    EXPECT_GT(bitmap.bits[stride * (c.wantH - 1)], 200);  // blue of the last row's
  }
}

}  // namespace
}  // namespace folvex
