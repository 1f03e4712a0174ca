// Bitmaps onto the page in both transform modes: mirrored, flipped, turned
// a quarter either way and skewed images of every depth against pdftoppm
// at 72 and 150 dpi; bands on printers; and the fallbacks a refused blit
// takes (the recording back end refuses chosen calls), which must still
// put every pixel in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "folvex/render/render_draw_dib.h"
#include "folvex/render/render_math.h"
#include "folvex/render/render_pixel_plot.h"
#include "folvex/render/testing/render_page_raster.h"
#include "folvex/render/testing/render_recorder.h"
#include "platform/decimal_text.h"
#include "platform/gdi/gdi_recording.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

using testing::Raster;

// Pixels off by more than this in a channel differ; at most this share of
// a page's pixels (those on an edge of pdftoppm's left out) may.
constexpr int kChannelTolerance = 2;
constexpr double kDifferingShare = 0.001;

// An inline image of w × h samples, placed by cm operands.
std::string InlineImage(const std::string& place, const std::string& dict, const std::string& hexData) {
  return "q " + place + " cm BI " + dict + " ID " + hexData + " EI Q\n";
}

// Images of every depth, each pixel of them several device pixels wide at
// 72 dpi (pdftoppm then samples them without blending). Widths are not
// multiples of eight, so one-bit rows end inside a byte.
struct Sample {
  const char* dict;
  const char* data;  // ASCIIHex
};
const Sample kSamples[] = {
    {"/W 5 /H 3 /BPC 1 /CS /G /F /AHx", "A8 50 E0>"},
    {"/W 3 /H 2 /BPC 4 /CS [/I /RGB 3 <FF000000FF000000FF804000>] /F /AHx", "0120 3210>"},
    {"/W 3 /H 3 /BPC 8 /CS /G /F /AHx", "00 40 80 C0 FF 20 60 A0 E0>"},
    {"/W 3 /H 2 /BPC 8 /CS /RGB /F /AHx", "FF0000 00FF00 0000FF FFFF00 00FFFF FF00FF>"},
    {"/W 5 /H 3 /IM true /F /AHx", "A8 50 E0>"},
};

// Every sample under each placement: upright, mirrored, upside down,
// turned a quarter either way, turned and mirrored, and skewed.
std::string PlacementsPage() {
  const char* places[] = {"50 0 0 30 %d 320", "-50 0 0 30 %d 300", "50 0 0 -30 %d 270",
                          "0 40 -30 0 %d 180", "0 -40 30 0 %d 110", "0 40 30 0 %d 40"};
  std::string content = "0 0.6 0 rg\n";
  for (size_t s = 0; s < std::size(kSamples); ++s) {
    const int x = 20 + static_cast<int>(s) * 72;
    for (size_t p = 0; p < std::size(places); ++p) {
      char place[64];
      std::snprintf(place, sizeof place, places[p], p == 1 ? x + 50 : p == 3 ? x + 30 : x);
      content += InlineImage(place, kSamples[s].dict, kSamples[s].data);
    }
  }
  return content;
}

std::string SkewedPage() {
  std::string content = "1 0 0 rg\n";
  for (size_t s = 0; s < std::size(kSamples); ++s) {
    const int x = 40 + static_cast<int>(s) * 72;
    content += InlineImage("43.3 25 -15 26 " + std::to_string(x) + " 60", kSamples[s].dict, kSamples[s].data);
  }
  return content;
}

testing::TestPageSpec Page(const std::string& content, int w, int h) {
  testing::TestPageSpec spec;
  spec.contents = {content};
  spec.mediaBox = "[0 0 " + std::to_string(w) + " " + std::to_string(h) + "]";
  return spec;
}

// Our page at dpi in the transform mode, beside pdftoppm's.
double WrongAgainstPdftoppm(const std::string& name, const testing::TestPageSpec& spec, int dpi, int mode) {
  const auto path = vd::test::TestFolder() / (name + ".pdf");
  const testing::OpenedTestPage page(path.string(), testing::BuildTestPagePdf(spec));
  EXPECT_TRUE(page.ok()) << name;
  if (!page.ok()) return 1;
  PdfScopedTransformMode scoped(static_cast<int16_t>(mode));
  const Raster ref = testing::PdftoppmRaster(path.string(), dpi);
  // The images cover a good part of the page.
  EXPECT_GT(std::count_if(ref.rgb.begin(), ref.rgb.end(), [](uint32_t v) { return v != 0xFFFFFF; }),
            static_cast<std::ptrdiff_t>(ref.rgb.size() / 20))
      << name;
  return testing::WrongShare(testing::DrawPageRaster(page, dpi), ref, kChannelTolerance);
}

// The page drawn with the recording back end on, StretchDIBits refused on
// the given uses (counted from the start of the drawing).
struct Recorded {
  Raster raster;
  std::vector<std::string> calls;
};
Recorded DrawRecorded(const std::string& pdf, const std::string& name, int dpi, testing::TestDevice device,
                      const std::vector<int>& refusals = {}, int32_t controlFlags = 0) {
  const testing::OpenedTestPage page((vd::test::TestFolder() / (name + ".pdf")).string(), pdf);
  EXPECT_TRUE(page.ok());
  vd::gdi::GdiRecording recording;
  for (const int use : refusals) recording.FailCall("StretchDIBits", use);
  Recorded r;
  r.raster = testing::DrawPageRaster(page, dpi, device, nullptr, nullptr, controlFlags);
  r.calls = recording.Calls();
  return r;
}

size_t Count(const std::vector<std::string>& calls, std::string_view name) {
  size_t n = 0;
  for (const std::string& c : calls) n += c.starts_with(std::string(name) + " ") ? 1 : 0;
  return n;
}

size_t DifferingPixels(const Raster& a, const Raster& b) {
  if (a.w != b.w || a.h != b.h) return SIZE_MAX;
  size_t n = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) n += testing::ChannelsDiffer(a.rgb[i], b.rgb[i], kChannelTolerance) ? 1 : 0;
  return n;
}

TEST(DibPixels, TurnedMirroredAndFlippedImagesMatchPdftoppmInBothModes) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  for (const int mode : {1, 2}) {
    for (const int dpi : {72, 150}) {
      const std::string name = "placed-" + std::to_string(mode) + "-" + std::to_string(dpi);
      EXPECT_LT(WrongAgainstPdftoppm(name, Page(PlacementsPage(), 380, 380), dpi, mode), kDifferingShare) << name;
    }
  }
}

TEST(DibPixels, SkewedImagesOfTheOldModeAreCopiedPixelByPixelToPdftoppmsPlaces) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // Pixels along the skewed edges fall either side; the inside must agree.
  for (const int dpi : {72, 150}) {
    const std::string name = "skewed-" + std::to_string(dpi);
    EXPECT_LT(WrongAgainstPdftoppm(name, Page(SkewedPage(), 380, 140), dpi, 2), 0.005) << name;
    EXPECT_LT(WrongAgainstPdftoppm(name + "-world", Page(SkewedPage(), 380, 140), dpi, 1), 0.005) << name;
  }
  PdfScopedTransformMode scoped(2);
  EXPECT_GT(Count(DrawRecorded(testing::BuildTestPagePdf(Page(SkewedPage(), 380, 140)), "skewed-calls", 72,
                               testing::TestDevice::kScreen)
                      .calls,
                  "SetPixel"),
            1000u);
}

// ---- bands and fallbacks -------------------------------------------------------

// A page of 120 points showing a grey image of 3,300 × 3,300 samples (10.4
// MiB of bits) in blocks of 300, over 100 points at (10, 10).
std::string LargeImagePage() {
  std::string samples;
  samples.reserve(3300 * 3300);
  for (int y = 0; y < 3300; ++y) {
    for (int x = 0; x < 3300; ++x) samples.push_back(static_cast<char>(20 + (x / 300 * 7 + y / 300 * 11) % 200));
  }
  return testing::BuildImagePagePdf(
      120, "q 100 0 0 100 10 10 cm /Im Do Q",
      vd::test::PdfStream("/Type /XObject /Subtype /Image /Width 3300 /Height 3300 /BPC 8 /BitsPerComponent 8 "
                          "/ColorSpace /DeviceGray /Filter /FlateDecode",
                          testing::TestDeflate(samples)));
}

TEST(DibBands, PrintersTakeLargeBitmapsInBandsThatJoinSeamlessly) {
  const std::string pdf = LargeImagePage();
  for (const int mode : {1, 2}) {
    PdfScopedTransformMode scoped(static_cast<int16_t>(mode));
    const Recorded screen = DrawRecorded(pdf, "large-screen", 150, testing::TestDevice::kScreen);
    const Recorded printer = DrawRecorded(pdf, "large-printer", 150, testing::TestDevice::kRasterPrinter);
    EXPECT_EQ(Count(screen.calls, "StretchDIBits"), 1u) << mode;
    EXPECT_GE(Count(printer.calls, "StretchDIBits"), 2u) << mode;
    // No row of the image is left white between bands.
    const int from = 10 * 150 / 72 + 2, to = 110 * 150 / 72 - 2;
    for (int y = from; y < to; ++y) {
      for (int x = from; x < to; x += 7) ASSERT_NE(printer.raster.At(x, y), 0xFFFFFFu) << mode << " " << x << "," << y;
    }
    // Blocks of one grey look alike; their edges may fall a pixel apart.
    EXPECT_LT(DifferingPixels(screen.raster, printer.raster), screen.raster.rgb.size() / 20) << mode;
  }
}

TEST(DibBands, BandCountsFollowTheBitsThePixelsAndTheDestination) {
  PdfDib big;
  big.width = 4000, big.height = -3146, big.bitCount = 8;  // 12.0 MiB of bits
  PdfDib small;
  small.width = 30, small.height = 20, small.bitCount = 24;
  struct Row {
    const char* what;
    const PdfDib& dib;
    int32_t destHeight;
    bool pixelRule;
    int32_t bands;
  } rows[] = {
      {"12 MiB in two bands", big, 3000, false, 2},
      {"by the pixels", big, 3000, true, 26},
      {"no more than the destination's rows", big, 7, true, 7},
      {"a destination given upside down", big, -7, true, 7},
      {"a small bitmap whole", small, 5, true, 1},
      {"an empty destination", big, 0, true, 1},
  };
  for (const Row& r : rows) EXPECT_EQ(PdfDibBandCount(r.dib, r.destHeight, r.pixelRule), r.bands) << r.what;
}

TEST(DibFallbacks, ARefusedBitmapStillLandsOnEveryPixel) {
  // A bitmap enlarged goes again in stripes; one refused in stripes too is
  // copied pixel by pixel; under a world transform it goes in bands. Image
  // masks included: a refused mask must not vanish.
  const std::string content =
      "0 0 1 rg\n" + InlineImage("60 0 0 40 10 60", kSamples[0].dict, kSamples[0].data) +
      InlineImage("60 0 0 40 80 60", kSamples[4].dict, kSamples[4].data) +
      InlineImage("0 -40 30 0 10 50", "/W 3 /H 5 /BPC 8 /CS /G /F /AHx", "00 20 40 60 80 A0 C0 E0 FF 10 30 50 70 90 B0>");
  const std::string pdf = testing::BuildTestPagePdf(Page(content, 150, 110));
  struct Row {
    const char* what;
    int mode;
    std::vector<int> refusals;
    bool pixelByPixel;
  } rows[] = {
      {"old mode, stripes", 2, {1}, false},
      {"old mode, every image in stripes", 2, {1, 6, 11}, false},
      {"old mode, stripes refused: pixel by pixel", 2, {1, 2}, true},
      {"world transform, bands", 1, {1}, false},
      {"world transform, every image in bands", 1, {1, 4, 7}, false},
  };
  for (const Row& r : rows) {
    PdfScopedTransformMode scoped(static_cast<int16_t>(r.mode));
    const Recorded plain = DrawRecorded(pdf, "refused-plain", 72, testing::TestDevice::kScreen);
    const Recorded refused = DrawRecorded(pdf, "refused", 72, testing::TestDevice::kScreen, r.refusals);
    EXPECT_GT(Count(refused.calls, "StretchDIBits"), Count(plain.calls, "StretchDIBits")) << r.what;
    EXPECT_EQ(Count(refused.calls, "SetPixel") > 0, r.pixelByPixel) << r.what;
    // Copied pixel by pixel, an image's edges may move by a pixel.
    EXPECT_LE(DifferingPixels(plain.raster, refused.raster), r.pixelByPixel ? 200u : 0u) << r.what;
  }
}

TEST(DibFallbacks, ABitmapDrawnSmallerIsReducedWhenRefusedWhole) {
  PdfScopedTransformMode scoped(2);
  // 3,300 samples onto 100 points at 72 dpi on a screen: averaged down,
  // when the caller asks for that (bit 29) as by the blit it replaces, else
  // as the blit in HALFTONE does.
  const std::string pdf = LargeImagePage();
  struct Row {
    const char* what;
    int32_t flags;
    size_t differing;
  } rows[] = {{"averaged", 1 << 29, 0}, {"halftone", 0, 0}};
  for (const Row& r : rows) {
    const Recorded plain = DrawRecorded(pdf, "reduced-plain", 72, testing::TestDevice::kScreen, {}, r.flags);
    const Recorded refused = DrawRecorded(pdf, "reduced", 72, testing::TestDevice::kScreen, {1}, r.flags);
    EXPECT_EQ(Count(refused.calls, "StretchDIBits"), 2u) << r.what;
    EXPECT_LE(DifferingPixels(plain.raster, refused.raster), r.differing) << r.what;
  }
}

// A page of 120 points showing an image of 2,001 × 2,001 samples, in blocks
// of 250, turned a quarter over 100 points at (10, 10).
std::string LargeTurnedImagePage(int bitsPerPixel) {
  const int side = 2001, channels = bitsPerPixel / 8;
  std::string samples;
  samples.reserve(static_cast<size_t>(side) * side * channels);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      for (int c = 0; c < channels; ++c) {
        samples.push_back(static_cast<char>(30 + (x / 250 * 13 + y / 250 * 29 + c * 50) % 180));
      }
    }
  }
  return testing::BuildImagePagePdf(
      120, "q 0 100 -100 0 110 10 cm /Im Do Q",
      vd::test::PdfStream("/Type /XObject /Subtype /Image /Width 2001 /Height 2001 /BitsPerComponent 8 /ColorSpace " +
                              std::string(channels == 3 ? "/DeviceRGB" : "/DeviceGray") + " /Filter /FlateDecode",
                          testing::TestDeflate(samples)));
}

TEST(DibTurns, LargeColourImagesTurnedBelowHalfSizeAreCopiedPixelByPixel) {
  PdfScopedTransformMode scoped(2);
  // 29 dpi draws at zoom 40, 36 dpi at zoom 50.
  struct Row {
    const char* what;
    int bitsPerPixel, dpi;
    bool pixelByPixel;
  } rows[] = {
      {"colour at zoom 40", 24, 29, true},
      {"colour at zoom 50", 24, 36, false},
      {"grey at zoom 40", 8, 29, false},
  };
  for (const Row& r : rows) {
    const Recorded drawn =
        DrawRecorded(LargeTurnedImagePage(r.bitsPerPixel), "large-turned", r.dpi, testing::TestDevice::kScreen);
    EXPECT_EQ(Count(drawn.calls, "SetPixel") > 0, r.pixelByPixel) << r.what;
    // Either way the whole square is covered.
    const int from = 10 * r.dpi / 72 + 2, to = 110 * r.dpi / 72 - 2;
    for (int y = from; y < to; ++y) {
      for (int x = from; x < to; ++x) ASSERT_NE(drawn.raster.At(x, y), 0xFFFFFFu) << r.what << " " << x << "," << y;
    }
  }
}

// ---- under a world transform ---------------------------------------------------

// The arguments of the world transform in force at each StretchDIBits (the
// context's handle left out).
std::vector<std::string> TransformsOfBlits(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  std::string current;
  for (const std::string& c : calls) {
    if (c.starts_with("SetWorldTransform ")) {
      const size_t args = c.find(' ', c.find(' ') + 1);
      current = args == std::string::npos ? "" : c.substr(args + 1);
    } else if (c.starts_with("StretchDIBits ")) {
      out.push_back(current);
    }
  }
  return out;
}

TEST(DibSnap, UprightImagesUnderAWorldTransformLandOnWholeDevicePixels) {
  PdfScopedTransformMode scoped(1);
  // Page 100 points high at 72 dpi: device y = 100 - page y. The unit
  // square's first row is on top, so an upright image has a positive eM22.
  struct Row {
    const char* what;
    const char* place;
    const char* world;  // eM11 eM12 eM21 eM22 eDx eDy
  } rows[] = {
      {"upright", "50.3 0 0 30.6 10.4 20.7", "51 0 0 30 10 49"},
      {"mirrored", "-50.3 0 0 30.6 60.7 20.7", "-51 0 0 30 61 49"},
      {"upside down", "50.3 0 0 -30.6 10.4 51.3", "51 0 0 -30 10 79"},
      {"thinner than a pixel", "0.3 0 0 30 10.1 20", "1 0 0 30 10 50"},
      // Turned, the image's rows run across the page: its sides are snapped
      // as the rectangle they cover.
      {"turned a quarter one way", "0 50.3 -30.6 0 40.7 20.7", "0 -50 31 0 10 79"},
      {"turned a quarter the other way", "0 -50.3 30.6 0 10.4 71", "0 50 -31 0 41 29"},
  };
  for (const Row& r : rows) {
    const std::string pdf =
        testing::BuildTestPagePdf(Page(InlineImage(r.place, kSamples[2].dict, kSamples[2].data), 100, 100));
    const Recorded drawn = DrawRecorded(pdf, "snapped", 72, testing::TestDevice::kScreen);
    EXPECT_EQ(TransformsOfBlits(drawn.calls), std::vector<std::string>{r.world}) << r.what;
  }
}

TEST(DibPixels, ImagesThinnerThanAPixelShowAsPdftoppmShowsThemInBothModes) {
  if (!vd::test::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // Lines of an image a fraction of a pixel thick, off the pixel centres,
  // across and down, and a block whose edges fall between pixels.
  std::string content;
  for (int k = 0; k < 8; ++k) {
    const double at = 10.1 + 11.37 * k;
    const std::string place = vd::platform::FormatFixed(at, 2);
    content += InlineImage("0.3 0 0 80 " + place + " 10", kSamples[2].dict, kSamples[2].data);
    content += InlineImage("80 0 0 0.3 110 " + place, kSamples[3].dict, kSamples[3].data);
  }
  content += InlineImage("60.35 0 0 30.45 20.3 100.2", kSamples[1].dict, kSamples[1].data);
  // Ramps of 16 samples a row whose sides fall between pixels: where each
  // sample starts follows the snapped sides, as in pdftoppm.
  const std::string ramp =
      "00 10 20 30 40 50 60 70 80 90 A0 B0 C0 D0 E0 F0 F0 E0 D0 C0 B0 A0 90 80 70 60 50 40 30 20 10 00>";
  for (int k = 0; k < 6; ++k) {
    const auto n = [](double v) { return vd::platform::FormatFixed(v, 2); };
    const std::string place = n(15.45 + 0.23 * k) + " 0 0 " + n(3.3 + 0.4 * k) + " " + n(110.4 + 1.7 * k) + " " +
                              n(95.35 + 7.1 * k);
    content += InlineImage(place, "/W 16 /H 2 /BPC 8 /CS /G /F /AHx", ramp);
  }
  for (const int mode : {1, 2}) {
    for (const int dpi : {72, 150}) {
      const std::string name = "thin-" + std::to_string(mode) + "-" + std::to_string(dpi);
      EXPECT_LT(WrongAgainstPdftoppm(name, Page(content, 216, 144), dpi, mode), kDifferingShare) << name;
    }
  }
}

TEST(DibSnap, HugeTinyAndSingularPlacementsDrawWithinThePageOrNothing) {
  // No crash, no endless copy; whatever shows stays on the page.
  const char* places[] = {"1e30 0 0 1e30 10 10",  "-1e30 0 0 1e30 10 10", "1e-30 0 0 1e-30 10 10",
                          "0 0 0 0 10 10",        "0 1e30 -1e30 0 10 10", "3e38 3e38 -3e38 3e38 0 0",
                          "50 0 0 30 1e30 -1e30", "0 1e-30 1e-30 0 10 10"};
  for (const int mode : {1, 2}) {
    PdfScopedTransformMode scoped(static_cast<int16_t>(mode));
    for (const char* place : places) {
      const std::string pdf =
          testing::BuildTestPagePdf(Page(InlineImage(place, kSamples[3].dict, kSamples[3].data), 100, 100));
      const Recorded drawn = DrawRecorded(pdf, "hostile-place", 72, testing::TestDevice::kScreen);
      EXPECT_EQ(drawn.raster.w, 100) << place;
    }
  }
}

// A grey checkerboard of single samples, 200 × 200, shown 50 points wide:
// only averaging shows it as the mid grey it is.
std::string CheckerPage() {
  std::string checker;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) checker += static_cast<char>((x + y) % 2 ? 0xFF : 0x00);
  }
  return testing::BuildImagePagePdf(
      70, "q 50 0 0 50 10 10 cm /Im Do Q",
      vd::test::PdfStream("/Type /XObject /Subtype /Image /Width 200 /Height 200 /BitsPerComponent 8 "
                          "/ColorSpace /DeviceGray",
                          checker));
}

TEST(DibStretchMode, ColourScreensAndOneBitPrintersAverageWhatTheyReduce) {
  const std::string pdf = CheckerPage();
  const std::string path = (vd::test::TestFolder() / "checker-peer.pdf").string();
  const testing::OpenedTestPage written(path, pdf);
  const Raster peer = vd::test::HaveTool("pdftoppm") ? testing::PdftoppmRaster(path, 72) : Raster{};
  // The stretch modes set around the image's blit (3 COLORONCOLOR, 4
  // HALFTONE): a screen copies in halftone in both transform modes; a
  // one-bit printer under a world transform dithers what it is given; a
  // colour printer picks pixels.
  struct Row {
    const char* what;
    int mode;
    testing::TestDevice device;
    bool halftone;
    std::vector<std::string> modes;
  } rows[] = {
      {"one-bit printer", 1, testing::TestDevice::kMonochromePrinter, true, {"3", "4", "blit", "3"}},
      {"colour printer", 1, testing::TestDevice::kRasterPrinter, false, {"3", "blit"}},
      {"screen", 1, testing::TestDevice::kScreen, true, {"4", "blit", "3"}},
      {"screen, old mode", 2, testing::TestDevice::kScreen, true, {"4", "blit", "3"}},
      {"one-bit printer, old mode", 2, testing::TestDevice::kMonochromePrinter, false, {"3", "blit"}},
  };
  for (const Row& r : rows) {
    PdfScopedTransformMode scoped(static_cast<int16_t>(r.mode));
    const Recorded drawn = DrawRecorded(pdf, "halftone", 72, r.device);
    // HALFTONE just for the image's blit, nearest pixels again afterwards.
    std::vector<std::string> modes;
    for (const std::string& c : drawn.calls) {
      if (c.starts_with("SetStretchBltMode ")) modes.push_back(c.substr(c.rfind(' ') + 1));
      if (c.starts_with("StretchDIBits ")) modes.push_back("blit");
    }
    EXPECT_EQ(modes, r.modes) << r.what;
    // Inside the image: the mean grey, or each pixel one sample's black or white.
    for (int y = 13; y < 57; y += 5) {
      for (int x = 13; x < 57; x += 5) {
        const uint32_t v = drawn.raster.At(x, y) & 0xFF;
        if (r.halftone) {
          EXPECT_TRUE(v > 100 && v < 155) << r.what << " " << x << "," << y << " " << v;
        } else {
          EXPECT_TRUE(v == 0 || v == 0xFF) << r.what << " " << x << "," << y << " " << v;
        }
      }
    }
    // pdftoppm averages what it reduces too: the image's mean grey agrees.
    if (r.halftone && !peer.rgb.empty()) {
      const auto meanGrey = [](const Raster& raster) {
        double sum = 0;
        for (int y = 13; y < 57; ++y) {
          for (int x = 13; x < 57; ++x) sum += raster.At(x, y) & 0xFF;
        }
        return sum / (44.0 * 44.0);
      };
      EXPECT_NEAR(meanGrey(drawn.raster), meanGrey(peer), 1.0) << r.what;
    }
  }
}

// ---- the rectangle snap and the pixel copy ---------------------------------------

TEST(DibSnap, CornersGoToTheNearestPixelAndExtentsKeepOne) {
  struct Row {
    float in[4], out[4];
  } rows[] = {
      {{2.4f, -2.4f, 0.2f, -0.2f}, {2, -2, 1, -1}},
      {{10.5f, 20.4f, 99.6f, 50.0f}, {11, 20, 99, 50}},  // the far edge 110.1 snaps to 110
      {{-3.6f, 0.0f, -10.2f, 0.0f}, {-4, 0, -10, 1}},
  };
  for (const Row& r : rows) {
    float x = r.in[0], y = r.in[1], w = r.in[2], h = r.in[3];
    PdfGdiSnapRect(&x, &y, &w, &h);
    EXPECT_EQ(x, r.out[0]);
    EXPECT_EQ(y, r.out[1]);
    EXPECT_EQ(w, r.out[2]);
    EXPECT_EQ(h, r.out[3]);
  }
}

// A source whose pixels are given, and a destination that records what it is set to.
class Pixels : public testing::RecordingDc {
 public:
  Pixels() : RecordingDc(std::make_shared<testing::RenderLog>()) {}
  std::map<std::pair<int32_t, int32_t>, uint32_t> at;
  uint32_t GetPixel(int32_t x, int32_t y) override {
    const auto it = at.find({x, y});
    return it == at.end() ? kPdfClrInvalid : it->second;
  }
  uint32_t SetPixel(int32_t x, int32_t y, uint32_t color) override { return at[{x, y}] = color; }
};

TEST(DibSnap, PixelCopiesCombineByTheirRasterOperation) {
  struct Row {
    uint32_t rop, pixel, dest, expected;
  } rows[] = {
      {kPdfSrcCopy, 0x123456, 0xABCDEF, 0x123456},
      {kPdfSrcAnd, 0x0F0F0F, 0x336699, 0x030609},
      {0x00BB0226, 0xFFFFFF, 0x336699, 0x336699},  // MERGEPAINT: white leaves the page
      {0x00BB0226, 0x000000, 0x336699, 0xFFFFFF},
      {kPdfPsdPxax, 0x000000, 0x336699, 0x0000FF},  // black takes the brush
      {kPdfPsdPxax, 0xFFFFFF, 0x336699, 0x336699},  // white keeps the page
      {kPdfSrcInvert, 0xFFFFFF, 0x336699, 0xCC9966},
  };
  for (const Row& r : rows) {
    Pixels source, dest;
    source.at[{0, 0}] = r.pixel;
    dest.at[{7, 9}] = r.dest;
    EXPECT_TRUE(PdfGdiPlotPixels(&dest, &source, 1, 1, [](int32_t, int32_t) { return PdfPoint{7, 9}; }, r.rop,
                                 0x0000FF));
    EXPECT_EQ((dest.at[{7, 9}]), r.expected) << std::hex << r.rop;
  }
  Pixels source, dest;
  EXPECT_FALSE(PdfGdiPlotPixels(&dest, &source, 0, 5, [](int32_t, int32_t) { return PdfPoint{}; }, kPdfSrcCopy));
  EXPECT_FALSE(PdfGdiPlotPixels(&dest, &source, 65536, 65536, [](int32_t, int32_t) { return PdfPoint{}; },
                                kPdfSrcCopy));
}

}  // namespace
}  // namespace folvex
