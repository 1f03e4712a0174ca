/*
 * Drives Qnum's C entry points with blank images and checks the statuses and the exact bytes they
 * leave. In the recognition tests a Script supplies the lines or the status of the analysis, a
 * ScriptedEngine plays it back, and byX gives the candidates for the character with that left
 * edge; the pixels therefore don't decide the outcome. The dictionary test instead encodes a small
 * dictionary, damages copies of it and reads them from disk. Qnum's state is process-wide, so a
 * test that expects kNotInitialised or a missing dictionary needs none left over from before.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "recognition/qnum/dictionary.h"
#include "recognition/qnum/qnum.h"
#include "recognition/qnum/qnum_test_support.h"
#include "testing/files.h"
#include "testing/test_folder.h"

namespace qnum::test {
namespace {

// Puts values together byte by byte, low byte first, so the checks depend neither on the host's
// byte order nor on alignment.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::int16_t S16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }
// The upper half is widened before the shift; as a plain int, a half of 0x8000 or more would
// overflow.
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | static_cast<std::uint32_t>(U16(p + 2)) << 16; }

// pixels has to be declared before image, which takes its address while being initialised. 100
// bytes a row make the 800 pixels of width.
struct Blank {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(100 * 100, 0);
  QnumImage image{pixels.data(), 100, 800, 100, 300};
};

TEST(QnumInit, DescriptorChecks) {
  std::uint8_t px[64] = {};
  struct Case {
    QnumImage image;
    int expected;
  } cases[] = {
      {{px, 2, 16, 4, 200}, kOk},
      {{px, 2, 17, 4, 200}, kBadDescriptor},  // one pixel past 8 x bytes per row
      {{nullptr, 2, 16, 4, 200}, kBadDescriptor},
      {{px, 0, 16, 4, 200}, kBadDescriptor},
      {{px, 2, 0, 4, 200}, kBadDescriptor},
      {{px, 2, 16, 0, 200}, kBadDescriptor},
      {{px, 2, 16, 4, 0}, kBadDescriptor},
      {{px, 2, 16, -4, 200}, kBadDescriptor},
  };
  // The status of qnum_term is left unchecked, since a refused descriptor may leave nothing to
  // end.
  for (const Case& c : cases) {
    EXPECT_EQ(qnum_init(&c.image), c.expected) << c.image.width << "x" << c.image.height;
    qnum_term();
  }
  EXPECT_EQ(qnum_init(nullptr), kBadDescriptor);
}

TEST(QnumInit, TermTwiceAndImageTheSegmenterRefuses) {
  Blank b;
  ASSERT_EQ(qnum_init(&b.image), kOk);
  EXPECT_EQ(qnum_term(), kOk);
  EXPECT_EQ(qnum_term(), kNoContext);
  std::vector<std::uint8_t> wide(8);
  // 8 x 5000 = 40000 satisfies the descriptor rule, so it is the side limit of 32767 that refuses
  // this image. That has to happen before a pixel is read, because the vector holds 8 bytes and
  // not a full row.
  QnumImage huge{wide.data(), 5000, 40000, 1, 300};  // wider than a box field can say
  EXPECT_EQ(qnum_init(&huge), kSegmenterRefusesImage);
  EXPECT_EQ(qnum_term(), kNoContext);  // the context made for it is gone again
}

// The checks of a recognition run in a fixed order; each row breaks one
// more rule than the row after it is allowed to see.
TEST(QnumRecognition, ChecksInOrder) {
  Script script;
  script.lines.push_back(HLine(10, 20, {Char(10, 10, 10, 20)}));
  ScriptedEngine engine(script);
  engine.recogniser->byX[10] = Cand({{0x2331, 9000}});
  Blank b;
  alignas(8) std::uint8_t buffer[256];
  QnumArea area{0, 0, 100, 100};
  QnumResult ok{buffer, 0, 256};
  // The buffer is aligned to 8, so used = 2 alone makes the start of writing misaligned.
  QnumResult odd{buffer, 2, 256};

  EXPECT_EQ(qnum_recognition(nullptr, &ok, 0, 0, nullptr, 1), kBadArea);
  EXPECT_EQ(qnum_recognition(&area, nullptr, 0, 0, nullptr, 1), kBadResultOrCounts);
  // A dictionary id that doesn't exist is reported even before qnum_init, ahead of
  // kNotInitialised.
  EXPECT_EQ(qnum_recognition(&area, &ok, 0, 0, nullptr, 7), kBadDictionary);
  EXPECT_EQ(qnum_recognition(&area, &ok, 0, 0, nullptr, 1), kNotInitialised);
  ASSERT_EQ(qnum_init(&b.image), kOk);
  EXPECT_EQ(qnum_recognition(&area, &odd, 0, 0x3000, nullptr, 1), kMisaligned);
  EXPECT_EQ(qnum_recognition(&area, &ok, 0, 0x3100, nullptr, 1), kBadOptions);
  // 0x10 and 0x20 are each accepted alone in other tests; together they are refused.
  EXPECT_EQ(qnum_recognition(&area, &ok, 0, 0x30, nullptr, 1), kBadOptions);
  EXPECT_EQ(qnum_recognition(&area, &ok, 2, 0, nullptr, 1), kBadDirection);
  EXPECT_EQ(qnum_recognition(&area, &ok, 0x10000, 0, nullptr, 1), kOk);  // low 16 bits: horizontal
  EXPECT_EQ(engine.segmenter->lastSettings[0], 0);
  // A negative frame count is refused, while 0 is accepted in the next test.
  EXPECT_EQ(qnum_recognition_frame(&area, &ok, 0, 0, -1, 0, nullptr, 1), kBadResultOrCounts);
}

TEST(QnumRecognition, SettingsAndExtrasHandedToTheSegmenter) {
  Script script;
  script.lines.push_back(HLine(10, 20, {Char(10, 10, 10, 20)}));
  ScriptedEngine engine(script);
  engine.recogniser->byX[10] = Cand({{0x2331, 9000}});
  Blank b;
  ASSERT_EQ(qnum_init(&b.image), kOk);
  alignas(8) std::uint8_t buffer[256];
  QnumArea area{0, 0, 100, 100};
  QnumResult r{buffer, 0, 256};
  ASSERT_EQ(qnum_recognition(&area, &r, 1, 0x10, nullptr, 1), kOk);
  // The first byte is the direction, 1 for vertical. Byte 10 is 1 here and 0xFF in the second
  // call, which has option 0x10 off, is horizontal and goes through the frame entry point.
  const std::array<std::uint8_t, 24> expected{1, 0xFF, 0xFF, 0xFF, 1, 1, 1, 1, 1, 8, 1, 1,
                                              1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1};
  EXPECT_EQ(engine.segmenter->lastSettings, expected);
  EXPECT_EQ(engine.segmenter->lastExtras[0], 0);
  r.used = 0;
  ASSERT_EQ(qnum_recognition_frame(&area, &r, 0, 0, 0, 0, nullptr, 1), kOk);
  EXPECT_EQ(engine.segmenter->lastSettings[10], 0xFF);
  // Whole-number division of Blank's 300 dpi, giving 16.
  EXPECT_EQ(engine.segmenter->lastExtras[0], 300 / 18);
}

TEST(QnumRecognition, SegmenterStatusesAreMapped) {
  // 5 stands for a status Qnum has no mapping for, which ends as kOtherFailure.
  const std::pair<int, int> cases[] = {{11, kSegmenterStatus11or12}, {12, kSegmenterStatus11or12},
                                       {13, kBadArea}, {17, kSegmenterStatus17}, {5, kOtherFailure}};
  for (auto [segStatus, expected] : cases) {
    Script script;
    script.analyseStatus = segStatus;
    ScriptedEngine engine(script);
    Blank b;
    ASSERT_EQ(qnum_init(&b.image), kOk);
    alignas(8) std::uint8_t buffer[64];
    QnumArea area{0, 0, 10, 10};
    QnumResult r{buffer, 0, 64};
    EXPECT_EQ(qnum_recognition(&area, &r, 0, 0, nullptr, 1), expected) << segStatus;
    // A failed analysis writes no header, unlike the case of a buffer too small for the first
    // line.
    EXPECT_EQ(r.used, 0);
  }
}

// Layout 1, byte for byte: header, line records and character records.
TEST(QnumLayout1, LinesAndCharactersByteForByte) {
  Script script;
  // The differing last two arguments, 20 and 21, show up at offsets 10 and 12 of the line record,
  // so swapped fields would be noticed.
  Line a = HLine(10, 20, {Char(10, 10, 12, 20), Char(30, 11, 11, 19)}, 20, 21);
  Line b = HLine(50, 22, {Char(12, 50, 14, 22)}, 22, 23);
  script.lines = {a, b};
  ScriptedEngine engine(script);
  engine.recogniser->byX[10] = Cand({{0x2331, 9100}, {0x215D, 3000}});
  engine.recogniser->byX[30] = Cand({{0x2332, 8800}});
  engine.recogniser->byX[12] = Cand({{0x2333, 9900}});
  Blank blank;
  ASSERT_EQ(qnum_init(&blank.image), kOk);
  alignas(8) std::uint8_t buffer[512];
  // A fill that is not zero makes bytes Qnum leaves alone visible below.
  std::memset(buffer, 0xEE, sizeof buffer);
  QnumArea area{0, 0, 100, 100};
  // Starting at 4 checks that the records go to buffer + used and that used is added to, not
  // replaced.
  QnumResult r{buffer, 4, 512};
  std::vector<std::array<int, 4>> reported;
  // The callback is a plain function pointer, so the lambda can't capture; it reaches the list
  // through this static pointer.
  static std::vector<std::array<int, 4>>* sink;
  sink = &reported;
  ASSERT_EQ(qnum_recognition(&area, &r, 0, 0, [](int x, int y, int w, int h) { sink->push_back({x, y, w, h}); }, 1), kOk);
  const std::uint8_t* p = buffer + 4;
  EXPECT_EQ(U16(p), 2);
  EXPECT_EQ(U16(p + 2), 0);
  // The size excludes the 8-byte header: 16 + 96 + 16 + 48 = 176, and with the header and the
  // starting 4 used becomes 188.
  EXPECT_EQ(U32(p + 4), 16u + 2 * 48 + 16 + 48);
  EXPECT_EQ(r.used, 4 + 8 + 16 + 2 * 48 + 16 + 48);
  const std::uint8_t* line = p + 8;
  EXPECT_EQ(U32(line), 0xEEEEEEEEu);  // not written
  EXPECT_EQ(U16(line + 4), 2);
  EXPECT_EQ(S16(line + 6), 10);
  EXPECT_EQ(S16(line + 8), 20);
  EXPECT_EQ(S16(line + 10), 20);
  EXPECT_EQ(S16(line + 12), 21);
  EXPECT_EQ(S16(line + 14), 20);
  const std::uint8_t* ch = line + 16;
  EXPECT_EQ(S16(ch), 10);
  EXPECT_EQ(S16(ch + 2), 10);
  EXPECT_EQ(S16(ch + 4), 12);
  EXPECT_EQ(S16(ch + 6), 20);
  EXPECT_EQ(U32(ch + 8), 0xEEEEEEEEu);
  // Eight 2-byte codes fill offsets 16 to 31 and their scores 32 to 47, which ends the 48-byte
  // record.
  EXPECT_EQ(U16(ch + 16), 0x2331);
  EXPECT_EQ(U16(ch + 18), 0x215D);
  EXPECT_EQ(U16(ch + 32), 9100);
  EXPECT_EQ(U16(ch + 34), 3000);
  EXPECT_EQ(U16(ch + 48 + 16), 0x2332);
  EXPECT_EQ(U16(line + 16 + 96 + 4), 1);
  ASSERT_EQ(reported.size(), 2u);
  // The rectangle spans the line's characters: from x = 10 to 30 + 11 = 41, so 31 wide.
  EXPECT_EQ(reported[0], (std::array<int, 4>{10, 10, 31, 20}));
}

TEST(QnumLayout1, RoomForNoLineOrSomeLines) {
  Script script;
  script.lines = {HLine(10, 20, {Char(10, 10, 12, 20)}), HLine(50, 20, {Char(12, 50, 12, 20)})};
  ScriptedEngine engine(script);
  engine.recogniser->byX[10] = Cand({{0x2331, 9100}});
  engine.recogniser->byX[12] = Cand({{0x2332, 9100}});
  Blank blank;
  ASSERT_EQ(qnum_init(&blank.image), kOk);
  alignas(8) std::uint8_t buffer[256] = {};
  QnumArea area{0, 0, 100, 100};
  // Room for the header and not the first line: 31689, header of 0 lines.
  QnumResult small{buffer, 0, 8 + 63};
  EXPECT_EQ(qnum_recognition(&area, &small, 0, 0, nullptr, 1), kNothingFound);
  EXPECT_EQ(small.used, 8);
  EXPECT_EQ(U16(buffer), 0);
  EXPECT_EQ(U32(buffer + 4), 0u);
  // Room for one of the two lines: 31699 with a consistent header.
  QnumResult one{buffer, 0, 8 + 64 + 10};
  EXPECT_EQ(qnum_recognition(&area, &one, 0, 0, nullptr, 1), kBufferFull);
  EXPECT_EQ(U16(buffer), 1);
  EXPECT_EQ(U32(buffer + 4), 64u);
  EXPECT_EQ(one.used, 8 + 64);
}

TEST(QnumDictionary, ReadStatusesAreMapped) {
  const std::string dir = vd::test::TestFolder().string();
  qnum::Dictionary d;
  qnum::DictionaryEntry e;
  e.code = 0x2330;
  e.shapes.resize(1);
  e.shapes[0].aspectMilli = 1400;
  d.entries.push_back(e);
  const std::vector<std::uint8_t> good = EncodeDictionary(d);
  std::vector<std::uint8_t> badMagic = good, wrongVersion = good, damaged = good, longer = good;
  badMagic[0] = 'X';
  wrongVersion[8] = 2;
  // Bytes 20 and 21 hold the first entry's code, low byte first, so clearing both turns 0x2330
  // into 0.
  damaged[20] = 0;  // code 0
  damaged[21] = 0;
  longer.push_back(0);
  const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 30);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int expected;
  } cases[] = {{"good.dic", good, kOk},         {"magic.dic", badMagic, 40030}, {"version.dic", wrongVersion, 40020},
               {"damaged.dic", damaged, 40031}, {"longer.dic", longer, 40031},  {"short.dic", truncated, 40010}};
  for (const auto& c : cases) {
    // Each case gets a fresh set of two, because a dictionary that has been read can't be read
    // again.
    ASSERT_EQ(qnum_dic_init_base(2), kOk);
    const std::string path = dir + "/" + c.name;
    vd::test::WriteBytes(path, c.bytes);
    EXPECT_EQ(qnum_dic_read_base(1, path.c_str()), c.expected) << c.name;
    // A failed read leaves the dictionary empty, with no entries kept from the part that was good.
    EXPECT_EQ(qnum_dic_num(1), c.expected == kOk ? 1 : 0) << c.name;
    ASSERT_EQ(qnum_dic_term(2), kOk);
  }
  EXPECT_EQ(qnum_dic_read_base(1, (dir + "/good.dic").c_str()), kOtherFailure);  // not initialised
  ASSERT_EQ(qnum_dic_init_base(2), kOk);
  EXPECT_EQ(qnum_dic_read_base(1, (dir + "/none.dic").c_str()), 40000);
  EXPECT_EQ(qnum_dic_read_base(3, (dir + "/good.dic").c_str()), 40032);
  // The failed read of a missing file above has not used up id 1, so it can still be filled.
  EXPECT_EQ(qnum_dic_read_base(1, (dir + "/good.dic").c_str()), kOk);
  EXPECT_EQ(qnum_dic_read_base(1, (dir + "/good.dic").c_str()), kOtherFailure);  // read twice
  EXPECT_EQ(qnum_dic_code(1, 0), 0x2330);
  EXPECT_EQ(qnum_dic_code(1, 1), 0);
  EXPECT_EQ(qnum_dic_term(2), kOk);
  EXPECT_EQ(qnum_dic_term(2), kOtherFailure);
  EXPECT_EQ(qnum_dic_init_base(0), kOtherFailure);
}

}  // namespace
}  // namespace qnum::test
