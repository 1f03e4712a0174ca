// Operands, path buffer, graphics state and its stack.
#include <gtest/gtest.h>

#include <string>

#include "folvex/render/render_gstate.h"
#include "folvex/render/render_operands.h"

namespace folvex {
namespace {

TEST(RenderOperands, PopsConvertTheTokenAsTheOperatorNeedsIt) {
  struct Case {
    const char* token;
    int32_t fixed;
    double real;
    int32_t integer;
  };
  // Fixed values are the number times 10000 with the fraction dropped: 0.123456 becomes 1234 and
  // 10.00005 becomes 100000. Values beyond int32 stop at its limits, and text that is no number
  // gives 0.
  const Case cases[] = {
      {"1.5", 15000, 1.5, 1},           {"-.25", -2500, -0.25, 0},   {"3", 30000, 3, 3},
      {"0.123456", 1234, 0.123456, 0},  {"10.00005", 100000, 10.00005, 10},
      {"+2", 20000, 2, 2},              {"abc", 0, 0, 0},            {"99999999999", INT32_MAX, 99999999999.0, INT32_MAX},
      {"-99999999999", INT32_MIN, -99999999999.0, INT32_MIN},
  };
  for (const Case& c : cases) {
    PdfOperandStack s;
    // One copy for each of the three pops below; the empty check after them shows that each pop
    // takes exactly one token.
    s.Push(c.token);
    s.Push(c.token);
    s.Push(c.token);
    EXPECT_EQ(PdfOperandPopFixed(&s), c.fixed) << c.token;
    EXPECT_DOUBLE_EQ(PdfOperandPopReal(&s), c.real) << c.token;
    EXPECT_EQ(PdfOperandPopInt(&s), c.integer) << c.token;
    EXPECT_TRUE(s.empty());
  }
  PdfOperandStack s;
  EXPECT_EQ(PdfOperandPopFixed(&s), 0);  // an empty stack gives defaults
  EXPECT_EQ(PdfOperandPopReal(&s), 0.0);
  std::string str;
  EXPECT_FALSE(PdfOperandPopString(&s, &str));
  // 300 sevens are about 7.8e299, which a double can hold, so the 0 comes from the token's length
  // and not from overflow.
  s.Push(std::string(300, '7'));
  EXPECT_EQ(PdfOperandPopReal(&s), 0.0);  // longer than a number is read
}

TEST(RenderOperands, TokensAreCopiesAndTheStackIsBounded) {
  PdfOperandStack s;
  {
    std::string buffer = "/Name (a string) [1 2]";
    // Both tokens are views into buffer; had the stack kept the views, the pops below would return
    // X characters.
    s.Push(std::string_view(buffer).substr(0, 5));
    s.Push(std::string_view(buffer).substr(6, 10));
    buffer.assign(buffer.size(), 'X');  // the content buffer goes away
  }
  std::string out;
  ASSERT_TRUE(PdfOperandPopString(&s, &out));
  EXPECT_EQ(out, "(a string)");
  ASSERT_TRUE(PdfOperandPopString(&s, &out));
  EXPECT_EQ(out, "/Name");

  s.Push("1");
  s.Push("2");
  // Drop is all or nothing: asking for 3 of 2 tokens fails and removes none, and a count of 0 is
  // refused too.
  EXPECT_EQ(s.Drop(3), -1);
  EXPECT_EQ(s.count(), 2u);
  EXPECT_EQ(s.Drop(0), -1);
  EXPECT_EQ(s.Drop(1), 0);
  EXPECT_EQ(s.Peek(0), "1");

  s.Clear();
  // Pushing past the bound still succeeds, because the oldest tokens make way. With a bound of
  // 100, the 300 pushes would leave 299 on top.
  for (size_t i = 0; i < 3 * limits::kMaxRenderOperands; ++i) ASSERT_EQ(s.Push(std::to_string(i)), 1);
  EXPECT_LE(s.count(), limits::kMaxRenderOperands);
  // The newest stay, in order.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(s.Peek(i), std::to_string(3 * limits::kMaxRenderOperands - 1 - i));
  s.Clear();
  // Each token is a third of the byte bound plus one character, so four cannot fit together, yet
  // each push succeeds. Only a token larger than the whole bound is refused.
  const std::string big(limits::kMaxRenderOperandBytes / 3, 'x');
  for (int i = 0; i < 4; ++i) ASSERT_EQ(s.Push(big + std::to_string(i)), 1);
  EXPECT_EQ(s.Peek(0), big + "3");
  EXPECT_EQ(s.Push(std::string(limits::kMaxRenderOperandBytes + 1, 'y')), 0);
}

TEST(RenderPathBuffer, GrowsUpToItsBound) {
  PdfPathBuffer path;
  ASSERT_TRUE(path.Grow(1));
  for (int i = 0; i < 101; ++i) path.Append({i, i}, kPdfPtLineTo);
  EXPECT_EQ(path.count(), 101u);
  // Grow takes the number of points to add, not a total: 101 plus the maximum is too many, while
  // the maximum less 101 lands exactly on the bound and is allowed.
  EXPECT_FALSE(path.Grow(limits::kMaxPathPoints));
  EXPECT_TRUE(path.Grow(limits::kMaxPathPoints - 101));
}

TEST(RenderGState, FreshStateDefaults) {
  PdfGState s;
  PdfGStateInit(&s);
  EXPECT_EQ(s.ctm, PdfMatrix{});
  EXPECT_EQ(s.lineWidth, 1.0f);
  EXPECT_EQ(s.miterLimit, 10.0f);
  EXPECT_EQ(s.intent, 2);
  EXPECT_EQ(s.text.horizScaling, 100.0f);
  EXPECT_EQ(s.fill.op, 'g');
  EXPECT_EQ(s.stroke.op, 'G');
  EXPECT_EQ(PdfColorToColorref(s.fill), 0u);
  EXPECT_TRUE(s.dash.empty());
}

TEST(RenderGState, SaveAndRestoreKeepPerPathCounters) {
  PdfGState s;
  PdfGStateStack stack;
  s.lineWidth = 3;
  s.dash = {10000, 20000, 0};
  s.fill = PdfGStateColor{'r', 2, {1, 0, 0}, nullptr};
  PdfTextSetFont("/F1", 12, &s.text);
  ASSERT_EQ(stack.Push(s), 0);
  s.lineWidth = 7;
  s.dash.clear();
  s.fill.op = 'k';
  s.ctm = PdfMatrix{2, 0, 0, 2, 0, 0};
  PdfTextSetFont("/F2", 5, &s.text);
  // Set after the push, so the saved copy does not hold these values; Pop has to carry the live
  // counters over while everything else checked here goes back.
  s.pathStats = PdfPathStats{1, 2, 3, 4, 0x101};
  ASSERT_EQ(stack.Pop(&s), 0);
  EXPECT_EQ(s.lineWidth, 3);
  EXPECT_EQ(s.dash, (std::vector<int32_t>{10000, 20000, 0}));
  EXPECT_EQ(s.fill.op, 'r');
  EXPECT_EQ(s.ctm, PdfMatrix{});
  EXPECT_EQ(s.text.FontName(), "/F1");
  EXPECT_EQ(s.text.fontSize, 12);
  EXPECT_EQ(s.pathStats, (PdfPathStats{1, 2, 3, 4, 0x101}));

  // A pop from an empty stack reports its error and must leave the caller's state as it was.
  const PdfGState before = s;
  EXPECT_EQ(stack.Pop(&s), kPdfGStateStackEmpty);
  EXPECT_EQ(s.lineWidth, before.lineWidth);
  EXPECT_EQ(s.dash, before.dash);
}

TEST(RenderGState, StackGrowsInFivesAndStopsAtItsBound) {
  PdfGState s;
  PdfGStateStack stack;
  // Six pushes go one past the first block of five, so the capacity becomes 10.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(stack.Push(s), 0);
  EXPECT_EQ(stack.capacity(), 10u);
  for (size_t i = 6; i < limits::kMaxGStateDepth; ++i) ASSERT_EQ(stack.Push(s), 0);
  // The bound itself is a legal depth; the push after it fails and leaves the count unchanged.
  EXPECT_EQ(stack.Push(s), -108);
  EXPECT_EQ(stack.count(), limits::kMaxGStateDepth);
  stack.Free();
  EXPECT_EQ(stack.count(), 0u);
}

TEST(RenderGState, LongFontNamesAreCut) {
  PdfTextState t;
  const std::string name = "/" + std::string(200, 'N');
  PdfTextSetFont(name, 9, &t);
  EXPECT_EQ(t.FontName().size(), limits::kFontNameSize - 1);
  EXPECT_EQ(t.FontName(), std::string_view(name).substr(0, limits::kFontNameSize - 1));
  PdfTextSetFont("/F", 9, &t);
  EXPECT_EQ(t.FontName(), "/F");  // nothing of the longer name left behind
}

TEST(RenderGState, TextMoves) {
  PdfTextState t;
  PdfTextStateBegin(&t, PdfMatrix{2, 0, 0, 2, 10, 20});
  // The move goes through the matrix's scale of 2: 10 + 2 * 5 = 20 and 20 + 2 * -12 = -4. The
  // leading is the negated vertical move, 12.
  PdfTextMoveLineLeading(5, -12, &t);
  EXPECT_EQ(t.leading, 12);
  EXPECT_EQ(t.lineMatrix, (PdfMatrix{2, 0, 0, 2, 20, -4}));
  EXPECT_EQ(t.textMatrix, t.lineMatrix);
  // Moves down by the leading, again scaled: -4 - 2 * 12 = -28.
  PdfTextNextLine(&t);
  EXPECT_EQ(t.lineMatrix.f, -28);
  PdfTextStateEnd(&t);
  EXPECT_EQ(t.textMatrix, PdfMatrix{});
}

}  // namespace
}  // namespace folvex
