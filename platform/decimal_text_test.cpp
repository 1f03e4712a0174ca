/*
 * Checks that reading and writing real numbers does not depend on the process locale. Each test
 * repeats its table under the C locale and a decimal-comma one; parsing is held against fixed
 * answers, formatting against what snprintf prints in the C locale.
 */
#include "platform/decimal_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "testing/number_locale.h"

namespace {

using vd::platform::FormatFixed;
using vd::platform::FormatGeneral;
using vd::platform::ParseReal;
using vd::test::kDecimalCommaLocale;
using vd::test::ScopedLocale;

// The C locale must last only for this call, since the caller's loop goes on under its own locale.
std::string CPrintf(const char* format, double value) {
  ScopedLocale c("C");
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Real numbers read the same in the C locale and with a decimal comma: a
// '.' is the decimal point, a ',' is no number.
TEST(DecimalText, RealsReadWithAPointInEveryLocale) {
  // Rejected texts include partial matches: "0x10" stops at the x and "1,3" at the comma, while
  // "1e999" overflows a double.
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"1.3", 1.3},     {"-1.5", -1.5}, {"+2", 2.0},        {" 0.25", 0.25},  {"5.", 5.0},
      {".5", 0.5},      {"1e3", 1000.0}, {"7", 7.0},        {"1,3", std::nullopt}, {"", std::nullopt},
      {"-", std::nullopt}, {"+-1", std::nullopt}, {"--1", std::nullopt}, {"1.3 ", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e999", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const char* locale : {"C", kDecimalCommaLocale}) {
    ScopedLocale in(locale);
    // Without the locale in force the comparisons would prove nothing, so the test stops here.
    ASSERT_TRUE(in.ok());
    for (const auto& c : cases) EXPECT_EQ(ParseReal(c.text), c.value) << c.text << " in " << locale;
  }
}

// Written numbers are C's printf text, whatever the process locale.
TEST(DecimalText, RealsWriteAsTheCLocaleWritesThem) {
  // Covers the sign of -0.0, ties (0.5 and 1.5 print as 0 and 2 with no places) and %g's switch to
  // an exponent, as in 1e-07.
  const double values[] = {0.0, -0.0, 0.5, 1.5, -2.25, 99.75, 1.0 / 3, 123456789.125, 1e-7, 2.5e12};
  for (const char* locale : {"C", kDecimalCommaLocale}) {
    ScopedLocale in(locale);
    ASSERT_TRUE(in.ok());
    for (double v : values) {
      EXPECT_EQ(FormatFixed(v, 5), CPrintf("%.5f", v)) << v << " in " << locale;
      EXPECT_EQ(FormatFixed(v, 0), CPrintf("%.0f", v)) << v << " in " << locale;
      EXPECT_EQ(FormatGeneral(v), CPrintf("%g", v)) << v << " in " << locale;
      EXPECT_EQ(ParseReal(FormatFixed(v, 3)), ParseReal(CPrintf("%.3f", v))) << v << " in " << locale;
    }
  }
}

}  // namespace
