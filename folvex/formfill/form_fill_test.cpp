// Filling in fields: the value and the appearance come back to other
// readers after a full save and after an incremental update, on plain,
// object-stream and RC4 files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <tuple>

#include "folvex/formfill/form_fill.h"
#include "folvex/structure/structure_test_files.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;

// A text field that is its own widget, a text field whose value its parent
// holds over a widget of no name, a check box with an on and an off
// appearance, and a combo box.
std::string FillFile() {
  return vd::test::MakePdfFile(
      {
          "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 7 0 R 8 0 R]"
          " /DA (/Helv 0 Tf 0 g) >> >>",                                                                   // 1
          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",                                                      // 2
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 6 0 R 7 0 R 8 0 R] >>",      // 3
          "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [20 240 280 270] /F 4 /P 3 0 R >>",     // 4
          "<< /FT /Tx /T (street) /Q 1 /DA (/Helv 10 Tf 0 g) /Kids [6 0 R] >>",                             // 5
          "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [20 180 280 210] /F 4 /P 3 0 R >>",         // 6
          "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Off /AS /Off /Rect [20 120 40 140]"
          " /AP << /N << /Yes 9 0 R /Off 10 0 R >> >> /F 4 /P 3 0 R >>",                                    // 7
          "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (color) /Opt [(red) (blue)]"
          " /Rect [20 60 280 90] /F 4 /P 3 0 R >>",                                                         // 8
          Stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 g 4 4 12 12 re f"),                  // 9
          Stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", ""),                                    // 10
      },
      "");
}

// The field of that name in form (the test fails when there is none).
const PdfFormField* Find(const PdfForm& form, std::string_view name) {
  const PdfFormField* field = nullptr;
  EXPECT_EQ(PdfFormFindField(form, name, &field), 0) << name;
  return field;
}

// What edit does to the file as made, saved both ways: a full save of it
// and an incremental update appended to a copy of it. The files written.
std::vector<fs::path> SavedBothWays(const fs::path& made, const std::function<void(PdfDocument*)>& edit) {
  const fs::path full = made.parent_path() / (made.stem().string() + "-full.pdf");
  const fs::path incremental = made.parent_path() / (made.stem().string() + "-incremental.pdf");
  fs::copy_file(made, incremental, fs::copy_options::overwrite_existing);
  for (const auto& [from, to, flags] : {std::tuple{made, full, kPdfSaveFull},
                                        std::tuple{incremental, incremental, kPdfSaveIncremental}}) {
    PdfDocument doc;
    EXPECT_EQ(Open(from, "", &doc), 0);
    edit(&doc);
    EXPECT_EQ(PdfDocSave(&doc, to.string(), flags), 0);
    EXPECT_TRUE(doc.edits.empty());
    PdfDocClose(&doc);
  }
  return {full, incremental};
}

// Dark pixels of the first page rendered at 72 dpi inside rect (coordinates
// of the page as shown, width by height points, y up).
int DarkPixels(const fs::path& pdf, const std::string& password, int x0, int y0, int x1, int y1, int width = 300,
               int height = 300) {
  const fs::path prefix = pdf.parent_path() / (pdf.stem().string() + "-render");
  ToolOutput(Args({{"pdftoppm", "-gray", "-r", "72", "-f", "1", "-l", "1", "-singlefile"}, PopplerPassword(password),
                   {pdf.string(), prefix.string()}}));
  const std::string pgm = ReadAll(prefix.string() + ".pgm");
  // "P5\nW H\n255\n" then the rows, top first.
  size_t at = 0;
  for (int fields = 0; fields < 4 && at < pgm.size(); ++fields) {
    while (at < pgm.size() && std::isspace(static_cast<unsigned char>(pgm[at]))) ++at;
    while (at < pgm.size() && !std::isspace(static_cast<unsigned char>(pgm[at]))) ++at;
  }
  ++at;
  int dark = 0;
  for (int y = height - y1; y < height - y0; ++y) {
    for (int x = x0; x < x1; ++x) {
      const size_t i = at + static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      if (i < pgm.size() && static_cast<unsigned char>(pgm[i]) < 128) ++dark;
    }
  }
  return dark;
}

void Fill(PdfDocument* doc) {
  PdfForm form;
  ASSERT_EQ(PdfFormReadDocument(doc, &form), 0);
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"name", "Grüße"}, {"street", "Königsallee 1"}, {"agree", "Yes"}, {"color", "blue"}}) {
    const PdfFormField* field = nullptr;
    ASSERT_EQ(PdfFormFindField(form, name, &field), 0) << name;
    EXPECT_EQ(PdfFormSetFieldValue(doc, form, *field, value), 0) << name;
  }
  // The document reads its own edits.
  PdfForm again;
  ASSERT_EQ(PdfFormReadDocument(doc, &again), 0);
  const PdfFormField* street = Find(again, "street");
  ASSERT_NE(street, nullptr);
  std::string value;
  EXPECT_EQ(PdfFormGetFieldValue(*street, &value), 0);
  std::string expected = "\xFE\xFF";
  for (char16_t u : std::u16string(u"Königsallee 1")) {
    expected += static_cast<char>(u >> 8);
    expected += static_cast<char>(u & 0xFF);
  }
  EXPECT_EQ(value, expected);
}

TEST(FormFill, ValuesAndAppearancesComeBackAfterBothSaves) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path made = dir / "fill.pdf";
  WriteAll(made, FillFile());
  for (const auto& [name, in, password] : structuretest::QpdfVariants(made)) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DarkPixels(in, password, 20, 240, 280, 270), 0);
    const fs::path full = dir / (name + "-full.pdf");
    const fs::path incremental = dir / (name + "-incremental.pdf");
    fs::copy_file(in, incremental, fs::copy_options::overwrite_existing);
    // A full save of the file as made, and an update appended to a copy.
    for (const auto& [from, to, flags] : {std::tuple{in, full, kPdfSaveFull},
                                          std::tuple{incremental, incremental, kPdfSaveIncremental}}) {
      PdfDocument doc;
      ASSERT_EQ(Open(from, password, &doc), 0);
      Fill(&doc);
      ASSERT_EQ(PdfDocSave(&doc, to.string(), flags), 0);
      EXPECT_TRUE(doc.edits.empty());  // written: a later save must not write them again
      PdfDocClose(&doc);
    }
    for (const fs::path& out : {full, incremental}) {
      SCOPED_TRACE(out.filename().string());
      ExpectQpdfClean(out, password);
      const std::string acroform =
          ToolOutput(Args({{"qpdf"}, QpdfPassword(password), {"--json", "--json-key=acroform", out.string()}}));
      for (const char* shown : {"\"u:Grüße\"", "\"u:Königsallee 1\"", "\"/Yes\"", "\"u:blue\""}) {
        EXPECT_NE(acroform.find(shown), std::string::npos) << shown << "\n" << acroform;
      }
      const std::string text = ToolOutput(Args({{"pdftotext"}, PopplerPassword(password), {out.string(), "-"}}));
      for (const char* shown : {"Grüße", "Königsallee 1", "blue"}) EXPECT_NE(text.find(shown), std::string::npos) << text;
      // Drawn inside the fields' rectangles, and the check box shows its mark.
      EXPECT_GT(DarkPixels(out, password, 20, 240, 280, 270), 20);
      EXPECT_GT(DarkPixels(out, password, 20, 180, 280, 210), 20);
      EXPECT_GT(DarkPixels(out, password, 20, 120, 40, 140), 20);
      EXPECT_EQ(DarkPixels(out, password, 20, 0, 280, 50), 0);
    }
  }
}

// A field and the fields under it after a full save, read back.
struct Saved {
  PdfDocument doc;
  PdfForm form;
  explicit Saved(const fs::path& path) {
    EXPECT_EQ(Open(path, "", &doc), 0);
    EXPECT_EQ(PdfFormReadDocument(&doc, &form), 0);
  }
  ~Saved() { PdfDocClose(&doc); }
  const PdfFormField& Field(std::string_view name) {
    const PdfFormField* field = nullptr;
    EXPECT_EQ(PdfFormFindField(form, name, &field), 0) << name;
    return *field;
  }
};

TEST(FormFill, SizeAlignmentAndReadOnlyAreSetAndDrawn) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path in = dir / "fill.pdf";
  WriteAll(in, FillFile());
  const fs::path out = dir / "set.pdf";
  {
    PdfDocument doc;
    ASSERT_EQ(Open(in, "", &doc), 0);
    Fill(&doc);
    PdfForm form;
    ASSERT_EQ(PdfFormReadDocument(&doc, &form), 0);
    const PdfFormField* name = Find(form, "name");
    ASSERT_NE(name, nullptr);
    const PdfFormField* street = Find(form, "street");
    ASSERT_NE(street, nullptr);
    EXPECT_EQ(PdfFormSetFieldSize(&doc, form, *street, 200), kPdfFormBadSize);
    EXPECT_EQ(PdfFormSetFieldSize(&doc, form, *street, 20), 0);
    EXPECT_EQ(PdfFormSetFieldAlignment(&doc, form, *name, 2), 0);
    struct Colour {
      const char* space;
      std::vector<double> components;
      int status;
    };
    for (const Colour& c : {Colour{"T", {0}, -3}, Colour{"HSV", {0, 0, 0}, -4}, Colour{"RGB", {1, 0}, -4},
                            Colour{"RGB", {1, -0.5, 0}, -1}, Colour{"CMYK", {0, 0, 1.5, 0}, -2}}) {
      EXPECT_EQ(PdfFormSetFieldColor(&doc, form, *name, c.space, c.components), c.status) << c.space;
    }
    ASSERT_EQ(PdfFormReadDocument(&doc, &form), 0);  // the edits so far
    name = Find(form, "name");
    street = Find(form, "street");
    ASSERT_TRUE(name != nullptr && street != nullptr);
    const std::vector<double> red = {1, 0, 0};
    EXPECT_EQ(PdfFormSetFieldColor(&doc, form, *name, "RGB", red), 0);
    EXPECT_EQ(PdfFormSetFieldReadOnly(&doc, *street, true), 0);
    ASSERT_EQ(PdfDocSave(&doc, out.string(), kPdfSaveFull), 0);
    PdfDocClose(&doc);
  }
  ExpectQpdfClean(out);
  Saved saved(out);
  const PdfFormField& street = saved.Field("street");
  int32_t size = 0;
  EXPECT_EQ(PdfFormGetFieldSize(saved.form, street, &size), 0);
  EXPECT_EQ(size, 20);
  ASSERT_EQ(street.kids.size(), 1u);
  EXPECT_EQ(PdfFormGetFieldSize(saved.form, *street.kids[0], &size), 0);
  EXPECT_EQ(size, 20);
  bool readOnly = false;
  EXPECT_EQ(PdfFormGetFieldReadOnly(street, &readOnly), 0);
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(PdfFormGetFieldReadOnly(*street.kids[0], &readOnly), 0);
  EXPECT_TRUE(readOnly);
  std::string alignment;
  EXPECT_EQ(PdfFormGetFieldAlignment(saved.form, saved.Field("name"), &alignment), 0);
  EXPECT_EQ(alignment, "right");
  // The text colour is the field's and its appearance's.
  EXPECT_NE(saved.Field("name").ownDA.find("1 0 0 rg"), std::string::npos) << saved.Field("name").ownDA;
  EXPECT_NE(ReadAll(out).find("Tf 1 0 0 rg\n"), std::string::npos);
  // The name now stands at the right of its field, the street is drawn larger.
  EXPECT_EQ(DarkPixels(out, "", 20, 240, 150, 270), 0);
  EXPECT_GT(DarkPixels(out, "", 150, 240, 280, 270), 20);
  EXPECT_GT(DarkPixels(out, "", 20, 180, 280, 210), DarkPixels(in, "", 20, 180, 280, 210) + 100);
}

// A field given a Japanese font shows a Japanese value through a CID font
// after both saves; fonts outside the sixteen, and a check box given a
// font other than ZapfDingbats, are refused.
TEST(FormFill, AJapaneseFontShowsAJapaneseValue) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path made = dir / "japanese.pdf";
  WriteAll(made, FillFile());
  const std::string japanese = "日本語の値";
  const auto saved = SavedBothWays(made, [&](PdfDocument* doc) {
    {
      PdfForm form;
      ASSERT_EQ(PdfFormReadDocument(doc, &form), 0);
      const PdfFormField* name = Find(form, "name");
      const PdfFormField* agree = Find(form, "agree");
      ASSERT_TRUE(name != nullptr && agree != nullptr);
      EXPECT_EQ(PdfFormSetFieldFontName(doc, form, *name, "Wingdings"), kPdfFormUnknownFont);
      EXPECT_EQ(PdfFormSetFieldFontName(doc, form, *agree, "Helvetica"), kPdfFormButtonFont);
      EXPECT_EQ(PdfFormSetFieldFontName(doc, form, *name, "HeiseiKakuGo-W5"), 0);
    }
    PdfForm form;
    ASSERT_EQ(PdfFormReadDocument(doc, &form), 0);
    const PdfFormField* name = Find(form, "name");
    ASSERT_NE(name, nullptr);
    std::string font;
    EXPECT_EQ(PdfFormGetFieldFontName(form, *name, &font), 0);
    EXPECT_EQ(font, "/HeiseiKakuGo-W5");  // the getter knows the name the setter writes
    EXPECT_EQ(PdfFormSetFieldValue(doc, form, *name, japanese), 0);
  });
  for (const fs::path& to : saved) {
    SCOPED_TRACE(to.filename().string());
    ExpectQpdfClean(to);
    EXPECT_NE(ToolOutput({"qpdf", "--json", "--json-key=acroform", to.string()}).find("\"u:" + japanese + "\""),
              std::string::npos);
    EXPECT_NE(ToolOutput({"pdftotext", to.string(), "-"}).find(japanese), std::string::npos);
    EXPECT_GT(DarkPixels(to, "", 20, 240, 280, 270), 20);
    // The form's default resources hold the font the field's /DA names.
    const std::string catalog = ToolOutput({"qpdf", "--show-object=1", to.string()});
    const size_t kaGo = catalog.find("/KaGo ");
    ASSERT_NE(kaGo, std::string::npos) << catalog;
    const std::string fontRef = catalog.substr(kaGo + 6, catalog.find(' ', kaGo + 6) - kaGo - 6);
    const std::string font = ToolOutput({"qpdf", "--show-object=" + fontRef, to.string()});
    EXPECT_NE(font.find("/BaseFont /HeiseiKakuGo-W5"), std::string::npos) << font;
    // A reader lists it as the font the field's appearance shows.
    const std::string listed = ToolOutput({"pdffonts", to.string()});
    EXPECT_NE(listed.find("HeiseiKakuGo-W5-UniJIS-UCS2-H "), std::string::npos) << listed;
  }
}

// Fonts given to fields are the font records' fonts: a Japanese font a
// Type 0 font over a CIDFont with its widths, the text fonts in
// WinAnsiEncoding, the symbol fonts in their own encodings; each entered in
// the form's default resources once, under numbers that no edit made
// before or after it takes.
TEST(FormFill, FieldFontsComeFromTheFontRecords) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path made = dir / "fonts.pdf";
  WriteAll(made, FillFile());
  struct Step {
    const char* field;
    const char* font;  // empty: a value
  };
  const Step steps[] = {{"name", ""},           {"name", "HeiseiMin-W3"}, {"street", ""}, {"street", "Symbol"},
                        {"color", "Courier"},   {"name", "HeiseiMin-W3"}, {"color", ""},  {"street", "Courier"},
                        {"agree", "ZapfDingbats"}, {"color", "Helvetica"}};
  const auto saved = SavedBothWays(made, [&](PdfDocument* doc) {
    for (const Step& step : steps) {
      PdfForm form;
      ASSERT_EQ(PdfFormReadDocument(doc, &form), 0);
      const PdfFormField* field = Find(form, step.field);
      ASSERT_NE(field, nullptr) << step.field;
      if (*step.font == '\0') {
        EXPECT_EQ(PdfFormSetFieldValue(doc, form, *field, std::string(step.field) == "color" ? "red" : "text"), 0);
      } else {
        EXPECT_EQ(PdfFormSetFieldFontName(doc, form, *field, step.font), 0) << step.font;
      }
    }
  });
  for (const fs::path& to : saved) {
    SCOPED_TRACE(to.filename().string());
    ExpectQpdfClean(to);
    const std::string catalog = ToolOutput({"qpdf", "--show-object=1", to.string()});
    const auto fontNamed = [&](std::string_view base) {
      const std::string key = std::string(PdfFormFontResourceName(base)) + " ";
      const size_t at = catalog.find(key, catalog.find("/Font <<"));
      EXPECT_NE(at, std::string::npos) << key << catalog;
      EXPECT_EQ(catalog.find(key, at + 1), std::string::npos) << "entered once: " << catalog;
      if (at == std::string::npos) return std::string();
      const std::string ref = catalog.substr(at + key.size(), catalog.find(' ', at + key.size()) - at - key.size());
      return ToolOutput({"qpdf", "--show-object=" + ref, to.string()});
    };
    const std::string japanese = fontNamed("HeiseiMin-W3");
    EXPECT_NE(japanese.find("/Subtype /Type0"), std::string::npos) << japanese;
    EXPECT_NE(japanese.find("/Encoding /UniJIS-UCS2-H"), std::string::npos) << japanese;
    EXPECT_NE(japanese.find("/DescendantFonts"), std::string::npos) << japanese;
    const std::string courier = fontNamed("Courier");
    EXPECT_NE(courier.find("/BaseFont /Courier"), std::string::npos) << courier;
    EXPECT_NE(courier.find("/Encoding /WinAnsiEncoding"), std::string::npos) << courier;
    const std::string symbol = fontNamed("Symbol");
    EXPECT_NE(symbol.find("/BaseFont /Symbol"), std::string::npos) << symbol;
    EXPECT_EQ(symbol.find("/Encoding"), std::string::npos) << symbol;
    const std::string dingbats = fontNamed("ZapfDingbats");
    EXPECT_NE(dingbats.find("/BaseFont /ZapfDingbats"), std::string::npos) << dingbats;
    EXPECT_EQ(dingbats.find("/Encoding"), std::string::npos) << dingbats;
    EXPECT_NE(fontNamed("Helvetica").find("/Encoding /WinAnsiEncoding"), std::string::npos);
    // The fonts the appearances show are the ones a reader lists.
    const std::string listed = ToolOutput({"pdffonts", to.string()});
    for (const char* font : {"HeiseiMin-W3", "Courier", "Helvetica"}) {
      EXPECT_NE(listed.find(font), std::string::npos) << font << "\n" << listed;
    }
    // The CIDFont carries the built-in widths.
    const std::string json = ToolOutput({"qpdf", "--json", "--json-key=qpdf", to.string()});
    EXPECT_NE(json.find("\"/BaseFont\": \"/HeiseiMin-W3\""), std::string::npos);
    EXPECT_NE(json.find("\"/W\": ["), std::string::npos);
    EXPECT_GT(DarkPixels(to, "", 20, 240, 280, 270), 20);
  }
}

// Removed fields are gone for other readers after both saves, their
// widgets off the page; the other fields stay.
TEST(FormFill, RemovedFieldsAreGoneFromPagesAndForm) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path made = dir / "remove.pdf";
  WriteAll(made, FillFile());
  const auto saved = SavedBothWays(made, [](PdfDocument* doc) {
    PdfForm form;
    ASSERT_EQ(PdfFormReadDocument(doc, &form), 0);
    EXPECT_EQ(PdfFormRemoveField(doc, form, ""), kPdfFormEmptyName);
    EXPECT_EQ(PdfFormRemoveField(doc, form, "nothing"), kPdfFormFieldNotFound);
    EXPECT_EQ(PdfFormRemoveField(doc, form, "street"), 0);  // a parent with its widget
    EXPECT_EQ(PdfFormRemoveField(doc, form, "name"), 0);
  });
  for (const fs::path& to : saved) {
    SCOPED_TRACE(to.filename().string());
    ExpectQpdfClean(to);
    const std::string acroform = ToolOutput({"qpdf", "--json", "--json-key=acroform", to.string()});
    for (const char* gone : {"\"fullname\": \"street\"", "\"fullname\": \"name\""}) {
      EXPECT_EQ(acroform.find(gone), std::string::npos) << gone;
    }
    for (const char* kept : {"\"fullname\": \"agree\"", "\"fullname\": \"color\""}) {
      EXPECT_NE(acroform.find(kept), std::string::npos) << kept;
    }
    Saved saved(to);
    const PdfFormField* field = nullptr;
    EXPECT_EQ(PdfFormFindField(saved.form, "street", &field), kPdfFormFieldNotFound);
    EXPECT_EQ(saved.form.top.size(), 2u);
    // The page lists the two annotations left.
    const std::string page = ToolOutput({"qpdf", "--show-object=3", to.string()});
    const size_t annots = page.find("/Annots [");
    ASSERT_NE(annots, std::string::npos) << page;
    const std::string list = page.substr(annots, page.find(']', annots) - annots);
    size_t refs = 0;
    for (size_t at = list.find(" R"); at != std::string::npos; at = list.find(" R", at + 2)) ++refs;
    EXPECT_EQ(refs, 2u) << page;
  }
}

// A field no page shows (no widget) keeps the value set through a full
// save too: its edited object is written, not the file's copy.
TEST(FormFill, AFieldWithoutWidgetKeepsItsNewValue) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path made = dir / "hidden.pdf";
  WriteAll(made, vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
                                        "<< /FT /Tx /T (hidden) /V (old) >>", "<< /Fields [4 0 R] >>"},
                                       ""));
  for (const fs::path& to : SavedBothWays(made, [](PdfDocument* doc) {
         PdfForm form;
         ASSERT_EQ(PdfFormReadDocument(doc, &form), 0);
         const PdfFormField* field = Find(form, "hidden");
         ASSERT_NE(field, nullptr);
         EXPECT_EQ(PdfFormSetFieldValue(doc, form, *field, "new"), 0);
       })) {
    SCOPED_TRACE(to.filename().string());
    ExpectQpdfClean(to);
    Saved saved(to);
    std::string value;
    EXPECT_EQ(PdfFormGetFieldValue(saved.Field("hidden"), &value), 0);
    EXPECT_EQ(value, "new");
  }
}

// A /DA of 10,000 bytes given a new size is rewritten whole: the string
// stays one string and keeps its operands.
TEST(FormFill, ALongDefaultAppearanceIsRewrittenWhole) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path in = dir / "long.pdf";
  const std::string padding(10000, ' ');
  WriteAll(in, vd::test::MakePdfFile(
                   {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R] >>",
                    "<< /Type /Annot /Subtype /Widget /FT /Tx /T (long) /V (text) /Rect [20 20 280 60]"
                    " /DA (/Helv" + padding + "10 Tf 1 0 0 rg (x\\)) pop) >>"},
                   ""));
  const fs::path out = dir / "long-saved.pdf";
  {
    PdfDocument doc;
    ASSERT_EQ(Open(in, "", &doc), 0);
    PdfForm form;
    ASSERT_EQ(PdfFormReadDocument(&doc, &form), 0);
    ASSERT_EQ(form.fields.size(), 1u);
    EXPECT_EQ(PdfFormSetFieldSize(&doc, form, *form.fields[0], 12), 0);
    ASSERT_EQ(PdfDocSave(&doc, out.string(), kPdfSaveFull), 0);
    PdfDocClose(&doc);
  }
  ExpectQpdfClean(out);
  Saved saved(out);
  const PdfFormField& field = saved.Field("long");
  EXPECT_GT(field.ownDA.size(), padding.size());
  EXPECT_NE(field.ownDA.find("12 Tf 1 0 0 rg"), std::string::npos);
  EXPECT_EQ(field.ownDA.back(), ')');
  int32_t size = 0;
  EXPECT_EQ(PdfFormGetFieldSize(saved.form, field, &size), 0);
  EXPECT_EQ(size, 12);
}

// A field added on a page turned by 90 degrees: refused with an empty name, an
// unknown type, a page that is not there or a rectangle outside the page as
// shown, else listed by the page and a new form, drawn upright
// inside its rectangle as the page is shown, after both saves.
TEST(FormFill, AFieldAddedOnATurnedPageIsListedAndDrawnUpright) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path made = dir / "turned.pdf";
  WriteAll(made, vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Rotate 90 >>"},
                                       ""));
  {
    PdfDocument doc;
    ASSERT_EQ(Open(made, "", &doc), 0);
    struct Refused {
      const char* name;
      const char* type;
      int32_t page;
      double left, top, right, bottom;
      int status;
    };
    for (const Refused& r : {Refused{"", "text", 0, 20, 230, 180, 200, kPdfFormAddEmptyName},
                             Refused{"x", "slider", 0, 20, 230, 180, 200, kPdfFormBadType},
                             Refused{"x", "text", 1, 20, 230, 180, 200, kPdfFormBadPage},
                             Refused{"x", "text", 0, 20, 230, 250, 200, kPdfFormOutsidePage},  // wider than shown
                             Refused{"x", "text", 0, 0, 0, 0, 0, kPdfFormOutsidePage}}) {
      EXPECT_EQ(PdfFormAddField(&doc, r.name, r.type, r.page, r.left, r.top, r.right, r.bottom, nullptr), r.status)
          << r.name << " " << r.type;
    }
    EXPECT_TRUE(doc.edits.empty());
    PdfDocClose(&doc);
  }
  const auto saved = SavedBothWays(made, [](PdfDocument* doc) {
    int32_t number = 0;
    ASSERT_EQ(PdfFormAddField(doc, "added", "text", 0, 20, 230, 180, 200, &number), 0);
    EXPECT_GT(number, 3);
    // A signature field may lie anywhere; the form then says it holds one.
    ASSERT_EQ(PdfFormAddField(doc, "signed", "signature", 0, 0, 0, 0, 0, nullptr), 0);
    PdfForm form;
    ASSERT_EQ(PdfFormReadDocument(doc, &form), 0);
    const PdfFormField* field = Find(form, "added");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(PdfFormSetFieldValue(doc, form, *field, "Rotated"), 0);
  });
  for (const fs::path& to : saved) {
    SCOPED_TRACE(to.filename().string());
    ExpectQpdfClean(to);
    const std::string acroform = ToolOutput({"qpdf", "--json", "--json-key=acroform", to.string()});
    EXPECT_NE(acroform.find("\"fullname\": \"added\""), std::string::npos) << acroform;
    EXPECT_NE(acroform.find("\"u:Rotated\""), std::string::npos) << acroform;
    EXPECT_NE(acroform.find("\"fullname\": \"signed\""), std::string::npos) << acroform;
    EXPECT_NE(ToolOutput({"qpdf", "--json", "--json-key=qpdf", to.string()}).find("\"/SigFlags\": 1"),
              std::string::npos);
    EXPECT_NE(ToolOutput({"pdftotext", to.string(), "-"}).find("Rotated"), std::string::npos);
    // Shown 200 wide and 300 high: the text inside the field, nothing beside it.
    EXPECT_GT(DarkPixels(to, "", 20, 200, 180, 230, 200, 300), 20);
    EXPECT_EQ(DarkPixels(to, "", 0, 0, 200, 190, 200, 300), 0);
  }
}


// The object text qpdf shows for the document's catalog.
std::string CatalogText(const fs::path& file, const std::string& password) {
  const std::vector<std::string> pw = QpdfPassword(password);
  const std::string trailer = ToolOutput(Args({{"qpdf"}, pw, {"--show-object=trailer", file.string()}}));
  const size_t root = trailer.find("/Root ");
  if (root == std::string::npos) return {};
  const int number = std::atoi(trailer.c_str() + root + 6);
  return ToolOutput(Args({{"qpdf"}, pw, {"--show-object=" + std::to_string(number), file.string()}}));
}

// A field added to a real file and saved as an update: the page keeps its
// resources (an img2pdf page its image, a ps2pdf page its fonts, a page of
// an object stream or one that inherits them keeps them too), and the form
// made for the field finds the font its /DA names in its /DR.
TEST(FormFill, AFieldAddedThenAnUpdateKeepsThePagesResources) {
  const fs::path dir = vd::test::TestFolder();
  for (const CorpusFile& file : MakeCorpus(dir)) {
    SCOPED_TRACE(file.name);
    const fs::path out = dir / (file.path.stem().string() + "-field.pdf");
    fs::copy_file(file.path, out, fs::copy_options::overwrite_existing);
    const std::vector<std::string> before = Rendered(file.path, dir, file.password);
    const std::string text = ToolOutput(Args({{"pdftotext"}, PopplerPassword(file.password), {file.path.string(), "-"}}));
    {
      PdfDocument doc;
      ASSERT_EQ(Open(out, file.password, &doc), 0);
      ASSERT_EQ(PdfFormAddField(&doc, "added", "text", 0, 2, 20, 30, 5, nullptr), 0);
      ASSERT_EQ(PdfDocSave(&doc, out.string(), kPdfSaveIncremental), 0);
      PdfDocClose(&doc);
    }
    ExpectQpdfClean(out, file.password);
    EXPECT_TRUE(Rendered(out, dir, file.password) == before);  // pixel-equal: the new field shows no value
    EXPECT_EQ(ToolOutput(Args({{"pdftotext"}, PopplerPassword(file.password), {out.string(), "-"}})), text);
    const std::string acroform =
        ToolOutput(Args({{"qpdf"}, QpdfPassword(file.password), {"--json", "--json-key=acroform", out.string()}}));
    EXPECT_NE(acroform.find("\"fullname\": \"added\""), std::string::npos) << acroform;
    const std::string catalog = CatalogText(out, file.password);
    EXPECT_NE(catalog.find("/DA (/Helv 0 Tf 0 g)"), std::string::npos) << catalog;
    const size_t helv = catalog.find("/DR << /Font << /Helv ");
    EXPECT_NE(helv, std::string::npos) << catalog;
    if (helv == std::string::npos) continue;
    const std::string font = std::to_string(std::atoi(catalog.c_str() + helv + 22));
    EXPECT_NE(ToolOutput(Args({{"qpdf"}, QpdfPassword(file.password), {"--show-object=" + font, out.string()}}))
                  .find("/BaseFont /Helvetica"),
              std::string::npos);
  }
}

// How many times needle stands in text.
size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// The catalog's /AcroForm dictionary as qpdf shows it (the object it names
// when given by reference); empty when there is none.
std::string FormText(const fs::path& file) {
  const std::string catalog = CatalogText(file, "");
  const size_t at = catalog.find("/AcroForm ");
  if (at == std::string::npos) return {};
  if (catalog.compare(at + 10, 2, "<<") == 0) return catalog.substr(at);
  return ToolOutput({"qpdf", "--show-object=" + std::to_string(std::atoi(catalog.c_str() + at + 10)), file.string()});
}

std::string OnePage(const std::string& catalogExtra, const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R" + catalogExtra + " >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>"};
  objects.insert(objects.end(), more.begin(), more.end());
  return vd::test::MakePdfFile(objects, "");
}

// A name the page shows already: a check box under it is that field, a
// second text field under it is a second widget of that one field.
TEST(FormFill, AFieldAddedUnderANameOnThePageIsThatField) {
  const fs::path made = vd::test::TestPath("same-name.pdf");
  WriteAll(made, OnePage(""));
  const auto saved = SavedBothWays(made, [](PdfDocument* doc) {
    int32_t first = 0, box = 0, second = 0, third = 0;
    ASSERT_EQ(PdfFormAddField(doc, "n1", "text", 0, 20, 280, 120, 260, &first), 0);
    ASSERT_EQ(PdfFormAddField(doc, "n1", "checkbox", 0, 20, 240, 40, 220, &box), 0);
    EXPECT_EQ(box, first);
    ASSERT_EQ(PdfFormAddField(doc, "n1", "text", 0, 20, 200, 120, 180, &second), 0);
    EXPECT_EQ(second, first);
    ASSERT_EQ(PdfFormAddField(doc, "n1", "text", 0, 20, 160, 120, 140, &third), 0);
    EXPECT_EQ(third, first);
    PdfForm form;
    ASSERT_EQ(PdfFormReadDocument(doc, &form), 0);
    const PdfFormField* field = Find(form, "n1");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(PdfFormSetFieldValue(doc, form, *field, "Shared"), 0);
  });
  for (const fs::path& to : saved) {
    SCOPED_TRACE(to.filename().string());
    ExpectQpdfClean(to);
    // One field of three widgets, each with the value, and nothing else.
    const std::string acroform = ToolOutput({"qpdf", "--json", "--json-key=acroform", to.string()});
    EXPECT_EQ(Count(acroform, "\"fullname\": \"n1\""), 3u) << acroform;
    EXPECT_EQ(Count(acroform, "\"fullname\""), 3u) << acroform;
    EXPECT_EQ(Count(acroform, "\"value\": \"u:Shared\""), 3u) << acroform;
    const std::string form = FormText(to);
    const size_t fields = form.find("/Fields [");
    ASSERT_NE(fields, std::string::npos) << form;
    EXPECT_EQ(Count(form.substr(fields, form.find(']', fields) - fields), " R"), 1u) << form;
    // The page shows the three widgets, the shared value in each.
    EXPECT_EQ(Count(ToolOutput({"pdftotext", "-raw", to.string(), "-"}), "Shared"), 3u);
  }
}

// A form without default resources gets /Helv in them with the first field
// added, given in place in the catalog or as an object of its own.
TEST(FormFill, AFormWithoutDefaultResourcesGetsThemWithAField) {
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"in place", OnePage(" /AcroForm << /Fields [] /NeedAppearances false >>")},
      {"an object", OnePage(" /AcroForm 4 0 R", {"<< /Fields [] /DA (/TiRo 9 Tf 0 g) >>"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path made = vd::test::TestPath("no-dr.pdf");
    WriteAll(made, c.file);
    const auto saved = SavedBothWays(made, [](PdfDocument* doc) {
      ASSERT_EQ(PdfFormAddField(doc, "added", "text", 0, 20, 280, 120, 260, nullptr), 0);
    });
    for (const fs::path& to : saved) {
      SCOPED_TRACE(to.filename().string());
      ExpectQpdfClean(to);
      const std::string form = FormText(to);
      EXPECT_NE(form.find("/DA (/Helv 0 Tf 0 g)"), std::string::npos) << form;
      const size_t helv = form.find("/DR << /Font << /Helv ");
      ASSERT_NE(helv, std::string::npos) << form;
      const std::string font = std::to_string(std::atoi(form.c_str() + helv + 22));
      EXPECT_NE(ToolOutput({"qpdf", "--show-object=" + font, to.string()}).find("/BaseFont /Helvetica"),
                std::string::npos);
      EXPECT_NE(ToolOutput({"qpdf", "--json", "--json-key=acroform", to.string()}).find("\"fullname\": \"added\""),
                std::string::npos);
    }
  }
}

// Removing fields: a parent left without kids leaves the form's fields with
// its kid, and with the last widget gone there is no form and the page
// lists no annotations (no empty /Fields or /Annots are left).
TEST(FormFill, RemovingTheLastFieldsLeavesNoEmptyForm) {
  const fs::path made = vd::test::TestPath("last.pdf");
  WriteAll(made, vd::test::MakePdfFile(
                     {
                         "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 6 0 R] >>",
                         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [20 240 280 270] /F 4 /P 3 0 R >>",
                         "<< /T (addr) /Kids [6 0 R] >>",
                         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (city) /Parent 5 0 R /Rect [20 180 280 210]"
                         " /F 4 /P 3 0 R >>",
                     },
                     ""));
  const auto saved = SavedBothWays(made, [](PdfDocument* doc) {
    PdfForm form;
    ASSERT_EQ(PdfFormReadDocument(doc, &form), 0);
    EXPECT_EQ(PdfFormRemoveField(doc, form, "addr.city"), 0);
    PdfForm left;
    ASSERT_EQ(PdfFormReadDocument(doc, &left), 0);
    ASSERT_EQ(left.top.size(), 1u);
    EXPECT_EQ(left.top[0]->fullName, "name");
    EXPECT_EQ(PdfFormRemoveField(doc, left, "name"), 0);
    PdfForm none;
    EXPECT_EQ(PdfFormReadDocument(doc, &none), kPdfFormNoFields);
  });
  for (const fs::path& to : saved) {
    SCOPED_TRACE(to.filename().string());
    ExpectQpdfClean(to);
    EXPECT_EQ(FormText(to), "");
    EXPECT_EQ(ToolOutput({"qpdf", "--show-object=3", to.string()}).find("/Annots"), std::string::npos);
    EXPECT_NE(ToolOutput({"qpdf", "--json", "--json-key=acroform", to.string()}).find("\"hasacroform\": false"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace folvex
