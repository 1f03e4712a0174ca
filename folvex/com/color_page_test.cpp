// GetColorPage through Invoke: one page per case, what we find against what
// Ghostscript's ink coverage finds (a page whose cyan, magenta and yellow
// coverage differ shows colour), and the cases where we differ on purpose
// written as rows of their own.
#include <algorithm>
#include <sstream>

#include "folvex/com/folvex_com_test_support.h"

namespace folvex::com {
namespace {

using namespace vd::com;
using namespace folvex::com::testing;
namespace fs = std::filesystem;

// A one-page document: resources and content of the page, more objects
// numbered from 5, more page entries.
std::string OnePage(const std::string& resources, const std::string& content,
                    const std::vector<std::string>& more = {}, const std::string& pageExtra = "") {
  // The place in this list is the object number: catalogue 1, page tree 2, page 3, content 4.
  // Anything put in before the content would break the references written in the strings.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << " + resources + " >> " +
          pageExtra + " >>",
      vd::test::PdfStream("", content)};
  objects.insert(objects.end(), more.begin(), more.end());
  return vd::test::MakePdfFile(objects);
}

// Repeats the first comps bytes of sample for each of the 16 pixels, so an RGB image gets 48
// bytes. sample must hold at least comps bytes. A zero byte has to come as std::string(1, '\0'),
// because the literal "\0" converts to an empty string.
std::string Image(const std::string& colorSpace, int comps, const std::string& sample) {
  std::string data;
  for (int i = 0; i < 4 * 4; ++i) data += sample.substr(0, static_cast<size_t>(comps));
  return vd::test::PdfStream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8 /ColorSpace " +
                                 colorSpace,
                             data);
}

// The leading space lets this follow a colour operator directly, as in "1 0 0 rg" + kFill.
constexpr const char* kFill = " 10 10 100 100 re f\n";
constexpr const char* kDrawIm = "q 100 0 0 100 10 10 cm /Im0 Do Q\n";
// Runs from red to blue across the page. It is a bare dictionary, so it can stand as an object of
// its own or be written inside a pattern.
const std::string kAxial =
    "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function << /FunctionType 2 /Domain [0 1] "
    "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";

// The page's C, M and Y coverage as Ghostscript finds them; colour when
// they are not all the same.
bool InkShowsColour(const fs::path& file) {
  // The device prints cyan, magenta, yellow and black coverage for the page; black is left unread,
  // so black ink alone shows no colour. Equal coverages are printed with the same digits and so
  // parse to equal doubles, which makes the exact comparison below sound.
  const auto run = vd::test::RunTool({"gs", "-q", "-o", "-", "-sDEVICE=inkcov", file.string()});
  EXPECT_TRUE(run.ok()) << run.err;
  std::istringstream in(run.out);
  double c = 0, m = 0, y = 0;
  in >> c >> m >> y;
  return !(c == m && m == y);
}

// The two expectations are kept apart because they may differ; they do so in the last three rows
// of the table.
struct ColourCase {
  const char* what;
  std::string pdf;
  bool colour;  // what GetColorPage finds
  bool ink;     // what the ink coverage shows
};

TEST_F(FolvexCom, ColourPagesAgreeWithInkCoverageSaveTheKnownDeltas) {
  // Without Ghostscript the ink column goes unchecked, while GetColorPage is still tested on every
  // row.
  const bool haveGs = vd::test::HaveTool("gs");
  // Each row aims at one path through the test. The CS0 row needs the resource lookup, as the name
  // is not a device space. The field with a coloured inner form has no /DA and a grey page, so its
  // blue can be reached only through the appearance's own resources and the nested Do. In the
  // uncoloured pattern row the tile sets no colour, and the blue comes from the operands of scn.
  const std::vector<ColourCase> cases = {
      {"rg 1 0 0", OnePage("", std::string("1 0 0 rg") + kFill), true, true},
      {"rg 0.5 0.5 0.5", OnePage("", std::string("0.5 0.5 0.5 rg") + kFill), false, false},
      {"g 0", OnePage("", std::string("0 g") + kFill), false, false},
      // Black text and rules in k: black ink alone is no colour.
      {"k 0 0 0 1", OnePage("", std::string("0 0 0 1 k") + kFill), false, false},
      {"k 0.3 0.3 0.3 0.3", OnePage("", std::string("0.3 0.3 0.3 0.3 k") + kFill), false, false},
      {"K 0 1 0 0 stroked", OnePage("", "0 1 0 0 K 4 w 10 10 m 100 100 l S"), true, true},
      {"CS naming DeviceRGB, SCN 1 0 0", OnePage("/ColorSpace << /CS0 /DeviceRGB >>", "/CS0 CS 1 0 0 SCN 4 w 10 10 m 100 100 l S"),
       true, true},
      {"cs DeviceRGB, sc equal", OnePage("", std::string("/DeviceRGB cs 0.2 0.2 0.2 sc") + kFill), false, false},
      {"Lab colour", OnePage("/ColorSpace << /L 5 0 R >>", std::string("/L cs 50 60 -20 sc") + kFill,
                             {"[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>]"}),
       true, true},
      {"DeviceGray image", OnePage("/XObject << /Im0 5 0 R >>", kDrawIm, {Image("/DeviceGray", 1, "\x80")}), false,
       false},
      // CalGray holds greys only.
      {"CalGray image", OnePage("/XObject << /Im0 5 0 R >>", kDrawIm,
                                {Image("[/CalGray << /WhitePoint [0.9505 1 1.089] >>]", 1, "\x80")}),
       false, false},
      {"Indexed image over RGB, grey table",
       OnePage("/XObject << /Im0 5 0 R >>", kDrawIm, {Image("[/Indexed /DeviceRGB 1 <000000808080>]", 1, "\x01")}),
       false, false},
      {"Indexed image over RGB, a red entry",
       OnePage("/XObject << /Im0 5 0 R >>", kDrawIm, {Image("[/Indexed /DeviceRGB 1 <FF0000808080>]", 1, std::string(1, '\0'))}),
       true, true},
      // Shadings are judged by the colours their space holds, wherever they are named.
      {"RGB axial shading drawn with sh", OnePage("/Shading << /Sh0 5 0 R >>", "/Sh0 sh", {kAxial}), true, true},
      {"RGB axial shading through a pattern",
       OnePage("/Pattern << /P0 5 0 R >>", std::string("/Pattern cs /P0 scn") + kFill,
               {"<< /PatternType 2 /Shading " + kAxial + " >>"}),
       true, true},
      // Colour inside a form XObject is found, and a form drawing itself is read once.
      {"colour inside a form", OnePage("/XObject << /F0 5 0 R >>", "/F0 Do",
                                       {vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]",
                                                            std::string("0 0 1 rg") + kFill)}),
       true, true},
      {"a form drawing itself", OnePage("/XObject << /F0 5 0 R >>", "/F0 Do",
                                        {vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] "
                                                             "/Resources << /XObject << /F0 5 0 R >> >>",
                                                             std::string("0.5 g") + kFill + "/F0 Do")}),
       false, false},
      {"a text field whose appearance draws red",
       OnePage("", std::string("0 g") + kFill,
               {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (t) /F 4 /Rect [10 150 190 190] /DA (/Helv 12 Tf 1 0 0 rg) "
                "/AP << /N 6 0 R >> >>",
                vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 180 40]", "1 0 0 rg 0 0 180 40 re f")},
               "/Annots [5 0 R]"),
       true, true},
      {"a field's appearance drawing a coloured form of its own resources",
       OnePage("", std::string("0 g") + kFill,
               {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (t) /F 4 /Rect [10 150 190 190] /AP << /N 6 0 R >> >>",
                vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 180 40] "
                                    "/Resources << /XObject << /Inner 7 0 R >> >>",
                                    "/Inner Do"),
                vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 180 40]", "0 0 1 rg 0 0 180 40 re f")},
               "/Annots [5 0 R]"),
       true, true},
      {"an uncoloured pattern painted blue",
       OnePage("/Pattern << /P0 5 0 R >> /ColorSpace << /PCS [/Pattern /DeviceRGB] >>",
               std::string("/PCS cs 0 0 1 /P0 scn") + kFill,
               {vd::test::PdfStream("/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                                    "/Resources << >>",
                                    "0 0 5 5 re f")}),
       true, true},
      // Known deltas: an RGB image can hold colour even when its pixels are
      // grey; an annotation's colour counts even when it has no appearance to
      // draw; a colour set and never painted is still set.
      {"RGB image of grey pixels", OnePage("/XObject << /Im0 5 0 R >>", kDrawIm, {Image("/DeviceRGB", 3, "\x80\x80\x80")}),
       true, false},
      {"Text annotation /C [1 0 0] without appearance",
       OnePage("", std::string("0 g") + kFill, {"<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /C [1 0 0] >>"},
               "/Annots [5 0 R]"),
       true, false},
      {"colour set, nothing painted", OnePage("", "1 0 0 rg"), true, false},
  };
  // The index goes into the file name, so no case writes over the file of another.
  for (size_t i = 0; i < cases.size(); ++i) {
    const ColourCase& c = cases[i];
    SCOPED_TRACE(c.what);
    const fs::path file = vd::test::TestPath("colour" + std::to_string(i) + ".pdf");
    vd::test::WriteFile(file, c.pdf);
    if (haveGs) {
      EXPECT_EQ(InkShowsColour(file), c.ink);
    }
    // A new object for each case keeps the document and last error of one row out of the next.
    auto doc = NewDoc();
    RunRows(doc.get(), {{"open", "Open", {"s:" + file.string()}, "1", 0}});
    VARIANT pages;
    VariantInit(&pages);
    ScopedVariant result;
    // Start 0 with count -1 asks for all pages, here the single one. The indexes come back through
    // the by-reference variant and the return value tells whether the call succeeded.
    ASSERT_EQ(InvokeByName(doc.get(), "GetColorPage", DISPATCH_METHOD,
                           {VariantByref(VT_BYREF | VT_VARIANT, &pages), VariantI4(0), VariantI4(-1)}, &result),
              S_OK);
    // A grey page is a success too: "1" reports the call, and the type of pages tells whether
    // colour was found.
    EXPECT_EQ(Text(result), "1");
    if (c.colour) {
      // The type has to be checked first, and with ASSERT, since parray is meaningful only when
      // the variant holds an array.
      ASSERT_EQ(pages.vt, VT_ARRAY | VT_I4);
      ASSERT_EQ(pages.parray->rgsabound[0].cElements, 1u);
      EXPECT_EQ(pages.parray->rgsabound[0].lLbound, 0);
    } else {
      // No colour pages give VT_NULL, not an array of length zero.
      EXPECT_EQ(pages.vt, VT_NULL);
    }
    // Frees the array the call handed over; pages is a plain VARIANT, which does not clear itself
    // as ScopedVariant does.
    VariantClear(&pages);
  }
}

TEST_F(FolvexCom, ColourPagesOfARunAndBadCalls) {
  // Pages 0 grey, 1 red, 2 grey, 3 blue.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R 9 0 R] /Count 4 >>"};
  for (const char* colour : {"0.5 g", "1 0 0 rg", "0 g", "0 0 1 rg"}) {
    // The size is read before the page is added, so the page becomes object size + 1 and its
    // content size + 2. With two objects present these are 3 and 4, and the next page is 5, which
    // gives the 3, 5, 7 and 9 of /Kids. The pages have no resources, so their colour can come only
    // from the content scan.
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
                      std::to_string(objects.size() + 2) + " 0 R >>");
    objects.push_back(vd::test::PdfStream("", std::string(colour) + kFill));
  }
  const fs::path file = vd::test::TestPath("run.pdf");
  vd::test::WriteFile(file, vd::test::MakePdfFile(objects));
  auto doc = NewDoc();
  // Makes one GetColorPage call and returns its result text with the last error, leaving the page
  // indexes in found.
  const auto pagesOf = [&](int start, int count, std::vector<int32_t>* found) {
    VARIANT pages;
    VariantInit(&pages);
    ScopedVariant result;
    EXPECT_EQ(InvokeByName(doc.get(), "GetColorPage", DISPATCH_METHOD,
                           {VariantByref(VT_BYREF | VT_VARIANT, &pages), VariantI4(start), VariantI4(count)}, &result),
              S_OK);
    // Cleared first, so a call that returns no array leaves an empty list and not the indexes of
    // the call before.
    found->clear();
    if (pages.vt == (VT_ARRAY | VT_I4)) {
      // The elements are read as 32-bit integers because the type was checked to be VT_I4. They
      // are copied out before VariantClear frees the array.
      const auto* data = static_cast<const int32_t*>(pages.parray->pvData);
      found->assign(data, data + pages.parray->rgsabound[0].cElements);
    }
    VariantClear(&pages);
    SHORT last = 0;
    ScopedVariant ignored;
    // Asked straight after GetColorPage, with no other call between, so that the value belongs to
    // that call.
    EXPECT_EQ(InvokeByName(doc.get(), "GetLastError", DISPATCH_METHOD, {VariantByref(VT_BYREF | VT_I2, &last)},
                           &ignored),
              S_OK);
    return std::make_pair(Text(result), static_cast<int>(last));
  };
  std::vector<int32_t> found;
  RunRows(doc.get(), {{"open", "Open", {"s:" + file.string()}, "1", 0}});
  EXPECT_EQ(pagesOf(0, -1, &found), std::make_pair(std::string("1"), 0));
  EXPECT_EQ(found, (std::vector<int32_t>{1, 3}));
  // Covers pages 2 and 3. The answer is 3 and not 1: indexes count from the start of the document,
  // not from the start of the range.
  EXPECT_EQ(pagesOf(2, 2, &found), std::make_pair(std::string("1"), 0));
  EXPECT_EQ(found, (std::vector<int32_t>{3}));
  EXPECT_EQ(pagesOf(3, -1, &found), std::make_pair(std::string("1"), 0));  // -1: every page from the first
  EXPECT_EQ(found, (std::vector<int32_t>{1, 3}));
  struct Bad {
    int start, count;
  };
  // In turn: a count of zero, a negative start, more pages than the four there are, a range whose
  // end 3 + 2 = 5 passes the last page, and a negative count other than -1. Each must give "0" and
  // kPdfColorBadArgument.
  for (const Bad bad : {Bad{0, 0}, Bad{-1, 1}, Bad{0, 5}, Bad{3, 2}, Bad{0, -2}}) {
    EXPECT_EQ(pagesOf(bad.start, bad.count, &found), std::make_pair(std::string("0"), -2001))
        << bad.start << " " << bad.count;
  }
}

}  // namespace
}  // namespace folvex::com
