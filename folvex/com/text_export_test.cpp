// GetText: the text of pages as a UTF-16LE file, line breaks where the
// text moves down, overprinted duplicates once, stored text first, pages
// asked not to be searched left out; against pdftotext -raw for pages made
// by hand, by cairo and by ps2pdf; bad calls and failures leave no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folvex/com/folvex_com_test_support.h"
#include "folvex/com/text_export.h"
#include "folvex/cos/cos_limits.h"
#include "folvex/cos/document/document.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/render/render_page.h"
#include "folvex/render/testing/render_recorder.h"
#include "folvex/render/testing/render_test_page.h"
#include "folvex/resources/res_cmap_stream.h"
#include "folvex/resources/res_readers.h"
#include "folvex/resources/res_records.h"
#include "folvex/cos/security/sec_test_support.h"
#include "folvex/resources/res_font_test_files.h"
#include "platform/text_codec.h"
#include "testing/file_size_limit.h"
#include "testing/files.h"
#include "testing/pdf_builder.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex::com {
namespace {

using namespace vd::com;
using namespace folvex::com::testing;
namespace fs = std::filesystem;
using GetText = FolvexCom;

struct TextPageSpec {
  std::string content;
  std::string entries;     // more page entries
  std::string streamDict;  // entries of the content stream's dictionary
};

// Pages of content, each with the font /F1 (Helvetica, WinAnsi, widths of
// 500) and page entries of its own.
std::string TextPdf(const std::vector<TextPageSpec>& pages) {
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  std::string widths = "[";
  for (int c = 32; c <= 255; ++c) widths += "500 ";
  widths += "]";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 255 "
      "/Widths " + widths + " >>"};
  for (size_t i = 0; i < pages.size(); ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(5 + 2 * i) + " 0 R " + pages[i].entries + " >>");
    objects.push_back(vd::test::PdfStream(pages[i].streamDict, pages[i].content));
  }
  return vd::test::MakePdfFile(objects);
}

std::string Utf16(std::string_view utf8) { return vd::platform::Utf8ToUtf16Le(utf8); }
const std::string kBreak("\r\0\n\0", 4);

TEST_F(GetText, WritesEachLineOnceInUtf16WithCrLfBreaks) {
  struct Case {
    const char* name;
    std::string content;
    std::string want;
  };
  const Case cases[] = {
      {"two lines", "BT /F1 12 Tf 10 100 Td (Hello) Tj 0 -14 Td (World) Tj ET",
       Utf16("Hello") + kBreak + Utf16("World")},
      {"simulated bold", "BT /F1 12 Tf 10 100 Td (Bold) Tj 0.3 0 Td (Bold) Tj ET", Utf16("Bold")},
      {"same word further right", "BT /F1 12 Tf 10 100 Td (ab) Tj 30 0 Td (ab) Tj ET", Utf16("abab")},
      {"T* breaks the line", "BT /F1 12 Tf 14 TL 10 100 Td (x) Tj T* ET", Utf16("x") + kBreak},
      {"non-breaking space", "BT /F1 12 Tf 10 100 Td (a\\240b) Tj ET", Utf16("a b")},
      {"TJ kerning", "BT /F1 12 Tf 10 100 Td [(Ke) -80 (rn)] TJ ET", Utf16("Kern")},
      {"quote goes to the next line", "BT /F1 12 Tf 14 TL 10 100 Td (one) Tj (two) ' (three) Tj ET",
       Utf16("one") + kBreak + Utf16("two") + Utf16("three")},
  };
  for (const Case& c : cases) {
    const fs::path pdf = vd::test::TestPath(std::string(c.name) + ".pdf");
    vd::test::WriteFile(pdf, TextPdf({{c.content, "", ""}}));
    const fs::path out = vd::test::TestPath(c.name);
    auto doc = NewDoc();
    RunRows(doc.get(), {{"open", "Open", {"s:" + pdf.string()}, "1", 0},
                        {c.name, "GetText", {"s:" + out.string(), "i:0", "i:-1"}, "1", 0}});
    EXPECT_EQ(vd::test::ReadFile(out.string() + ".txt"), c.want) << c.name;
  }
}

TEST_F(GetText, StoredTextComesFirstAndUnsearchedPagesAreLeftOut) {
  const std::string stored = "/PieceInfo << /App << /Private << /MvSearchFlag 2 /MvTextStream (stored bytes) >> >> >>";
  const std::string unsearched = "/PieceInfo << /App << /Private << /MvSearchFlag 1 >> >> >>";
  const fs::path pdf = vd::test::TestPath("flags.pdf");
  vd::test::WriteFile(pdf, TextPdf({{"BT /F1 12 Tf 10 10 Td (one) Tj ET", stored, ""},
                                    {"BT /F1 12 Tf 10 10 Td (two) Tj ET", unsearched, ""},
                                    {"BT /F1 12 Tf 10 10 Td (three) Tj ET", "", ""}}));
  const fs::path out = vd::test::TestPath("flags");
  auto doc = NewDoc();
  RunRows(doc.get(), {{"open", "Open", {"s:" + pdf.string()}, "1", 0},
                      {"a page left out", "GetText", {"s:" + out.string(), "i:0", "i:-1"}, "0", -5000}});
  EXPECT_EQ(vd::test::ReadFile(out.string() + ".txt"), "(stored bytes)" + Utf16("one") + Utf16("three"));
}

TEST_F(GetText, BadCallsAndFailuresLeaveNoFile) {
  const fs::path pdf = vd::test::TestPath("calls.pdf");
  // The second page's content claims Flate but holds none.
  vd::test::WriteFile(pdf, TextPdf({{"BT /F1 12 Tf 10 10 Td (one) Tj ET", "", ""},
                                    {"BT /F1 12 Tf (two) Tj ET", "", "/Filter /FlateDecode"}}));
  const std::string folder = vd::test::FreshFolder("text").string();
  auto doc = NewDoc();
  RunRows(doc.get(), {
      {"not open", "GetText", {"s:" + folder + "/a", "i:0", "i:1"}, "0", -112},
      {"open", "Open", {"s:" + pdf.string()}, "1", 0},
      {"count 0", "GetText", {"s:" + folder + "/a", "i:0", "i:0"}, "0", -406},
      {"past the end", "GetText", {"s:" + folder + "/a", "i:2", "i:1"}, "0", -406},
      {"a folder for a path", "GetText", {"s:" + folder + "/", "i:0", "i:1"}, "0", 5},
      {"no path", "GetText", {"n", "i:0", "i:1"}, "0", 5},
  });
  EXPECT_TRUE(fs::is_empty(folder));
  // A page that fails on the way (its Flate data is damaged): its status,
  // and no file, whole or staged.
  RunRows(doc.get(), {{"damaged page", "GetText", {"s:" + folder + "/b", "i:0", "i:2"}, "0", -2012},
                      {"the good page alone", "GetText", {"s:" + folder + "/c", "i:0", "i:1"}, "1", 0}});
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);
  EXPECT_TRUE(fs::exists(folder + "/c.txt"));
}

// A disk that fills up while the text is written, or a folder that is not
// there: a status, and the file of an earlier export keeps its bytes with
// nothing staged left beside it.
TEST_F(GetText, AFullDiskOrAMissingFolderLeavesTheEarlierFileAlone) {
  std::vector<TextPageSpec> pages;
  for (int i = 0; i < 30; ++i)
    pages.push_back({"BT /F1 12 Tf 10 100 Td (Page " + std::to_string(i) + " of the quarterly report) Tj ET", "", ""});
  const fs::path pdf = vd::test::TestPath("long.pdf");
  vd::test::WriteFile(pdf, TextPdf(pages));
  const fs::path folder = vd::test::FreshFolder("kept");
  vd::test::WriteFile(folder / "report.txt", "earlier export");
  auto doc = NewDoc();
  RunRows(doc.get(), {{"open", "Open", {"s:" + pdf.string()}, "1", 0}});
  {
    const vd::test::FileSizeLimit full(256);
    RunRows(doc.get(), {{"the disk fills", "GetText", {"s:" + (folder / "report").string(), "i:0", "i:-1"}, "0", -94}});
  }
  RunRows(doc.get(), {{"no such folder", "GetText", {"s:" + (folder / "gone" / "report").string(), "i:0", "i:-1"},
                       "0", -97}});
  EXPECT_EQ(vd::test::ReadFile(folder / "report.txt"), "earlier export");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);
  // With room again the same call replaces the earlier file whole.
  RunRows(doc.get(), {{"room again", "GetText", {"s:" + (folder / "report").string(), "i:0", "i:-1"}, "1", 0}});
  EXPECT_GT(vd::test::ReadFile(folder / "report.txt").size(), 256u);
}

// pdftotext -raw's text and ours, both as UTF-8 with line breaks and runs of
// blanks made one blank each.
std::string Normalised(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\f' || c == '\t') c = ' ';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

TEST_F(GetText, MatchesPdftotextForCairoAndGhostscriptPages) {
  for (const char* tool : {"pdftotext", "ps2pdf"}) {
    if (!vd::test::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const fs::path cairo = vd::test::TestPath("cairo.pdf");
  ASSERT_TRUE(fonttest::MakeCairoFontFile(cairo, 1));
  const fs::path ps = vd::test::TestPath("gs.ps"), gs = vd::test::TestPath("gs.pdf");
  vd::test::WriteFile(ps, "%!PS\n/Helvetica findfont 14 scalefont setfont 20 700 moveto (Ghostscript words) show\n"
                          "20 680 moveto (second line) show showpage\n");
  ASSERT_TRUE(vd::test::RunToolChecked({"ps2pdf", ps.string(), gs.string()}));
  const fs::path hand = vd::test::TestPath("hand.pdf");
  vd::test::WriteFile(hand, TextPdf({{"BT /F1 12 Tf 10 200 Td (Plain words) Tj 0 -14 Td [(Ke) -50 (rning)] TJ ET", "", ""}}));
  for (const fs::path& pdf : {cairo, gs, hand}) {
    const fs::path out = vd::test::TestPath(pdf.stem().string() + "-ours");
    auto doc = NewDoc();
    RunRows(doc.get(), {{"open", "Open", {"s:" + pdf.string()}, "1", 0},
                        {"text", "GetText", {"s:" + out.string(), "i:0", "i:1"}, "1", 0}});
    const std::string ours = vd::platform::Utf16LeToUtf8(vd::test::ReadFile(out.string() + ".txt"));
    const fs::path ref = vd::test::TestPath(pdf.stem().string() + "-ref.txt");
    ASSERT_TRUE(vd::test::RunToolChecked({"pdftotext", "-raw", "-f", "1", "-l", "1", pdf.string(), ref.string()}));
    EXPECT_EQ(Normalised(ours), Normalised(vd::test::ReadFile(ref.string()))) << pdf;
  }
}

TEST_F(GetText, FormsAndShiftJisTextMatchPdftotext) {
  if (!vd::test::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  // Text in a form drawn by Do, and Japanese through 90ms-RKSJ-H.
  const fs::path pdf = vd::test::TestPath("forms.pdf");
  vd::test::WriteFile(
      pdf,
      vd::test::MakePdfFile({
          "<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 4 0 R /F2 5 0 R >> "
          "/XObject << /X1 7 0 R >> >> /Contents 6 0 R >>",
          "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
          "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3 /Encoding /90ms-RKSJ-H /DescendantFonts [<< /Type "
          "/Font /Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3 /CIDSystemInfo << /Registry (Adobe) /Ordering "
          "(Japan1) /Supplement 2 >> /DW 1000 >>] >>",
          vd::test::PdfStream("", "BT /F1 12 Tf 10 250 Td (Page words) Tj ET /X1 Do "
                                  "BT /F2 12 Tf 10 100 Td <93fa967b8cea> Tj ET"),
          vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources << /Font << /F1 4 0 R >> >>",
                              "BT /F1 12 Tf 10 180 Td (Form words) Tj ET"),
      }));
  const fs::path out = vd::test::TestPath("forms-ours");
  auto doc = NewDoc();
  RunRows(doc.get(), {{"open", "Open", {"s:" + pdf.string()}, "1", 0},
                      {"text", "GetText", {"s:" + out.string(), "i:0", "i:1"}, "1", 0}});
  const std::string ours = vd::platform::Utf16LeToUtf8(vd::test::ReadFile(out.string() + ".txt"));
  const fs::path ref = vd::test::TestPath("forms-ref.txt");
  ASSERT_TRUE(vd::test::RunToolChecked({"pdftotext", "-raw", pdf.string(), ref.string()}));
  EXPECT_EQ(Normalised(ours), Normalised(vd::test::ReadFile(ref.string())));
}

// A page showing content with /F1, a Type 0 font whose /Encoding is the
// CMap stream of cmapDict and cmapText over a Japan1 CIDFontType0, and whose
// ToUnicode maps the one-byte codes A..Z and the two-byte codes 8141, 8142.
std::string EmbeddedCMapPdf(const std::string& cmapDict, const std::string& cmapText, const std::string& content) {
  return vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 4 0 R >> >> /Contents 7 0 R >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3 /Encoding 5 0 R /ToUnicode 6 0 R /DescendantFonts [<< "
      "/Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3 /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(Japan1) /Supplement 2 >> /DW 1000 >>] >>",
      vd::test::PdfStream("/Type /CMap /CMapName /Mixed-H /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
                          "/Supplement 2 >>" + cmapDict,
                          cmapText),
      vd::test::PdfStream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                              "1 begincodespacerange <00> <FF> endcodespacerange\n"
                              "1 beginbfrange <41> <5A> <0041> endbfrange\n"
                              "2 beginbfchar <8141> <3042> <8142> <3044> endbfchar\n"
                              "endcmap CMapName currentdict /CMap defineresource pop end end"),
      vd::test::PdfStream("", content),
  });
}

const std::string kMixedCMap =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "2 begincodespacerange <00> <7F> <8140> <9FFC> endcodespacerange\n"
    "1 begincidrange <20> <7E> 1 endcidrange\n"
    "1 begincidrange <8140> <817E> 633 endcidrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end";

TEST_F(GetText, EmbeddedCMapSplitsOneAndTwoByteCodes) {
  struct Case {
    const char* name;
    std::string cmapDict;
    std::string cmapText;
    std::string want;
  };
  const Case cases[] = {
      // C has no ToUnicode entry: its CID (36) is the collection's C.
      {"mixed codes", "", kMixedCMap, "A\xe3\x81\x82" "B\xe3\x81\x84" "C"},
      // Cut off inside its second cidrange: the codespaces and the first
      // cidrange still read.
      {"cut-off cmap", "", kMixedCMap.substr(0, kMixedCMap.find("<8140> <817E>") + 9),
       "A\xe3\x81\x82" "B\xe3\x81\x84" "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pdf = vd::test::TestPath(std::string(c.name) + ".pdf");
    vd::test::WriteFile(pdf, EmbeddedCMapPdf(c.cmapDict, c.cmapText, "BT /F1 12 Tf 10 100 Td <41814142814243> Tj ET"));
    const fs::path out = vd::test::TestPath(c.name);
    auto doc = NewDoc();
    RunRows(doc.get(), {{"open", "Open", {"s:" + pdf.string()}, "1", 0},
                        {"text", "GetText", {"s:" + out.string(), "i:0", "i:-1"}, "1", 0}});
    EXPECT_EQ(vd::platform::Utf16LeToUtf8(vd::test::ReadFile(out.string() + ".txt")), c.want);
  }
}

// Codes whose text is half of a UTF-16 surrogate pair: a ToUnicode entry
// for a character past the BMP (its low unit is what a code maps to), a
// lone high unit, a pair split over two codes, bytes of a UCS-2 encoding
// that stand alone, and a stored text of an odd length. The file stays
// UTF-16 that iconv reads through; a lone unit is U+FFFD, a split pair the
// character it makes.
TEST_F(GetText, HalvesOfSurrogatePairsGiveValidUtf16) {
  if (!vd::test::HaveTool("iconv")) GTEST_SKIP() << "iconv is not installed";
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "5 beginbfchar <0041> <D835DC00> <0042> <D83D> <0043> <0043> <0044> <D83D> <0045> <DE00> endbfchar\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  const std::string identity =
      "<< /Type /Font /Subtype /Type0 /BaseFont /Identity /Encoding /Identity-H /ToUnicode 6 0 R "
      "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Identity /CIDSystemInfo << /Registry "
      "(Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>] >>";
  const std::string ucs2 =
      "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3 /Encoding /UniJIS-UCS2-H /DescendantFonts [<< /Type "
      "/Font /Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3 /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
      "/Supplement 2 >> /DW 1000 >>] >>";
  struct Case {
    const char* name;
    std::string content, pageEntries, want;
  };
  const Case cases[] = {
      {"ToUnicode halves", "BT /F1 12 Tf 10 100 Td <00410042004300440045> Tj ET", "",
       "\xEF\xBF\xBD\xEF\xBF\xBD" "C" "\xF0\x9F\x98\x80"},
      {"UCS-2 bytes", "BT /F2 12 Tf 10 100 Td <0041DC00D83D0042> Tj ET", "", "A\xEF\xBF\xBD\xEF\xBF\xBD" "B"},
      {"odd stored text", "BT /F2 12 Tf 10 100 Td <0041> Tj ET",
       "/PieceInfo << /App << /Private << /MvSearchFlag 2 /MvTextStream <410042> >> >> >>", "A" "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pdf = vd::test::TestPath(std::string(c.name) + ".pdf");
    vd::test::WriteFile(pdf, vd::test::MakePdfFile({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> "
        "/Contents 7 0 R " + c.pageEntries + " >>",
        identity, ucs2, vd::test::PdfStream("", toUnicode), vd::test::PdfStream("", c.content)}));
    const fs::path out = vd::test::TestPath(c.name);
    auto doc = NewDoc();
    RunRows(doc.get(), {{"open", "Open", {"s:" + pdf.string()}, "1", 0},
                        {"text", "GetText", {"s:" + out.string(), "i:0", "i:-1"}, "1", 0}});
    const vd::test::ToolRun read = vd::test::RunTool({"iconv", "-f", "UTF-16LE", "-t", "UTF-8", out.string() + ".txt"});
    EXPECT_TRUE(read.ok()) << read.err;
    EXPECT_EQ(read.out, c.want);
  }
}

TEST_F(GetText, EmbeddedCMapThatDoesNotDecodeLeavesTwoByteCodes) {
  // Not deflate data: the CMap gives nothing, so codes are read two bytes
  // at a time as the renderer reads them; 8141 and 8142 still have their
  // ToUnicode text.
  const fs::path pdf = vd::test::TestPath("undecodable.pdf");
  vd::test::WriteFile(pdf, EmbeddedCMapPdf(" /Filter /FlateDecode", "not deflate data",
                                           "BT /F1 12 Tf 10 100 Td <81418142> Tj ET"));
  const fs::path out = vd::test::TestPath("undecodable");
  auto doc = NewDoc();
  RunRows(doc.get(), {{"open", "Open", {"s:" + pdf.string()}, "1", 0},
                      {"text", "GetText", {"s:" + out.string(), "i:0", "i:-1"}, "1", 0}});
  EXPECT_EQ(vd::platform::Utf16LeToUtf8(vd::test::ReadFile(out.string() + ".txt")), "\xe3\x81\x82\xe3\x81\x84");
}

// Writes objects as name (the page, object 3, uses fonts and shows
// content, object 4) and opens it with the resource readers installed.
bool OpenFontsPage(std::vector<std::string> objects, const std::string& fonts, const std::string& content,
                   const std::string& name, folvex::PdfDocumentOwner* doc) {
  objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << " + fonts +
               ">> >> /Contents 4 0 R >>";
  objects[3] = vd::test::PdfStream("", content);
  const fs::path pdf = vd::test::TestPath(name);
  vd::test::WriteFile(pdf, vd::test::MakePdfFile(objects));
  if (folvex::PdfDocOpen(doc->get(), pdf.string(), "", false, folvex::PdfSecDocumentOpen) != 0) return false;
  folvex::PdfResInstallReaders(doc->get());
  return true;
}

// Type 0 fonts whose embedded CMaps are deflate bombs: a few bytes that
// define the codes, then 199 MiB of blanks each. Reading the page's fonts
// decodes them until the document's decode budget is spent and no
// further; exporting the text and drawing the page take the CMaps read
// with the fonts and decode nothing again.
TEST_F(GetText, CMapBombsAreDecodedOnceWithTheirFontsWithinTheDecodeBudget) {
  constexpr int kFonts = 6;
  const std::string bomb = folvex::testing::TestDeflate(
      "begincodespacerange <00> <FF> endcodespacerange begincidrange <41> <5A> 34 endcidrange" +
      std::string(size_t{199} << 20, ' '));
  std::string fonts, content;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "", vd::test::PdfStream("", "")};
  for (int i = 0; i < kFonts; ++i) {
    const int font = static_cast<int>(objects.size()) + 1;
    fonts += "/F" + std::to_string(i) + " " + std::to_string(font) + " 0 R ";
    content += "BT /F" + std::to_string(i) + " 12 Tf 10 " + std::to_string(250 - 30 * i) + " Td <414243> Tj ET\n";
    objects.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiKakuGo-W5 /Encoding " + std::to_string(font + 1) +
                      " 0 R /DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiKakuGo-W5 "
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /DW 1000 >>] >>");
    objects.push_back("<< /Type /CMap /CMapName /Bomb /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
                      "/Supplement 2 >> /Filter /FlateDecode /Length " + std::to_string(bomb.size()) + " >>\nstream\n" +
                      bomb + "\nendstream");
  }
  folvex::PdfDocumentOwner doc;
  ASSERT_TRUE(OpenFontsPage(objects, fonts, content, "cmap-bombs.pdf", &doc));
  folvex::PdfPageCache pages(doc.get());
  const folvex::PdfPageContent* page = nullptr;
  ASSERT_EQ(pages.Acquire(0, &page), 0);
  const folvex::PdfFile* file = doc->file.get();
  const auto spentInAll = [file] { return file->decodedForParsing + file->drawDecodes->Spent(); };
  EXPECT_FALSE(folvex::PdfFileCanDecode(file));  // spent by the CMaps
  EXPECT_LE(spentInAll(), (uint64_t{512} << 20) + folvex::limits::kMaxInflateOutput);
  int read = 0;
  for (const folvex::PdfResourceEntry& row : *page->resources->tables[folvex::kPdfResFont]) {
    const auto& font = dynamic_cast<const folvex::PdfResFontRecord&>(*row.record()).font;
    if (!font.encoding.cmapRead) continue;
    ++read;
    EXPECT_EQ(font.encoding.cmapRead->Cid(0x41, 1), 34u) << row.name;
  }
  EXPECT_GE(read, 1);
  EXPECT_LT(read, kFonts);  // the budget stopped the rest

  const uint64_t spent = spentInAll();
  std::string text;
  EXPECT_EQ(folvex::PdfTextExtractPage(*page, &text), 0);
  EXPECT_NE(text.find(Utf16("ABC")), std::string::npos);
  folvex::testing::RecordingDc dc(std::make_shared<folvex::testing::RenderLog>());
  EXPECT_EQ(folvex::PdfRenderPage(doc->catalog->pages.items[0].get(), page, &dc, nullptr, 100, 0, nullptr), 0);
  EXPECT_EQ(spentInAll(), spent);
  pages.Release(0);
}

// Type 1 fonts whose embedded programs are deflate bombs of 199 MiB each.
// Drawing decodes them (each cut at the program limit) until the
// document's decode budget is spent and no further; the programs that
// failed or were refused are not decoded again by the next drawing, which
// draws with the substitute face and ends quickly.
TEST_F(GetText, FontProgramBombsAreDecodedByDrawingsWithinTheDecodeBudget) {
  constexpr int kFonts = 10;
  const std::string bomb = folvex::testing::TestDeflate(std::string(size_t{199} << 20, ' '));
  std::string fonts, content;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "", ""};
  for (int i = 0; i < kFonts; ++i) {
    const int font = static_cast<int>(objects.size()) + 1;
    const std::string name = "/Bomb" + std::to_string(i);
    fonts += "/F" + std::to_string(i) + " " + std::to_string(font) + " 0 R ";
    content += "BT /F" + std::to_string(i) + " 12 Tf 10 " + std::to_string(280 - 25 * i) + " Td (ABC) Tj ET\n";
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont " + name + " /FirstChar 65 /LastChar 67 "
                      "/Widths [600 600 600] /FontDescriptor " + std::to_string(font + 1) + " 0 R >>");
    objects.push_back("<< /Type /FontDescriptor /FontName " + name + " /Flags 32 /FontBBox [0 -200 1000 800] "
                      "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile " +
                      std::to_string(font + 2) + " 0 R >>");
    objects.push_back("<< /Length1 1000 /Length2 0 /Length3 0 /Filter /FlateDecode /Length " +
                      std::to_string(bomb.size()) + " >>\nstream\n" + bomb + "\nendstream");
  }
  folvex::PdfDocumentOwner doc;
  ASSERT_TRUE(OpenFontsPage(objects, fonts, content, "program-bombs.pdf", &doc));
  folvex::PdfPageCache pages(doc.get());
  const folvex::PdfPageContent* page = nullptr;
  ASSERT_EQ(pages.Acquire(0, &page), 0);
  const folvex::PdfFile* file = doc->file.get();
  ASSERT_TRUE(folvex::PdfFileCanDecode(file));
  const auto draw = [&] {
    folvex::testing::RecordingDc dc(std::make_shared<folvex::testing::RenderLog>());
    EXPECT_EQ(folvex::PdfRenderPage(doc->catalog->pages.items[0].get(), page, &dc, nullptr, 100, 0, nullptr), 0);
  };
  draw();
  const uint64_t spent = file->drawDecodes->Spent();
  constexpr uint64_t kProgram = uint64_t{64} << 20;  // what a drawing decodes of a program at most
  EXPECT_FALSE(folvex::PdfFileCanDecode(file));  // spent by the programs
  EXPECT_LE(spent, (uint64_t{512} << 20) + kProgram);
  EXPECT_LT(spent, kFonts * kProgram);  // the budget stopped the rest
  for (const folvex::PdfResourceEntry& row : *page->resources->tables[folvex::kPdfResFont]) {
    const auto& font = dynamic_cast<const folvex::PdfResFontRecord&>(*row.record()).font;
    ASSERT_TRUE(font.descriptor && font.descriptor->fontFile) << row.name;
    EXPECT_FALSE(file->drawDecodes->MayDecode(font.descriptor->fontFileRef.number)) << row.name;
  }

  // A second drawing decodes none of them again.
  draw();
  EXPECT_EQ(file->drawDecodes->Spent(), spent);
  pages.Release(0);
}

// Type 0 fonts each with an embedded CMap and a ToUnicode stream of their
// own that inflate to a MiB apiece, in a document that has spent all but
// 3 MiB of its decode budget. A viewer drops the page and reads it again
// (its fonts with it) far more often than the rest of the budget would
// pay for: each stream is charged the first time only, so one font keeps
// its CMap and its text on every reading, while many distinct streams
// still run the budget out, always leaving the same fonts without.
TEST_F(GetText, FontsReadAgainKeepTheirCMapsAndStreamsAreChargedOnce) {
  constexpr uint64_t kLeft = uint64_t{3} << 20;
  const std::string blanks(size_t{1} << 20, ' ');
  const std::string cmap = folvex::testing::TestDeflate(
      "begincodespacerange <00> <FF> endcodespacerange begincidrange <41> <5A> 34 endcidrange" + blanks);
  const std::string toUnicode = folvex::testing::TestDeflate(
      "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfrange <41> <5A> <0041> endbfrange" + blanks);
  const auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Filter /FlateDecode /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
  };
  struct Case {
    const char* name;
    int fonts;
  };
  for (const Case& c : {Case{"one font", 1}, Case{"many distinct streams", 8}}) {
    SCOPED_TRACE(c.name);
    std::string fonts, content;
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "", ""};
    for (int i = 0; i < c.fonts; ++i) {
      const int font = static_cast<int>(objects.size()) + 1;
      fonts += "/F" + std::to_string(i) + " " + std::to_string(font) + " 0 R ";
      content += "BT /F" + std::to_string(i) + " 12 Tf 10 " + std::to_string(280 - 30 * i) + " Td <414243> Tj ET\n";
      objects.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiKakuGo-W5 /Encoding " +
                        std::to_string(font + 1) + " 0 R /ToUnicode " + std::to_string(font + 2) +
                        " 0 R /DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiKakuGo-W5 "
                        "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /DW 1000 >>] >>");
      objects.push_back(stream("/Type /CMap /CMapName /Letters /CIDSystemInfo << /Registry (Adobe) /Ordering "
                               "(Japan1) /Supplement 2 >>",
                               cmap));
      objects.push_back(stream("", toUnicode));
    }
    folvex::PdfDocumentOwner doc;
    ASSERT_TRUE(OpenFontsPage(objects, fonts, content, "cmaps-read-again.pdf", &doc));
    folvex::PdfFile* file = doc->file.get();
    ASSERT_LT(static_cast<uint64_t>(file->input.size()) * folvex::limits::kDecodeBudgetFileFactor, folvex::limits::kDecodeBudgetFloor);
    file->decodedForParsing = folvex::limits::kDecodeBudgetFloor - kLeft;
    const auto spent = [&] { return file->decodedForParsing + file->drawDecodes->Spent(); };

    folvex::PdfPageCache pages(doc.get());
    std::vector<std::string> firstFonts;  // the fonts that have their CMap and ToUnicode ranges
    std::string firstText, firstDrawing;
    uint64_t firstSpent = 0;
    for (int reading = 0; reading < 12; ++reading) {
      SCOPED_TRACE("reading " + std::to_string(reading));
      const folvex::PdfPageContent* page = nullptr;
      ASSERT_EQ(pages.Acquire(0, &page), 0);
      std::vector<std::string> withCMaps;
      for (const folvex::PdfResourceEntry& row : *page->resources->tables[folvex::kPdfResFont]) {
        const auto& font = dynamic_cast<const folvex::PdfResFontRecord&>(*row.record()).font;
        if (!font.encoding.cmapRead) continue;
        EXPECT_EQ(font.encoding.cmapRead->Cid(0x41, 1), 34u) << row.name;
        if (font.toUnicodeStatus == 0 && !font.toUnicodeRanges.empty()) withCMaps.push_back(row.name);
      }
      std::string text;
      EXPECT_EQ(folvex::PdfTextExtractPage(*page, &text), 0);
      auto log = std::make_shared<folvex::testing::RenderLog>();
      folvex::testing::RecordingDc dc(log);
      EXPECT_EQ(folvex::PdfRenderPage(doc->catalog->pages.items[0].get(), page, &dc, nullptr, 100, 0, nullptr), 0);
      ASSERT_EQ(pages.Release(0), 0);
      ASSERT_FALSE(pages.IsLoaded(0));  // the next reading reads the fonts again
      if (reading == 0) {
        firstFonts = withCMaps;
        firstText = text;
        firstDrawing = log->Joined();
        firstSpent = spent();
        continue;
      }
      EXPECT_EQ(withCMaps, firstFonts);
      EXPECT_EQ(text, firstText);
      EXPECT_EQ(log->Joined(), firstDrawing);
      EXPECT_EQ(spent(), firstSpent);
    }
    if (c.fonts == 1) {
      EXPECT_EQ(firstFonts.size(), 1u);
      EXPECT_NE(firstText.find(Utf16("ABC")), std::string::npos);
    } else {
      // The budget ran out part way and stays out.
      EXPECT_GE(firstFonts.size(), 1u);
      EXPECT_LT(firstFonts.size(), static_cast<size_t>(c.fonts));
      EXPECT_FALSE(folvex::PdfFileCanDecode(file));
      EXPECT_LE(firstSpent, folvex::limits::kDecodeBudgetFloor + (uint64_t{1} << 20) + 4096);
    }
  }
}

TEST_F(GetText, CopyingForbiddenIsRefusedToTheUserOnly) {
  const fs::path file = vd::test::TestPath("open.pdf");
  vd::test::WriteFile(file, TextPdf({{"BT /F1 12 Tf 10 10 Td (secret) Tj ET", "", ""}}));
  for (const char* bits : {"40", "128 --use-aes=n"}) {
    SCOPED_TRACE(bits);
    const fs::path locked = vd::test::TestPath(std::string("locked") + bits[0] + ".pdf");
    ASSERT_TRUE(folvex::sec_testing::QpdfEncrypt(file, std::string("user owner ") + bits + " --extract=n", locked));
    const fs::path out = vd::test::TestPath(std::string("locked-out") + bits[0]);
    auto asUser = NewDoc();
    RunRows(asUser.get(), {{"open as user", "OpenSecure", {"s:" + locked.string(), "s:user"}, "1", 0},
                           {"no copying", "GetText", {"s:" + out.string(), "i:0", "i:-1"}, "0", -9007}});
    EXPECT_FALSE(fs::exists(out.string() + ".txt"));
    auto asOwner = NewDoc();
    RunRows(asOwner.get(), {{"open as owner", "OpenSecure", {"s:" + locked.string(), "s:owner"}, "1", 0},
                            {"the owner may", "GetText", {"s:" + out.string(), "i:0", "i:-1"}, "1", 0}});
    EXPECT_EQ(vd::test::ReadFile(out.string() + ".txt"), Utf16("secret"));
  }
}

}  // namespace
}  // namespace folvex::com
