// Shift-JIS strings cut into runs of one drawing class.
#include "folvex/resources/res_text_sjis_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folvex {
namespace {

struct ShownRun {
  std::string bytes;  // the bytes from the run's start to the next run's
  int32_t counted = 0, cls = 0;
  bool operator==(const ShownRun&) const = default;
};

// Every run of text, as a caller walks them.
std::vector<ShownRun> Runs(const std::string& text, int32_t kind) {
  std::vector<ShownRun> out;
  const char* at = text.c_str();
  int32_t left = static_cast<int32_t>(text.size());
  for (int guard = 0; guard < 100; ++guard) {
    PdfTextRun run;
    const int32_t n = PdfTextSplitSjisRun(at, left, kind, &run);
    EXPECT_GE(run.remaining, 0);
    EXPECT_EQ(run.next + run.remaining, text.c_str() + text.size());
    if (n == 0 || left == 0) break;
    out.push_back({std::string(at, run.next), n, run.cls});
    at = run.next;
    left = run.remaining;
  }
  return out;
}

TEST(SjisRuns, RunsEndWhereTheClassOfATwoByteCharacterChanges) {
  const struct {
    const char* name;
    std::string text;
    int32_t kind;
    std::vector<ShownRun> runs;
  } cases[] = {
      {"90pv vertical forms after kana", "\x82\xA0\xEB\x41\xEB\x42", kPdfSjisRun90pv,
       {{"\x82\xA0", 2, 0}, {"\xEB\x41\xEB\x42", 4, -1}}},
      {"plain Shift-JIS is one run", "\x82\xA0\xEB\x41" "a", 2, {{"\x82\xA0\xEB\x41" "a", 5, 0}}},
      {"a one-byte character only sets the class", "\xEB\x41" "a\x82\xA0\xEB\x42", kPdfSjisRun90pv,
       {{"\xEB\x41" "a\x82\xA0", 5, 0}, {"\xEB\x42", 2, -1}}},
      {"83pv composed symbols", "\x85\xDE\x86\x40\x82\xA0", kPdfSjisRun83pv,
       {{"\x85\xDE", 2, -2}, {"\x86\x40", 2, -1}, {"\x82\xA0", 2, 0}}},
      {"Add-RKSJ", "\xEC\x67\xEF\x50\x82\xA0", kPdfSjisRunAddRksj, {{"\xEC\x67\xEF\x50", 4, -2}, {"\x82\xA0", 2, 0}}},
      {"bytes that are no character are passed over", "\x80\xFF" "a\x82", 2, {{"\x80\xFF" "a\x82", 1, 0}}},
      {"the UniJIS kind has no half-width katakana", "\xB1" "a", kPdfSjisRunUniJis, {{"\xB1" "a", 1, 0}}},
      {"half-width katakana elsewhere", "\xB1", 2, {{"\xB1", 1, 0}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Runs(c.text, c.kind), c.runs) << c.name;
  }
}

TEST(SjisRuns, EmptyTextsNulsAndLengthsEndTheWalk) {
  PdfTextRun run;
  EXPECT_EQ(PdfTextSplitSjisRun("", 0, 2, &run), 0);
  EXPECT_EQ(run.cls, -2);
  EXPECT_EQ(PdfTextSplitSjisRun(nullptr, 5, 2, &run), 0);
  // A NUL inside the length ends the text there.
  const char withNul[] = "ab\0cd";
  EXPECT_EQ(PdfTextSplitSjisRun(withNul, 5, 2, &run), 2);
  EXPECT_EQ(run.next, withNul + 2);
  EXPECT_EQ(run.remaining, 3);
  // A length that ends between a lead byte and its trail byte: the lead
  // byte is passed over, nothing past the length is read.
  const char cut[] = {'a', '\x82', '\xA0'};
  EXPECT_EQ(PdfTextSplitSjisRun(cut, 2, 2, &run), 1);
  EXPECT_EQ(run.next, cut + 2);
  EXPECT_EQ(run.remaining, 0);
}

}  // namespace
}  // namespace folvex
