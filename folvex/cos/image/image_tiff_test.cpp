/*
 * Checks the TIFF export from three sides: the exact bytes of a small file, the refusals that must
 * leave the disk untouched, and the picture that libtiff reads back. Images are built by hand
 * through FaxImage and MakeStream, or loaded from PDF files made during the test. Each goes
 * through PdfImageWriteTiff, and ReadTiff then collects tags and decoded rows. Since libtiff
 * returns samples without applying the photometric, the comparisons with pdfimages apply it
 * themselves before they judge black and white.
 */
#include "folvex/cos/image/image_tiff.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <fstream>
#include <string>
#include <vector>

#include "folvex/cos/image/image_test_support.h"
#include "folvex/cos/status.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"
#include "testing/files.h"

namespace folvex {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Draws the image one inch wide and high, so the resolution equals the sample count: 8 samples
// give 8 per inch.
const float kUnitMatrix[6] = {72, 0, 0, 72, 0, 0};

std::string ReadAll(const fs::path& path) { return vd::test::ReadFile(path); }

// Reads a little-endian number, the order the exporter writes. Each char passes through uint8_t
// because a signed char would spread its sign over the higher bytes, and the top byte is widened
// before the shift so that it cannot overflow an int. The caller must make sure that at + 3 lies
// inside the string.
uint32_t Le32(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

// What a TIFF reader makes of the file: its tags and its decoded rows.
struct TiffRead {
  uint32_t width = 0, height = 0;
  // The predictor starts at 1, TIFF's value for no prediction, as files without one carry no such
  // tag.
  uint16_t compression = 0, photometric = 0, bits = 0, samples = 0, predictor = 1;
  float xres = 0, yres = 0;
  std::vector<uint8_t> rows;  // scanlines back to back
};

// Returns false when the file does not open or a scanline does not decode. The warning handler it
// removes is global to the process.
bool ReadTiff(const fs::path& path, TiffRead* out) {
  // Keeps libtiff's warnings out of the test output; errors are still printed.
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return false;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &out->width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &out->height);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &out->compression);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &out->photometric);
  // The defaulted getter fills in the standard's value when a tag is absent, where the plain
  // getter would leave the field as it was.
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &out->bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &out->samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &out->predictor);
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &out->xres);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &out->yres);
  const tmsize_t line = TIFFScanlineSize(tif);
  // Sized from the file's own tags, so a wrong width or height also shows as a wrong number of row
  // bytes.
  out->rows.resize(static_cast<size_t>(line) * out->height);
  bool ok = true;
  for (uint32_t y = 0; y < out->height && ok; ++y)
    ok = TIFFReadScanline(tif, out->rows.data() + static_cast<size_t>(line) * y, y) >= 0;
  // Reached after a failed scanline too, so the handle is closed either way.
  TIFFClose(tif);
  return ok;
}

// Builds an image of 8 by 2 one-bit samples with a single fax filter and its parameters. The
// exporter treats blackIs1 as set only when it is 1, so 2 and 0 both act as not set. The refusal
// test also starts from this image and swaps the filter codes or parameters for its LZW cases.
std::unique_ptr<PdfImage> FaxImage(std::vector<uint8_t> data, int32_t kPresent, int32_t k, int32_t blackIs1) {
  auto im = std::make_unique<PdfImage>();
  im->width = 8;
  im->height = 2;
  im->bitsPerComponent = 1;
  im->stream = MakeStream(data, " 16");
  auto p = std::make_unique<PdfFilterParms>();
  p->kind = PdfFilterParms::kCcitt;
  p->ccitt.kPresent = kPresent;
  p->ccitt.k = k;
  p->ccitt.blackIs1 = blackIs1;
  im->stream->parameters.push_back(std::move(p));
  return im;
}

TEST(ImageTiff, FaxFileLayout) {
  const fs::path dir = vd::test::FreshFolder("tiff_layout");
  // In bits this is 1, 1, then 000000000001 twice and padding. Each 1 says that a row matches the
  // one above, starting from an imaginary white row, so both rows are white; the two long codes
  // end the Group 4 block.
  const std::vector<uint8_t> g4 = {0xC0, 0x04, 0x00, 0x40};
  auto im = FaxImage(g4, 1, -1, 2);
  const fs::path path = dir / "fax.tif";
  const float matrix[6] = {4, 0, 0, 1, 10, 20};  // 8 samples over 4 points: 144 per inch
  ASSERT_EQ(PdfImageWriteTiff(im.get(), path.string(), matrix), kPdfOk);
  const std::string file = ReadAll(path);
  // The 186 bytes are 8 of header, 2 of entry count, 13 entries of 12, 4 for the next directory
  // and 16 for two resolutions.
  ASSERT_EQ(file.size(), 186u + g4.size());
  EXPECT_EQ(file.substr(0, 4), std::string("II*\0", 4));
  EXPECT_EQ(Le32(file, 4), 8u);
  EXPECT_EQ(file.substr(186), std::string(g4.begin(), g4.end()));
  TiffRead t;
  ASSERT_TRUE(ReadTiff(path, &t));
  EXPECT_EQ(t.compression, 4);
  EXPECT_EQ(t.photometric, 0);
  EXPECT_EQ(t.width, 8u);
  EXPECT_EQ(t.height, 2u);
  EXPECT_EQ(t.xres, 144.0f);
  // Two rows over 1 point also give 144 per inch.
  EXPECT_EQ(t.yres, 144.0f);
  // All white: with white-is-zero the rows are zero bits.
  EXPECT_EQ(t.rows, (std::vector<uint8_t>{0, 0}));

  // /BlackIs1 and an inverted /Decode each turn the photometric round.
  const struct {
    int32_t blackIs1;
    float decode0;
    uint16_t photometric;
  } polarity[] = {{2, -1, 0}, {1, -1, 1}, {2, 1, 1}, {1, 1, 0}, {0, 0, 0}};
  for (const auto& p : polarity) {
    auto variant = FaxImage(g4, 1, -1, p.blackIs1);
    variant->decode.clear();
    if (p.decode0 != -1) variant->decode = {p.decode0, 1 - p.decode0};
    ASSERT_EQ(PdfImageWriteTiff(variant.get(), path.string(), kUnitMatrix), kPdfOk);
    ASSERT_TRUE(ReadTiff(path, &t));
    EXPECT_EQ(t.photometric, p.photometric) << p.blackIs1 << " " << p.decode0;
  }
  // K of 0 selects Group 3, but the data is still Group 4 code. The tag is therefore read from the
  // bytes and nothing is decoded.
  auto g3 = FaxImage(g4, 1, 0, 2);
  ASSERT_EQ(PdfImageWriteTiff(g3.get(), path.string(), kUnitMatrix), kPdfOk);
  // Compression is the fifth entry, so it starts at 10 + 48 = 58 and its value at 66. Only the low
  // half counts for a 16-bit value.
  EXPECT_EQ(Le32(ReadAll(path), 8 + 2 + 4 * 12 + 8) & 0xFFFF, 3u);  // Compression entry's value
}

// Every case must return its own status and leave no file. Two of them return kPdfOk, so that
// status alone does not tell a caller that a file was written.
TEST(ImageTiff, RefusalsWriteNothing) {
  const fs::path dir = vd::test::FreshFolder("tiff_refusals");
  struct Case {
    const char* name;
    std::unique_ptr<PdfImage> image;
    int status;
  };
  // Filled by push_back because Case owns its image: an initializer list would have to copy the
  // unique_ptr.
  std::vector<Case> cases;
  cases.push_back({"fax_without_k", FaxImage({1, 2}, 0, 0, 2), kPdfTiffBadFaxParms});
  cases.push_back({"fax_k_above_0", FaxImage({1, 2}, 1, 2, 2), kPdfTiffBadFaxParms});
  auto aligned = FaxImage({1, 2}, 1, -1, 2);
  aligned->stream->parameters[0]->ccitt.encodedByteAlign = 1;
  cases.push_back({"fax_byte_aligned", std::move(aligned), kPdfTiffUnrepresentable});
  auto noParms = FaxImage({1, 2}, 1, -1, 2);
  noParms->stream->parameters.clear();
  cases.push_back({"fax_without_parms", std::move(noParms), kPdfTiffBadFaxParms});
  auto three = FaxImage({1, 2}, 1, -1, 2);
  // The chain ends in fax, which shows that the count of filters is tested first.
  three->stream->filterCodes = " 1 64 16";
  cases.push_back({"three_filters", std::move(three), kPdfTiffTooManyFilters});
  auto flate = FaxImage({1, 2}, 1, -1, 2);
  flate->stream->filterCodes = " 64";
  cases.push_back({"not_fax_or_lzw", std::move(flate), kPdfOk});
  auto unknown = FaxImage({1, 2}, 1, -1, 2);
  unknown->stream->filterCodes = "-1";
  cases.push_back({"unknown_filter", std::move(unknown), kPdfOk});
  auto lzwIndexed = FaxImage({1, 2}, 1, -1, 2);
  lzwIndexed->stream->filterCodes = " 4";
  lzwIndexed->stream->parameters.clear();
  lzwIndexed->bitsPerComponent = 8;
  lzwIndexed->colorSpace = std::make_shared<PdfColorSpace>();
  // At 8 bits the exporter looks at the colour space; at 1 bit, as in the cases below, it would
  // not.
  lzwIndexed->colorSpace->family = kPdfCsIndexed;
  cases.push_back({"lzw_indexed", std::move(lzwIndexed), kPdfTiffBadColorSpace});
  auto lzwEarly = FaxImage({1, 2}, 1, -1, 2);
  lzwEarly->stream->filterCodes = " 4";
  lzwEarly->stream->parameters[0]->kind = PdfFilterParms::kLzw;
  lzwEarly->stream->parameters[0]->flate.earlyChange = 0;
  cases.push_back({"lzw_early_change_0", std::move(lzwEarly), kPdfTiffUnrepresentable});
  auto lzwPng = FaxImage({1, 2}, 1, -1, 2);
  lzwPng->stream->filterCodes = " 4";
  lzwPng->stream->parameters[0]->kind = PdfFilterParms::kLzw;
  // Predictors from 10 up are the PNG ones, whose row tags TIFF cannot describe.
  lzwPng->stream->parameters[0]->flate.predictor = 12;
  cases.push_back({"lzw_png_predictor", std::move(lzwPng), kPdfTiffUnrepresentable});
  auto huge = FaxImage({1, 2}, 1, -1, 2);
  huge->width = 1 << 30;
  cases.push_back({"huge_width", std::move(huge), kPdfBadArgument});
  auto lzwLzw = FaxImage({1, 2}, 1, -1, 2);
  // The last filter passes all checks, so the status comes from undoing the first one, at a point
  // where nothing is written yet.
  lzwLzw->stream->filterCodes = " 4 4";
  lzwLzw->stream->parameters.clear();
  lzwLzw->colorSpace = std::make_shared<PdfColorSpace>();
  lzwLzw->colorSpace->family = kPdfCsDeviceGray;
  cases.push_back({"lzw_under_lzw", std::move(lzwLzw), kPdfFilterLzw});
  for (Case& c : cases) {
    const fs::path path = dir / (std::string(c.name) + ".tif");
    EXPECT_EQ(PdfImageWriteTiff(c.image.get(), path.string(), kUnitMatrix), c.status) << c.name;
    EXPECT_FALSE(fs::exists(path)) << c.name;
  }
  EXPECT_EQ(PdfImageWriteTiff(nullptr, (dir / "x.tif").string(), kUnitMatrix), kPdfBadArgument);
  auto ok = FaxImage({0xC0, 0x04, 0x00, 0x40}, 1, -1, 2);
  // The image itself is exportable, so only the null matrix can cause this status.
  EXPECT_EQ(PdfImageWriteTiff(ok.get(), (dir / "x.tif").string(), nullptr), kPdfBadArgument);

  // A failed write leaves what was at the target: here a folder in the way,
  // and a target in a folder that does not exist.
  fs::create_directories(dir / "taken.tif");
  // A file inside keeps the folder from being empty, so it cannot simply be replaced by the new
  // file.
  std::ofstream(dir / "taken.tif" / "keep") << "kept";
  EXPECT_LT(PdfImageWriteTiff(ok.get(), (dir / "taken.tif").string(), kUnitMatrix), 0);
  EXPECT_EQ(ReadAll(dir / "taken.tif" / "keep"), "kept");
  EXPECT_EQ(PdfImageWriteTiff(ok.get(), (dir / "missing" / "x.tif").string(), kUnitMatrix), -97);
  // Looks at regular files directly in dir. The kept one lies a level deeper, so a count of 0
  // covers exported and temporary files alike.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 0u);  // no temporary file left behind
}

// Replaces each 8-bit sample by its difference from the same channel one pixel to the left, modulo
// 256. It goes from right to left so that the neighbour still holds its original value: 10, 12, 15
// becomes 10, 2, 3. samples must be at least 1, or the unsigned index would never fall below it.
std::vector<uint8_t> HorizontalDifference(std::vector<uint8_t> rows, size_t rowBytes, size_t samples) {
  for (size_t r = 0; r < rows.size() / rowBytes; ++r)
    for (size_t i = rowBytes - 1; i >= samples; --i)
      rows[r * rowBytes + i] = static_cast<uint8_t>(rows[r * rowBytes + i] - rows[r * rowBytes + i - samples]);
  return rows;
}

// LZW images of several kinds, exported and read back by libtiff: the same
// samples, described by the right tags.
TEST(ImageTiff, LzwImagesReadBackWhole) {
  // The first pixel of a row stays as it is under the predictor, and each case gives the
  // photometric and sample count expected in the file.
  const fs::path dir = vd::test::FreshFolder("tiff_lzw");
  struct Case {
    const char* name;
    int32_t w, h, bits, family;
    bool predictor, hexFirst, inverted;
    uint16_t photometric, samples;
  };
  const Case cases[] = {
      {"gray", 33, 9, 8, kPdfCsDeviceGray, false, false, false, 1, 1},
      {"gray_inverted", 33, 9, 8, kPdfCsDeviceGray, false, false, true, 0, 1},
      {"rgb", 17, 11, 8, kPdfCsDeviceRGB, false, false, false, 2, 3},
      {"rgb_predictor", 17, 11, 8, kPdfCsDeviceRGB, true, false, false, 2, 3},
      {"cmyk_under_hex", 9, 7, 8, kPdfCsDeviceCMYK, false, true, false, 5, 4},
      {"bw", 70, 5, 1, kPdfCsDeviceGray, false, false, false, 1, 1},
      {"bw_inverted", 70, 5, 1, kPdfCsDeviceGray, false, false, true, 0, 1},
      {"four_bit_gray", 9, 4, 4, kPdfCsDeviceGray, false, false, false, 1, 1},
      {"large_gray", 300, 200, 8, kPdfCsDeviceGray, false, false, false, 1, 1},
  };
  for (const Case& c : cases) {
    // Rows are padded to whole bytes: 70 one-bit samples take 9 bytes and 9 four-bit samples take
    // 5.
    const size_t rowBytes = (static_cast<size_t>(c.w) * c.samples * c.bits + 7) / 8;
    std::vector<uint8_t> samples = Pattern(rowBytes * c.h, static_cast<uint32_t>(c.w + c.bits));
    if (c.h > 100)  // long runs so that the code table fills up and restarts
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>((i / 7) % 5 + (i % 3 == 0 ? samples[i] % 2 : 0));
    // Differences are taken before LZW, since a reader undoes them after it.
    std::vector<uint8_t> lzw = LzwEncode(c.predictor ? HorizontalDifference(samples, rowBytes, c.samples) : samples);
    auto im = std::make_unique<PdfImage>();
    im->width = c.w;
    im->height = c.h;
    im->bitsPerComponent = c.bits;
    im->colorSpace = std::make_shared<PdfColorSpace>();
    im->colorSpace->family = c.family;
    if (c.inverted) {
      im->decode = {1, 0};
    }
    if (c.hexFirst) {
      std::string hex;
      for (uint8_t b : lzw) {
        hex += "0123456789ABCDEF"[b >> 4];
        hex += "0123456789ABCDEF"[b & 15];
      }
      // The ">" is the end mark of ASCIIHex data. The exporter must remove this layer, as TIFF has
      // no form for it.
      hex += ">";
      im->stream = MakeStream({hex.begin(), hex.end()}, " 1 4");
    } else {
      im->stream = MakeStream(lzw, " 4");
    }
    if (c.predictor) {
      // Fills the list up to the last filter, because the exporter looks for LZW parameters at
      // that filter's index.
      while (im->stream->parameters.size() < (c.hexFirst ? 2u : 1u))
        im->stream->parameters.push_back(std::make_unique<PdfFilterParms>());
      auto& p = *im->stream->parameters.back();
      p.kind = PdfFilterParms::kLzw;
      p.flate = {2, c.samples, c.bits, c.w, -1};
    }
    const fs::path path = dir / (std::string(c.name) + ".tif");
    ASSERT_EQ(PdfImageWriteTiff(im.get(), path.string(), kUnitMatrix), kPdfOk) << c.name;
    TiffRead t;
    ASSERT_TRUE(ReadTiff(path, &t)) << c.name;
    EXPECT_EQ(t.compression, 5) << c.name;
    EXPECT_EQ(t.photometric, c.photometric) << c.name;
    EXPECT_EQ(t.samples, c.samples) << c.name;
    EXPECT_EQ(t.bits, c.bits) << c.name;
    EXPECT_EQ(t.predictor, c.predictor ? 2 : 1) << c.name;
    // Raw samples are compared, padding bits included. This holds for the inverted cases too,
    // because inversion changes only the tag.
    EXPECT_EQ(t.rows, samples) << c.name;
  }
}

// A fax image as a converter embeds it: the exported file, read by libtiff
// and shown through its photometric, looks like the extractor's picture.
TEST(ImageTiff, FaxExportMatchesExtractor) {
  // Each tool has a part in making the reference, so the test is skipped when one of them is
  // missing.
  if (!vd::test::HaveTool("pdfimages") || !vd::test::HaveTool("img2pdf") || !vd::test::HaveTool("convert"))
    GTEST_SKIP() << "pdfimages, img2pdf or ImageMagick is not installed";
  const fs::path dir = vd::test::FreshFolder("tiff_fax");
  const int32_t w = 45, h = 17;
  std::string pbm = "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
  // Each row of a binary PBM fills whole bytes: 45 pixels take 6, so 17 rows take 102.
  const std::vector<uint8_t> noise = Pattern(static_cast<size_t>((w + 7) / 8) * h, 5);
  pbm.append(noise.begin(), noise.end());
  std::ofstream(dir / "in.pbm", std::ios::binary) << pbm;
  const std::string d = dir.string();
  // Run in this order, each on the output of the one before: a Group 4 TIFF, a PDF made from it,
  // and the extractor's picture of that PDF. The names are relative, hence the working directory
  // below.
  const std::vector<std::string> make[] = {
      {"convert", "in.pbm", "-compress", "Group4", "in.tif"}, {"img2pdf", "in.tif", "-o", "in.pdf"}, {"pdfimages", "in.pdf", "ref"}};
  for (const auto& args : make) ASSERT_TRUE(vd::test::RunToolChecked(args, {.cwd = dir}));
  auto image = LoadFirstImage(dir / "in.pdf");
  ASSERT_NE(image, nullptr);
  for (int inverted = 0; inverted < 2; ++inverted) {
    // This changes the one shared image, so the plain round has to come first.
    if (inverted) image->decode = {1, 0};  // the same data drawn with /Decode [1 0] looks the other way round
    const fs::path out = dir / ("out" + std::to_string(inverted) + ".tif");
    ASSERT_EQ(PdfImageWriteTiff(image.get(), out.string(), kUnitMatrix), kPdfOk);
    TiffRead t;
    ASSERT_TRUE(ReadTiff(out, &t));
    ASSERT_EQ(t.width, static_cast<uint32_t>(w));
    Pnm ref;
    ASSERT_TRUE(ReadPnm(dir / "ref-000.pbm", &ref));
    const size_t line = t.rows.size() / h;
    size_t differ = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // The leftmost pixel is the highest bit: x = 10 lies in byte 1 and is shifted down by 5.
        const int bit = (t.rows[static_cast<size_t>(y) * line + x / 8] >> (7 - x % 8)) & 1;
        const bool black = t.photometric == 0 ? bit == 1 : bit == 0;
        const bool refBlack = ref.pixels[static_cast<size_t>(y * w + x)] == 0;
        // The reference was extracted without the inverted /Decode, so the second round must match
        // its negative.
        differ += (black != (inverted ? !refBlack : refBlack)) ? 1 : 0;
      }
    EXPECT_EQ(differ, 0u) << inverted;
  }
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// LZW images in PDF files: the exported TIFF, read by libtiff and shown
// through its photometric, matches the extractor's picture of the PDF.
TEST(ImageTiff, LzwExportMatchesExtractor) {
  // Unlike the fax test, the PDF itself carries the /Decode here, so the extractor's picture is
  // already inverted and can be compared directly.
  if (!vd::test::HaveTool("pdfimages")) GTEST_SKIP() << "pdfimages is not installed";
  const fs::path dir = vd::test::FreshFolder("tiff_lzw_vs_extractor");
  const struct {
    const char* name;
    int32_t bits;
    bool rgb;
    const char* decode;
  } cases[] = {
      {"bw", 1, false, ""}, {"bw_inverted", 1, false, "[1 0]"}, {"gray", 8, false, ""},
      {"gray_inverted", 8, false, "[1 0]"}, {"rgb", 8, true, ""},
  };
  for (const auto& c : cases) {
    // At one bit 37 pixels take 5 bytes, so the rows end inside a byte.
    const int32_t w = 37, h = 9;
    const int channels = c.rgb ? 3 : 1;
    const size_t row = (static_cast<size_t>(w) * channels * c.bits + 7) / 8;
    ImageObject obj;
    obj.width = w;
    obj.height = h;
    obj.bits = c.bits;
    obj.colorSpace = c.rgb ? "/DeviceRGB" : "/DeviceGray";
    obj.decode = c.decode;
    obj.filter = "/LZWDecode";
    obj.data = LzwEncode(Pattern(row * h, static_cast<uint32_t>(c.bits * 3 + channels)));
    const fs::path pdf = dir / (std::string(c.name) + ".pdf");
    WritePdf(pdf, obj);
    auto image = LoadFirstImage(pdf);
    ASSERT_NE(image, nullptr) << c.name;
    const fs::path tif = dir / (std::string(c.name) + ".tif");
    ASSERT_EQ(PdfImageWriteTiff(image.get(), tif.string(), kUnitMatrix), kPdfOk) << c.name;
    TiffRead t;
    ASSERT_TRUE(ReadTiff(tif, &t)) << c.name;
    const fs::path prefix = dir / c.name;
    ASSERT_TRUE(vd::test::RunToolChecked({"pdfimages", pdf.string(), prefix.string()}));
    Pnm ref;
    // The extractor's file type depends on the depth. Gray is read as PPM as well, hence the use
    // of ref.channels below instead of channels.
    ASSERT_TRUE(ReadPnm(prefix.string() + (c.bits == 1 ? "-000.pbm" : "-000.ppm"), &ref)) << c.name;
    size_t differ = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int ch = 0; ch < channels; ++ch) {
          int shown;
          if (c.bits == 1) {
            const int bit = (t.rows[static_cast<size_t>(y) * row + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
            // White when the bit equals the photometric: a 1 under black-is-zero or a 0 under
            // white-is-zero.
            shown = (t.photometric == 1) == (bit == 1) ? 255 : 0;
          } else {
            const int v = t.rows[static_cast<size_t>(y) * row + static_cast<size_t>(x) * channels + ch];
            shown = t.photometric == 0 ? 255 - v : v;
          }
          const int theirs = ref.pixels[(static_cast<size_t>(y) * w + x) * ref.channels + ch];
          // A difference of 1 is let through for rounding; a wrong black or white pixel differs by
          // 255 and still counts.
          differ += std::abs(shown - theirs) > 1 ? 1 : 0;
        }
    EXPECT_EQ(differ, 0u) << c.name;
  }
}

}  // namespace
}  // namespace folvex
