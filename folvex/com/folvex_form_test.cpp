// CPDFAcroForm and CPDFAcroField through Invoke: finding fields, reading
// them, and the hand-over of field and document records.
#include "folvex/com/folvex_com_test_support.h"
#include "folvex/com/folvex_draw_test_support.h"
#include "folvex/render/testing/render_page_raster.h"
#include "folvex/cos/security/sec_test_support.h"

namespace folvex::com {
namespace {

using namespace vd::com;
using namespace folvex::com::testing;
namespace fs = std::filesystem;

// Calls form and field objects by member name through IDispatch and checks the result variant and
// error code that a client would get. Each test writes a small PDF, opens it in a document object,
// asks the document for its form and the form for its fields. Get and Put expect the dispatch
// itself to succeed; the member's own outcome is in the returned value, and the reason is read
// with LastError right after the call. Document, form and fields share the state of the open file:
// an edit shows through objects fetched earlier, and closing the document makes them fail.
std::string FormPdf() {
  // The strings become objects 1, 2, 3 and so on in list order, and the references count on it: 4
  // is the field name, 5 is city, 6 is the font. A string inserted in the middle shifts every
  // later number.
  return vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 0 Tf 0 g) "
      "/DR << /Font << /Helv 6 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>",
      "<< /FT /Tx /T (name) /V (Hello) /Q 1 /DA (/Helv 12 Tf 0 g) /Ff 1 /Type /Annot /Subtype /Widget "
      "/Rect [10 10 100 30] /P 3 0 R >>",
      "<< /FT /Tx /T (city) /V <FEFF00DC006C006D> /Type /Annot /Subtype /Widget /Rect [10 40 100 60] /P 3 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

// Returns the value as Text writes it, such as s:Hello for a string or 12 for a number. A getter
// that fails still gives S_OK from the invoke and leaves the variant empty, so result is set from
// the variant's type: S_FALSE for VT_EMPTY.
std::string Get(IDispatch* object, const char* name, HRESULT* result = nullptr) {
  ScopedVariant v;
  EXPECT_EQ(InvokeByName(object, name, DISPATCH_PROPERTYGET, {}, &v), S_OK) << name;
  if (result) *result = v.vt == VT_EMPTY ? S_FALSE : S_OK;
  return Text(v);
}

// The code comes back through the by-reference SHORT, not through the result variant.
SHORT LastError(IDispatch* object) {
  SHORT last = 0;
  ScopedVariant ignored;
  EXPECT_EQ(InvokeByName(object, "GetLastError", DISPATCH_METHOD, {VariantByref(VT_BYREF | VT_I2, &last)}, &ignored),
            S_OK);
  return last;
}

// Returns the member's own HRESULT, which arrives in lVal of the result: 0 for taken, 1 for
// refused. The value is not cleared here, so a string in it stays with the caller's ScopedBstr.
LONG Put(IDispatch* object, const char* name, VARIANT value) {
  ScopedVariant r;
  EXPECT_EQ(InvokeByName(object, name, DISPATCH_PROPERTYPUT, {value}, &r), S_OK) << name;
  return r.lVal;
}

TEST_F(FolvexCom, FormFieldsAreFoundAndRead) {
  const fs::path file = vd::test::TestPath("form.pdf");
  vd::test::WriteFile(file, FormPdf());
  auto doc = NewDoc();
  // A row is a label, the member, its arguments (s: for a string, i: for an integer), the expected
  // result text and the expected last error.
  RunRows(doc.get(), {{"open", "Open", {"s:" + file.string()}, "1", 0}});
  auto form = CallForObject(doc.get(), "GetAcroForm", {});
  ASSERT_TRUE(form);
  RunRows(form.get(), {{"no such field", "GetAcroField", {"s:nope"}, "null", -801},
                       {"a field", "GetAcroField", {"s:name"}, "object", 0}});
  // The temporary ScopedBstr lives to the end of the whole expression, so its string is valid
  // during the call.
  auto field = CallForObject(form.get(), "GetAcroField", {VariantBstr(ScopedBstr(std::u16string_view(u"name")).get())});
  ASSERT_TRUE(field);
  EXPECT_EQ(Get(field.get(), "Value"), "s:Hello");
  // /Q 1 reads back as the word center, the 12 of the field's /DA as Size, and the lowest bit of
  // /Ff as IsReadOnly.
  EXPECT_EQ(Get(field.get(), "Alignment"), "s:center");
  EXPECT_EQ(Get(field.get(), "Size"), "12");
  EXPECT_EQ(Get(field.get(), "IsReadOnly"), "1");
  ScopedBstr changed(std::u16string_view(u"Bye"));

  auto city = CallForObject(form.get(), "GetAcroField", {VariantBstr(ScopedBstr(std::u16string_view(u"city")).get())});
  ASSERT_TRUE(city);
  EXPECT_EQ(Get(city.get(), "Value"), "s:Ülm");  // a UTF-16 value comes back whole

  // Field records are handed over only when they are fields of a live form.
  ScopedVariant record;
  ASSERT_EQ(InvokeByName(field.get(), "Annotes", DISPATCH_PROPERTYGET, {}, &record), S_OK);
  ASSERT_EQ(record.vt, VT_BYREF);
  // A field object made by its program id belongs to no form yet, so its getters give an empty
  // variant and -814 until a record is put into it.
  auto other = CreateByProgId(u"Folvex.CPDFAcroField");
  ASSERT_TRUE(other);
  HRESULT had = S_OK;
  EXPECT_EQ(Get(other.get(), "Annotes", &had), "");
  EXPECT_EQ(had, S_FALSE);
  EXPECT_EQ(LastError(other.get()), -814);
  // The first variant has the right type but points at no field's record, the second has the wrong
  // type. The good put after them shows that a refusal leaves the object usable.
  int bogus = 0;
  EXPECT_EQ(Put(other.get(), "Annotes", VariantByref(VT_BYREF, &bogus)), 1);
  EXPECT_EQ(Put(other.get(), "Annotes", VariantI4(1)), 1);
  EXPECT_EQ(Put(other.get(), "Annotes", VARIANT(record)), 0);
  EXPECT_EQ(Get(other.get(), "Value"), "s:Hello");

  // The form's document: any VARIANT type but a live document's VT_BYREF is refused.
  auto loose = CreateByProgId(u"Folvex.CPDFAcroForm");
  ASSERT_TRUE(loose);
  ScopedVariant docHandle;
  ASSERT_EQ(InvokeByName(doc.get(), "DocumentObject", DISPATCH_PROPERTYGET, {}, &docHandle), S_OK);
  // The document's own address is refused when it comes as an integer. The code, -112, is the one
  // a document gives when no file is open in it.
  EXPECT_EQ(Put(loose.get(), "DocumentObject", VariantI4(static_cast<LONG>(reinterpret_cast<std::uintptr_t>(docHandle.byref)))), 1);
  EXPECT_EQ(LastError(loose.get()), -112);
  EXPECT_EQ(Put(loose.get(), "DocumentObject", VariantBstr(changed.get())), 1);
  EXPECT_EQ(Put(loose.get(), "DocumentObject", VARIANT(docHandle)), 0);
  RunRows(loose.get(), {{"through the handed document", "GetAcroField", {"s:city"}, "object", 0}});

  // The held field and form do not keep the document open. After Close the field answers like one
  // that was never connected, and the form has its own code, -602.
  RunRows(doc.get(), {{"close", "Close", {}, "1", 0}});
  EXPECT_EQ(Get(field.get(), "Value"), "");
  EXPECT_EQ(LastError(field.get()), -814);
  RunRows(form.get(), {{"after close", "GetAcroField", {"s:name"}, "null", -602}});
}

// Edits are checked in memory first and then through a second document object that opens the saved
// file, so a change kept only in memory cannot pass as saved.
TEST_F(FolvexCom, FormFieldsAreAddedChangedRemovedAndSaved) {
  const fs::path file = vd::test::TestPath("form.pdf");
  const fs::path out = vd::test::TestPath("filled.pdf");
  vd::test::WriteFile(file, FormPdf());
  auto doc = NewDoc();
  RunRows(doc.get(), {{"open", "Open", {"s:" + file.string()}, "1", 0}});
  auto form = CallForObject(doc.get(), "GetAcroForm", {});
  ASSERT_TRUE(form);
  // The rows depend on their order: the new field is found only after its Add, and city is gone
  // only after its Remove. Remove gives an HRESULT, so 0 is its success, while Add gives an object
  // or null.
  RunRows(form.get(), {
      {"page above the count", "Add", {"s:new", "s:text", "i:2", "i:10", "i:700", "i:200", "i:680"}, "null", -802},
      {"unknown type", "Add", {"s:new", "s:slider", "i:0", "i:10", "i:700", "i:200", "i:680"}, "null", -805},
      {"a text field", "Add", {"s:new", "s:text", "i:0", "i:10", "i:100", "i:200", "i:80"}, "object", 0},
      {"found again", "GetAcroField", {"s:new"}, "object", 0},
      {"remove a field", "Remove", {"s:city"}, "0", 0},
      {"gone", "GetAcroField", {"s:city"}, "null", -801},
  });
  auto field = CallForObject(form.get(), "GetAcroField", {VariantBstr(ScopedBstr(std::u16string_view(u"name")).get())});
  ASSERT_TRUE(field);
  ScopedBstr value(std::u16string_view(u"Grüße"));
  ScopedBstr upper(std::u16string_view(u"RIGHT"));
  ScopedBstr middle(std::u16string_view(u"middle"));
  EXPECT_EQ(Put(field.get(), "Value", VariantBstr(value.get())), 0);
  EXPECT_EQ(Get(field.get(), "Value"), "s:Grüße");  // the same object after the form was read again
  // The word is matched without regard to case and comes back in lower case, RIGHT as right. A
  // word that names no alignment is refused with -813.
  EXPECT_EQ(Put(field.get(), "Alignment", VariantBstr(upper.get())), 0);
  EXPECT_EQ(Get(field.get(), "Alignment"), "s:right");
  EXPECT_EQ(Put(field.get(), "Alignment", VariantBstr(middle.get())), 1);
  EXPECT_EQ(LastError(field.get()), -813);
  EXPECT_EQ(Put(field.get(), "Size", VariantI4(200)), 1);
  EXPECT_EQ(LastError(field.get()), -809);
  EXPECT_EQ(Put(field.get(), "Size", VariantI4(9)), 0);
  EXPECT_EQ(Get(field.get(), "Size"), "9");
  EXPECT_EQ(Put(field.get(), "IsReadOnly", VariantI4(0)), 0);
  EXPECT_EQ(Get(field.get(), "IsReadOnly"), "0");
  // The color space is followed by four numbers. RGB uses the first three, here full red, and the
  // last stays 0.
  RunRows(field.get(), {{"red text", "SetForegroundColor", {"s:RGB", "i:1", "i:0", "i:0", "i:0"}, "0", 0}});
  RunRows(doc.get(), {{"save", "Save", {"i:1", "s:" + out.string()}, "1", 0}});
  EXPECT_TRUE(vd::test::RunToolChecked({"qpdf", "--check", out.string()}));

  auto again = NewDoc();
  RunRows(again.get(), {{"reopen", "Open", {"s:" + out.string()}, "1", 0}});
  auto savedForm = CallForObject(again.get(), "GetAcroForm", {});
  ASSERT_TRUE(savedForm);
  auto saved = CallForObject(savedForm.get(), "GetAcroField", {VariantBstr(ScopedBstr(std::u16string_view(u"name")).get())});
  ASSERT_TRUE(saved);
  EXPECT_EQ(Get(saved.get(), "Value"), "s:Grüße");
  RunRows(savedForm.get(), {{"the added field was saved", "GetAcroField", {"s:new"}, "object", 0},
                            {"the removed one was not", "GetAcroField", {"s:city"}, "null", -801}});
}

// A 200 x 100 page with one empty text field over [20 20 180 60].
std::string EmptyFieldPdf() {
  // The field has a 20 point font but neither a value nor an appearance stream, so nothing dark is
  // drawn in it until it is filled.
  return vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) "
      "/DR << /Font << /Helv 5 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Annots [4 0 R] >>",
      "<< /FT /Tx /T (name) /DA (/Helv 20 Tf 0 g) /Type /Annot /Subtype /Widget /Rect [20 20 180 60] /P 3 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

// Dark pixels of a 72 dpi drawing of that page inside the field's rectangle.
int DarkInField(const folvex::testing::Raster& r) {
  int dark = 0;
  // PDF heights count up from the bottom and raster rows down from the top, so 20 to 60 in the
  // file is rows 40 to 79 here. A pixel counts only when all three channels are below 128.
  for (int y = 100 - 60; y < 100 - 20; ++y) {
    for (int x = 20; x < 180; ++x) {
      const uint32_t c = r.At(x, y);
      if (((c >> 16) & 0xFF) < 128 && ((c >> 8) & 0xFF) < 128 && (c & 0xFF) < 128) ++dark;
    }
  }
  return dark;
}

// The page drawn at 72 dpi through DrawEx.
folvex::testing::Raster DrawAt72(IDispatch* page) {
  // The bitmap has the size of the page box, so at zoom 100 one point is one pixel. The same zoom
  // goes to the context's viewport and to DrawEx.
  ProgramDc dc(200, 100, 100);
  EXPECT_TRUE(dc.ok());
  const Drawn drawn = Draw(page, dc.dc(), 100);
  EXPECT_EQ(drawn.result, 1);
  EXPECT_EQ(drawn.lastError, 0);
  // The pixels are copied into the Raster before dc leaves scope and deletes its bitmap.
  return dc.Pixels();
}

// Opens file in doc, draws its page, fills the field, and draws the same
// page again without saving: the filled text shows at once.
void OpenFillAndDraw(IDispatch* doc, const fs::path& file) {
  // A failing ASSERT here returns from this helper only; the calling test goes on.
  auto page = FirstPage(doc, file);
  ASSERT_TRUE(page);
  // No dark pixel before the fill is the baseline that ties the later count to the filled text.
  EXPECT_EQ(DarkInField(DrawAt72(page.get())), 0);
  auto form = CallForObject(doc, "GetAcroForm", {});
  ASSERT_TRUE(form);
  auto field = CallForObject(form.get(), "GetAcroField", {VariantBstr(ScopedBstr(std::u16string_view(u"name")).get())});
  ASSERT_TRUE(field);
  ScopedBstr value(std::u16string_view(u"WWWW"));
  EXPECT_EQ(Put(field.get(), "Value", VariantBstr(value.get())), 0);
  // The page object is the one acquired before the fill, so its drawing has to pick up the edit.
  EXPECT_GT(DarkInField(DrawAt72(page.get())), 40);
}

TEST_F(FolvexCom, AFilledFieldIsDrawnBeforeTheSaveAndAfterBothSaves) {
  const fs::path file = vd::test::TestPath("empty-field.pdf");
  const fs::path full = vd::test::TestPath("empty-field-full.pdf");
  const fs::path updated = vd::test::TestPath("empty-field-updated.pdf");
  vd::test::WriteFile(file, EmptyFieldPdf());
  // The incremental save writes back to the path it was opened from, so it gets a copy of its own.
  vd::test::WriteFile(updated, EmptyFieldPdf());

  auto doc = NewDoc();
  OpenFillAndDraw(doc.get(), file);
  RunRows(doc.get(), {{"save in full", "Save", {"i:1", "s:" + full.string()}, "1", 0}});
  auto same = NewDoc();
  OpenFillAndDraw(same.get(), updated);
  RunRows(same.get(), {{"save incrementally", "Save", {"i:0", "s:" + updated.string()}, "1", 0}});
  // Both documents are closed before the saved files are read again.
  RunRows(doc.get(), {{"close", "Close", {}, "1", 0}});
  RunRows(same.get(), {{"close", "Close", {}, "1", 0}});

  for (const fs::path& saved : {full, updated}) {
    SCOPED_TRACE(saved.string());
    EXPECT_TRUE(vd::test::RunToolChecked({"qpdf", "--check", saved.string()}));
    auto reopened = NewDoc();
    auto page = FirstPage(reopened.get(), saved);
    ASSERT_TRUE(page);
    EXPECT_GT(DarkInField(DrawAt72(page.get())), 40);
    // When pdftoppm is installed, a second renderer must show the text too, so the saved file has
    // to carry it for other readers. Without the tool this step is left out.
    if (vd::test::HaveTool("pdftoppm")) {
      const folvex::testing::Raster ref = folvex::testing::PdftoppmRaster(saved.string(), 72);
      ASSERT_FALSE(ref.rgb.empty());
      EXPECT_GT(DarkInField(ref), 40);
    }
  }
}

TEST_F(FolvexCom, FormEditsFollowTheDocumentsPermissionsAtFortyBitsToo) {
  const fs::path file = vd::test::TestPath("form.pdf");
  const fs::path locked = vd::test::TestPath("locked-form.pdf");
  vd::test::WriteFile(file, FormPdf());
  // The file gets a 40-bit key and loses the right to modify. It is opened with the user password
  // below, because the owner password would lift the restriction.
  ASSERT_TRUE(folvex::sec_testing::QpdfEncrypt(file, "user owner 40 --modify=n", locked));
  auto doc = NewDoc();
  RunRows(doc.get(), {{"open as user", "OpenSecure", {"s:" + locked.string(), "s:user"}, "1", 0}});
  auto form = CallForObject(doc.get(), "GetAcroForm", {});
  ASSERT_TRUE(form);
  RunRows(form.get(), {{"no adding", "Add", {"s:new", "s:text", "i:0", "i:10", "i:100", "i:200", "i:80"}, "null", -9007},
                       {"no removing", "Remove", {"s:city"}, "1", -9007}});
  auto field = CallForObject(form.get(), "GetAcroField", {VariantBstr(ScopedBstr(std::u16string_view(u"name")).get())});
  ASSERT_TRUE(field);
  ScopedBstr value(std::u16string_view(u"x"));
  EXPECT_EQ(Put(field.get(), "Value", VariantBstr(value.get())), 1);
  EXPECT_EQ(LastError(field.get()), -9007);
  // The refused put left the old value in place, and reading is still allowed.
  EXPECT_EQ(Get(field.get(), "Value"), "s:Hello");
}

TEST_F(FolvexCom, ADocumentWithoutAFormHasNoFields) {
  auto doc = NewDoc();
  RunRows(doc.get(), {{"open", "Open", {"s:" + plain_.string()}, "1", 0}});
  // A form object is given even when the document has no form. That shows only at the lookup, as
  // -800, where an unknown name in an existing form gives -801.
  auto form = CallForObject(doc.get(), "GetAcroForm", {});
  ASSERT_TRUE(form);
  RunRows(form.get(), {{"no form", "GetAcroField", {"s:name"}, "null", -800}});
}

}  // namespace
}  // namespace folvex::com
