// GetImage through Invoke: what it writes checked against pdfimages — JPEG
// data and fax strips byte for byte, every BMP pixel for pixel against
// pdfimages -png turned as the image stands on the page — and what a bad
// call, a hostile image or a failing write leaves behind.
#include <zlib.h>

#include <algorithm>
#include <map>

#include "folvex/com/folvex_com_test_support.h"
#include "folvex/cos/security/sec_test_support.h"
#include "folvex/render/testing/render_raster.h"

namespace folvex::com {
namespace {

using namespace vd::com;
using namespace folvex::com::testing;
using folvex::testing::Raster;
namespace fs = std::filesystem;
using namespace std::string_literals;

struct TestImage {
  std::string dict;  // the image dictionary's entries but /Length
  std::string data;
};

// The position in images gives the resource name, so images[1] is what the content draws as /Im1.
struct TestPage {
  std::string extra;    // more page entries (/Rotate ...)
  std::string content;  // drawing /Im0, /Im1 ...
  std::vector<TestImage> images;
};

// Objects are numbered by their place in the list, counting from 1, and each page takes a block:
// the page, its content, then its images. A first page with two images is object 3 with content 4
// and images 5 and 6, so the next page is object 7.
std::string BuildPdf(const std::vector<TestPage>& pages) {
  // The page tree must be object 2 because the catalog and every page refer to it, but its kids
  // are known only after the loop. The empty string holds its place until then.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (const TestPage& page : pages) {
    const size_t pageNumber = objects.size() + 1;
    kids += std::to_string(pageNumber) + " 0 R ";
    std::string xobjects;
    for (size_t i = 0; i < page.images.size(); ++i)
      xobjects += "/Im" + std::to_string(i) + " " + std::to_string(pageNumber + 2 + i) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents " +
                      std::to_string(pageNumber + 1) + " 0 R /Resources << /XObject << " + xobjects + ">> >> " +
                      page.extra + " >>");
    // The order of these pushes has to match the numbers already written into the page entry:
    // content at pageNumber + 1, images from pageNumber + 2.
    objects.push_back(vd::test::PdfStream("", page.content));
    for (const TestImage& image : page.images)
      objects.push_back(vd::test::PdfStream("/Type /XObject /Subtype /Image " + image.dict, image.data));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  return vd::test::MakePdfFile(objects);
}

// compressBound gives the worst-case size, compress2 replaces it with the real one, and the string
// is cut to that length so no padding follows the stream.
std::string Deflated(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
  out.resize(size);
  return out;
}

// Samples that differ across the image in both directions, so that any turn
// or mirror shows.
std::string Samples(int w, int h, int comps, int bits) {
  std::string out;
  // Each row starts on a byte boundary, so its bits are rounded up: 121 samples of 4 bits are 484
  // bits and take 61 bytes.
  const int rowBytes = (w * comps * bits + 7) / 8;
  // A step right adds 7 and a step down adds 3, and the product term makes the rows differ by more
  // than a shift. At i = 1, y = 0 the byte is 7; at i = 0, y = 1 it is 3.
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < rowBytes; ++i) out.push_back(static_cast<char>((i * 7 + y * 3 + (i * y) / 5) & 0xFF));
  return out;
}

// A failed tool run marks the test as failed but does not stop it, and whatever the tool printed
// is still returned. Callers that cannot go on with empty data have to assert on it themselves.
std::string Made(const std::vector<std::string>& args) {
  const vd::test::ToolRun run = vd::test::RunTool(args);
  EXPECT_TRUE(run.ok()) << run.err;
  return run.out;
}

std::string Jpeg(int w, int h) {
  return Made({"convert", "-size", std::to_string(w) + "x" + std::to_string(h), "plasma:fractal", "-seed", "7",
               "-quality", "85", "jpg:-"});
}

// Group 4 data of a w x h drawing: the single strip of the TIFF file
// ImageMagick writes.
std::string FaxStrip(int w, int h) {
  // The huge rows-per-strip value keeps the whole drawing in one strip, so one offset and one
  // length describe all the data. The forced little-endian order is what the two readers below
  // rely on.
  const std::string tiff =
      Made({"convert", "-size", std::to_string(w) + "x" + std::to_string(h), "xc:white", "-fill", "black", "-draw",
            "rectangle 10,12 60,40", "-draw", "circle 120,90 140,110", "-monochrome", "-compress", "Group4",
            "-define", "tiff:rows-per-strip=100000", "-define", "tiff:endian=lsb", "tif:-"});
  const auto u16 = [&](size_t at) { return uint32_t(uint8_t(tiff[at])) | uint32_t(uint8_t(tiff[at + 1])) << 8; };
  const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  // An empty result stands for a file too short or in the other byte order; the stored-data test
  // asserts that it did not get one.
  if (tiff.size() < 8 || tiff.compare(0, 2, "II") != 0) return {};
  const size_t ifd = u32(4);
  uint32_t offset = 0, count = 0;
  // The directory is a 2-byte entry count followed by 12-byte entries, each with its value in the
  // last four bytes. Entry 273 gives the strip's offset and entry 279 its length in bytes.
  for (uint32_t i = 0; i < u16(ifd); ++i) {
    const size_t e = ifd + 2 + 12 * i;
    if (u16(e) == 273) offset = u32(e + 8);
    if (u16(e) == 279) count = u32(e + 8);
  }
  return offset + count <= tiff.size() ? tiff.substr(offset, count) : std::string();
}

// Without a matrix the image is drawn at one unit per pixel: 160 x 120 gives "160 0 0 120 50 50
// cm". A given matrix replaces all six numbers, the position included, and then w and h are not
// used.
std::string PlaceImage(int w, int h, const std::string& matrix = "") {
  return "q " + (matrix.empty() ? std::to_string(w) + " 0 0 " + std::to_string(h) + " 50 50" : matrix) +
         " cm /Im0 Do Q\n";
}

// The map sorts by name, so comparisons do not depend on the order in which the folder is listed.
// Subfolders count as one entry and are not entered, and leftover temporary files would show up
// here too.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    files[e.path().filename().string()] = e.is_regular_file() ? vd::test::ReadFile(e.path()) : "<dir>";
  return files;
}

// BMP and PNG files both pass through the same conversion to 8-bit PPM, so the comparison sees
// pixels and not file formats.
Raster AsRaster(const fs::path& file) { return folvex::testing::ReadPpm(Made({"convert", file.string(), "-depth", "8", "ppm:-"})); }

// The upright image as the page shows it, from the image as stored.
enum class Upright { kAsStored, kQuarterLeft, kQuarterRight, kHalf, kMirrored, kFlipped };

// Builds the expected picture by sending each stored pixel (x, y) to its place (X, Y) on the page.
// For a 130 x 101 image turned right the result is 101 x 130, and the stored top left pixel lands
// at X = 100, Y = 0, the top right corner.
Raster Turned(const Raster& in, Upright how) {
  Raster out;
  const bool quarter = how == Upright::kQuarterLeft || how == Upright::kQuarterRight;
  out.w = quarter ? in.h : in.w;
  out.h = quarter ? in.w : in.h;
  out.rgb.resize(in.rgb.size());
  for (int y = 0; y < in.h; ++y) {
    for (int x = 0; x < in.w; ++x) {
      int X = x, Y = y;
      switch (how) {
        case Upright::kAsStored: break;
        case Upright::kQuarterLeft: X = y, Y = in.w - 1 - x; break;   // the top row ends at the left
        case Upright::kQuarterRight: X = in.h - 1 - y, Y = x; break;  // the top row ends at the right
        case Upright::kHalf: X = in.w - 1 - x, Y = in.h - 1 - y; break;
        case Upright::kMirrored: X = in.w - 1 - x; break;
        case Upright::kFlipped: Y = in.h - 1 - y; break;
      }
      // The row stride is the output's width, which is the input's height after a quarter turn.
      out.rgb[static_cast<size_t>(Y) * out.w + X] = in.At(x, y);
    }
  }
  return out;
}

// The defaults lie above any possible 8-bit difference, which is at most 255, so a result that was
// never computed fails every tolerance the tests use.
struct Difference {
  int max = 256;
  double mean = 256;
};

// Rasters of different size, or empty ones, return the failing defaults. An image turned the wrong
// way by a quarter is therefore caught by its dimensions before any pixel is compared.
Difference ChannelDifference(const Raster& a, const Raster& b) {
  if (a.w != b.w || a.h != b.h || a.rgb.empty() || a.rgb.size() != b.rgb.size()) return {};
  Difference d{0, 0};
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    // Each pixel packs its three channels into one integer, 8 bits apiece, hence the shifts 0, 8
    // and 16.
    for (int s = 0; s < 24; s += 8) {
      const int delta = std::abs(int((a.rgb[i] >> s) & 0xFF) - int((b.rgb[i] >> s) & 0xFF));
      d.max = std::max(d.max, delta);
      d.mean += delta;
    }
  }
  // The sum runs over three channels per pixel, so one channel off by 6 in a two-pixel image gives
  // a mean of 1.
  d.mean /= 3.0 * static_cast<double>(a.rgb.size());
  return d;
}

// Runs the export and the pdfimages reference over the same PDF, tied together by the test's name.
// Export writes that PDF, so it has to be called before Reference with the same name.
class ImageExport : public FolvexCom {
 protected:
  // Opens pdf and exports every page into a fresh folder; the result and
  // last error as RunRows gives them.
  fs::path Export(const std::string& name, const std::string& pdf, const std::string& result = "1",
                  int lastError = 0) {
    const fs::path file = vd::test::TestPath(name + ".pdf");
    vd::test::WriteFile(file, pdf);
    const fs::path folder = vd::test::FreshFolder(name);
    auto doc = NewDoc();
    // The file prefix is "p", and first 0 with count -1 takes the whole document. Opening must
    // succeed in every case; only the GetImage row uses the expected result and last error.
    RunRows(doc.get(), {{"open", "Open", {"s:" + file.string()}, "1", 0},
                        {name.c_str(), "GetImage", {"s:" + folder.string(), "s:p", "i:0", "i:-1"}, result,
                         lastError}});
    return folder;
  }
  // pdfimages' files of pdf with the given options, in a fresh folder.
  fs::path Reference(const std::string& name, const std::vector<std::string>& options) {
    const fs::path folder = vd::test::FreshFolder(name + "-ref");
    std::vector<std::string> args = {"pdfimages"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(vd::test::TestPath(name + ".pdf").string());
    // pdfimages appends a dash and a running number to this prefix, so the first image is r-000
    // with the extension of its format.
    args.push_back((folder / "r").string());
    EXPECT_TRUE(vd::test::RunToolChecked(args));
    return folder;
  }
};

// Both images on the first page and the JPEG on the second stand upright, so their data must come
// out unchanged. The second page wraps the same JPEG in Flate; since that layer is undone, both
// .jpg files hold the same bytes.
TEST_F(ImageExport, JpegAndFaxDataGoOutAsStored) {
  if (!vd::test::HaveTool("pdfimages") || !vd::test::HaveTool("convert")) GTEST_SKIP() << "poppler-utils/ImageMagick";
  const std::string jpeg = Jpeg(160, 120);
  const std::string fax = FaxStrip(200, 150);
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(fax.empty());
  const std::string faxDict =
      "/Width 200 /Height 150 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode "
      "/DecodeParms << /K -1 /Columns 200 /Rows 150 >>";
  const std::string pdf = BuildPdf({
      {"", PlaceImage(160, 120) + "q 200 0 0 150 50 300 cm /Im1 Do Q\n",
       {{"/Width 160 /Height 120 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode", jpeg},
        {faxDict, fax}}},
      // The same data behind ASCII85: the JPEG is written as it is once that is undone.
      {"", PlaceImage(160, 120),
       {{"/Width 160 /Height 120 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter [/FlateDecode /DCTDecode]",
         Deflated(jpeg)}}},
  });
  const fs::path ours = Export("stored", pdf);
  const auto files = FilesIn(ours);
  ASSERT_EQ(files.size(), 3u);
  // pdfimages numbers images through the whole document while the export starts again on each
  // page, so the second page's JPEG is r-002 there and p0001000 here.
  const auto ref = FilesIn(Reference("stored", {"-all"}));
  EXPECT_EQ(files.at("p0000000.jpg"), ref.at("r-000.jpg"));
  EXPECT_EQ(files.at("p0001000.jpg"), ref.at("r-002.jpg"));
  const std::string& tif = files.at("p0000001.tif");
  // The strip starts at byte 186 of the TIFF file, after its header and directory. The size check
  // comes first because substr throws when the start lies past the end.
  ASSERT_GT(tif.size(), 186u);
  EXPECT_EQ(tif.substr(186), ref.at("r-001.ccitt"));
  const auto info = vd::test::RunTool({"tiffinfo", (ours / "p0000001.tif").string()});
  EXPECT_TRUE(info.ok()) << info.err;
  EXPECT_NE(info.out.find("CCITT Group 4"), std::string::npos) << info.out;
}

// One image per case, each exported as BMP and compared with pdfimages -png
// turned the way the image shows on the page.
struct BmpCase {
  const char* what;
  std::string dict;
  std::string data;
  std::string pageExtra;
  std::string matrix;  // empty: the image's size at (50, 50)
  Upright upright;
  // JPEG decoders may differ a little here and there (upsampling, rounding):
  // the largest difference allowed and the mean one.
  int tolerance;
  double meanTolerance;
};

TEST_F(ImageExport, BitmapsStandUprightAndMatchPdfimages) {
  if (!vd::test::HaveTool("pdfimages") || !vd::test::HaveTool("convert")) GTEST_SKIP() << "poppler-utils/ImageMagick";
  const std::string gray = "/BitsPerComponent 8 /ColorSpace /DeviceGray";
  const std::string rgb = "/BitsPerComponent 8 /ColorSpace /DeviceRGB";
  std::string palette;
  // Entry i is red i, green 255 - i and blue 5i modulo 256, so entry 2 is 02 FD 0A. No two entries
  // are alike, and a swapped channel or a wrong index shows.
  for (int i = 0; i < 256; ++i) palette += {char(i), char(255 - i), char((i * 5) & 0xFF)};
  const std::string indexed =
      "/BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 255 <" + [&] {
        std::string hex;
        for (unsigned char c : palette) {
          const char* digits = "0123456789ABCDEF";
          hex += {digits[c >> 4], digits[c & 15]};
        }
        return hex;
      }() + ">]";
  std::string indexedHex16;
  // Sixteen entries for the 4-bit case, all within a byte: entry 15 is red 255, green 15 and blue
  // 1050 & 255 = 26, written FF0F1A.
  for (int i = 0; i < 16; ++i) {
    for (const int v : {i * 17, 255 - i * 16, (i * 70) & 0xFF}) indexedHex16 += {"0123456789ABCDEF"[v >> 4], "0123456789ABCDEF"[v & 15]};
  }
  const std::string fax = FaxStrip(200, 150);
  const std::string jpeg = Jpeg(150, 110);
  // Every image is over 100 pixels on both sides, or it would be passed over. The fax and JPEG
  // cases are turned, since upright ones would go out as stored. In "0 120 -104 0 300 50" the
  // image's width runs up the page and its height to the left, a quarter turn left. Only the JPEG
  // case allows a difference, as two decoders are involved.
  const std::vector<BmpCase> cases = {
      {"8-bit grey, plain", "/Width 120 /Height 104 " + gray, Samples(120, 104, 1, 8), "", "", Upright::kAsStored, 0, 0},
      {"4-bit grey spread over 0..255", "/Width 121 /Height 103 /BitsPerComponent 4 /ColorSpace /DeviceGray",
       Samples(121, 103, 1, 4), "", "", Upright::kAsStored, 0, 0},
      {"2-bit grey", "/Width 133 /Height 101 /BitsPerComponent 2 /ColorSpace /DeviceGray", Samples(133, 101, 1, 2),
       "", "", Upright::kAsStored, 0, 0},
      {"RGB through Flate", "/Width 130 /Height 101 /Filter /FlateDecode " + rgb, Deflated(Samples(130, 101, 3, 8)),
       "", "", Upright::kAsStored, 0, 0},
      {"RGB on a page turned 90", "/Width 130 /Height 101 /Filter /FlateDecode " + rgb,
       Deflated(Samples(130, 101, 3, 8)), "/Rotate 90", "", Upright::kQuarterRight, 0, 0},
      {"RGB on a page turned 270", "/Width 130 /Height 101 /Filter /FlateDecode " + rgb,
       Deflated(Samples(130, 101, 3, 8)), "/Rotate -90", "", Upright::kQuarterLeft, 0, 0},
      {"grey turned by its matrix", "/Width 120 /Height 104 " + gray, Samples(120, 104, 1, 8), "",
       "0 120 -104 0 300 50", Upright::kQuarterLeft, 0, 0},
      {"grey upside down", "/Width 120 /Height 104 " + gray, Samples(120, 104, 1, 8), "", "-120 0 0 -104 300 300",
       Upright::kHalf, 0, 0},
      {"grey mirrored left to right", "/Width 120 /Height 104 " + gray, Samples(120, 104, 1, 8), "",
       "-120 0 0 104 300 50", Upright::kMirrored, 0, 0},
      {"grey drawn upside down mirrored", "/Width 120 /Height 104 " + gray, Samples(120, 104, 1, 8), "",
       "120 0 0 -104 50 300", Upright::kFlipped, 0, 0},
      {"Indexed over RGB", "/Width 117 /Height 111 " + indexed, Samples(117, 111, 1, 8), "", "", Upright::kAsStored,
       0, 0},
      {"4-bit Indexed over RGB", "/Width 121 /Height 102 /BitsPerComponent 4 /ColorSpace [/Indexed /DeviceRGB 15 <" +
                                     indexedHex16 + ">]",
       Samples(121, 102, 1, 4), "", "", Upright::kAsStored, 0, 0},
      {"1-bit grey with an inverting Decode", "/Width 130 /Height 105 /BitsPerComponent 1 /ColorSpace /DeviceGray "
                                              "/Decode [1 0]",
       Samples(130, 105, 1, 1), "/Rotate 180", "", Upright::kHalf, 0, 0},
      {"ASCIIHex grey", "/Width 120 /Height 104 /Filter /ASCIIHexDecode " + gray,
       [] {
         std::string hex;
         // Each byte becomes two hex digits; the ">" added after the loop is the filter's end
         // marker.
         for (unsigned char c : Samples(120, 104, 1, 8)) hex += {"0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]};
         return hex + ">";
       }(),
       "", "", Upright::kAsStored, 0, 0},
      {"fax data turned by its matrix",
       "/Width 200 /Height 150 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode "
       "/DecodeParms << /K -1 /Columns 200 /Rows 150 >>",
       fax, "", "0 200 -150 0 300 50", Upright::kQuarterLeft, 0, 0},
      {"JPEG on a page turned 90", "/Width 150 /Height 110 /Filter /DCTDecode " + rgb, jpeg, "/Rotate 90", "",
       Upright::kQuarterRight, 24, 3},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const BmpCase& c = cases[i];
    SCOPED_TRACE(c.what);
    // The case number goes into the name so that each case gets its own PDF and its own pair of
    // folders.
    const std::string name = "bmp" + std::to_string(i);
    // The image drawn at its own size unless the case gives a matrix.
    std::string placed = "q " + c.matrix + " cm /Im0 Do Q\n";
    if (c.matrix.empty()) {
      int w = 0, h = 0;
      // Reads the size back from the dictionary, so each case that gives no matrix has to begin
      // its entries with /Width and /Height in this order.
      std::sscanf(c.dict.c_str(), "/Width %d /Height %d", &w, &h);
      placed = PlaceImage(w, h);
    }
    const fs::path ours = Export(name, BuildPdf({{c.pageExtra, placed, {{c.dict, c.data}}}}));
    const auto files = FilesIn(ours);
    // These two stop the test before a missing file is opened, and they also show that the image
    // took the BMP path and not .tif or .jpg.
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(files.begin()->first, "p0000000.bmp");
    const Raster got = AsRaster(ours / "p0000000.bmp");
    // The reference is the image as stored, because pdfimages ignores how the page draws it; the
    // turn is applied here and not taken from the code under test.
    const Raster want = Turned(AsRaster(Reference(name, {"-png"}) / "r-000.png"), c.upright);
    ASSERT_GT(got.w, 0);
    const Difference d = ChannelDifference(got, want);
    EXPECT_LE(d.max, c.tolerance) << got.w << "x" << got.h << " vs " << want.w << "x" << want.h;
    EXPECT_LE(d.mean, c.meanTolerance);
  }
}

// Checks which draws take a number and which of those leave a file. A draw with an area of an
// image that exists takes one, even if the image is then passed over.
TEST_F(ImageExport, NamesCountImagesPerPageAndPassOverSmallAndLzwImages) {
  const std::string gray = "/BitsPerComponent 8 /ColorSpace /DeviceGray";
  // 101 is the smallest side that is exported; narrow is 100 wide and passed over despite its
  // height of 500.
  const TestImage big{"/Width 101 /Height 101 " + gray, Samples(101, 101, 1, 8)};
  const TestImage narrow{"/Width 100 /Height 500 " + gray, Samples(100, 500, 1, 8)};
  // At 120 x 120 it is large enough, so only its filter keeps it out. The data is never decoded,
  // because the filter is looked at first.
  const TestImage lzw{"/Width 120 /Height 120 /Filter /LZWDecode " + gray, "\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01"};
  const std::string draws = "q 100 0 0 100 0 0 cm /Im0 Do /Im1 Do /Im2 Do /Im0 Do Q "
                            "q 0 0 0 0 0 0 cm /Im0 Do Q "  // no area: not counted
                            "q 100 0 0 100 0 0 cm /Missing Do Q";
  const std::string pdf = BuildPdf({{"", draws, {big, narrow, lzw}}, {"", draws, {big, narrow, lzw}}});
  const fs::path folder = Export("names", pdf);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : FilesIn(folder)) names.push_back(name);
  // The first four draws take numbers 0 to 3: big, narrow, lzw and big again. Only the two big
  // ones leave files, hence 000 and 003; the draw without area and the missing name take no
  // number.
  EXPECT_EQ(names, (std::vector<std::string>{"p0000000.bmp", "p0000003.bmp", "p0001000.bmp", "p0001003.bmp"}));

  // Only the run's position counts: the second page alone is page 0000.
  auto doc = NewDoc();
  const fs::path second = vd::test::FreshFolder("second/");
  // The folder is passed with a closing slash, to which no second separator is added, and the
  // prefix is empty, so the names start with the page number.
  RunRows(doc.get(), {{"open", "Open", {"s:" + vd::test::TestPath("names.pdf").string()}, "1", 0},
                      {"second page", "GetImage", {"s:" + second.string() + "/", "s:", "i:1", "i:1"}, "1", 0}});
  names.clear();
  for (const auto& [name, bytes] : FilesIn(second)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"0000000.bmp", "0000003.bmp"}));
}

TEST_F(ImageExport, InlineImagesAndCmykImages) {
  // An inline image counts in content order; a CMYK image becomes 24-bit
  // pixels without a palette.
  std::string cmyk;
  // The length is given because the string would otherwise end at the first zero byte and lose
  // three of the four inks.
  for (int i = 0; i < 120 * 110; ++i) cmyk += std::string("\xFF\0\0\0", 4);  // pure cyan
  const std::string content = "q 120 0 0 110 0 0 cm BI /W 120 /H 110 /CS /G /BPC 8 ID\n" + Samples(120, 110, 1, 8) +
                              "\nEI Q q 120 0 0 110 0 200 cm /Im0 Do Q";
  const fs::path folder = Export(
      "inline", BuildPdf({{"", content, {{"/Width 120 /Height 110 /BitsPerComponent 8 /ColorSpace /DeviceCMYK", cmyk}}}}));
  const auto files = FilesIn(folder);
  ASSERT_EQ(files.size(), 2u);
  const std::string& gray = files.at("p0000000.bmp");
  // A BMP file has 54 bytes of headers before its palette or pixels, so this guards the read of
  // byte 28, the low byte of the bits per pixel.
  ASSERT_GT(gray.size(), 54u);
  EXPECT_EQ(gray[28], 8);  // 8 bits with the grey palette
  const std::string& colour = files.at("p0000001.bmp");
  ASSERT_GT(colour.size(), 57u);
  EXPECT_EQ(colour[28], 24);
  EXPECT_EQ(colour.substr(46, 4), std::string(4, '\0'));  // no palette
  // BMP stores blue first, so cyan, with no red, reads FF FF 00. The s suffix keeps the zero byte
  // in the expected string.
  EXPECT_EQ(colour.substr(54, 3), "\xFF\xFF\x00"s);         // blue, green, red of cyan
  // The checks above read the files directly and run without the tools; only the comparison of the
  // grey inline image needs them.
  if (vd::test::HaveTool("pdfimages") && vd::test::HaveTool("convert")) {
    const Difference d =
        ChannelDifference(AsRaster(folder / "p0000000.bmp"), AsRaster(Reference("inline", {"-png"}) / "r-000.png"));
    EXPECT_EQ(d.max, 0);
  }
}

TEST_F(ImageExport, BadCallsAreRefusedWithTheirStatus) {
  // Two pages without images are enough, since only statuses are checked, and calls that succeed
  // write nothing.
  const std::string pdf = BuildPdf({{"", "", {}}, {"", "", {}}});
  const fs::path file = vd::test::TestPath("calls.pdf");
  vd::test::WriteFile(file, pdf);
  const std::string folder = vd::test::FreshFolder("calls").string();
  auto doc = NewDoc();
  // The rows run in order on one document, so the call on an unopened document has to come before
  // the open row. With two pages, the valid first values are 0 and 1, and first 1 with count 2
  // runs one page too far.
  RunRows(doc.get(), {
      {"not open", "GetImage", {"s:" + folder, "s:p", "i:0", "i:1"}, "0", -112},
      {"open", "Open", {"s:" + file.string()}, "1", 0},
      {"first past the end", "GetImage", {"s:" + folder, "s:p", "i:2", "i:1"}, "0", -406},
      {"negative first", "GetImage", {"s:" + folder, "s:p", "i:-1", "i:1"}, "0", -406},
      {"count below -1", "GetImage", {"s:" + folder, "s:p", "i:0", "i:-2"}, "0", -406},
      {"count 0", "GetImage", {"s:" + folder, "s:p", "i:0", "i:0"}, "0", -406},
      {"run past the end", "GetImage", {"s:" + folder, "s:p", "i:1", "i:2"}, "0", -406},
      {"-1 takes every page whatever first is", "GetImage", {"s:" + folder, "s:p", "i:1", "i:-1"}, "1", 0},
      {"no folder", "GetImage", {"n", "s:p", "i:0", "i:1"}, "0", 5},
      {"no prefix", "GetImage", {"s:" + folder, "n", "i:0", "i:1"}, "0", 5},
      {"folder missing", "GetImage", {"s:" + folder + "/none", "s:p", "i:0", "i:1"}, "0", -2020},
      {"a file is no folder", "GetImage", {"s:" + file.string(), "s:p", "i:0", "i:1"}, "0", -2020},
  });

  // Copying forbidden: refused to the user, allowed to the owner, at both key lengths.
  for (const char* bits : {"40", "128 --use-aes=n"}) {
    SCOPED_TRACE(bits);
    // The first digit of the key length tells the two files apart: locked4.pdf and locked1.pdf.
    const fs::path locked = vd::test::TestPath(std::string("locked") + bits[0] + ".pdf");
    ASSERT_TRUE(folvex::sec_testing::QpdfEncrypt(file, std::string("user owner ") + bits + " --extract=n", locked));
    auto asUser = NewDoc();
    RunRows(asUser.get(), {{"open as user", "OpenSecure", {"s:" + locked.string(), "s:user"}, "1", 0},
                           {"no copying", "GetImage", {"s:" + folder, "s:p", "i:0", "i:-1"}, "0", -9007}});
    // A second document object opens the same file with the other password, so the rights of the
    // user's session cannot carry over.
    auto asOwner = NewDoc();
    RunRows(asOwner.get(), {{"open as owner", "OpenSecure", {"s:" + locked.string(), "s:owner"}, "1", 0},
                            {"the owner may", "GetImage", {"s:" + folder, "s:p", "i:0", "i:-1"}, "1", 0}});
  }
}

// Hostile images end the run with a clear status, and no file — whole or
// partial, under its name or a temporary one — is left of the failing image.
TEST_F(ImageExport, HostileImagesAndFailedWritesLeaveNoFile) {
  const std::string gray = "/BitsPerComponent 8 /ColorSpace /DeviceGray";
  // A lastError of 0 also means that the call itself is expected to return 1.
  struct Case {
    const char* what;
    TestImage image;
    std::string matrix;
    int lastError;
    size_t files;  // left in the folder
  };
  // 64 MiB of zeros shrink to a small stream, which the first two cases use as data that inflates
  // far past what the image needs.
  const std::string bomb = Deflated(std::string(size_t{64} << 20, '\0'));
  // The two JPEG cases both carry junk after the start marker. The turned one has to be decoded
  // and fails with -4500, while the upright one is copied without a look at its content and leaves
  // a file. The unknown filter is passed over without an error. The fax image without parameters
  // stands upright, so it fails on the way to a TIFF file and not in the bitmap path.
  const std::vector<Case> cases = {
      {"more pixels than a bitmap holds", {"/Width 1000000 /Height 1000000 /Filter /FlateDecode " + gray, bomb},
       "100 0 0 100 0 0", 1, 0},
      {"inflating past the image", {"/Width 200 /Height 200 /Filter /FlateDecode " + gray, bomb}, "100 0 0 100 0 0",
       0, 1},
      {"JPEG that does not decode", {"/Width 200 /Height 200 /Filter /DCTDecode " + gray, "\xFF\xD8 not a jpeg"},
       "0 100 -100 0 100 0", -4500, 0},
      {"a JPEG stored needs no decoding", {"/Width 200 /Height 200 /Filter /DCTDecode " + gray, "\xFF\xD8 junk"},
       "100 0 0 100 0 0", 0, 1},
      {"filter nobody knows", {"/Width 200 /Height 200 /Filter /JBIG2Decode " + gray, "xx"}, "100 0 0 100 0 0", 0, 0},
      {"fax without parameters", {"/Width 200 /Height 200 /BitsPerComponent 1 /Filter /CCITTFaxDecode", "xx"},
       "100 0 0 100 0 0", -4526, 0},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const fs::path folder =
        Export("hostile" + std::to_string(i), BuildPdf({{"", "q " + c.matrix + " cm /Im0 Do Q", {c.image}}}),
               c.lastError == 0 ? "1" : "0", c.lastError);
    EXPECT_EQ(FilesIn(folder).size(), c.files);
  }

  // A write that cannot be finished (the name is taken by a folder) fails
  // with its status and leaves no temporary file.
  const std::string pdf =
      BuildPdf({{"", "q 120 0 0 104 0 0 cm /Im0 Do Q", {{"/Width 120 /Height 104 " + gray, Samples(120, 104, 1, 8)}}}});
  const fs::path file = vd::test::TestPath("blocked.pdf");
  vd::test::WriteFile(file, pdf);
  const fs::path folder = vd::test::FreshFolder("blocked");
  fs::create_directory(folder / "p0000000.bmp");
  // With something inside, the folder in the way cannot be replaced or removed as an empty one
  // could, so the final rename has to fail.
  fs::create_directory(folder / "p0000000.bmp" / "inside");
  auto doc = NewDoc();
  ScopedVariant ignored;
  RunRows(doc.get(), {{"open", "Open", {"s:" + file.string()}, "1", 0}});
  std::vector<VARIANT> args = {VariantBstr(BstrFromUtf8(folder.string())), VariantBstr(BstrFromUtf8("p")),
                               VariantI4(0), VariantI4(1)};
  ScopedVariant result;
  // The call itself succeeds even though the export fails; the failure shows in the returned "0"
  // and in GetLastError.
  ASSERT_EQ(InvokeByName(doc.get(), "GetImage", DISPATCH_METHOD, args, &result), S_OK);
  // The strings in the arguments belong to the test and are freed here, once the call is over.
  for (VARIANT& a : args) VariantClear(&a);
  EXPECT_EQ(Text(result), "0");
  SHORT last = 0;
  ASSERT_EQ(InvokeByName(doc.get(), "GetLastError", DISPATCH_METHOD, {VariantByref(VT_BYREF | VT_I2, &last)},
                         &ignored),
            S_OK);
  // Only the sign is checked, so the test does not depend on which status a failed write reports.
  EXPECT_LT(last, 0);
  EXPECT_EQ(FilesIn(folder).size(), 1u);  // the folder that was there, nothing else
}

}  // namespace
}  // namespace folvex::com
