/*
 * Checks the COM value types through their public functions: text forms, memory layout, coercions
 * and array locking. Coercions run from tables of input, target and expected result, and the
 * real-number cases repeat under a second locale. Scoped owners free most results, while plain
 * variants are used where the value owns nothing or is released by hand.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/com_types.h"
#include "testing/number_locale.h"

namespace vd::com {
namespace {

TEST(ComTypes, GuidTextRoundTripsAndBadTextIsRefused) {
  constexpr GUID g = Guid("{3CEB2B5F-7C82-4809-ACDC-6C4D8C3BDF3D}");
  EXPECT_EQ(GuidToString(g, true), "{3ceb2b5f-7c82-4809-acdc-6c4d8c3bdf3d}");
  EXPECT_EQ(GuidFromString("{3ceb2b5f-7c82-4809-acdc-6c4d8c3bdf3d}"), g);
  // Each bad text breaks one rule: empty, no braces, a digit short, a letter past f, a plus where
  // a dash belongs, and a character after the closing brace.
  for (const char* bad : {"", "3ceb2b5f-7c82-4809-acdc-6c4d8c3bdf3d", "{3ceb2b5f-7c82-4809-acdc-6c4d8c3bdf3}",
                          "{3ceb2b5f-7c82-4809-acdc-6c4d8c3bdf3g}", "{3ceb2b5f+7c82-4809-acdc-6c4d8c3bdf3d}",
                          "{3ceb2b5f-7c82-4809-acdc-6c4d8c3bdf3d}x"})
    EXPECT_FALSE(GuidFromString(bad)) << bad;
}

TEST(ComTypes, BstrCarriesItsByteLengthBeforeTheCharacters) {
  ScopedBstr s(std::u16string_view(u"ab\0c"));  // view stops at the NUL
  // The explicit count of 4 carries the embedded NUL into the string, unlike the view above.
  ScopedBstr z(SysAllocStringLen(std::u16string_view(u"ab\0c", 4).data(), 4));
  std::uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<unsigned char*>(z.get()) - 4, 4);
  EXPECT_EQ(prefix, 8u);
  EXPECT_EQ(SysStringLen(z.get()), 4u);
  // The terminator sits after the four counted characters, at index 4.
  EXPECT_EQ(z.get()[4], u'\0');
  EXPECT_EQ(SysStringLen(s.get()), 2u);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  // The temporary owner lives until the end of the full expression, so the BSTR is still valid
  // while it is converted.
  EXPECT_EQ(BstrToUtf8(ScopedBstr(BstrFromUtf8("Grüße")).get()), "Grüße");
  EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);  // beyond the limit: refused, nothing read
}

TEST(ComTypes, VariantHasTheLp64Layout) {
  EXPECT_EQ(sizeof(VARIANT), 24u);
  EXPECT_EQ(offsetof(VARIANT, byref), 8u);
  EXPECT_EQ(sizeof(VARIANT_BOOL), 2u);
  EXPECT_EQ(sizeof(HRESULT), 4u);
}

TEST(ComTypes, ChangeTypeCoercesScalarsAndRefusesWhatDoesNotFit) {
  struct Case {
    const char* what;
    VARIANT in;
    VARTYPE to;
    HRESULT hr;
    double expect;
  };
  // Types without a case get only their tag and keep the null payload, which is enough for the
  // dispatch and by-reference rows. No input owns anything, so none needs clearing.
  const auto v = [](VARTYPE vt, double d) {
    VARIANT x;
    x.vt = vt;
    switch (vt) {
      case VT_I2: x.iVal = static_cast<SHORT>(d); break;
      case VT_I4: x.lVal = static_cast<LONG>(d); break;
      case VT_R4: x.fltVal = static_cast<float>(d); break;
      case VT_UI4: x.ulVal = static_cast<ULONG>(d); break;
      case VT_BOOL: x.boolVal = static_cast<VARIANT_BOOL>(d); break;
      default: break;
    }
    return x;
  };
  // 2.5 becoming 3 tells rounding away from zero from rounding to even, which would give 2. Any
  // nonzero number turns into VARIANT_TRUE, hence -1 for 5.
  const Case cases[] = {
      {"I4 to I2", v(VT_I4, 300), VT_I2, S_OK, 300},
      {"I4 too big for I2", v(VT_I4, 70000), VT_I2, DISP_E_OVERFLOW, 0},
      {"R4 rounds to I4", v(VT_R4, 2.5), VT_I4, S_OK, 3},
      {"negative to UI2", v(VT_I2, -1), VT_UI2, DISP_E_OVERFLOW, 0},
      {"UI4 to R4", v(VT_UI4, 7), VT_R4, S_OK, 7},
      {"BOOL to I4", v(VT_BOOL, -1), VT_I4, S_OK, -1},
      {"I4 to BOOL", v(VT_I4, 5), VT_BOOL, S_OK, -1},
      {"dispatch to I4", v(VT_DISPATCH, 0), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"byref to I4", v(VT_BYREF, 0), VT_I4, DISP_E_TYPEMISMATCH, 0},
  };
  for (const Case& c : cases) {
    ScopedVariant out;
    EXPECT_EQ(VariantChangeType(&out, &c.in, c.to), c.hr) << c.what;
    if (c.hr != S_OK) {
      // The conversion fails before it touches its destination, so the fresh variant is still
      // empty.
      EXPECT_EQ(out.vt, VT_EMPTY) << c.what;
      continue;
    }
    ASSERT_EQ(out.vt, c.to) << c.what;
    // The union must be read through the member that matches the tag; the rows that succeed use
    // only I2, I4, R4 and BOOL.
    const double got = c.to == VT_I2 ? out.iVal : c.to == VT_I4 ? out.lVal : c.to == VT_R4 ? out.fltVal
                                                      : c.to == VT_BOOL ? static_cast<double>(out.boolVal) : out.uiVal;
    EXPECT_EQ(got, c.expect) << c.what;
  }
  VARIANT text;
  text.vt = VT_BSTR;
  text.bstrVal = BstrFromUtf8("42");
  ScopedVariant n;
  EXPECT_EQ(VariantChangeType(&n, &text, VT_I4), S_OK);
  EXPECT_EQ(n.lVal, 42);
  // Freed by hand because the pointer is about to be overwritten; the VT_BSTR tag stays right for
  // the next string.
  SysFreeString(text.bstrVal);
  // A number followed by other characters must be refused as a whole, not read as 4.
  text.bstrVal = BstrFromUtf8("4x2");
  EXPECT_EQ(VariantChangeType(&n, &text, VT_I4), DISP_E_TYPEMISMATCH);
  VariantClear(&text);
}

// A client's "1.3" is 1.3 and a real comes back as "1.3" in the C locale and
// with a decimal comma alike; "1,3" is no number in either.
TEST(ComTypes, ChangeTypeReadsAndWritesRealsAlikeInEveryLocale) {
  const struct {
    const char* text;
    HRESULT hr;
    float value;
  } reads[] = {{"1.3", S_OK, 1.3f}, {"-0.5", S_OK, -0.5f}, {"2.5e2", S_OK, 250.0f}, {"1,3", DISP_E_TYPEMISMATCH, 0},
               {"1.3x", DISP_E_TYPEMISMATCH, 0}};
  // Reals are written with six significant digits, so 1234567 comes back as 1.23457e+06.
  const struct {
    float value;
    const char* text;
  } writes[] = {{1.3f, "1.3"}, {-0.5f, "-0.5"}, {1234567.0f, "1.23457e+06"}, {0.0f, "0"}};
  for (const char* locale : {"C", vd::test::kDecimalCommaLocale}) {
    vd::test::ScopedLocale in(locale);
    // Stops the test if the locale could not be set, as the checks below would then prove nothing
    // about it.
    ASSERT_TRUE(in.ok());
    for (const auto& r : reads) {
      ScopedVariant text;
      text.vt = VT_BSTR;
      text.bstrVal = BstrFromUtf8(r.text);
      ScopedVariant out;
      EXPECT_EQ(VariantChangeType(&out, &text, VT_R4), r.hr) << r.text << " in " << locale;
      if (r.hr == S_OK) {
        EXPECT_EQ(out.fltVal, r.value) << r.text << " in " << locale;
      }
    }
    for (const auto& w : writes) {
      VARIANT real;
      real.vt = VT_R4;
      real.fltVal = w.value;
      ScopedVariant out;
      ASSERT_EQ(VariantChangeType(&out, &real, VT_BSTR), S_OK);
      EXPECT_EQ(BstrToUtf8(out.bstrVal), w.text) << " in " << locale;
    }
  }
}

TEST(ComTypes, SafeArrayOfLongsAndItsLocks) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_I4, 0, 3);
  ASSERT_NE(a, nullptr);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  static_cast<LONG*>(data)[2] = 9;
  EXPECT_TRUE(Failed(SafeArrayDestroy(a)));  // locked: kept
  EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
  // The single lock was already given back, so a second release must fail.
  EXPECT_TRUE(Failed(SafeArrayUnaccessData(a)));
  // The variant takes over the array, so a must not be used or destroyed again after the clear.
  VARIANT v;
  v.vt = VT_ARRAY | VT_I4;
  v.parray = a;
  EXPECT_EQ(VariantClear(&v), S_OK);  // frees the array
  // Only VT_I4 elements are supported, and other types yield null.
  EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 1), nullptr);
}

}  // namespace
}  // namespace vd::com
