// Hostile content: huge operand runs, deep q nesting, unbalanced brackets,
// run re-reading, deep arrays. Bounded time and memory, a status, no crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/render/render_limits.h"
#include "folvex/render/render_page.h"
#include "folvex/render/render_painter.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/render/testing/render_test_page.h"
#include "testing/pdf_builder.h"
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
  const Result r = Interpret(Repeat(unit, 20000) + "S");
  EXPECT_EQ(r.status, 0);
  // Each unit paints its rectangle, the deferred repetition and the lone
  // point's stroke once.
  EXPECT_GE(r.paints, 20000u);
  EXPECT_LE(r.paints, 3u * 20000 + 2);
}

std::shared_ptr<RenderLog> QuietLog() {
  auto log = std::make_shared<RenderLog>();
  log->on = false;
  return log;
}

// Painting routines that count the paths handed to them and record nothing.
class CountingPaint : public RecordingPaint {
 public:
  CountingPaint() : RecordingPaint(QuietLog()) {}
  void PathPaint(PdfRenderVariant v, PdfGState* s, PdfPathBuffer* p, int code, PdfRenderContext* ctx) override {
    ++paths;
    RecordingPaint::PathPaint(v, s, p, code, ctx);
  }
  size_t paths = 0;
};

// Paths whose points together pass what one drawing may paint: the
// drawing paints up to the bound, stops, and says so.
TEST(RenderHostile, PathsPastTheDrawingsPointsStopIt) {
  constexpr int64_t kPathPoints = int64_t{1} << 20;
  static_assert(limits::kMaxDrawPathPoints % kPathPoints == 0);
  const std::string path = Repeat("0 0 1 1 re ", kPathPoints / 4) + "f\n";
  const int64_t whole = limits::kMaxDrawPathPoints / kPathPoints;
  TestPageSpec spec;
  spec.contents = {Repeat(path, static_cast<size_t>(whole + 1)) + "0 0 2 2 re f"};
  OpenedTestPage opened((vd::test::TestFolder() / "points.pdf").string(), BuildTestPagePdf(spec));
  ASSERT_TRUE(opened.ok());
  RecordingDc dc(QuietLog());
  CountingPaint paint;
  EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, nullptr), -108);
  EXPECT_EQ(paint.paths, static_cast<size_t>(whole));
}

// A context that counts its fills and records nothing.
class CountingDc : public RecordingDc {
 public:
  CountingDc() : RecordingDc(QuietLog()) {}
  bool FillPath() override {
    ++fills;
    return RecordingDc::FillPath();
  }
  size_t fills = 0;
};

// Forms drawing forms 64 x 64 x 64 times: past the content one drawing may
// draw inside its content the drawing stops and says so; forms a drawing
// can afford are all drawn.
TEST(RenderHostile, FormsDrawingFormsPastTheDrawingsNestedContentStopIt) {
  const auto page = [](int fan) {
    const auto dos = [fan](const char* name) { return Repeat(std::string("/") + name + " Do ", fan); };
    const auto form = [](const std::string& resources, const std::string& content) {
      return vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << " + resources + " >>",
                                 content);
    };
    return vd::test::MakePdfFile({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /A 5 0 R >> >>"
        " /Contents 4 0 R >>",
        vd::test::PdfStream("", dos("A")),
        form("/XObject << /B 6 0 R >>", dos("B")),
        form("/XObject << /C 7 0 R >>", dos("C")),
        form("", "0 0 1 1 re f"),
    });
  };
  struct Case {
    int fan;
    int status;
  };
  for (const Case c : {Case{8, 0}, Case{64, -108}}) {
    SCOPED_TRACE(c.fan);
    OpenedTestPage opened((vd::test::TestFolder() / "forms.pdf").string(), page(c.fan));
    ASSERT_TRUE(opened.ok());
    CountingDc dc;
    PdfRenderPainter paint;
    EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, nullptr), c.status);
    const size_t all = static_cast<size_t>(c.fan) * c.fan * c.fan;
    if (c.status == 0) {
      EXPECT_EQ(dc.fills, all);
    } else {
      EXPECT_GT(dc.fills, 0u);
      EXPECT_LT(dc.fills, static_cast<size_t>(limits::kMaxDrawNestedContents));
    }
  }
}

// Soft masks whose groups are missing, no forms, cut short, or forms
// nested past what a drawing reads: the drawing does not use masks, so the
// page draws as it does with /SMask /None.
TEST(RenderHostile, DamagedSoftMaskGroupsLeaveThePageAsWithoutThem) {
  const auto page = [](const std::string& mask, const std::vector<std::string>& more) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources 5 0 R /Contents 4 0 R >>",
        vd::test::PdfStream("", "q /GS gs 0 0 1 rg 10 10 50 50 re f Q 1 0 0 rg 40 40 20 20 re f"),
        "<< /ExtGState << /GS << /Type /ExtGState /SMask " + mask + " >> >> >>",
    };
    objects.insert(objects.end(), more.begin(), more.end());
    return vd::test::MakePdfFile(objects);
  };
  const auto draw = [](const std::string& file) {
    OpenedTestPage opened((vd::test::TestFolder() / "mask.pdf").string(), file);
    EXPECT_TRUE(opened.ok());
    auto log = std::make_shared<RenderLog>();
    if (!opened.ok()) return log;
    RecordingDc dc(log);
    RecordingPaint paint(log);
    EXPECT_EQ(PdfRenderPage(opened.page(), opened.content(), &dc, &paint, 100, 0, nullptr), 0);
    return log;
  };
  const std::string group = "<< /S /Luminosity /G 6 0 R >>";
  std::vector<std::string> nested;
  for (int i = 0; i < 300; ++i) {
    nested.push_back(vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /XObject"
                                         " << /F " + std::to_string(7 + i) + " 0 R >> /ExtGState 5 0 R >>",
                                         "/F Do /F Do"));
  }
  nested.push_back(vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 50 50]", "1 g 0 0 50 50 re f"));
  const auto plain = draw(page("/None", {}));
  ASSERT_FALSE(plain->lines.empty());
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"missing", page(group, {})},
      {"no stream", page(group, {"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>"})},
      {"length past the end", page(group, {"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 99999 >>\n"
                                           "stream\n1 g 0 0 10 10 re f"})},
      {"forms nested past the drawing's depth", page(group, nested)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(draw(c.file)->lines, plain->lines);
  }
}

}  // namespace
}  // namespace folvex
