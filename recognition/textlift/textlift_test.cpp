/*
 * Checks the conversion to text on small inputs, then the whole path from pixels to text against
 * the tesseract program. The first tests need no OCR: converters and class choice run from tables,
 * and Tesk lays out a result buffer that Text converts at a chosen capacity. The later ones give
 * the same black and white pixels to Image2Text and to the command-line program, both at 300 dpi,
 * and compare the words. They need the external tools and language data to be installed.
 * GetErrorCode is read straight after the call it belongs to, as the next call resets it.
 */
#include "recognition/textlift/textlift.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filters/pageengine/engine_test_support.h"
#include "filters/pageengine/ocr_tesk.h"
#include "platform/text_codec.h"
#include "recognition/textlift/tesk_text.h"
#include "testing/ocr_words.h"
#include "testing/tool_run.h"

namespace {

namespace ocr = vd::pageengine::ocr;
namespace pt = vd::pageengine::testing;
using vd::textlift::TeskToText;

TEST(TextliftConverters, CodesToTheirWrittenForm) {
  struct Case { std::uint32_t (*convert)(std::uint32_t); std::uint32_t code, written; };
  // Full-width letters and digits fold to ASCII, and other characters keep a two-byte code: JIS
  // 0x3021 becomes Shift-JIS 0x889F. Some rows sit at the edges: 0x7E7E is the last JIS cell,
  // 0x0041 is already a single byte, and GB2312 0xA3A4 stays although 0xA3C1 in the same row
  // folds. In Big5 the small letters run on from 0xA2FE to 0xA340, so 0xA340 must give 'w'.
  const Case cases[] = {
      {vd::textlift::ConvertJis, 0x2131, 0x7E},   {vd::textlift::ConvertJis, 0x216F, 0x5C},
      {vd::textlift::ConvertJis, 0x2330, 0x30},   {vd::textlift::ConvertJis, 0x237A, 0x7A},
      {vd::textlift::ConvertJis, 0x3021, 0x889F}, {vd::textlift::ConvertJis, 0x2422, 0x82A0},
      {vd::textlift::ConvertJis, 0x7E7E, 0xEFFC}, {vd::textlift::ConvertJis, 0x0041, 0x0041},
      {vd::textlift::ConvertGb2312, 0xA3A4, 0xA3A4}, {vd::textlift::ConvertGb2312, 0xA3C1, 0x41},
      {vd::textlift::ConvertGb2312, 0xA1A1, 0x20}, {vd::textlift::ConvertGb2312, 0xB0A1, 0xB0A1},
      {vd::textlift::ConvertBig5, 0xA2AF, 0x30},  {vd::textlift::ConvertBig5, 0xA2CF, 0x41},
      {vd::textlift::ConvertBig5, 0xA140, 0x20},  {vd::textlift::ConvertBig5, 0xA3B9, 0xA3B9},
      {vd::textlift::ConvertBig5, 0xA340, 0x77},  {vd::textlift::ConvertBig5, 0xA142, 0xA142},
  };
  for (const auto& c : cases) EXPECT_EQ(c.convert(c.code), c.written) << std::hex << c.code;
}

TEST(TextliftClasses, ModeAndSubModeToClasses) {
  struct Case { std::int32_t mode, sub; int d, s; };
  // One group bit picks one class (mode 8 with group 1 gives 0x25), while two bits give the
  // group's general class (0x18 gives 0x20). With the Japanese bit set, a group bit adds no
  // single-byte class, as 9 shows.
  const Case cases[] = {
      {1, 0, 2, 0}, {3, 0, 2, 1}, {2, 0, 0, 1}, {8, 0, 0, 0x11}, {0x18, 0, 0, 0x10}, {9, 0, 2, 0},
      {0x10000, 0, 0, 0x10}, {4, 0, 3, 0}, {4, 0x100, 4, 0}, {8, 1, 0, 0x25}, {0x18, 1, 0, 0x20},
      {0x10, 2, 0, 0x42}, {8, 3, 0, 0x51}, {8, 4, 0, 0x70}, {2, 9, 0, 1},
  };
  for (const auto& c : cases) {
    auto classes = ocr::ClassesFor(c.mode, c.sub);
    EXPECT_EQ(classes.double_byte, c.d) << c.mode << "/" << c.sub;
    EXPECT_EQ(classes.single_byte, c.s) << c.mode << "/" << c.sub;
  }
}

// A result buffer built by hand: blocks of one text node each.
class Tesk {
 public:
  struct Block { int type; int klass; std::vector<std::vector<std::uint16_t>> lines; };
  // The layout is a 24-byte header, 48 bytes per block record, then for each block a 12-byte node,
  // its table with 16 bytes per line, and 28 bytes per character. With one block of one line the
  // node is at 72, the table at 84 and the first character at 84 + 52 + 16 = 152. The zero fill
  // leaves each node's next link at 0. Nothing checks the 4096-byte size, so the blocks must be
  // small.
  explicit Tesk(const std::vector<Block>& blocks) : bytes_(4096, 0) {
    Put16(4, static_cast<std::uint16_t>(blocks.size()));
    std::size_t at = 24 + 48 * blocks.size();
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      const std::size_t record = 24 + 48 * k;
      Put16(record + 2, static_cast<std::uint16_t>(blocks[k].type));
      Put32(record + 16, static_cast<std::uint32_t>(at));
      bytes_[record + 28] = static_cast<std::uint8_t>(blocks[k].klass);
      const std::size_t table = at + 12;
      Put32(at, 1);
      Put32(at + 4, static_cast<std::uint32_t>(table));
      Put16(table + 6, static_cast<std::uint16_t>(blocks[k].lines.size()));
      Put16(table + 18, 1);
      std::size_t c = table + 52 + 16 * blocks[k].lines.size();
      for (std::size_t l = 0; l < blocks[k].lines.size(); ++l) {
        Put16(table + 28 + 16 * l, static_cast<std::uint16_t>(blocks[k].lines[l].size()));
        for (std::uint16_t code : blocks[k].lines[l]) {
          Put16(c, code);
          c += 28;
        }
      }
      at = c;
    }
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  // Low byte first; Put32 builds on this by writing the low half first.
  void Put16(std::size_t at, std::uint16_t v) {
    bytes_[at] = static_cast<std::uint8_t>(v);
    bytes_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void Put32(std::size_t at, std::uint32_t v) {
    Put16(at, static_cast<std::uint16_t>(v));
    Put16(at + 2, static_cast<std::uint16_t>(v >> 16));
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::string Text(std::vector<std::uint8_t>& tesk, std::int32_t mode, std::int32_t sub, std::size_t capacity,
                 std::int32_t* status) {
  // Filled with 'x' so that bytes the conversion did not write cannot pass for a NUL.
  std::vector<char> out(capacity, 'x');
  std::size_t written = 0;
  *status = TeskToText(tesk, mode, sub, out, &written);
  // On success the string includes the NUL, so expected values must carry one too.
  return std::string(out.data(), *status == 0 ? written : capacity);
}

TEST(TextliftText, BlocksBecomeLinesOfTheirLanguage) {
  // Every block of type 1 ends with an extra CR LF, even one whose class was not asked for, while
  // the block of type 5 adds nothing. The expected 19 bytes are 5 + 4 + 2 for the first block, 4 +
  // 2 for the second and 2 for the third.
  Tesk tesk({{1, 2, {{0x3021, 0x2341}, {0x2422}}}, {1, 1, {{'a', 0xE9, 'b'}}}, {1, 0x30, {{'z'}}}, {5, 2, {{0x3021}}}});
  std::int32_t status = 0;
  // Japanese as Shift-JIS with full-width letters as ASCII; the single-byte
  // block only up to 0x7F; the block of another class an empty node.
  EXPECT_EQ(Text(tesk.bytes(), 3, 0, 100, &status),
            std::string("\x88\x9F" "A\r\n\x82\xA0\r\n\r\n" "ab\r\n\r\n\r\n", 19) + '\0');
  EXPECT_EQ(status, 0);
  Tesk none({});
  EXPECT_EQ(Text(none.bytes(), 2, 0, 10, &status), std::string(1, '\0'));
  EXPECT_EQ(status, 0);
}

TEST(TextliftText, TheTextMustFitTheCapacity) {
  Tesk tesk({{1, 1, {{'a', 'b'}}}});  // "ab\r\n\r\n" and the NUL: 7 bytes
  std::int32_t status = 0;
  // Length 7 takes in the literal's own NUL, so the terminator is compared as well.
  EXPECT_EQ(Text(tesk.bytes(), 2, 0, 7, &status), std::string("ab\r\n\r\n", 7));
  EXPECT_EQ(status, 0);
  // Six bytes hold all the characters but not the NUL, which is enough to fail.
  Text(tesk.bytes(), 2, 0, 6, &status);
  EXPECT_EQ(status, vd::textlift::kTextDoesNotFit);
}

TEST(TextliftText, DamagedResultsEndTheTextEarly) {
  Tesk loop({{1, 1, {{'a'}}}});
  loop.Put32(24 + 48 + 8, 24 + 48);  // the node names itself as the next one
  Tesk outside({{1, 1, {{'a'}}}});
  outside.Put32(24 + 16, 0x7FFFFFF0);  // a node far past the buffer
  Tesk huge({{1, 1, {{'a'}}}});
  huge.Put16(4, 0xFFFF);  // more blocks than the buffer holds
  for (Tesk* tesk : {&loop, &outside, &huge}) {
    std::int32_t status = 0;
    // Only the status is checked. Following the looped node over and over would fill the 4096
    // bytes and give kTextDoesNotFit, so 0 shows that the walk stopped.
    Text(tesk->bytes(), 2, 0, 4096, &status);
    EXPECT_EQ(status, 0);
  }
}

using vd::test::OcrWords;

TEST(TextliftOcr, ABilevelAreaReadsAsTheTesseractProgramReadsIt) {
  pt::ScratchDir dir;
  const std::uint32_t width = 1400, height = 260;
  const auto grey = pt::TextPage({"Invoice 20417 paid", "Scanning office Nord"}, width, height, dir);
  ASSERT_EQ(grey.size(), std::size_t{width} * height);
  // 1 bit a pixel, 1 black: the polarity the program hands over.
  const std::size_t row = (width + 7) / 8;
  std::vector<std::uint8_t> bits(row * height, 0);
  std::string pgm = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Both inputs are made from this one decision, so the program and Image2Text see identical
      // pixels and not grey against bilevel.
      const bool black = grey[y * width + x] < 128;
      // The leftmost pixel is the high bit: x = 10 sets 0x20 in the row's second byte.
      if (black) bits[y * row + x / 8] |= 0x80 >> (x % 8);
      pgm += static_cast<char>(black ? 0 : 255);
    }
  }
  // The unnamed stream is closed at the end of this statement, so the file is complete before
  // tesseract opens it.
  std::ofstream(dir.Path("area.pgm"), std::ios::binary) << pgm;
  auto cli = vd::test::RunTool({"tesseract", dir.Path("area.pgm"), "stdout", "-l", "eng", "--dpi", "300"});
  ASSERT_TRUE(cli.ok()) << cli.err;

  TextliftImage image{bits.data(), static_cast<std::int32_t>(row), static_cast<std::int32_t>(width),
                      static_cast<std::int32_t>(height), 300, 1};
  std::vector<char> text(50'000, 0);
  ASSERT_EQ(Image2Text(&image, 2, 0, text.data(), static_cast<std::int32_t>(text.size())), 1) << GetErrorCode();
  EXPECT_EQ(GetErrorCode(), 0);
  const std::string got(text.data());
  EXPECT_NE(got.find("\r\n"), std::string::npos);
  EXPECT_EQ(OcrWords(got), OcrWords(cli.out));
  // Equal words alone would also hold if both outputs were empty.
  EXPECT_NE(OcrWords(got).find("Invoice 20417 paid"), std::string::npos) << got;
}

TEST(TextliftOcr, ALanguageWithoutDataIsAFailureNotAnotherLanguage) {
  // 13 bytes hold a row of 100 pixels, and zero bits are white.
  std::vector<std::uint8_t> white(100 * 13, 0);
  TextliftImage image{white.data(), 13, 100, 100, 300, 1};
  std::vector<char> text(100, 0);
  EXPECT_EQ(Image2Text(&image, 8, 1, text.data(), 100), 0);  // a single-byte group without a stand-in
  EXPECT_EQ(GetErrorCode(), ocr::kOcrNoLanguage);
  // The null image is refused before the engine is used, and the code must come from this call.
  EXPECT_EQ(Image2Text(nullptr, 2, 0, text.data(), 100), 0);
  EXPECT_NE(GetErrorCode(), 0);
}

}  // namespace

namespace {

// Full-width letters, digits and the ideographic space as ASCII, as the
// text conversion writes them.
std::string FoldFullWidth(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == 0xEF && i + 2 < utf8.size()) {
      // U+FF21, the full-width A, is EF BC A1: the three parts give 0xFF21, and 0xFF21 - 0xFF01 +
      // 0x21 is 0x41. Other characters with this lead byte fall through and are copied unchanged.
      const unsigned cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
      if (cp >= 0xFF01 && cp <= 0xFF5E) {
        out += static_cast<char>(cp - 0xFF01 + 0x21);
        i += 3;
        continue;
      }
    }
    if (c == 0xE3 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
        static_cast<unsigned char>(utf8[i + 2]) == 0x80) {
      out += ' ';
      i += 3;
      continue;
    }
    out += utf8[i++];
  }
  return out;
}

TEST(TextliftOcr, JapaneseReadsAsTheTesseractProgramReadsIt) {
  pt::ScratchDir dir;
  const std::string pbm = dir.Path("jpn.pbm");
  auto drawn = vd::test::RunTool({"convert", "-size", "1600x260", "xc:white", "-font", "IPAGothic", "-pointsize",
                                  "64", "-fill", "black", "-annotate", "+40+100", "請求書 番号 2041",
                                  "-annotate", "+40+210", "東京支店 営業部", "-threshold", "50%", pbm});
  ASSERT_TRUE(drawn.ok()) << drawn.err;
  auto cli = vd::test::RunTool({"tesseract", pbm, "stdout", "-l", "jpn", "--dpi", "300"});
  ASSERT_TRUE(cli.ok()) << cli.err;
  // The picture as the program hands it over: 1 bit, 1 black.
  std::ifstream in(pbm, std::ios::binary);
  std::string magic;
  int width = 0, height = 0;
  in >> magic >> width >> height;
  // Takes just the one whitespace byte after the height; skipping more could eat pixel bytes that
  // look like spaces.
  in.get();
  // P4 is the packed form, 1 for black with rows padded to whole bytes, so the raster can be
  // handed over without conversion.
  ASSERT_EQ(magic, "P4");
  const int row = (width + 7) / 8;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(row) * height);
  in.read(reinterpret_cast<char*>(bits.data()), static_cast<std::streamsize>(bits.size()));
  TextliftImage image{bits.data(), row, width, height, 300, 1};
  std::vector<char> text(50'000, 0);
  ASSERT_EQ(Image2Text(&image, 1, 0, text.data(), static_cast<std::int32_t>(text.size())), 1) << GetErrorCode();
  auto utf8 = vd::platform::Cp932ToUtf8(text.data());
  ASSERT_TRUE(utf8.has_value());
  // Only the program's output is folded, since Image2Text has already written full-width forms as
  // ASCII.
  EXPECT_EQ(OcrWords(*utf8), OcrWords(FoldFullWidth(cli.out)));
  EXPECT_NE(utf8->find("東京"), std::string::npos) << *utf8;
}

}  // namespace
