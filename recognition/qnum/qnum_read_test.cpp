// Qnum over digit strings drawn in several fonts at 200 and 300 dpi, clean
// and with the damage of a scan (skew, blur, noise, JPEG), read with our own
// dictionaries and compared with Tesseract reading the same images as one
// line of digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "recognition/qnum/qnum.h"
#include "recognition/qnum/qnum_status.h"
#include "recognition/qnum/tools/glyph_raster.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace qnum {
namespace {

using tools::Canvas;

const std::string kNumerals = std::string(QNUM_DICTIONARY_DIR) + "/qnum_numerals.dic";

// The source flag picks the tally for clean samples: fonts the dictionaries were made from face
// the stricter floor, the others a looser one.
struct Font {
  const char* path;
  bool source;  // among the dictionaries' glyph sources
};

// Order matters here, since the layout test takes entry 0 and the area test entry 4 by index. The
// sweep asserts that each font opens, so a machine lacking one of these files fails the test
// instead of skipping it.
const Font kFonts[] = {
    {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", true},
    {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", true},
    {"/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", true},
    {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", true},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", false},
};

enum class Damage { kNone, kSkew, kBlur, kNoise, kJpeg };
const char* Name(Damage d) {
  switch (d) {
    case Damage::kNone: return "clean";
    case Damage::kSkew: return "skew";
    case Damage::kBlur: return "blur";
    case Damage::kNoise: return "noise";
    case Damage::kJpeg: return "jpeg";
  }
  return "";
}

// Works backwards: each output pixel is turned back into the source and takes the nearest pixel
// there, so the result has no holes. A positive angle lowers the right end. The width stays and
// the height grows by the rise of the slant: at 1 degree a canvas 400 wide gains 6 + 2 rows.
Canvas Rotate(const Canvas& in, double degrees) {
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  Canvas out{in.width, in.height + static_cast<int>(std::abs(s) * in.width) + 2, {}};
  out.ink.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  const double cx = in.width / 2.0, cy = in.height / 2.0, oy = (out.height - in.height) / 2.0;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      // oy moves the origin down by half the added height, so the turn is about the middle of both
      // canvases. The source position can fall outside the input, so At has to accept such
      // coordinates.
      const double dx = x - cx, dy = y - oy - cy;
      const int sx = static_cast<int>(std::lround(c * dx + s * dy + cx));
      const int sy = static_cast<int>(std::lround(-s * dx + c * dy + cy));
      out.ink[static_cast<std::size_t>(y) * out.width + x] = in.At(sx, sy);
    }
  return out;
}

// A 3 x 3 box count cut at 4 of 9. Straight edges stay where they are, because a blank pixel
// beside one counts 3 and an ink pixel on it counts 6. Lone specks (1) and strokes one pixel wide
// (3) vanish, while the blank pixel in an inner corner (5) fills in. Counts come from the input,
// never from pixels already rewritten.
Canvas Blur(const Canvas& in) {
  Canvas out = in;
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      int s = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) s += in.At(x + dx, y + dy);
      out.ink[static_cast<std::size_t>(y) * in.width + x] = s >= 4;
    }
  return out;
}

// Flips about 4 pixels in 1000, both ink to blank and blank to ink, so ink values have to be
// exactly 0 or 1. It draws one number per pixel from the caller's generator, so the canvas size
// affects which digit strings follow.
Canvas Noise(const Canvas& in, std::mt19937& rng) {
  Canvas out = in;
  std::uniform_real_distribution<double> u(0, 1);
  for (auto& px : out.ink)
    if (u(rng) < 0.004) px ^= 1;
  return out;
}

void WritePgm(const Canvas& c, const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  f << "P5\n" << c.width << " " << c.height << "\n255\n";
  // Ink is 1 on a canvas but black is 0 in a PGM, hence the inversion, which ReadPgm undoes.
  for (std::uint8_t px : c.ink) f.put(static_cast<char>(px ? 0 : 255));
}

bool ReadPgm(const std::string& path, Canvas& c) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  f >> magic >> c.width >> c.height >> maxval;
  // Takes the single whitespace byte after the maximum value; left in place, it would shift the
  // picture by one pixel.
  f.get();
  if (magic != "P5" || maxval != 255) return false;
  c.ink.resize(static_cast<std::size_t>(c.width) * c.height);
  // Grey levels left by JPEG are cut at the middle. In a file that ends early get() returns -1,
  // which would pass for ink, but the stream has then failed and the return below says so.
  for (auto& px : c.ink) px = static_cast<std::uint8_t>(f.get()) < 128;
  return static_cast<bool>(f);
}

// Sends the canvas through a low-quality JPEG and back to get ringing around the strokes. If a
// step fails the input is returned unchanged, and ReadPgm may already have altered out by then.
// The file names are fixed, so each call overwrites the last one's files.
Canvas Jpeg(const Canvas& in, const std::string& folder) {
  const std::string pgm = folder + "/j.pgm", jpg = folder + "/j.jpg", back = folder + "/back.pgm";
  WritePgm(in, pgm);
  Canvas out = in;
  if (!vd::test::RunToolChecked({"convert", pgm, "-quality", "20", jpg}) ||
      !vd::test::RunToolChecked({"convert", jpg, back}) || !ReadPgm(back, out))
    return in;
  return out;
}

// The image points into bytes. Moving a Packed keeps that pointer good because the vector hands
// over its storage; a copy would still point at the original's pixels.
struct Packed {
  std::vector<std::uint8_t> bytes;
  QnumImage image{};
};

Packed Pack(const Canvas& c, int dpi) {
  Packed p;
  // Rounded up, so 17 pixels take 3 bytes and the width stays within the 8 x bytes_per_row that
  // qnum_init accepts.
  const int bpr = (c.width + 7) / 8;
  p.bytes.assign(static_cast<std::size_t>(bpr) * c.height, 0);
  // The leftmost pixel is the top bit: x = 10 lands in byte 1 as 0x80 >> 2 = 0x20.
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (c.At(x, y)) p.bytes[static_cast<std::size_t>(y) * bpr + x / 8] |= 0x80 >> (x % 8);
  p.image = QnumImage{p.bytes.data(), bpr, c.width, c.height, dpi};
  return p;
}

// The best codes of every character of layout 1, as text.
std::string ReadWithQnum(const Canvas& c, int dpi, int options, int mode = 0) {
  Packed p = Pack(c, dpi);
  // An empty string stands for any failure, which the tally then counts as every digit of the
  // truth missed.
  if (qnum_init(&p.image) != kOk) return "";
  std::vector<std::uint8_t> buffer(1 << 16);
  QnumResult r{buffer.data(), 0, static_cast<std::int32_t>(buffer.size())};
  QnumArea area{0, 0, c.width, c.height};
  const int st = qnum_recognition(&area, &r, mode, options, nullptr, 1);
  std::string text;
  // A full buffer still carries a header that counts just the lines that fitted, so those can be
  // walked as usual.
  if (st == kOk || st == kBufferFull) {
    const std::uint8_t* at = buffer.data();
    const int lines = at[0] | at[1] << 8;
    at += 8;
    for (int l = 0; l < lines; ++l) {
      // A line record is 16 bytes with its character count at offset 4; its 48-byte character
      // records follow directly, before the next line record.
      const int chars = at[4] | at[5] << 8;
      at += 16;
      for (int k = 0; k < chars; ++k, at += 48) {
        const int code = at[16] | at[17] << 8;
        // A code that is no digit becomes a mark with its code, left edge and width, such as
        // <215D:5,12>. The mark makes the string wrong and shows up in the printed misreads.
        if (code >= 0x2330 && code <= 0x2339) text += static_cast<char>('0' + code - 0x2330); else { char b[48]; std::snprintf(b, sizeof b, "<%04X:%d,%d>", code, at[0] | at[1] << 8, at[4] | at[5] << 8); text += b; }
      }
    }
  }
  qnum_term();
  return text;
}

std::string ReadWithTesseract(const Canvas& c, int dpi, const std::string& folder) {
  const std::string pgm = folder + "/t.pgm";
  WritePgm(c, pgm);
  const auto run = vd::test::RunTool({"tesseract", pgm, "stdout", "--dpi", std::to_string(dpi), "--psm", "7", "-c",
                                      "tessedit_char_whitelist=0123456789"});
  std::string text;
  // Drops the line end and whatever else is printed, so Tesseract is judged on digits alone.
  for (char ch : run.out)
    if (ch >= '0' && ch <= '9') text += ch;
  return text;
}

// Levenshtein distance with one row kept. diag holds the value up and to the left, which the row
// has already overwritten. For "735" against "75" the row goes 0 1 2, then 1 0 1, 2 1 1 and 3 2 1,
// giving 1.
int EditDistance(const std::string& a, const std::string& b) {
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    int diag = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

struct Tally {
  int chars = 0, charErrors = 0, strings = 0, stringsRight = 0;
  void Add(const std::string& truth, const std::string& read) {
    chars += static_cast<int>(truth.size());
    // Errors are capped at the length of the truth, so one long mark cannot push the accuracy
    // below 0: "12" read as "1<215D:5,12>" is 10 edits away but costs 2.
    charErrors += std::min<int>(static_cast<int>(truth.size()), EditDistance(truth, read));
    ++strings;
    stringsRight += truth == read;
  }
  // A tally without samples gives 0, which avoids the division and fails a floor instead of
  // passing it unnoticed.
  double CharAccuracy() const { return chars ? 1.0 - static_cast<double>(charErrors) / chars : 0; }
  double StringAccuracy() const { return strings ? static_cast<double>(stringsRight) / strings : 0; }
};

// Loads the numerals as dictionary 1, the id the reads here pass. The dictionary set is
// process-wide, so TearDown has to release it before the next test initialises its own; it runs
// even when an assertion in SetUp fails.
class QnumReads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(qnum_dic_init_base(1), kOk);
    ASSERT_EQ(qnum_dic_read_base(1, kNumerals.c_str()), kOk);
    ASSERT_GE(qnum_dic_num(1), 10);
  }
  void TearDown() override { qnum_dic_term(1); }
};

// With both tools present this reads 6 fonts x 2 resolutions x 5 conditions x 3 samples = 180
// strings: 24 clean from source fonts, 12 clean from others and 144 damaged. The floors apply to
// Qnum alone; Tesseract's figures are only printed.
TEST_F(QnumReads, DigitStringsInSixFontsAgainstTesseract) {
  const bool tesseract = vd::test::HaveTool("tesseract");
  const bool convert = vd::test::HaveTool("convert");
  const std::string folder = vd::test::TestFolder().string();
  // The fixed seed repeats the same strings from run to run, as long as the order and number of
  // draws stay the same.
  std::mt19937 rng(20261217);
  std::uniform_int_distribution<int> digit(0, 9), length(5, 10);
  Tally oursSource, oursOther, oursDamaged, tessAll, oursAll;
  for (const Font& font : kFonts) {
    auto raster = tools::GlyphRaster::Open(font.path);
    ASSERT_NE(raster, nullptr) << font.path;
    for (int dpi : {200, 300}) {
      for (Damage damage : {Damage::kNone, Damage::kSkew, Damage::kBlur, Damage::kNoise, Damage::kJpeg}) {
        // Skipped before anything is drawn from the generator, so without convert the later
        // strings differ too.
        if (damage == Damage::kJpeg && !convert) continue;
        for (int sample = 0; sample < 3; ++sample) {
          std::string truth;
          const int n = length(rng);
          for (int k = 0; k < n; ++k) truth += static_cast<char>('0' + digit(rng));
          Canvas canvas;
          // Turns 12 points into whole pixels: 33 at 200 dpi (2400 / 72, cut) and 50 at 300 dpi.
          ASSERT_TRUE(raster->Draw(std::u32string(truth.begin(), truth.end()), 12 * dpi / 72, 12, canvas));
          switch (damage) {
            case Damage::kNone: break;
            case Damage::kSkew: canvas = Rotate(canvas, sample % 2 ? 1.0 : -1.0); break;
            case Damage::kBlur: canvas = Blur(canvas); break;
            case Damage::kNoise: canvas = Noise(canvas, rng); break;
            case Damage::kJpeg: canvas = Jpeg(canvas, folder); break;
          }
          const std::string ours = ReadWithQnum(canvas, dpi, 0);
          (damage != Damage::kNone ? oursDamaged : font.source ? oursSource : oursOther).Add(truth, ours);
          oursAll.Add(truth, ours);
          if (tesseract) tessAll.Add(truth, ReadWithTesseract(canvas, dpi, folder));
          if (ours != truth)
            std::printf("qnum %s %d dpi %s: %s read as %s\n", font.path, dpi, Name(damage), truth.c_str(), ours.c_str());
        }
      }
    }
  }
  std::printf("qnum accuracy: clean source fonts chars %.3f strings %.3f; clean other fonts chars %.3f strings %.3f; "
              "damaged chars %.3f strings %.3f\n",
              oursSource.CharAccuracy(), oursSource.StringAccuracy(), oursOther.CharAccuracy(),
              oursOther.StringAccuracy(), oursDamaged.CharAccuracy(), oursDamaged.StringAccuracy());
  if (tesseract)
    std::printf("all images: qnum chars %.3f strings %.3f; tesseract --psm 7 chars %.3f strings %.3f; ratio chars %.3f\n",
                oursAll.CharAccuracy(), oursAll.StringAccuracy(), tessAll.CharAccuracy(), tessAll.StringAccuracy(),
                tessAll.CharAccuracy() > 0 ? oursAll.CharAccuracy() / tessAll.CharAccuracy() : 0.0);
  EXPECT_GE(oursSource.CharAccuracy(), 0.97);
  EXPECT_GE(oursOther.CharAccuracy(), 0.90);
  EXPECT_GE(oursDamaged.CharAccuracy(), 0.85);
}

// Stacks canvases top to bottom, centred, with a gap between them.
Canvas Stack(const std::vector<Canvas>& parts, int gap) {
  Canvas out;
  for (const Canvas& p : parts) {
    out.width = std::max(out.width, p.width);
    // The gap is added below the last part too: two parts 50 high with a gap of 20 make 140 rows.
    out.height += p.height + gap;
  }
  out.ink.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  int y0 = 0;
  for (const Canvas& p : parts) {
    const int x0 = (out.width - p.width) / 2;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        out.ink[static_cast<std::size_t>(y0 + y) * out.width + x0 + x] = p.At(x, y);
    y0 += p.height + gap;
  }
  return out;
}

TEST_F(QnumReads, StrokeOptionVerticalTextAndLayoutTwo) {
  auto raster = tools::GlyphRaster::Open(kFonts[0].path);
  ASSERT_NE(raster, nullptr);
  Canvas line;
  ASSERT_TRUE(raster->Draw(U"4096", 50, 20, line));
  // With the stroke filter and the numeral-line checks the same digits are
  // read.
  EXPECT_EQ(ReadWithQnum(line, 300, 0x20), "4096");
  // The canvas is the same as above; just the resolution told to Qnum differs.
  EXPECT_EQ(ReadWithQnum(line, 200, 0x1000), "4096");
  // A column of digits read as vertical text.
  std::vector<Canvas> digits(3);
  ASSERT_TRUE(raster->Draw(U"7", 50, 0, digits[0]));
  ASSERT_TRUE(raster->Draw(U"3", 50, 0, digits[1]));
  ASSERT_TRUE(raster->Draw(U"5", 50, 0, digits[2]));
  EXPECT_EQ(ReadWithQnum(Stack(digits, 8), 300, 0, 1), "735");
  // Two lines in layout 2: two line records, a blank-line byte and the
  // characters with the line's font size.
  std::vector<Canvas> lines(2);
  ASSERT_TRUE(raster->Draw(U"12", 50, 0, lines[0]));
  ASSERT_TRUE(raster->Draw(U"34", 50, 0, lines[1]));
  const Canvas two = Stack(lines, 20);
  Packed p = Pack(two, 300);
  ASSERT_EQ(qnum_init(&p.image), kOk);
  std::vector<std::uint8_t> buffer(4096);
  QnumResult r{buffer.data(), 0, 4096};
  QnumArea area{0, 0, two.width, two.height};
  ASSERT_EQ(qnum_recognition(&area, &r, 0, 0x100, nullptr, 1), kOk);
  const std::uint8_t* b = buffer.data();
  // Layout 2 puts the character total first and the line count second, whereas layout 1 begins
  // with the line count.
  EXPECT_EQ(b[0] | b[1] << 8, 4);
  EXPECT_EQ(b[2] | b[3] << 8, 2);
  // Here the line records stand together after the 24-byte header and the characters of both lines
  // follow them, 56 bytes each with the best code at offset 24.
  const std::uint8_t* firstChar = b + 24 + 2 * 16;
  EXPECT_EQ(firstChar[24] | firstChar[25] << 8, 0x2331);
  EXPECT_GT(firstChar[12] | firstChar[13] << 8, 0);  // a font size
  EXPECT_EQ(r.used, 24 + 2 * 16 + 4 * 56);
  qnum_term();
}

TEST_F(QnumReads, AreaBeyondTheImageAndBlankArea) {
  auto raster = tools::GlyphRaster::Open(kFonts[4].path);
  ASSERT_NE(raster, nullptr);
  Canvas line;
  ASSERT_TRUE(raster->Draw(U"2026", 40, 10, line));
  Packed p = Pack(line, 200);
  ASSERT_EQ(qnum_init(&p.image), kOk);
  std::vector<std::uint8_t> buffer(4096);
  QnumResult r{buffer.data(), 0, 4096};
  // Reaching past the image is read as far as the image goes.
  QnumArea wide{-50, -50, line.width + 100, line.height + 100};
  EXPECT_EQ(qnum_recognition(&wide, &r, 0, 0, nullptr, 1), kOk);
  EXPECT_EQ(buffer[0], 1);
  // An area wholly outside, and one without ink.
  QnumArea outside{line.width + 10, 0, 20, 20};
  // No pixel of this area lies on the image, which makes the area itself wrong; blank pixels
  // inside the image get a status of their own below.
  EXPECT_EQ(qnum_recognition(&outside, &r, 0, 0, nullptr, 1), kBadArea);
  QnumArea blank{0, 0, 5, 5};
  EXPECT_EQ(qnum_recognition(&blank, &r, 0, 0, nullptr, 1), kSegmenterStatus17);
  qnum_term();
}

}  // namespace
}  // namespace qnum
