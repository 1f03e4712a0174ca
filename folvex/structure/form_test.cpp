// The form's field tree, fully qualified names and field properties, read
// from files the test builds, checked against qpdf's view of the same form,
// and bounded on field trees that loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>

#include "folvex/structure/form.h"
#include "folvex/structure/structure_test_files.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;

// A person (a field without a type over a text field and a text field that
// takes the form's /DA), a check box, a choice, a radio group of two widgets
// without names, a signature, a read-only field under a read-only parent,
// a field with a /DA of 10,000 bytes, fields with the form fonts' names
// other writers use, and /CO and /XFA.
std::string FormFile() {
  const std::string longDA = "(/Cour " + std::string(10000, ' ') + "10 Tf 0 g)";
  return vd::test::MakePdfFile(
      {
          "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 7 0 R 8 0 R 9 0 R 12 0 R 13 0 R 15 0 R 16 0 R]"
          " /DA (/Helv 0 Tf 0 g) /Q 1 /NeedAppearances true /CO [5 0 R] /XFA [(template) 17 0 R] >> >>",   // 1
          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",                                                    // 2
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300]"
          " /Annots [5 0 R 6 0 R 7 0 R 8 0 R 10 0 R 11 0 R 12 0 R 14 0 R] >>",                           // 3
          "<< /T (person) /Kids [5 0 R 6 0 R] >>",                                                        // 4
          "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /FT /Tx /T (name) /V <FEFF004700720069007300DF0065>"
          " /DA (/KaGo 12 Tf 0 g) /Q 2 /Rect [10 10 150 30] >>",                                         // 5
          "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /FT /Tx /T (age) /V (42) /Rect [10 40 150 60] >>",  // 6
          "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes /AS /Yes /DA (/ZaDb 0 Tf 0 g)"
          " /Rect [10 70 30 90] >>",                                                                     // 7
          "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (color) /V [(red)] /Opt [(red) (blue)]"
          " /DA (/Zapf 200 Tf 0 g) /Rect [10 100 150 120] >>",                                           // 8
          "<< /FT /Btn /Ff 49152 /T (choice) /V /B /Kids [10 0 R 11 0 R] >>",                             // 9
          "<< /Type /Annot /Subtype /Widget /Parent 9 0 R /AS /Off /Rect [10 130 30 150] >>",             // 10
          "<< /Type /Annot /Subtype /Widget /Parent 9 0 R /AS /B /Rect [40 130 60 150] >>",               // 11
          "<< /Type /Annot /Subtype /Widget /FT /Sig /T (sig) /Rect [0 0 0 0] >>",                        // 12
          "<< /T (locked) /Ff 1 /FT /Tx /Kids [14 0 R] >>",                                               // 13
          "<< /Type /Annot /Subtype /Widget /Parent 13 0 R /T (inner) /V (x) /Rect [10 160 150 180] >>",  // 14
          "<< /FT /Tx /T (long) /DA " + longDA + " /V (y) >>",                                           // 15
          "<< /FT /Tx /T (abcdefghij) /V (z) >>",                                                          // 16
          "<< >>",                                                                                        // 17
      },
      "");
}

// Each field qpdf lists: "fullname=value" in qpdf's order.
std::vector<std::string> QpdfFields(const fs::path& path) {
  std::istringstream lines(ToolOutput({"qpdf", "--json", "--json-key=acroform", path.string()}));
  std::vector<std::string> out;
  std::string name;
  for (std::string line; std::getline(lines, line);) {
    const size_t full = line.find("\"fullname\": \"");
    if (full != std::string::npos) name = line.substr(full + 13, line.rfind('"') - full - 13);
    const size_t value = line.find("\"value\": ");
    if (value != std::string::npos && !name.empty()) {
      out.push_back(name + "=" + line.substr(value + 9));
      name.clear();
    }
  }
  return out;
}

TEST(Form, FieldTreeNamesAndPropertiesReadAsOtherReadersSeeThem) {
  const fs::path path = vd::test::TestFolder() / "form.pdf";
  WriteAll(path, FormFile());
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(path, "", doc.get()), 0);
  PdfForm form;
  ASSERT_EQ(PdfFormReadDocument(doc.get(), &form), 0);
  EXPECT_TRUE(form.needAppearances);
  EXPECT_EQ(form.top.size(), 8u);
  ASSERT_EQ(form.other.size(), 5u);
  EXPECT_EQ(form.other[3].key, "/CO");
  EXPECT_EQ(form.other[4].key, "/XFA");

  // Every full name qpdf shows finds a field of ours.
  const std::vector<std::string> shown = QpdfFields(path);
  EXPECT_GE(shown.size(), 8u);
  for (const std::string& entry : shown) {
    const std::string name = entry.substr(0, entry.find('='));
    const PdfFormField* field = nullptr;
    EXPECT_EQ(PdfFormFindField(form, name, &field), 0) << entry;
  }

  struct Case {
    const char* name;
    int valueStatus;
    std::string value;
    std::string font;
    int sizeStatus;
    int32_t size;
    const char* alignment;
    bool readOnly;
  };
  const Case cases[] = {
      // UTF-16 with its byte order mark: 14 bytes, zero bytes among them.
      {"person.name", 0, std::string("\xFE\xFF\0G\0r\0i\0s\0\xDF\0e", 14), "/HeiseiKakuGo-W5", 0, 12, "right", false},
      {"person.age", 0, "42", "/Helvetica", 0, 0, "center", false},
      {"agree", kPdfFormButtonValue, "", "/ZapfDingbats", 0, 0, "center", false},
      {"color", 0, "red", "/ZapfDingbats", kPdfFormBadSize, 0, "center", false},
      {"choice", kPdfFormButtonValue, "", "/Helvetica", 0, 0, "center", false},
      {"sig", kPdfBadArgument, "", "", kPdfBadArgument, 0, "center", false},
      {"locked", 0, "", "/Helvetica", 0, 0, "center", true},
      {"locked.inner", 0, "x", "/Helvetica", 0, 0, "center", false},  // the flag of this field only
      {"long", 0, "y", "/Courier", 0, 10, "center", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PdfFormField* field = nullptr;
    ASSERT_EQ(PdfFormFindField(form, c.name, &field), 0);
    std::string value;
    const int valueStatus = PdfFormGetFieldValue(*field, &value);
    if (std::string(c.name) == "locked") {
      EXPECT_EQ(valueStatus, -2);  // no value
    } else {
      EXPECT_EQ(valueStatus, c.valueStatus);
    }
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(value.size(), c.value.size());
    std::string font;
    EXPECT_EQ(PdfFormGetFieldFontName(form, *field, &font), std::string(c.name) == "sig" ? kPdfBadArgument : 0);
    EXPECT_EQ(font, c.font);
    int32_t size = -1;
    EXPECT_EQ(PdfFormGetFieldSize(form, *field, &size), c.sizeStatus);
    EXPECT_EQ(size, c.size);
    std::string alignment;
    EXPECT_EQ(PdfFormGetFieldAlignment(form, *field, &alignment), 0);
    EXPECT_EQ(alignment, c.alignment);
    bool readOnly = false;
    EXPECT_EQ(PdfFormGetFieldReadOnly(*field, &readOnly), 0);
    EXPECT_EQ(readOnly, c.readOnly);
  }
  // The radio group's widgets have no names of their own: they answer to
  // the group's, which finds the group first.
  const PdfFormField* choice = nullptr;
  ASSERT_EQ(PdfFormFindField(form, "choice", &choice), 0);
  ASSERT_EQ(choice->kids.size(), 2u);
  EXPECT_EQ(choice->kids[1]->fullName, "choice");
  EXPECT_EQ(PdfFormFieldFlags(*choice->kids[1]), 49152);
  // Names are compared whole: a name shorter or longer than a field's is
  // no match.
  for (const char* name : {"abc", "abcdefghijk", "person.", "person.name.x", "name"}) {
    const PdfFormField* field = nullptr;
    EXPECT_EQ(PdfFormFindField(form, name, &field), std::string(name) == "name" ? 0 : kPdfFormFieldNotFound) << name;
  }
  const PdfFormField* none = nullptr;
  EXPECT_EQ(PdfFormFindField(form, "", &none), kPdfFormEmptyName);
}

// A form the engine does not edit comes back the same to other readers
// after a full save, /CO and /XFA included, from plain, object-stream and
// RC4 files.
TEST(Form, AFullSaveKeepsTheFormAsOtherReadersSeeIt) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path made = dir / "form.pdf";
  WriteAll(made, FormFile());
  for (const auto& [name, in, password] : structuretest::QpdfVariants(made)) {
    SCOPED_TRACE(in.filename().string());
    const fs::path out = dir / (in.stem().string() + "-saved.pdf");
    structuretest::SaveFullAndCheck(in, out, password);
    auto acroform = [&](const fs::path& path) {
      return structuretest::WithoutRefs(
          ToolOutput(Args({{"qpdf"}, QpdfPassword(password), {"--json", "--json-key=acroform", path.string()}})));
    };
    EXPECT_EQ(acroform(out), acroform(in));
    PdfDocument doc;
    ASSERT_EQ(Open(out, password, &doc), 0);
    PdfForm form;
    ASSERT_EQ(PdfFormReadDocument(&doc, &form), 0);
    PdfDocClose(&doc);
    for (const char* key : {"/CO", "/XFA"}) {
      EXPECT_TRUE(std::any_of(form.other.begin(), form.other.end(), [&](const auto& e) { return e.key == key; })) << key;
    }
  }
}

// Field trees that loop are read with each field once, in bounded time.
TEST(Form, LoopingFieldTreesReadEachFieldOnce) {
  struct Case {
    const char* name;
    std::string form;
    std::vector<std::string> more;  // objects from 4
    size_t fields;
  };
  const Case cases[] = {
      {"kids_loop", "<< /Fields [4 0 R] >>", {"<< /T (a) /Kids [5 0 R] >>", "<< /T (b) /Kids [4 0 R 5 0 R] >>"}, 2},
      {"lists_itself", "<< /Fields [4 0 R 4 0 R] >>", {"<< /T (a) /Kids [4 0 R] /Parent 4 0 R >>"}, 1},
      {"parent_loop", "<< /Fields [4 0 R] >>", {"<< /T (a) /Parent 5 0 R >>", "<< /T (b) /Parent 4 0 R /Kids [4 0 R] >>"}, 1},
      {"fields_not_an_array", "<< /Fields 4 0 R >>", {"(no array)"}, 0},
      {"field_is_the_page", "<< /Fields [3 0 R 1 0 R] >>", {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /AcroForm " + c.form + " >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"};
    objects.insert(objects.end(), c.more.begin(), c.more.end());
    const fs::path path = vd::test::TestFolder() / (std::string(c.name) + ".pdf");
    WriteAll(path, vd::test::MakePdfFile(objects, ""));
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(path, "", doc.get()), 0);
    PdfForm form;
    EXPECT_EQ(PdfFormReadDocument(doc.get(), &form), 0);
    EXPECT_EQ(form.fields.size(), c.fields);
    for (const auto& field : form.fields) {
      bool readOnly = false;
      PdfFormGetFieldReadOnly(*field, &readOnly);
      std::string value;
      PdfFormGetFieldValue(*field, &value);  // ends whatever the parents
    }
  }
}

}  // namespace
}  // namespace folvex
