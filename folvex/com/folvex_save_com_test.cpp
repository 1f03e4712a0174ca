// Saving through the COM document leaves the open document as it was: after
// a full save its pages draw, give their text and save again as before, on
// files made by Ghostscript (a /Font table of its own object), by qpdf with
// object streams, and by pdfTeX.
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folvex/com/folvex_com_test_support.h"
#include "folvex/com/folvex_draw_test_support.h"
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
