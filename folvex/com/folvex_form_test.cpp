// CPDFAcroForm and CPDFAcroField through Invoke: finding fields, reading
// them, and the hand-over of field and document records.
#include "folvex/com/folvex_com_test_support.h"

namespace folvex::com {
namespace {

using namespace vd::com;
using namespace folvex::com::testing;
namespace fs = std::filesystem;

std::string FormPdf() {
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

std::string Get(IDispatch* object, const char* name, HRESULT* result = nullptr) {
  ScopedVariant v;
  EXPECT_EQ(InvokeByName(object, name, DISPATCH_PROPERTYGET, {}, &v), S_OK) << name;
  if (result) *result = v.vt == VT_EMPTY ? S_FALSE : S_OK;
  return Text(v);
}

SHORT LastError(IDispatch* object) {
  SHORT last = 0;
  ScopedVariant ignored;
  EXPECT_EQ(InvokeByName(object, "GetLastError", DISPATCH_METHOD, {VariantByref(VT_BYREF | VT_I2, &last)}, &ignored),
            S_OK);
  return last;
}

LONG Put(IDispatch* object, const char* name, VARIANT value) {
  ScopedVariant r;
  EXPECT_EQ(InvokeByName(object, name, DISPATCH_PROPERTYPUT, {value}, &r), S_OK) << name;
  return r.lVal;
}

TEST_F(FolvexCom, FormFieldsAreFoundAndRead) {
  const fs::path file = vd::test::TestPath("form.pdf");
  vd::test::WriteFile(file, FormPdf());
  auto doc = NewDoc();
  RunRows(doc.get(), {{"open", "Open", {"s:" + file.string()}, "1", 0}});
  auto form = CallForObject(doc.get(), "GetAcroForm", {});
  ASSERT_TRUE(form);
  RunRows(form.get(), {{"no such field", "GetAcroField", {"s:nope"}, "null", -801},
                       {"a field", "GetAcroField", {"s:name"}, "object", 0},
                       {"adding is not built", "Add", {"s:x", "s:text", "i:0", "i:0", "i:0", "i:9", "i:9"}, "null", -1}});
  auto field = CallForObject(form.get(), "GetAcroField", {VariantBstr(ScopedBstr(std::u16string_view(u"name")).get())});
  ASSERT_TRUE(field);
  EXPECT_EQ(Get(field.get(), "Value"), "s:Hello");
  EXPECT_EQ(Get(field.get(), "Alignment"), "s:center");
  EXPECT_EQ(Get(field.get(), "Size"), "12");
  EXPECT_EQ(Get(field.get(), "IsReadOnly"), "1");
  ScopedBstr changed(std::u16string_view(u"Bye"));
  EXPECT_EQ(Put(field.get(), "Value", VariantBstr(changed.get())), 1);  // changing is not built: refused, not faked
  EXPECT_EQ(LastError(field.get()), -1);
  EXPECT_EQ(Get(field.get(), "Value"), "s:Hello");

  auto city = CallForObject(form.get(), "GetAcroField", {VariantBstr(ScopedBstr(std::u16string_view(u"city")).get())});
  ASSERT_TRUE(city);
  EXPECT_EQ(Get(city.get(), "Value"), "s:Ülm");  // a UTF-16 value comes back whole

  // Field records are handed over only when they are fields of a live form.
  ScopedVariant record;
  ASSERT_EQ(InvokeByName(field.get(), "Annotes", DISPATCH_PROPERTYGET, {}, &record), S_OK);
  ASSERT_EQ(record.vt, VT_BYREF);
  auto other = CreateByProgId(u"Folvex.CPDFAcroField");
  ASSERT_TRUE(other);
  HRESULT had = S_OK;
  EXPECT_EQ(Get(other.get(), "Annotes", &had), "");
  EXPECT_EQ(had, S_FALSE);
  EXPECT_EQ(LastError(other.get()), -814);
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
  EXPECT_EQ(Put(loose.get(), "DocumentObject", VariantI4(static_cast<LONG>(reinterpret_cast<std::uintptr_t>(docHandle.byref)))), 1);
  EXPECT_EQ(LastError(loose.get()), -112);
  EXPECT_EQ(Put(loose.get(), "DocumentObject", VariantBstr(changed.get())), 1);
  EXPECT_EQ(Put(loose.get(), "DocumentObject", VARIANT(docHandle)), 0);
  RunRows(loose.get(), {{"through the handed document", "GetAcroField", {"s:city"}, "object", 0}});

  RunRows(doc.get(), {{"close", "Close", {}, "1", 0}});
  EXPECT_EQ(Get(field.get(), "Value"), "");
  EXPECT_EQ(LastError(field.get()), -814);
  RunRows(form.get(), {{"after close", "GetAcroField", {"s:name"}, "null", -602}});
}

TEST_F(FolvexCom, ADocumentWithoutAFormHasNoFields) {
  auto doc = NewDoc();
  RunRows(doc.get(), {{"open", "Open", {"s:" + plain_.string()}, "1", 0}});
  auto form = CallForObject(doc.get(), "GetAcroForm", {});
  ASSERT_TRUE(form);
  RunRows(form.get(), {{"no form", "GetAcroField", {"s:name"}, "null", -800}});
}

}  // namespace
}  // namespace folvex::com
