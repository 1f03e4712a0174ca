// Qnum's own decisions over scripted lines: line layout, readings, specks,
// corrections and result layout 2.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "recognition/qnum/line_extraction.h"
#include "recognition/qnum/line_recognition.h"
#include "recognition/qnum/qnum.h"
#include "recognition/qnum/qnum_test_support.h"
#include "recognition/qnum/result_layout.h"

namespace qnum::test {
namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::int16_t S16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }

struct Blank {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(125 * 400, 0);
  QnumImage image{pixels.data(), 125, 1000, 400, 300};
};

// Runs one recognition over the script; returns the status.
int RunScript(ScriptedEngine& engine, QnumResult& r, int options = 0, int mode = 0) {
  static Blank blank;
  if (qnum_init(&blank.image) != kOk) return -1;
  (void)engine;
  QnumArea area{0, 0, 1000, 400};
  return qnum_recognition(&area, &r, mode, options, nullptr, 1);
}

TEST(QnumLineLayout, CutCharactersAtTheAreaEdgeGo) {
  Page page;
  page.area = QnumArea{100, 0, 200, 100};
  // Five characters; the first is as tall as the line and starts at the
  // area's left edge, the others are shorter.
  Line l = HLine(10, 30, {Char(100, 10, 5, 30), Char(120, 15, 10, 20), Char(140, 15, 10, 20),
                          Char(160, 15, 10, 20), Char(180, 15, 10, 20)});
  Line kept = l;
  RemoveCutCharacters(page, l);
  ASSERT_EQ(l.chars.size(), 4u);
  EXPECT_EQ(l.chars.front().box.x, 120);
  EXPECT_EQ(l.size, 20);
  // With another character as tall as the line, nothing goes.
  kept.chars[2].box = Box{140, 10, 10, 30};
  RemoveCutCharacters(page, kept);
  EXPECT_EQ(kept.chars.size(), 5u);
}

TEST(QnumLineLayout, SmallLineNearTheNextIsMarkedAndNotWritten) {
  Script script;
  // Regular lines at 0, 100 and a small one just above the third.
  script.lines = {HLine(0, 30, {Char(10, 0, 20, 30), Char(40, 0, 20, 30)}, 30, 30),
                  HLine(100, 30, {Char(10, 100, 20, 30), Char(40, 100, 20, 30)}, 30, 30),
                  HLine(180, 10, {Char(12, 180, 10, 10)}, 10, 12),
                  HLine(200, 30, {Char(10, 200, 20, 30), Char(40, 200, 20, 30)}, 30, 30)};
  ScriptedEngine engine(script);
  for (int x : {10, 12, 40}) engine.recogniser->byX[x] = Cand({{0x2330, 9000}});
  Page page;
  page.lines = script.lines;
  AnalyseLineLayout(page);
  EXPECT_NE(page.lines[2].kind, 0);
  EXPECT_EQ(page.lines[0].kind, 0);
  EXPECT_EQ(page.lines[3].kind, 0);
  alignas(8) std::uint8_t buffer[2048];
  QnumResult r{buffer, 0, 2048};
  ASSERT_EQ(RunScript(engine, r), kOk);
  EXPECT_EQ(U16(buffer), 3);  // the marked line is passed over
}

TEST(QnumLineLayout, NoUsableLineGivesNothingFound) {
  Script script;
  script.lines = {HLine(0, 30, {Char(10, 0, 20, 30)})};
  script.usable = {false};
  ScriptedEngine engine(script);
  alignas(8) std::uint8_t buffer[256];
  QnumResult r{buffer, 0, 256};
  EXPECT_EQ(RunScript(engine, r), kNothingFound);
  EXPECT_EQ(r.used, 0);
}

TEST(QnumFrames, CountsAndEmptyFrames) {
  Script script;
  for (int i = 0; i < 4; ++i) script.lines.push_back(HLine(i * 50, 30, {Char(10, i * 50, 20, 30), Char(40, i * 50, 20, 30)}));
  script.emptyX = {40};
  ScriptedEngine engine(script);
  engine.recogniser->byX[10] = Cand({{0x2335, 9000}});
  static Blank blank;
  ASSERT_EQ(qnum_init(&blank.image), kOk);
  alignas(8) std::uint8_t buffer[2048];
  QnumArea area{0, 0, 1000, 400};
  QnumResult r{buffer, 0, 2048};
  EXPECT_EQ(qnum_recognition_frame(&area, &r, 0, 0, 3, 2, nullptr, 1), kTooManyFrames);
  r.used = 0;
  ASSERT_EQ(qnum_recognition_frame(&area, &r, 0, 0, 4, 2, nullptr, 1), kOk);
  // The empty second frame of each line reads as the ideographic space.
  const std::uint8_t* second = buffer + 8 + 16 + 48;
  EXPECT_EQ(U16(second + 16), 0x2121);
  EXPECT_EQ(U16(second + 32), 10000);
  EXPECT_EQ(U16(second + 18), 0);
  r.used = 0;
  EXPECT_EQ(qnum_recognition_frame(&area, &r, 0, 0, 5, 2, nullptr, 1), kOtherFailure);  // fewer frames found
}

struct Decision : ::testing::Test {
  Page page;
  Script script;
  ScriptedSegmenter seg{script};
  ScriptedRecogniser rec;
  RecognitionContext ctx{page, seg, rec, nullptr};
};

TEST_F(Decision, OnePieceKanaWinsWhenAPieceScoresBelowIt) {
  // n = 1, m = 2: P = 0x244F; S1 scores above P, S2 below.
  Line l = HLine(0, 30, {Char(10, 0, 30, 30), Char(10, 0, 14, 30), Char(26, 0, 14, 30)}, 30, 32);
  l.chars[1].cand = Cand({{0x2331, 9500}});
  l.chars[2].cand = Cand({{0x2332, 8000}});
  l.chars[0].cand = Cand({{0x244F, 8500}});
  ReadingGroup g{&l, 0, 1, 2, 8500, 8750};
  EXPECT_TRUE(KeepFirstReading(ctx, g));
  // Both pieces above P and digits: the two-piece reading wins.
  l.chars[2].cand = Cand({{0x2332, 9000}});
  l.chars[0].cand = Cand({{0x2330, 8500}});
  EXPECT_FALSE(KeepFirstReading(ctx, g));
}

TEST_F(Decision, WalkKeepsTheChosenReadingAndMarksIt) {
  // A touching pair read as one poor character first, then as two digits.
  Line l = HLine(0, 30, {Char(10, 0, 30, 30), Char(10, 0, 14, 30), Char(26, 0, 14, 30), Char(60, 0, 14, 30)}, 30, 32);
  l.chars[0].groupFirst = 1;
  l.chars[0].groupSecond = 2;
  rec.byX[10] = Cand({{0x2330, 5000}});  // both the whole and the left piece start at 10
  rec.byX[26] = Cand({{0x2337, 9400}});
  rec.byX[60] = Cand({{0x2339, 9600}});
  page.lines = {l};
  RecogniseLines(ctx);
  ASSERT_EQ(page.lines.size(), 1u);
  const auto& chars = page.lines[0].chars;
  // The whole piece reads poorly and the right piece is no kanji: the
  // two-piece reading wins.
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[0].mark, 3);
  EXPECT_EQ(chars[1].cand.BestCode(), 0x2337);
  EXPECT_EQ(chars[2].mark, 0);
}

TEST_F(Decision, SpeckOnlyLineIsDeletedAndNotReported) {
  static int calls;
  calls = 0;
  ctx.callback = [](int, int, int, int) { ++calls; };
  Line l = HLine(0, 40, {Char(10, 0, 2, 2), Char(100, 0, 3, 3)}, 40, 30);
  rec.byX[10] = Cand({{0x2125, 8000}});
  rec.byX[100] = Cand({{0x2125, 8000}});
  page.lines = {l};
  RecogniseLines(ctx);
  EXPECT_TRUE(page.lines.empty());
  EXPECT_EQ(calls, 0);
}

TEST(QnumCorrections, DigitWithCommaAndMinusOrOne) {
  Page page;
  page.image.width = 1000;
  Line l = HLine(0, 30, {Char(10, 0, 20, 30), Char(40, 0, 5, 20), Char(60, 0, 20, 5)});
  l.chars[0].cand = Cand({{0x2A35, 9000}, {0x2335, 8000}});
  l.chars[1].cand = Cand({{0x215D, 9000}, {0x2331, 8000}});
  l.chars[2].cand = Cand({{0x2331, 9000}, {0x215D, 8000}});
  page.lines = {l};
  ASSERT_EQ(CorrectCodes(page), kOk);
  const auto& c = page.lines[0].chars;
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].cand.BestCode(), 0x2335);
  EXPECT_EQ(c[1].cand.BestCode(), 0x2124);
  EXPECT_EQ(c[1].box.x, 10);
  EXPECT_EQ(c[1].cand.codes[1], 0x2335);  // the other candidates copied
  EXPECT_EQ(c[2].cand.BestCode(), 0x2331);  // 5 wide, 20 tall: one
  EXPECT_EQ(c[2].cand.scores[0], 9000);     // the scores stay
  EXPECT_EQ(c[3].cand.BestCode(), 0x215D);  // 20 wide, 5 tall: minus
}

TEST(QnumLayout2, SpacesBetweenTwoCharacters) {
  Script script;
  // Two characters 3 pitches apart beyond their gap: 3 spaces.
  script.lines = {HLine(100, 30, {Char(100, 100, 20, 30), Char(100 + 20 + 3 * 24 + 5, 100, 20, 30)}, 20, 24)};
  ScriptedEngine engine(script);
  engine.recogniser->byX[100] = Cand({{0x2331, 9000}});
  engine.recogniser->byX[197] = Cand({{0x2332, 9000}});
  alignas(8) std::uint8_t buffer[1024];
  QnumResult r{buffer, 0, 1024};
  ASSERT_EQ(RunScript(engine, r, 0x100), kOk);
  EXPECT_EQ(U16(buffer), 4);
  EXPECT_EQ(U16(buffer + 2), 1);
  EXPECT_EQ(U16(buffer + 14), 8);
  EXPECT_EQ(buffer[18], 1);
  EXPECT_EQ(buffer[19], 4);
  const std::uint8_t* line = buffer + 24;
  EXPECT_EQ(U16(line), 5);
  EXPECT_EQ(line[6], 1);
  const std::uint8_t* chars = line + 16;
  EXPECT_EQ(U16(chars + 24), 0x2331);
  for (int k = 1; k <= 3; ++k) {
    const std::uint8_t* sp = chars + 56 * k;
    EXPECT_EQ(U16(sp + 24), 0x2121) << k;
    EXPECT_EQ(U16(sp + 26), 10000) << k;
    EXPECT_EQ(U16(sp + 28), 0) << k;
    EXPECT_EQ(U16(sp + 10), 100) << k;
    EXPECT_EQ(S16(sp + 4), 20) << k;  // each space m1 wide
  }
  EXPECT_EQ(U16(chars + 56 * 4 + 24), 0x2332);
  EXPECT_EQ(r.used, 24 + 16 + 5 * 56);
}

TEST(QnumLayout2, BlankLinesGiveCopiesOfTheLineRecord) {
  Page page;
  page.image.resolution = 300;
  page.area = QnumArea{0, 0, 1000, 1000};
  // Lines at a regular pitch of 50, then a gap of four lines.
  for (int y : {0, 50, 100, 300}) page.lines.push_back(HLine(y, 30, {Char(10, y, 20, 30), Char(40, y, 20, 30)}, 30, 30));
  for (Line& l : page.lines)
    for (Character& c : l.chars) c.cand = Cand({{0x2330, 9000}});
  AnalyseTextLayout(page);
  EXPECT_EQ(page.lines[0].blankAfter, 1);
  EXPECT_EQ(page.lines[2].blankAfter, 4);  // a gap of 170 over a pitch of 30 + 20
  alignas(8) std::uint8_t buffer[4096];
  QnumResult r{buffer, 0, 4096};
  ASSERT_EQ(WriteLayout2(page, r), kOk);
  EXPECT_EQ(U16(buffer + 2), 4 + 3);
  const std::uint8_t* third = buffer + 24 + 2 * 16;
  EXPECT_EQ(U16(third), 2);
  EXPECT_EQ(third[7], 1);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(U16(third + 16 * k), 0) << k;
  EXPECT_EQ(U16(third + 16 * 4), 2);  // the fourth line's own record
}

TEST(QnumLayout2, OpeningBracketWidensASingleLine) {
  Page page;
  page.image.resolution = 300;
  page.area = QnumArea{0, 0, 1000, 1000};
  page.lines.push_back(HLine(100, 30, {Char(50, 100, 10, 30), Char(70, 100, 20, 30), Char(100, 100, 20, 30)}, 20, 24));
  page.lines[0].chars[0].cand = Cand({{0x214A, 9000}});
  page.lines[0].chars[1].cand = Cand({{0x2331, 9000}});
  page.lines[0].chars[2].cand = Cand({{0x2332, 9000}});
  AnalyseTextLayout(page);
  alignas(8) std::uint8_t buffer[4096];
  QnumResult r{buffer, 0, 4096};
  ASSERT_EQ(WriteLayout2(page, r), kOk);
  EXPECT_EQ(S16(buffer + 6), 50 - 10);   // left edge back by m1 / 2
  EXPECT_EQ(S16(buffer + 10), 70 + 10);  // and the width grows as much
}

TEST(QnumLayout2, NoRoomForTheFirstLine) {
  Page page;
  page.image.resolution = 300;
  page.lines.push_back(HLine(100, 30, {Char(50, 100, 10, 30)}));
  AnalyseTextLayout(page);
  alignas(8) std::uint8_t buffer[64];
  QnumResult r{buffer, 0, 24 + 40};
  EXPECT_EQ(WriteLayout2(page, r), kNothingFound);
  EXPECT_EQ(r.used, 0);
}

}  // namespace
}  // namespace qnum::test
