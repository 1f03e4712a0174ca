// Hostile content: huge operand runs, deep q nesting, unbalanced brackets,
// run re-reading, deep arrays. Bounded time and memory, a status, no crash.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "folvex/render/render_limits.h"
#include "folvex/render/render_page.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/render/testing/render_test_page.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using testing::BuildTestPagePdf;
using testing::OpenedTestPage;
using testing::RecordingDc;
using testing::RecordingPaint;
using testing::RenderLog;
using testing::TestPageSpec;

struct Result {
  int status = 0;
  size_t paints = 0, saves = 0, restores = 0;
  std::string lastPaint;
};

Result Interpret(const std::string& content) {
  static int n = 0;
  TestPageSpec spec;
  spec.contents = {content};
  OpenedTestPage opened((vd::test::TestFolder() / ("h" + std::to_string(++n) + ".pdf")).string(), BuildTestPagePdf(spec));
  EXPECT_TRUE(opened.ok());
  if (!opened.ok()) return {};
  auto log = std::make_shared<RenderLog>();
  RecordingDc dc(log);
  RecordingPaint paint(log);
  Result r;
  r.status = PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, nullptr);
  for (const std::string& l : log->lines) {
    if (l.starts_with("paint")) {
      ++r.paints;
      r.lastPaint = l;
    }
    r.saves += l == "SaveDC";
    r.restores += l == "RestoreDC";
  }
  EXPECT_TRUE(dc.saved_.empty());
  return r;
}

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(RenderHostile, TenMillionOperandsBeforeAnOperator) {
  const Result r = Interpret(Repeat("1 ", 10000000) + "0 0 2 2 re f");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.paints, 1u);
  // The operator still gets its own operands: the newest.
  EXPECT_NE(r.lastPaint.find("pts 0,0/6 2,0/2 2,2/2 0,2/3"), std::string::npos) << r.lastPaint;
}

TEST(RenderHostile, QNestedAHundredThousandDeep) {
  const Result r = Interpret(Repeat("q ", 100000) + "0 0 1 1 re f " + Repeat("Q ", 100000) + "0 0 3 3 re f");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.paints, 2u);
  EXPECT_EQ(r.saves, limits::kMaxGStateDepth);
  EXPECT_EQ(r.restores, limits::kMaxGStateDepth);
  // More Q than q: the extra ones restore nothing the caller saved.
  const Result lone = Interpret(Repeat("Q ", 1000) + "q Q");
  EXPECT_EQ(lone.saves, 1u);
  EXPECT_EQ(lone.restores, 1u);
}

TEST(RenderHostile, UnbalancedAndDeepSyntax) {
  const char* const cases[] = {"[", "(", "<<", "<", "]", ")", ">>", "{", "}", "%"};
  for (const char* c : cases) {
    const Result r = Interpret(Repeat(c, 200000) + " 0 0 1 1 re f");
    EXPECT_LE(r.paints, 1u) << c;
  }
  // Operators with no operands at all.
  const Result r = Interpret("cm re m l c v y Tm Td TD Tf d gs cs sc scn SC SCN sh Do BI Tj TJ ' \" d0 d1 ri i w J j M W n f");
  EXPECT_EQ(r.status, 0);
}

TEST(RenderHostile, RectangleRunsReadTextAgainOnlyLinearly) {
  // Every repetition defers a rectangle and ends its run with an operator
  // that makes interpretation go back.
  const std::string unit = "0 0 100 0.12 re f 0 0 100 0.12 re f 0 0 m ";
  const auto start = std::chrono::steady_clock::now();
  const Result r = Interpret(Repeat(unit, 20000) + "S");
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 0);
  EXPECT_LE(r.paints, 3u * 20000 + 2);
  EXPECT_LT(seconds, 120.0);
}

}  // namespace
}  // namespace folvex
