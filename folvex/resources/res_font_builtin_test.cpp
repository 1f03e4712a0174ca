// The built-in form fonts: found once, entered once in the form's default
// resources, their dictionaries and /W texts as the fonts carry them, and a
// file naming them that the PDF tools read.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "folvex/cos/document/document.h"
#include "folvex/cos/save/renumber.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/save/save_test_support.h"
#include "folvex/resources/res_font_builtin.h"
#include "folvex/resources/res_font_data.h"

namespace folvex {
namespace {

using namespace savetest;

// A form's default font table as the form engine keeps it.
class FakeForm : public PdfFormFontTable {
 public:
  // Held means the same shared object, not the same name, so a font already entered is found under
  // whatever name it has.
  bool HoldsFont(const PdfSharedResource* font) const override {
    return std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.second == font; });
  }
  // Entries stay in call order, which the last test uses to pair each resource name with its font.
  int AddDefaultResource(PdfSharedResource* font, std::string_view name) override {
    entries.emplace_back(std::string(name), font);
    return 0;
  }
  std::vector<std::pair<std::string, PdfSharedResource*>> entries;
};

struct Fixture {
  // PdfFontMarkNew refuses a document without a file, so an empty one is made. Members are
  // destroyed in reverse order, so the form's raw pointers go before the store they point into.
  Fixture() { doc.file = std::make_unique<PdfFile>(); }
  PdfDocument doc;
  PdfResourceStore store;
  FakeForm form;
};

const PdfFont& FontOf(const PdfSharedResource* shared) {
  // Casting to a reference throws when the record is of another type, so a test cannot go on with
  // a wrong one.
  return dynamic_cast<const PdfResFontRecord&>(*shared->record).font;
}

TEST(BuiltinFonts, StandardFontsAreFoundOnceAndEnteredOnce) {
  Fixture f;
  PdfSharedResource* helv = PdfFontAddStandard(&f.doc, &f.store, &f.form, "/Helvetica", "/Helv");
  ASSERT_NE(helv, nullptr);
  EXPECT_EQ(PdfFontAddStandard(&f.doc, &f.store, &f.form, "/Helvetica", "/Helv"), helv);
  // The second call gets the font through the search, which takes no use, so the count from the
  // first call stands.
  EXPECT_EQ(helv->useCount, 1);
  ASSERT_EQ(f.form.entries.size(), 1u);
  EXPECT_EQ(f.form.entries[0].first, "/Helv");
  EXPECT_EQ(FontOf(helv).encoding.name, "/WinAnsiEncoding");
  EXPECT_EQ(FontOf(helv).subtype, kPdfFontType1);

  PdfSharedResource* dingbats = PdfFontAddStandard(&f.doc, &f.store, &f.form, "/ZapfDingbats", "/ZaDb");
  ASSERT_NE(dingbats, nullptr);
  EXPECT_NE(dingbats, helv);
  EXPECT_EQ(FontOf(dingbats).encoding.name, "");
  EXPECT_EQ(PdfFontFindByName(&f.store, "/ZapfDingbats", kPdfFontType1), dingbats);
  EXPECT_EQ(PdfFontFindByName(&f.store, "/ZapfDingbats", kPdfFontType0), nullptr);

  // Without a form the font is made and entered nowhere; bad arguments give none.
  EXPECT_NE(PdfFontAddStandard(&f.doc, &f.store, nullptr, "/Courier", "/Cour"), nullptr);
  EXPECT_EQ(PdfFontAddStandard(&f.doc, &f.store, &f.form, "", "/X"), nullptr);
  EXPECT_EQ(PdfFontAddStandard(nullptr, &f.store, &f.form, "/Helvetica", "/X"), nullptr);
  // Courier was made without a form and the refused calls return before the form is reached, which
  // leaves Helvetica and ZapfDingbats.
  EXPECT_EQ(f.form.entries.size(), 2u);
  // New objects take the document's free numbers, which move on.
  EXPECT_EQ(f.doc.file->size, 4);
}

TEST(BuiltinFonts, JapaneseFontsCarryTheirWidthsAndDescriptor) {
  Fixture f;
  PdfSharedResource* min = PdfFontAddJapaneseCID(&f.doc, &f.store, &f.form, "/HeiseiMin-W3", "/HeiMin");
  ASSERT_NE(min, nullptr);
  EXPECT_EQ(PdfFontAddJapaneseCID(&f.doc, &f.store, &f.form, "/HeiseiMin-W3", "/HeiMin"), min);
  EXPECT_EQ(f.form.entries.size(), 1u);
  const PdfFont& font = FontOf(min);
  EXPECT_EQ(font.baseFont, "/HeiseiMin-W3-UniJIS-UCS2-H");
  EXPECT_EQ(font.encoding.name, "/UniJIS-UCS2-H");
  ASSERT_NE(font.descendant, nullptr);
  ASSERT_NE(font.descendant->descriptor, nullptr);
  EXPECT_EQ(font.descendant->descriptor->stemV, 69);

  PdfSharedResource* other = PdfFontAddJapaneseCID(&f.doc, &f.store, &f.form, "/KozMinPro-Regular", "/Koz");
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(FontOf(other).descendant->w.empty());
  EXPECT_EQ(FontOf(other).descendant->descriptor, nullptr);

  PdfSharedResource* gothic = PdfFontAddJapaneseCID(&f.doc, &f.store, &f.form, "/HeiseiKakuGo-W5", "/HeiGo");
  ASSERT_NE(gothic, nullptr);
  const auto& objects = dynamic_cast<const PdfResFontRecord&>(*gothic->record).objects;
  ASSERT_EQ(objects.size(), 3u);  // font, CIDFont, descriptor
  const std::string& cid = objects[1].text;
  EXPECT_NE(cid.find("/Subtype /CIDFontType0\n"), std::string::npos) << cid;
  // The width text has to follow byte for byte, line breaks included, and the zeros of /DW2 have
  // to be written out.
  EXPECT_NE(cid.find("/DW 1000\n/DW2 [ 0 0 ]\n/W " + std::string(PdfFontWidthsHeiseiKakuGo())), std::string::npos) << cid;
  EXPECT_NE(cid.find("/CIDSystemInfo << /Ordering (Japan1) /Registry (Adobe) /Supplement 2 >>"), std::string::npos);
  // The whole text is compared, so key order counts as well. An italic angle of 0 is written,
  // while fields left unset, such as stemH and leading, give no key.
  EXPECT_EQ(objects[2].text,
            "<<\n/Type /FontDescriptor\n/Ascent 752\n/FontBBox [ -92 -250 1010 922 ]\n/CapHeight 737\n/Descent -221\n"
            "/Flags 4\n/FontName /HeiseiKakuGo-W5\n/ItalicAngle 0\n/StemV 114\n/XHeight 553\n"
            "/Style << /Panose <0801020B0600000000000000> >>\n>>");
}

// The /W texts: the fixed first and last pieces, their lengths and line
// counts, and every CID 1..632 given exactly one width.
TEST(BuiltinFonts, HeiseiWidthTexts) {
  struct Case {
    std::string_view text;
    std::string_view first, last;
    size_t length, lines;
    // The last CID before the closing range of equal widths: 230 where the text ends in 231 632
    // 500.
    int32_t lastProportional;
  };
  const Case cases[] = {
      {PdfFontWidthsHeiseiKakuGo(), "[ 1 2 278 3 [ 355 ] 4 5 556 6 [ 889 ] 7 [ 667 ] 8 [ 191 ] 9 10 333 \n",
       "226 [ 556 ] 227 [ 500 ] 228 [ 1000 ] 229 [ 500 ] 230 [ 556 ] 231 632 500 ]\n", 1604, 24, 230},
      {PdfFontWidthsHeiseiMin(), "[ 1 [ 250 ] 2 [ 333 ] 3 [ 408 ] 4 5 500 6 [ 833 ] 7 [ 778 ] 8 [ 180 ] \n",
       "225 [ 611 ] 226 [ 500 ] 227 [ 389 ] 228 [ 980 ] 229 [ 444 ] 230 632 500 ]\n", 1539, 23, 229},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text.substr(0, c.first.size()), c.first);
    // Without this check a shorter text would make the subtraction below wrap around.
    ASSERT_GE(c.text.size(), c.last.size());
    EXPECT_EQ(c.text.substr(c.text.size() - c.last.size()), c.last);
    EXPECT_EQ(c.text.size(), c.length);
    EXPECT_EQ(static_cast<size_t>(std::count(c.text.begin(), c.text.end(), '\n')), c.lines);
    std::vector<PdfCIDWidthRun> runs;
    ASSERT_TRUE(PdfCIDWidthsParse(c.text, &runs));
    int32_t next = 1;
    for (const PdfCIDWidthRun& run : runs) {
      // Each run must start right after the one before, which rules out gaps and overlaps at once.
      // In the first text, 1 2 278 moves next to 3, 3 [ 355 ] moves it to 4, and the closing 231
      // 632 500 to 633.
      EXPECT_EQ(run.first, next);
      next = run.last + 1;
    }
    EXPECT_EQ(next, 633);
    EXPECT_EQ(runs.back().first, c.lastProportional + 1);
  }
}

// A page naming the three form fonts, their objects numbered the way a save
// numbers them: the PDF tools list them and find nothing wrong.
TEST(BuiltinFonts, AFileNamingThemPassesTheTools) {
  Fixture f;
  std::vector<PdfSharedResource*> fonts = {
      PdfFontAddStandard(&f.doc, &f.store, &f.form, "/Helvetica", "/Helv"),
      PdfFontAddStandard(&f.doc, &f.store, &f.form, "/ZapfDingbats", "/ZaDb"),
      PdfFontAddJapaneseCID(&f.doc, &f.store, &f.form, "/HeiseiKakuGo-W5", "/HeiGo"),
  };
  PdfRenumberMap map;
  // Taking four numbers first keeps 1 to 4 for the objects this test writes itself, whose texts
  // below have the references 2 0 R to 4 0 R fixed in them.
  for (int i = 0; i < 4; ++i) map.Assign(0);  // catalog, pages, page, content
  std::vector<std::string> objects(4);
  std::string names;
  for (size_t i = 0; i < fonts.size(); ++i) {
    ASSERT_NE(fonts[i], nullptr);
    fonts[i]->record->Number(&map);
    // The calls in the braced list run left to right and each enters one new font, so entry i
    // belongs to font i.
    names += f.form.entries[i].first + " " + PdfFormatInt(map.Find(fonts[i]->ref.number)->number) + " 0 R ";
    for (const auto& object : dynamic_cast<const PdfResFontRecord&>(*fonts[i]->record).objects) {
      const auto n = static_cast<size_t>(map.Find(object.ref.number)->number);
      // The list only grows, so objects may arrive in any order; object n sits at index n - 1.
      objects.resize(std::max(objects.size(), n));
      // The texts still use the document's own numbers. There the Type 0 font is 3 and its CIDFont
      // 4, so an unmapped reference to the CIDFont would hit the page's content stream.
      PdfRemapReferences(object.text, map, &objects[n - 1]);
    }
  }
  // The Type 0 font takes two-byte codes, as UniJIS-UCS2-H maps UCS-2: 0041 is the letter A.
  const std::string content = "BT /Helv 12 Tf 10 80 Td (Form) Tj /ZaDb 12 Tf (4) Tj /HeiGo 12 Tf <0041> Tj ET";
  objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[1] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
  objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << /Font << " + names +
               ">> >> >>";
  objects[3] = vd::test::PdfStream("", content);
  const fs::path path = vd::test::TestPath("form-fonts.pdf");
  WriteAll(path, vd::test::MakePdfFile(objects));
  int rc = 0;
  const std::string check = ToolOutput({"qpdf", "--check", path.string()}, &rc);
  EXPECT_EQ(rc, 0) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
  const std::string list = ToolOutput({"pdffonts", path.string()}, &rc);
  EXPECT_EQ(rc, 0) << list;
  // pdffonts pads its name column, so the trailing space marks the end of the name and a longer
  // name does not match.
  for (const char* name : {"Helvetica ", "ZapfDingbats ", "HeiseiKakuGo-W5-UniJIS-UCS2-H "}) {
    EXPECT_NE(list.find(name), std::string::npos) << list;
  }
}

}  // namespace
}  // namespace folvex
