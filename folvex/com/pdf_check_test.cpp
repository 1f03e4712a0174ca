// CheckPDF through Invoke: one document per status, each holding only the
// feature that status names, and the order of the rules where one feature
// could give two.
#include "folvex/com/folvex_com_test_support.h"
#include "testing/number_locale.h"

namespace folvex::com {
namespace {

using namespace vd::com;
using namespace folvex::com::testing;
namespace fs = std::filesystem;

// Holds the variable parts of a one-page file. Left at its defaults it passes the check, as the
// first table row shows, so what a row sets is what earns its status. Rows fill it with designated
// initialisers, which C++ accepts in declaration order alone: .more has to be written before
// .trailerExtra, and reordering the fields would break rows that name several.
struct Doc {
  std::string catalogExtra{};      // more catalog entries
  std::string resources{};         // the page's resource entries
  std::string pageExtra{};         // more page entries
  std::vector<std::string> more{};  // objects numbered from 5
  // Paints one gray rectangle and names no resource, so it stays valid whatever a row puts into
  // the resource entries.
  std::string content = "0 g 10 10 50 50 re f";
  // Lies below the 1.7 limit that the table test passes. A default of 1.7 would itself be refused
  // with -3210, and the rows expecting 0 would fail.
  std::string header = "%PDF-1.6\n";
  std::string trailerExtra{};
  std::string contentDict{};  // the content stream's own entries
};

// Turns a Doc into the bytes of a file. References in the rows are literal text, so the position
// of an object in the list is its number, and the four fixed objects must stay first and keep
// their order.
std::string Build(const Doc& d) {
  // These become objects 1 to 4: catalog, page tree, page and content stream. The page names 2 0 R
  // as its parent and 4 0 R as its contents, so inserting an object here means renumbering these
  // references and those in every row that uses more.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R " + d.catalogExtra + " >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << " + d.resources + " >> " +
          d.pageExtra + " >>",
      vd::test::PdfStream(d.contentDict, d.content)};
  // Appending after the four fixed objects makes more[0] object 5, more[1] object 6 and more[2]
  // object 7. In the stamp row, annotation 5 thus finds its appearance in 6, and that finds its
  // font in 7.
  objects.insert(objects.end(), d.more.begin(), d.more.end());
  vd::test::PdfFileLayout layout;
  layout.header = d.header;
  layout.trailerExtra = d.trailerExtra;
  return vd::test::MakePdfFile(objects, layout);
}

// Builds a 4 by 4 image. The default data is 16 bytes, one for each 8-bit gray sample; other
// layouts need their own length, such as 4 * 4 * 4 = 64 bytes for CMYK or 4 * 4 * 2 = 32 for
// 16-bit gray. The size is already written here, so entries should not give it again.
std::string Image(const std::string& entries, const std::string& data = std::string(16, '\x40')) {
  return vd::test::PdfStream("/Type /XObject /Subtype /Image /Width 4 /Height 4 " + entries, data);
}

// Plain 8-bit gray fits the default data of Image, so an entry added after it, such as a soft mask
// or a filter, is what decides the status.
const std::string kGray = "/ColorSpace /DeviceGray /BitsPerComponent 8";
// An exponential function with exponent 1 from 0 to 1, which returns its input: 0.25 gives 0.25.
// Used as a transfer function it is still expected to give -3240, whereas the name /Identity
// passes. The shadings embed this same text directly in their dictionaries.
const std::string kFunction = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";

class CheckPdf : public FolvexCom {
 protected:
  // CheckPDF(first, count, limit) on the file: its result and last error.
  std::pair<std::string, int> Check(const fs::path& file, int first, int count, float limit) {
    // Each check gets a fresh document object, so no last error or open file carries over from one
    // row to the next. The object lives until this function returns, which is why Call hands back
    // copied values.
    auto doc = NewDoc();
    RunRows(doc.get(), {{"open", "Open", {"s:" + file.string()}, "1", 0}});
    return Call(doc.get(), first, count, limit);
  }
  // Runs the check on a document the caller owns, opened or not, then reads the last error from
  // the same object before anything else can change it. Tests that need several calls on one
  // document use this directly.
  std::pair<std::string, int> Call(IDispatch* doc, int first, int count, float limit) {
    // The limit travels as a 4-byte real. Such a variant owns no memory, so it needs no
    // VariantClear, unlike the text limit in the last test.
    VARIANT version;
    VariantInit(&version);
    version.vt = VT_R4;
    version.fltVal = limit;
    ScopedVariant result;
    // S_OK is expected for a refused document too: a refusal shows in the returned value and the
    // last error, not in the HRESULT.
    EXPECT_EQ(InvokeByName(doc, "CheckPDF", DISPATCH_METHOD, {VariantI4(first), VariantI4(count), version}, &result),
              S_OK);
    // The variant passed below points at this variable, so its type must match VT_I2. Every status
    // code fits in 16 signed bits; the lowest is -3297.
    SHORT last = 0;
    ScopedVariant ignored;
    EXPECT_EQ(InvokeByName(doc, "GetLastError", DISPATCH_METHOD, {VariantByref(VT_BYREF | VT_I2, &last)}, &ignored),
              S_OK);
    return {Text(result), last};
  }
};

// One table case: the text that labels a failure, the document to build, and the expected last
// error, where 0 means the document passes.
struct Row {
  const char* what;
  Doc doc;
  int status;
};

// Covers the statuses one document at a time. Near misses stand among the refusals to pin where a
// rule begins: a line ending of /OpenArrow is refused but /None passes, and /MediaBox as viewer
// area is refused but /CropBox passes. Two rows carry two unsupported features on purpose, and
// their expected code fixes which rule wins: a Type1 font with a CMap name as its encoding gives
// -3257, not -3140. Reordering the rules in the check would change those results.
TEST_F(CheckPdf, OneDocumentPerStatus) {
  const std::vector<Row> rows = {
      {"nothing unsupported", {}, 0},
      {"ExtGState with /TR /Identity passes", {.resources = "/ExtGState << /G0 5 0 R >>", .more = {"<< /TR /Identity >>"}}, 0},
      {"the limit refuses its own version", {.header = "%PDF-1.7\n"}, -3210},
      {"a creator named Illustrator",
       {.more = {"<< /Creator (Adobe Illustrator CS2) >>"}, .trailerExtra = " /Info 5 0 R"}, -3263},
      {"web capture information", {.catalogExtra = "/SpiderInfo << /V 1.0 >>"}, -3070},
      {"web capture content sets", {.catalogExtra = "/Names << /URLS << /Names [] >> >>"}, -3070},
      {"a shading", {.resources = "/Shading << /Sh0 5 0 R >>",
                     .more = {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function " + kFunction +
                              " >>"}},
       -3261},
      {"a halftone dictionary",
       {.resources = "/ExtGState << /G0 5 0 R >>",
        .more = {"<< /HT << /HalftoneType 1 /Frequency 60 /Angle 45 /SpotFunction /Round >> >>"}},
       -3230},
      {"a transfer function object", {.resources = "/ExtGState << /G0 5 0 R >>", .more = {"<< /TR 6 0 R >>", kFunction}}, -3240},
      {"stroke adjustment", {.resources = "/ExtGState << /G0 5 0 R >>", .more = {"<< /SA true >>"}}, -3250},
      {"overprint mode", {.resources = "/ExtGState << /G0 5 0 R >>", .more = {"<< /OP true /OPM 1 >>"}}, -3260},
      {"constant alpha", {.resources = "/ExtGState << /G0 5 0 R >>", .more = {"<< /CA 0.5 >>"}}, -3297},
      {"a graphics state given in place", {.resources = "/ExtGState << /G0 << /SA true >> >>"}, -3250},
      {"a blend mode", {.resources = "/ExtGState << /G0 5 0 R >>", .more = {"<< /BM /Multiply >>"}}, -3297},
      {"a Type1 font", {.resources = "/Font << /F0 5 0 R >>",
                        .more = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}},
       -3140},
      {"the CMap rule comes before the Type1 rule",
       {.resources = "/Font << /F0 5 0 R >>",
        .more = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /UniGB-UCS2-H >>"}},
       -3257},
      {"a Type3 font",
       {.resources = "/Font << /F0 5 0 R >>",
        .more = {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 0.001 0 0] "
                 "/CharProcs << >> /Encoding << /Differences [] >> /FirstChar 0 /LastChar 0 /Widths [0] >>"}},
       -3150},
      {"a multiple master font",
       {.resources = "/Font << /F0 5 0 R >>", .more = {"<< /Type /Font /Subtype /MMType1 /BaseFont /MM_Font >>"}},
       -3151},
      {"a polygon annotation", {.pageExtra = "/Annots [5 0 R]",
                                .more = {"<< /Type /Annot /Subtype /Polygon /Rect [0 0 10 10] /Vertices [0 0 5 5 0 5] >>"}},
       -3269},
      {"an annotation that cannot be read", {.pageExtra = "/Annots [5 0 R]", .more = {"(not an annotation)"}}, -3269},
      {"a signature field", {.pageExtra = "/Annots [5 0 R]",
                             .more = {"<< /Type /Annot /Subtype /Widget /FT /Sig /T (s) /Rect [0 0 10 10] >>"}},
       -3180},
      {"a translucent note", {.pageExtra = "/Annots [5 0 R]",
                              .more = {"<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /CA 0.5 >>"}},
       -3297},
      {"a square with a cloudy border", {.pageExtra = "/Annots [5 0 R]",
                                         .more = {"<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] "
                                                  "/BE << /S /C /I 1 >> >>"}},
       -3258},
      {"a link in optional content", {.pageExtra = "/Annots [5 0 R]",
                                      .more = {"<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /OC 6 0 R >>",
                                               "<< /Type /OCG /Name (layer) >>"}},
       -3267},
      {"a CMYK image", {.resources = "/XObject << /Im0 5 0 R >>",
                        .more = {Image("/ColorSpace /DeviceCMYK /BitsPerComponent 8", std::string(64, '\x10'))}},
       -3262},
      {"the colour rule comes before the soft-mask rule",
       {.resources = "/XObject << /Im0 5 0 R >>",
        .more = {Image("/ColorSpace /DeviceCMYK /BitsPerComponent 8 /SMask 6 0 R", std::string(64, '\x10')),
                 Image(kGray)}},
       -3262},
      {"a soft mask", {.resources = "/XObject << /Im0 5 0 R >>", .more = {Image(kGray + " /SMask 6 0 R"), Image(kGray)}},
       -3297},
      {"LZW data", {.resources = "/XObject << /Im0 5 0 R >>", .more = {Image(kGray + " /Filter /LZWDecode", "\x80")}},
       -3160},
      {"a filter nobody knows", {.resources = "/XObject << /Im0 5 0 R >>",
                                 .more = {Image(kGray + " /Filter /NoSuchDecode", "x")}},
       -3265},
      {"16 bits a component", {.resources = "/XObject << /Im0 5 0 R >>",
                               .more = {Image("/ColorSpace /DeviceGray /BitsPerComponent 16", std::string(32, 'a'))}},
       -3268},
      {"an image in optional content", {.resources = "/XObject << /Im0 5 0 R >>",
                                        .more = {Image(kGray + " /OC 6 0 R"), "<< /Type /OCG /Name (layer) >>"}},
       -3267},
      {"a form inside a form",
       {.resources = "/XObject << /F0 5 0 R >>",
        .more = {vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /F1 6 0 R >> >>",
                                     "/F1 Do"),
                 vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 g")}},
       -3256},
      {"a form with a transparency group",
       {.resources = "/XObject << /F0 5 0 R >>",
        .more = {vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency >>",
                                     "0 g")}},
       -3297},
      {"a PostScript XObject",
       {.resources = "/XObject << /P0 5 0 R >>", .more = {vd::test::PdfStream("/Type /XObject /Subtype /PS", "% ps")}},
       -3080},
      {"a 16-bit Flate predictor on the content",
       {.content = "x", .contentDict = "/Filter /FlateDecode /DecodeParms << /Predictor 12 /BitsPerComponent 16 "
                                      "/Colors 1 /Columns 4 >>"},
       -3266},
      {"an ICC profile stored with LZW", {.resources = "/ColorSpace << /C0 [/ICCBased 5 0 R] >>",
                                          .more = {vd::test::PdfStream("/N 3 /Filter /LZWDecode", "\x80")}},
       -3160},
      {"a tiling pattern whose cell uses a shading",
       {.resources = "/Pattern << /P0 5 0 R >>",
        .more = {vd::test::PdfStream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                                     "/Resources << /Shading << /S0 6 0 R >> >>",
                                     "/S0 sh"),
                 "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function " + kFunction + " >>"}},
       -3261},
      {"a CMYK ICC image", {.resources = "/XObject << /Im0 5 0 R >>",
                            .more = {Image("/ColorSpace [/ICCBased 6 0 R] /BitsPerComponent 8", std::string(64, 'a')),
                                     vd::test::PdfStream("/N 4 /Alternate /DeviceCMYK", "profile")}},
       -3262},
      {"a 16-bit thumbnail", {.pageExtra = "/Thumb 5 0 R",
                              .more = {vd::test::PdfStream("/Width 4 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 16",
                                                           std::string(32, 'a'))}},
       -3268},
      {"a line with an arrow head", {.pageExtra = "/Annots [5 0 R]",
                                     .more = {"<< /Type /Annot /Subtype /Line /Rect [0 0 10 10] /L [0 0 10 10] "
                                              "/LE [/None /OpenArrow] >>"}},
       -3297},
      {"a line without endings passes", {.pageExtra = "/Annots [5 0 R]",
                                         .more = {"<< /Type /Annot /Subtype /Line /Rect [0 0 10 10] /L [0 0 10 10] "
                                                  "/LE [/None /None] >>"}},
       0},
      {"free text not left-aligned", {.pageExtra = "/Annots [5 0 R]",
                                      .more = {"<< /Type /Annot /Subtype /FreeText /Rect [0 0 10 10] /DA (0 g) /Q 1 >>"}},
       -3297},
      {"a movie", {.pageExtra = "/Annots [5 0 R]", .more = {"<< /Type /Annot /Subtype /Movie /Rect [0 0 10 10] >>"}},
       -3297},
      {"a text field in optional content",
       {.pageExtra = "/Annots [5 0 R]",
        .more = {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (t) /Rect [0 0 10 10] /OC 6 0 R >>",
                 "<< /Type /OCG /Name (layer) >>"}},
       -3267},
      {"an appearance drawing with a Type1 font",
       {.pageExtra = "/Annots [5 0 R]",
        .more = {"<< /Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /AP << /N 6 0 R >> >>",
                 vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /Font << /F0 7 0 R >> >>",
                                     "BT /F0 5 Tf (a) Tj ET"),
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}},
       -3140},
      {"a viewer area", {.catalogExtra = "/ViewerPreferences << /ViewArea /MediaBox >>"}, -3297},
      {"the crop box as viewer area passes", {.catalogExtra = "/ViewerPreferences << /ViewArea /CropBox >>"}, 0},
      {"a coloured crop box style", {.pageExtra = "/BoxColorInfo << /CropBox << /C [1 0 0] >> >>"}, -3297},
      {"a box style of width 1 passes", {.pageExtra = "/BoxColorInfo << /CropBox << /W 1 >> >>"}, 0},
      {"marked content information", {.catalogExtra = "/MarkInfo << /Marked true >>"}, -3297},
  };
  // The index is needed as well as the row, because it gives each row a file name of its own.
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.what);
    const fs::path file = vd::test::TestPath("check" + std::to_string(i) + ".pdf");
    vd::test::WriteFile(file, Build(row.doc));
    // A count of -1 takes in every page, here the single one. The 1.7 limit lets the default 1.6
    // header through and refuses the row whose header is 1.7.
    const auto [result, last] = Check(file, 0, -1, 1.7f);
    // The returned value says only pass or fail, so the last error is compared too; otherwise a
    // document refused for the wrong feature would go unnoticed. Neither check stops the loop, so
    // one run reports every failing row.
    EXPECT_EQ(result, row.status == 0 ? "1" : "0");
    EXPECT_EQ(last, row.status);
  }
}

// Makes all its calls on one document object, so it also shows that a later success sets the last
// error back to 0 after a refusal.
TEST_F(CheckPdf, VersionLimitAndRanges) {
  const fs::path file = vd::test::TestPath("pdf14.pdf");
  vd::test::WriteFile(file, Build({.header = "%PDF-1.4\n"}));
  auto doc = NewDoc();
  // This has to run before Open, since -112 is the answer for an object that holds no document.
  EXPECT_EQ(Call(doc.get(), 0, -1, 1.5f), std::make_pair(std::string("0"), -112));
  RunRows(doc.get(), {{"open", "Open", {"s:" + file.string()}, "1", 0}});
  // The file's version is 1.4. A limit of 1.4 refuses it because the limit itself is excluded, and
  // 1.5 on the next line lets it pass.
  EXPECT_EQ(Call(doc.get(), 0, -1, 1.4f), std::make_pair(std::string("0"), -3210));
  EXPECT_EQ(Call(doc.get(), 0, -1, 1.5f), std::make_pair(std::string("1"), 0));
  EXPECT_EQ(Call(doc.get(), 0, 1, 1.5f), std::make_pair(std::string("1"), 0));
  // Pages count from 0 and the file has one, so 0 is the only valid first page. A first page of 5
  // is refused even with a count of -1.
  EXPECT_EQ(Call(doc.get(), 5, -1, 1.5f), std::make_pair(std::string("0"), -406));
  EXPECT_EQ(Call(doc.get(), -1, 1, 1.5f), std::make_pair(std::string("0"), -406));
  // Pages 0 to 0 + 2 - 1 = 1 would run past the last page, and the range is refused rather than
  // cut short. The next two calls show that a count of 0 is no empty success and that -1 is the
  // only negative count with a meaning.
  EXPECT_EQ(Call(doc.get(), 0, 2, 1.5f), std::make_pair(std::string("0"), -406));
  EXPECT_EQ(Call(doc.get(), 0, 0, 1.5f), std::make_pair(std::string("0"), -406));
  EXPECT_EQ(Call(doc.get(), 0, -2, 1.5f), std::make_pair(std::string("0"), -406));
}

// A late-bound client may give the version limit as text: "1.5" is 1.5 in
// the C locale and with a decimal comma alike, and "1,5" is no number.
TEST_F(CheckPdf, VersionLimitGivenAsTextReadsAlikeInEveryLocale) {
  const fs::path file = vd::test::TestPath("pdf14.pdf");
  vd::test::WriteFile(file, Build({.header = "%PDF-1.4\n"}));
  // The file is version 1.4, so 1.5 must pass and 1.3 must be refused. A parser that stopped at
  // the point under a decimal comma would read "1.5" as 1 and refuse the file, failing the first
  // row. In the last row, result and last are placeholders that are not compared.
  const struct {
    const char* limit;
    HRESULT hr;
    std::string result;
    int last;
  } rows[] = {{"1.5", S_OK, "1", 0}, {"1.3", S_OK, "0", -3210}, {"1,5", DISP_E_TYPEMISMATCH, "", 0}};
  for (const char* locale : {"C", vd::test::kDecimalCommaLocale}) {
    // Declared before the document is created, so that opening the file and all the calls run
    // under this locale.
    vd::test::ScopedLocale in(locale);
    // Without the locale the rows would prove nothing about it, so the test stops here instead of
    // passing emptily.
    ASSERT_TRUE(in.ok());
    auto doc = NewDoc();
    RunRows(doc.get(), {{"open", "Open", {"s:" + file.string()}, "1", 0}});
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.limit) + " in " + locale);
      VARIANT limit;
      VariantInit(&limit);
      limit.vt = VT_BSTR;
      // The string belongs to this test, and the variant handed to the call refers to the same
      // memory, so it may be freed only after the call returns.
      limit.bstrVal = BstrFromUtf8(row.limit);
      ScopedVariant result;
      EXPECT_EQ(InvokeByName(doc.get(), "CheckPDF", DISPATCH_METHOD, {VariantI4(0), VariantI4(-1), limit}, &result),
                row.hr);
      // Comes before the continue below, so the string is also freed for the row whose call fails.
      VariantClear(&limit);
      // A type mismatch is reported through the HRESULT, so for that row there is no result or
      // status to compare.
      if (row.hr != S_OK) continue;
      SHORT last = 0;
      ScopedVariant ignored;
      EXPECT_EQ(InvokeByName(doc.get(), "GetLastError", DISPATCH_METHOD, {VariantByref(VT_BYREF | VT_I2, &last)},
                             &ignored),
                S_OK);
      EXPECT_EQ(Text(result), row.result);
      EXPECT_EQ(last, row.last);
    }
  }
}

}  // namespace
}  // namespace folvex::com
