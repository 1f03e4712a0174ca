// CPDFPage through Invoke: acquiring, rotation, boxes, the hand-over of page
// records, and what a page object does once its document is gone.
#include "folvex/com/folvex_com_test_support.h"
#include "folvex/cos/security/sec_test_support.h"

namespace folvex::com {
namespace {

using namespace vd::com;
using namespace folvex::com::testing;
namespace fs = std::filesystem;

// Runs of blanks as one, so that tools' column layouts do not matter.
std::string Squeezed(const std::string& text) {
  // A blank is dropped only when the last character kept is also a blank, so "Page    1 rot:  90"
  // becomes "Page 1 rot: 90". Line breaks pass through, and text from two lines is never joined.
  std::string out;
  for (char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

// The value comes back as Text renders it, so expectations are strings and depend on the
// property's type: the size reads "842", a crop box edge "392.000000".
std::string Property(IDispatch* object, const char* name) {
  ScopedVariant v;
  EXPECT_EQ(InvokeByName(object, name, DISPATCH_PROPERTYGET, {}, &v), S_OK) << name;
  return Text(v);
}

TEST_F(FolvexCom, PagesAreAcquiredTurnedAndMeasured) {
  auto doc = NewDoc();
  const fs::path out = vd::test::TestPath("turned.pdf");
  RunRows(doc.get(), {{"open", "Open", {"s:" + plain_.string()}, "1", 0},
                      {"negative index", "AcquirePage", {"i:-1"}, "null", -401},
                      {"past the end", "AcquirePage", {"i:3"}, "null", -401}});
  auto first = CallForObject(doc.get(), "AcquirePage", {VariantI4(0)});
  auto cropped = CallForObject(doc.get(), "AcquirePage", {VariantI4(2)});
  ASSERT_TRUE(first && cropped);
  // emf starts as a second pointer to the string that keep holds, so the call can overwrite emf
  // with null and the string is still reachable through keep.
  BSTR preset = BstrFromUtf8("client's");
  ScopedBstr keep(preset);
  BSTR emf = preset;
  // The order of the rows matters: the refused -90 comes after the turn, and the page must stay at
  // 90 for the size checks below and for the saved file.
  RunRows(first.get(), {
      {"rotation", "GetRotate", {}, "0", 0},
      {"turn", "SetRotate", {"i:90"}, "1", 0},
      {"turned", "GetRotate", {}, "90", 0},
      {"not a right angle", "SetRotate", {"i:-90"}, "0", -705},
      {"size follows the turn", "GetSize", {}, "object", 0},
      {"drawing needs a drawing context", "DrawEx", {"i:0", "i:0", "e", "i:0", "i:0", "i:100"}, "0", -708},
      {"a page without resources has no fonts to save", "GetEmbeddedFont",
       {"s:" + vd::test::TestFolder().string(), "s:f"}, "-1912", -1912},
      {"empty prefix", "GetEmbeddedFont", {"s:" + vd::test::TestFolder().string(), "s:"}, "-1917", -1917},
  });
  ScopedVariant ignored;
  ASSERT_EQ(InvokeByName(first.get(), "GetEMRRecord", DISPATCH_METHOD, {VariantByref(VT_BYREF | VT_BSTR, &emf)},
                         &ignored),
            S_OK);
  EXPECT_EQ(emf, nullptr);  // written, never left as the caller's value
  auto size = CallForObject(first.get(), "GetSize", {});
  ASSERT_TRUE(size);
  // The page is 595 wide and 842 high before the turn; at 90 degrees the two change places.
  EXPECT_EQ(Property(size.get(), "x"), "842");
  EXPECT_EQ(Property(size.get(), "y"), "595");

  // GetBBox measures from the bottom of the page, so these are the same four numbers that pdfinfo
  // prints for page 3 after the save.
  auto bbox = CallForObject(cropped.get(), "GetBBox", {});
  ASSERT_TRUE(bbox);
  EXPECT_EQ(Property(bbox.get(), "Left"), "10");
  EXPECT_EQ(Property(bbox.get(), "bottom"), "20");
  EXPECT_EQ(Property(bbox.get(), "right"), "300");
  EXPECT_EQ(Property(bbox.get(), "Top"), "400");
  auto crop = CallForObject(cropped.get(), "GetCropBox", {});
  ASSERT_TRUE(crop);
  EXPECT_EQ(Property(crop.get(), "fTop"), "392.000000");  // 792 - 400, measured from the top
  EXPECT_EQ(Property(crop.get(), "fBottom"), "772.000000");  // 792 - 20
  // The box just read is written back. Its edges count from the top, so they have to be turned
  // round again (792 - 392 = 400), or the CropBox in the saved file would differ.
  ScopedVariant put;
  VARIANT cropArg;
  cropArg.vt = VT_DISPATCH;
  // No reference is added here, so crop has to outlive the call.
  cropArg.pdispVal = crop.get();
  ASSERT_EQ(InvokeByName(cropped.get(), "SetCropBox", DISPATCH_METHOD, {cropArg}, &put), S_OK);
  EXPECT_EQ(put.lVal, 0);
  VARIANT wrongKind;
  wrongKind.vt = VT_DISPATCH;
  wrongKind.pdispVal = bbox.get();
  RunRows(cropped.get(), {{"unchanged by its own box", "GetBBox", {}, "object", 0}});
  ScopedVariant refused;
  ASSERT_EQ(InvokeByName(cropped.get(), "SetCropBox", DISPATCH_METHOD, {wrongKind}, &refused), S_OK);
  // Invoke succeeds even for an object of the wrong kind; the refusal shows only in the result, 1
  // where an accepted box gives 0.
  EXPECT_EQ(refused.lVal, 1);

  RunRows(doc.get(), {{"save", "Save", {"i:1", "s:" + out.string()}, "1", 0},
                      {"release", "ReleasePage", {"i:0"}, "1", 0}});
  const auto info = Squeezed(vd::test::RunTool({"pdfinfo", "-f", "1", "-l", "3", "-box", out.string()}).out);
  EXPECT_NE(info.find("Page 1 rot: 90"), std::string::npos) << info;
  EXPECT_NE(info.find("Page 3 CropBox: 10.00 20.00 300.00 400.00"), std::string::npos) << info;

  RunRows(doc.get(), {{"close", "Close", {}, "1", 0}});
  // The client still holds this object after its page was released and the document closed. Each
  // call must fail with its own failure value, and GetSize reports a different error from the two
  // rotation calls.
  RunRows(first.get(), {{"after close", "GetRotate", {}, "-1", -706},
                        {"after close", "GetSize", {}, "null", -1007},
                        {"after close", "SetRotate", {"i:0"}, "0", -706}});
}

TEST_F(FolvexCom, PageHandOverTakesOnlyLivePages) {
  auto doc = NewDoc();
  RunRows(doc.get(), {{"open", "Open", {"s:" + plain_.string()}, "1", 0}});
  auto page = CallForObject(doc.get(), "AcquirePage", {VariantI4(1)});
  ASSERT_TRUE(page);
  ScopedVariant handle;
  ASSERT_EQ(InvokeByName(page.get(), "PageObject", DISPATCH_PROPERTYGET, {}, &handle), S_OK);
  ASSERT_EQ(handle.vt, VT_BYREF);
  auto other = CreateByProgId(u"Folvex.CPDFPage");
  ASSERT_TRUE(other);
  int bogus = 0;
  // Each value is wrong in one way: the right type with an address that is no page, a plain
  // number, and the real page pointer under the wrong type.
  for (VARIANT refused : {VariantByref(VT_BYREF, &bogus), VariantI4(7), VariantByref(VT_BYREF | VT_I4, handle.byref)}) {
    ScopedVariant r;
    ASSERT_EQ(InvokeByName(other.get(), "PageObject", DISPATCH_PROPERTYPUT, {refused}, &r), S_OK);
    EXPECT_EQ(r.lVal, 1);
  }
  // Three refused puts must leave the object as empty as it was created.
  RunRows(other.get(), {{"no page yet", "GetRotate", {}, "-1", -706}});
  ScopedVariant taken;
  ASSERT_EQ(InvokeByName(other.get(), "PageObject", DISPATCH_PROPERTYPUT, {VARIANT(handle)}, &taken), S_OK);
  EXPECT_EQ(taken.lVal, 0);
  // Page index 1 is already turned by 90 in the file, so this answer can't come from an object
  // that holds no page.
  RunRows(other.get(), {{"the handed page", "GetRotate", {}, "90", 0}});
}

TEST_F(FolvexCom, PageEditsFollowTheDocumentsPermissions) {
  const fs::path locked = vd::test::TestPath("nomodify.pdf");
  // The arguments are the user password, the owner password, a 40-bit key and a ban on modifying.
  ASSERT_TRUE(folvex::sec_testing::QpdfEncrypt(plain_, "user owner 40 --modify=n", locked));
  auto doc = NewDoc();
  RunRows(doc.get(), {{"open as user", "OpenSecure", {"s:" + locked.string(), "s:user"}, "1", 0}});
  auto page = CallForObject(doc.get(), "AcquirePage", {VariantI4(0)});
  ASSERT_TRUE(page);
  RunRows(page.get(), {{"no changes for the user", "SetRotate", {"i:90"}, "0", -9007}, {"kept", "GetRotate", {}, "0", 0}});
  // The same file and the same edit under the owner password: success here shows that the refusal
  // above came from the user's permissions.
  auto owner = NewDoc();
  RunRows(owner.get(), {{"open as owner", "OpenSecure", {"s:" + locked.string(), "s:owner"}, "1", 0}});
  auto ownersPage = CallForObject(owner.get(), "AcquirePage", {VariantI4(0)});
  ASSERT_TRUE(ownersPage);
  RunRows(ownersPage.get(), {{"the owner may", "SetRotate", {"i:90"}, "1", 0}});
}

}  // namespace
}  // namespace folvex::com
