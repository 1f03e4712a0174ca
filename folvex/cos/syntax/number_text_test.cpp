// The one number text of every writer: shortest fixed notation that reads
// back to the value written, whatever the value.
#include "folvex/cos/syntax/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>
#include <string>

namespace folvex {
namespace {

// Parses the whole text as T and adds a test failure if it can't. chars_format::fixed takes no
// exponent, so "1e5" stops after "1" and fails the end-pointer check, not the error check. Both
// checks are EXPECTs, so the caller goes on with whatever value holds, which is zero when nothing
// was parsed.
template <typename T>
T ReadBack(const std::string& text) {
  T value{};
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  EXPECT_EQ(r.ec, std::errc()) << text;
  EXPECT_EQ(r.ptr, text.data() + text.size()) << text;
  return value;
}

// Checks only which bytes occur, so "inf", "nan", "1e9" and "+1" are refused, as are an empty text
// and a trailing dot, but "1-2" would pass. The tests pair it with ReadBack, which catches a wrong
// shape.
bool PlainFixed(const std::string& text) {
  for (char c : text) {
    if (!(c == '-' || c == '.' || (c >= '0' && c <= '9'))) return false;
  }
  return !text.empty() && text.back() != '.';
}

// Offsets and stream lengths past 4 GiB read whole; the int32 reader
// saturates where it always did.
TEST(NumberText, IntegerPrefixesReadTo64BitsAndSaturate) {
  // 4831838208 is 4.5 GiB; cut to 32 bits it would read 536870912, so the INT32_MAX column tells
  // saturation from wrap-around. The rows around INT64_MAX and INT64_MIN sit on the limit and one
  // past it.
  const struct {
    const char* text;
    int64_t wide;
    int32_t narrow;
  } cases[] = {
      {"4831838208", INT64_C(4831838208), INT32_MAX},
      {"0004831838208 0 R", INT64_C(4831838208), INT32_MAX},
      {"-4831838208", INT64_C(-4831838208), INT32_MIN},
      {"+17abc", 17, 17},
      {"9223372036854775807", INT64_MAX, INT32_MAX},
      {"9223372036854775808", INT64_MAX, INT32_MAX},
      {"99999999999999999999999", INT64_MAX, INT32_MAX},
      {"-9223372036854775808", INT64_MIN, INT32_MIN},
      {"-9223372036854775809", INT64_MIN, INT32_MIN},
      {"", 0, 0},
      {"-", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PdfParseInt64Prefix(c.text), c.wide) << c.text;
    EXPECT_EQ(PdfParseIntPrefix(c.text), c.narrow) << c.text;
  }
}

struct FloatCase {
  float value;
  const char* text;
};

TEST(NumberText, FloatsAreWrittenInTheirShortestFixedText) {
  const FloatCase cases[] = {
      {0.1f, "0.1"},
      {595.2f, "595.2"},
      {841.68f, "841.68"},
      {72.1f, "72.1"},
      {700.05f, "700.05"},
      {720.3f, "720.3"},
      {0.5f, "0.5"},
      {1.0f, "1"},
      {-2.25f, "-2.25"},
      {1e-7f, "0.0000001"},
      {3e9f, "3000000000"},
      {-0.0f, "0"},
      {0.0f, "0"},
  };
  for (const FloatCase& c : cases) {
    EXPECT_EQ(PdfFormatNumber(c.value), c.text) << c.text;
    // For -0.0f this comparison holds although the sign is lost, since 0 equals -0; the text check
    // above is what pins "0".
    EXPECT_EQ(ReadBack<float>(PdfFormatNumber(c.value)), c.value) << c.text;
  }
}

TEST(NumberText, ExtremesReadBackWithoutExponentOrWords) {
  // 1.17e-40f lies below the smallest normal float, so it covers a subnormal with several digits
  // besides denorm_min.
  const float floats[] = {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1.17e-40f};
  for (float v : floats) {
    const std::string text = PdfFormatNumber(v);
    EXPECT_TRUE(PlainFixed(text)) << text;
    EXPECT_EQ(ReadBack<float>(text), v) << text;
  }
  // 0.1 and 595.2 recur here as doubles to reach the other overload, which must find the shortest
  // text at double precision.
  const double doubles[] = {0.1, 595.2, 1e-7, 3e9, std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::max(), -1.5e-300};
  for (double v : doubles) {
    const std::string text = PdfFormatNumber(v);
    EXPECT_TRUE(PlainFixed(text)) << text;
    EXPECT_EQ(ReadBack<double>(text), v) << text;
  }
  EXPECT_EQ(PdfFormatNumber(0.1), "0.1");
  EXPECT_EQ(PdfFormatNumber(-0.0), "0");
}

TEST(NumberText, ValuesAFileCannotHoldAreWrittenAsZero) {
  EXPECT_EQ(PdfFormatNumber(std::numeric_limits<float>::quiet_NaN()), "0");
  EXPECT_EQ(PdfFormatNumber(std::numeric_limits<float>::infinity()), "0");
  EXPECT_EQ(PdfFormatNumber(-std::numeric_limits<double>::infinity()), "0");
  EXPECT_EQ(PdfFormatNumber(std::nan("")), "0");
}

}  // namespace
}  // namespace folvex
