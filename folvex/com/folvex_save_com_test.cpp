// Saving through the COM document leaves the open document as it was: after
// a full save its pages draw, give their text and save again as before, on
// files made by Ghostscript (a /Font table of its own object), by qpdf with
// object streams, and by pdfTeX. Soft masks, which the drawing leaves
// unread, are still written by both saves.
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "folvex/com/folvex_com_test_support.h"
#include "folvex/com/folvex_draw_test_support.h"
#include "folvex/resources/res_compare.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex::com {
namespace {

using namespace vd::com;
using namespace folvex::com::testing;
namespace fs = std::filesystem;

using SaveKeepsDocument = FolvexCom;

// Two lines of text on an A4 page, made by ps2pdf: its page names its fonts
// through a /Font dictionary that is an object of its own.
fs::path Ps2pdfText(const std::string& name) {
  const fs::path ps = vd::test::TestPath(name + ".ps");
  vd::test::WriteFile(ps,
                      "%!PS\n/Helvetica findfont 24 scalefont setfont\n"
                      "72 700 moveto (Hello from Ghostscript) show\n"
                      "/Times-Bold findfont 18 scalefont setfont\n"
                      "72 650 moveto (Second line of text) show\nshowpage\n");
  const fs::path pdf = vd::test::TestPath(name + ".pdf");
  return vd::test::RunToolChecked({"ps2pdf", ps.string(), pdf.string()}) ? pdf : fs::path();
}

// The ps2pdf file rewritten by qpdf with every dictionary (page, resources,
// fonts) inside object streams.
fs::path InObjectStreams(const fs::path& in, const std::string& name) {
  const fs::path out = vd::test::TestPath(name + ".pdf");
  return vd::test::RunToolChecked({"qpdf", "--object-streams=generate", in.string(), out.string()}) ? out
                                                                                                      : fs::path();
}

// A manual typeset by pdfTeX that the build's own nettle-dev package installs
// (resources and fonts in object streams), unpacked.
fs::path PdftexManual() {
  const fs::path packed = "/usr/share/doc/nettle-dev/nettle.pdf.gz";
  if (!fs::exists(packed)) return {};
  gzFile in = gzopen(packed.c_str(), "rb");
  if (in == nullptr) return {};
  std::string bytes;
  char buffer[65536];
  for (int n = 0; (n = gzread(in, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  gzclose(in);
  const fs::path out = vd::test::TestPath("nettle.pdf");
  vd::test::WriteFile(out, bytes);
  return out;
}

int DarkPixels(IDispatch* page) {
  ProgramDc dc(595, 842, 100);
  EXPECT_TRUE(dc.ok());
  const Drawn drawn = Draw(page, dc.dc(), 100);
  EXPECT_EQ(drawn.result, 1);
  int dark = 0;
  for (const uint32_t rgb : dc.Pixels().rgb) {
    if (((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 3 * 128) ++dark;
  }
  return dark;
}

std::string TextOfFirstPage(IDispatch* doc, const std::string& name) {
  const fs::path out = vd::test::TestPath(name);
  RunRows(doc, {{"text", "GetText", {"s:" + out.string(), "i:0", "i:1"}, "1", 0}});
  return vd::test::ReadFile(out.string() + ".txt");
}

// pdftotext of the first page, with what it complained of.
std::string Pdftotext(const fs::path& file) {
  const vd::test::ToolRun run = vd::test::RunTool({"pdftotext", "-l", "1", file.string(), "-"});
  EXPECT_TRUE(run.ok()) << run.err;
  EXPECT_EQ(run.err, "") << file;
  return run.out;
}

TEST_F(SaveKeepsDocument, AFullSaveLeavesPagesDrawingTextAndFontsForTheNextSave) {
  for (const char* tool : {"ps2pdf", "qpdf", "pdftotext"}) {
    if (!vd::test::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const fs::path ghostscript = Ps2pdfText("ghostscript");
  ASSERT_FALSE(ghostscript.empty());
  const fs::path streams = InObjectStreams(ghostscript, "object-streams");
  ASSERT_FALSE(streams.empty());
  std::vector<fs::path> files = {ghostscript, streams};
  if (const fs::path manual = PdftexManual(); !manual.empty()) files.push_back(manual);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string stem = file.stem().string();
    auto doc = NewDoc();
    auto held = FirstPage(doc.get(), file);
    ASSERT_TRUE(held);
    const int dark = DarkPixels(held.get());
    EXPECT_GT(dark, 500);
    const std::string text = TextOfFirstPage(doc.get(), stem + "-before");
    EXPECT_GT(text.size(), 20u);
    const std::string words = Pdftotext(file);

    const fs::path first = vd::test::TestPath(stem + "-first.pdf");
    RunRows(doc.get(), {{"full save", "Save", {"i:1", "s:" + first.string()}, "1", 0}});
    EXPECT_EQ(Pdftotext(first), words);
    // The page held across the save, and the page acquired anew, draw as
    // before; the text comes out as before.
    EXPECT_EQ(DarkPixels(held.get()), dark);
    held = nullptr;
    RunRows(doc.get(), {{"release", "ReleasePage", {"i:0"}, "1", 0}});
    auto fresh = CallForObject(doc.get(), "AcquirePage", {VariantI4(0)});
    ASSERT_TRUE(fresh);
    EXPECT_EQ(DarkPixels(fresh.get()), dark);
    EXPECT_EQ(TextOfFirstPage(doc.get(), stem + "-after"), text);
    // A second full save still writes the fonts.
    const fs::path second = vd::test::TestPath(stem + "-second.pdf");
    RunRows(doc.get(), {{"second full save", "Save", {"i:1", "s:" + second.string()}, "1", 0}});
    EXPECT_EQ(Pdftotext(second), words);
  }
}


// Two squares under soft masks as pgf writes them: an /ExtGState table of
// its own object holding one state in place and naming one by reference,
// each mask's group form naming that table again in its resources, the
// second group drawing through a form of its own. The luminosity groups
// leave the left half of the blue square and the right half of the red one.
std::string SoftMaskPdf() {
  return vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources 4 0 R /Contents 5 0 R >>",
      "<< /ExtGState 6 0 R >>",
      vd::test::PdfStream("", "q /Ma gs 0 0 1 rg 10 10 80 80 re f Q q /Mb gs 1 0 0 rg 110 10 80 80 re f Q"),
      "<< /Ma << /SMask << /S /Luminosity /G 7 0 R >> >> /Mb 8 0 R >>",
      vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency /CS"
                          " /DeviceGray >> /Resources << /ExtGState 6 0 R >>",
                          "0 g 0 0 200 100 re f 1 g 0 0 50 100 re f"),
      "<< /Type /ExtGState /SMask << /S /Luminosity /G 9 0 R /BC [0] >> >>",
      vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency /CS"
                          " /DeviceGray >> /Resources << /ExtGState 6 0 R /XObject << /Half 10 0 R >> >>",
                          "0 g 0 0 200 100 re f /Half Do"),
      vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 200 100]", "1 g 150 0 50 100 re f"),
  });
}

// Every page of a file by pdftoppm at 36 dpi, which draws soft masks: one
// string of PPM bytes a page.
std::vector<std::string> PdftoppmPages(const fs::path& file, const std::string& name) {
  const fs::path folder = vd::test::TestPath(name);
  fs::create_directories(folder);
  EXPECT_TRUE(vd::test::RunToolChecked(
      {"pdftoppm", "-r", "36", "-aa", "no", "-aaVector", "no", file.string(), (folder / "p").string()}));
  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(folder)) pages.push_back(entry.path());
  std::sort(pages.begin(), pages.end());
  std::vector<std::string> out;
  for (const fs::path& page : pages) out.push_back(vd::test::ReadFile(page));
  return out;
}

// The pages at the indexes given, drawn at 72 dpi on a context of width x height.
std::vector<std::vector<uint32_t>> DrawPages(IDispatch* doc, const std::vector<int>& pages, int width, int height) {
  std::vector<std::vector<uint32_t>> out;
  for (const int i : pages) {
    auto page = CallForObject(doc, "AcquirePage", {VariantI4(i)});
    EXPECT_TRUE(page);
    if (!page) return out;
    ProgramDc dc(width, height, 100);
    EXPECT_EQ(Draw(page.get(), dc.dc(), 100).result, 1);
    out.push_back(dc.Pixels().rgb);
    page = nullptr;
    RunRows(doc, {{"release", "ReleasePage", {"i:" + std::to_string(i)}, "1", 0}});
  }
  return out;
}

TEST_F(SaveKeepsDocument, SoftMasksOfDrawnPagesAreWrittenByFullAndIncrementalSaves) {
  for (const char* tool : {"qpdf", "pdftoppm"}) {
    if (!vd::test::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  struct Case {
    fs::path file;
    std::vector<int> drawn;  // the pages drawn before the saves
    int width, height;
  };
  const fs::path fixture = vd::test::TestPath("soft-masks.pdf");
  vd::test::WriteFile(fixture, SoftMaskPdf());
  std::vector<Case> cases = {{fixture, {0}, 200, 100}};
  // A beamer talk: every slide's states name a soft mask through pgf's table.
  const fs::path talk = "/usr/share/doc/texlive-doc/latex/beamer/beamerexample-conference-talk.pdf";
  if (fs::exists(talk)) cases.push_back({talk, {0, 4, 19}, 364, 273});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    const std::string stem = c.file.stem().string();
    const std::vector<std::string> masked = PdftoppmPages(c.file, stem + "-pdftoppm");
    ASSERT_FALSE(masked.empty());

    // A full save with the pages drawn, one of them held across it.
    const fs::path full = vd::test::TestPath(stem + "-full.pdf");
    auto doc = NewDoc();
    RunRows(doc.get(), {{"open", "Open", {"s:" + c.file.string()}, "1", 0}});
    const auto drawn = DrawPages(doc.get(), c.drawn, c.width, c.height);
    auto held = CallForObject(doc.get(), "AcquirePage", {VariantI4(c.drawn.back())});
    ASSERT_TRUE(held);
    RunRows(doc.get(), {{"full save", "Save", {"i:1", "s:" + full.string()}, "1", 0}});
    held = nullptr;
    RunRows(doc.get(), {{"release", "ReleasePage", {"i:" + std::to_string(c.drawn.back())}, "1", 0}});
    EXPECT_TRUE(DrawPages(doc.get(), c.drawn, c.width, c.height) == drawn);
    RunRows(doc.get(), {{"close", "Close", {}, "1", 0}});

    // An incremental save of a copy whose first page gained a thumbnail.
    const fs::path updated = vd::test::TestPath(stem + "-updated.pdf");
    fs::copy_file(c.file, updated, fs::copy_options::overwrite_existing);
    fs::permissions(updated, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    auto same = NewDoc();
    RunRows(same.get(), {{"open", "Open", {"s:" + updated.string()}, "1", 0}});
    EXPECT_TRUE(DrawPages(same.get(), c.drawn, c.width, c.height) == drawn);
    RunRows(same.get(), {{"a thumbnail", "CreateThumbs", {"i:0", "i:0"}, "1", 0},
                         {"save incrementally", "Save", {"i:0", "s:" + updated.string()}, "1", 0},
                         {"close", "Close", {}, "1", 0}});

    for (const fs::path& saved : {full, updated}) {
      SCOPED_TRACE(saved.filename().string());
      savetest::ExpectQpdfClean(saved);
      // The masks are drawn by a program that draws them as before.
      EXPECT_TRUE(PdftoppmPages(saved, saved.stem().string() + "-pdftoppm") == masked);
      auto reopened = NewDoc();
      RunRows(reopened.get(), {{"open", "Open", {"s:" + saved.string()}, "1", 0}});
      EXPECT_TRUE(DrawPages(reopened.get(), c.drawn, c.width, c.height) == drawn);
      RunRows(reopened.get(), {{"close", "Close", {}, "1", 0}});
    }
    if (c.file == fixture) restest::ObjectCompare({fixture, ""}, {full, ""}).PageResources();
  }
}

TEST_F(SaveKeepsDocument, APageTurnedIsKeptByAnIncrementalSave) {
  for (const char* tool : {"ps2pdf", "qpdf"}) {
    if (!vd::test::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const fs::path file = Ps2pdfText("turned");
  ASSERT_FALSE(file.empty());
  auto doc = NewDoc();
  RunRows(doc.get(), {{"open", "Open", {"s:" + file.string()}, "1", 0}});
  {
    auto page = CallForObject(doc.get(), "AcquirePage", {VariantI4(0)});
    ASSERT_TRUE(page);
    RunRows(page.get(), {{"turn", "SetRotate", {"i:90"}, "1", 0}});
  }
  RunRows(doc.get(), {{"release", "ReleasePage", {"i:0"}, "1", 0},
                      {"save incrementally", "Save", {"i:0", "s:" + file.string()}, "1", 0},
                      {"close", "Close", {}, "1", 0}});
  savetest::ExpectQpdfClean(file);
  auto reopened = NewDoc();
  RunRows(reopened.get(), {{"open", "Open", {"s:" + file.string()}, "1", 0}});
  auto page = CallForObject(reopened.get(), "AcquirePage", {VariantI4(0)});
  ASSERT_TRUE(page);
  RunRows(page.get(), {{"turned as saved", "GetRotate", {}, "90", 0}});
  page = nullptr;
  RunRows(reopened.get(), {{"close", "Close", {}, "1", 0}});
}

// Four pages in four fonts, each page naming its font through a /Font table
// of its own object. A full save numbers the objects anew, so that the
// number of one page's font as read is that of another page's font as
// written.
fs::path Ps2pdfFourFonts() {
  const fs::path ps = vd::test::TestPath("four.ps");
  std::string program = "%!PS\n";
  for (const char* font : {"Helvetica", "Times-Bold", "Courier", "Helvetica-BoldOblique"}) {
    program += "/" + std::string(font) + " findfont 30 scalefont setfont 72 700 moveto (A page in " + font +
               ") show showpage\n";
  }
  vd::test::WriteFile(ps, program);
  const fs::path pdf = vd::test::TestPath("four.pdf");
  return vd::test::RunToolChecked({"ps2pdf", ps.string(), pdf.string()}) ? pdf : fs::path();
}

TEST_F(SaveKeepsDocument, APageHeldAcrossAFullSaveLendsNothingToPagesLoadedAfterIt) {
  if (!vd::test::HaveTool("ps2pdf")) GTEST_SKIP() << "ps2pdf is not installed";
  const fs::path file = Ps2pdfFourFonts();
  ASSERT_FALSE(file.empty());
  for (int heldIndex = 0; heldIndex < 4; ++heldIndex) {
    SCOPED_TRACE(heldIndex);
    auto doc = NewDoc();
    RunRows(doc.get(), {{"open", "Open", {"s:" + file.string()}, "1", 0}});
    std::vector<std::vector<uint32_t>> before;
    for (int i = 0; i < 4; ++i) {
      auto page = CallForObject(doc.get(), "AcquirePage", {VariantI4(i)});
      ASSERT_TRUE(page);
      ProgramDc dc(595, 842, 100);
      EXPECT_EQ(Draw(page.get(), dc.dc(), 100).result, 1);
      before.push_back(dc.Pixels().rgb);
      page = nullptr;
      RunRows(doc.get(), {{"release", "ReleasePage", {"i:" + std::to_string(i)}, "1", 0}});
    }
    auto held = CallForObject(doc.get(), "AcquirePage", {VariantI4(heldIndex)});
    ASSERT_TRUE(held);
    const fs::path saved = vd::test::TestPath("four-saved-" + std::to_string(heldIndex) + ".pdf");
    RunRows(doc.get(), {{"full save", "Save", {"i:1", "s:" + saved.string()}, "1", 0}});
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      auto page = i == heldIndex ? held : CallForObject(doc.get(), "AcquirePage", {VariantI4(i)});
      ASSERT_TRUE(page);
      ProgramDc dc(595, 842, 100);
      EXPECT_EQ(Draw(page.get(), dc.dc(), 100).result, 1);
      EXPECT_TRUE(dc.Pixels().rgb == before[static_cast<size_t>(i)]);
    }
  }
}

}  // namespace
}  // namespace folvex::com
