/*
 * Checks the lexer functions on short PDF texts: cutting tokens, stepping over delimiters, reading
 * numbers and arrays, finding dictionary keys, mapping operators to codes, and copying or escaping
 * text. Many tests put their input in a Text, point a cursor at its begin() and pass the cursor's
 * address together with end(), then check both the result and where the cursor stopped. Those
 * calls move the cursor, so it is set back to the start before another function reads the same
 * text. Case tables hold the expected values, and one test switches the process-wide numeric
 * locale and restores it on exit.
 */
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/number_text.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

#include <gtest/gtest.h>


#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale>
#include <memory>
#include <string>
#include <vector>

namespace folvex {
namespace {

// An exact-size heap copy: a read past the end is caught by the sanitizer.
class Text {
 public:
  // Empty input still allocates one byte while size_ stays 0, so begin() equals end() and a reader
  // must not touch the byte. No terminator is added, so a function that relies on a NUL instead of
  // the given end runs off the block.
  explicit Text(std::string_view s) : size_(s.size()), bytes_(new char[s.size() ? s.size() : 1]) {
    std::memcpy(bytes_.get(), s.data(), s.size());
  }
  const char* begin() const { return bytes_.get(); }
  const char* end() const { return bytes_.get() + size_; }
  size_t size() const { return size_; }

 private:
  size_t size_;
  std::unique_ptr<char[]> bytes_;
};

// One row for NextTokenTest: the text to read, the exact bytes expected as its first token, and
// the expected return value. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct TokenCase {
  const char* name;
  // Held as std::string, not as a C string, because one row has a NUL byte inside its input and
  // its token.
  std::string input;
  std::string token;
  int status;
};

class NextTokenTest : public ::testing::TestWithParam<TokenCase> {};

// Reads a single token from each row. The start values null and 99 are no valid result, so the
// comparison depends on the call setting both outputs, even for empty input.
TEST_P(NextTokenTest, CutsTheFirstToken) {
  const TokenCase& c = GetParam();
  Text text(c.input);
  const char* cursor = text.begin();
  const char* start = nullptr;
  size_t length = 99;
  const int status = PdfLexNextToken(&cursor, text.end(), &start, &length);
  EXPECT_EQ(std::string(start, length), c.token);
  EXPECT_EQ(status, c.status);
  // The cursor has to land directly behind the token. For white space or a comment alone this
  // means an empty token placed where the scan stopped.
  EXPECT_EQ(cursor, start + length);
}

// In these rows the status is 1 when bytes remain after the token and 0 when the token reaches the
// end of the text or is empty. The closers ">>", "]" and ")" met on their own are the exception:
// they give 0 even with " x" behind them, while a stray ">" or a brace gives 1. Containers come
// back as one token with everything nested in them, so the "]" inside "(x])" does not end the
// array around it. An unterminated container or string gives all the text up to the end.
INSTANTIATE_TEST_SUITE_P(
    EveryTokenKind, NextTokenTest,
    ::testing::Values(
        TokenCase{"dictionary_whole", "<< /A [1 (x]) <4142>] /B << /C 2 >> >> rest",
                  "<< /A [1 (x]) <4142>] /B << /C 2 >> >>", 1},
        TokenCase{"dictionary_at_end", "<< /A 1 >>", "<< /A 1 >>", 0},
        TokenCase{"nested_literal", "(a(b)c) x", "(a(b)c)", 1},
        TokenCase{"escaped_paren", "(a\\)b) x", "(a\\)b)", 1},
        TokenCase{"hex_string", "<41 42> x", "<41 42>", 1},
        TokenCase{"name", "/Type/Page", "/Type", 1},
        TokenCase{"name_with_escape", "/A#20B x", "/A#20B", 1},
        TokenCase{"comment_before_token", "% note\n/Type", "/Type", 0},
        TokenCase{"comment_inside_array", "[1 % ] not the end\n 2] x", "[1 % ] not the end\n 2]", 1},
        TokenCase{"number_then_sign", "12-3", "12", 1},
        TokenCase{"two_dots_one_number", "1.5.2 x", "1.5.2", 1},
        TokenCase{"keyword", "true ", "true", 1},
        TokenCase{"operator", "T* x", "T*", 1},
        TokenCase{"form_feed_is_regular", "\f/A", "\f", 1},
        TokenCase{"reference_number", "12 0 R", "12", 1},
        TokenCase{"array", "[1 0 R 2 0 R] x", "[1 0 R 2 0 R]", 1},
        TokenCase{"empty", "", "", 0},
        TokenCase{"only_white", " \r\n\t ", "", 0},
        TokenCase{"lone_close_dict", ">> x", ">>", 0},
        TokenCase{"lone_close_array", "] x", "]", 0},
        TokenCase{"lone_close_paren", ") x", ")", 0},
        TokenCase{"stray_gt", "> x", ">", 1},
        TokenCase{"open_brace", "{ x", "{", 1},
        TokenCase{"close_brace", "} x", "}", 1},
        TokenCase{"brace_after_string_in_dict", "<< /A (s){ } /B 1 >> x", "<< /A (s){ } /B 1 >>", 1},
        TokenCase{"unterminated_string", "(abc\\", "(abc\\", 0},
        TokenCase{"unterminated_hex", "<4142", "<4142", 0},
        TokenCase{"unterminated_dict", "<< /A (x) /B [1 2", "<< /A (x) /B [1 2", 0},
        TokenCase{"unterminated_array", "[ (a) <41", "[ (a) <41", 0},
        TokenCase{"comment_only", "% just a comment", "", 0},
        TokenCase{"nul_is_regular", std::string("\0/A", 3), std::string("\0", 1), 1}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

// PdfLexScanToken does not balance parentheses: "(a(b)c)" is cut after five bytes, at the first
// ")", where PdfLexNextToken gives all seven. A backslash still protects the parenthesis behind
// it, so "(a\)b)" stays whole.
TEST(LexerScan, ScanTokenEndsLiteralAtFirstClose) {
  Text text("(a(b)c)");
  const char* start = nullptr;
  size_t n = 0;
  const char* after = PdfLexScanToken(text.begin(), text.size(), &start, &n);
  EXPECT_EQ(std::string(start, n), "(a(b)");
  EXPECT_EQ(after, start + n);
  Text escaped("(a\\)b) y");
  PdfLexScanToken(escaped.begin(), escaped.size(), &start, &n);
  EXPECT_EQ(std::string(start, n), "(a\\)b)");
}

// Guards the property that token loops rely on: as long as bytes remain, a call consumes at least
// one of them, whatever stray or unclosed delimiters it meets.
TEST(LexerScan, EveryInputEndsInBoundedSteps) {
  // Malformed texts: walking all tokens always moves forward and stays inside.
  const char* cases[] = {"{{{{", "}}}}", "<< { } >>", "[ { ( } ] )", ">>>>>", "<<<<", "((((", "))))", "\\\\\\",
                         "<< /A { /B } >>", "[ <", "%%%%", "<< % x"};
  for (const char* c : cases) {
    Text text(c);
    const char* p = text.begin();
    int steps = 0;
    while (p < text.end()) {
      const char* before = p;
      const char* start = nullptr;
      size_t n = 0;
      PdfLexNextToken(&p, text.end(), &start, &n);
      // ASSERT rather than EXPECT, because a cursor that stands still would keep this loop
      // running. The longest text has 15 bytes, so with progress on each call the limit of 100
      // steps is never reached.
      ASSERT_GT(p, before) << c;
      ASSERT_LE(p, text.end()) << c;
      ASSERT_LT(++steps, 100) << c;
    }
  }
}

// A mismatch returns 0 but still skips the white space: after the failed array check the cursor
// stands on the first "<". A match returns 1 and stops right behind the delimiter, which is the
// blank after "<<". At the end of the text the answer is 0 again.
TEST(LexerExpect, StepsOverItsDelimiterOnly) {
  Text text("  << /A");
  const char* p = text.begin();
  EXPECT_EQ(PdfLexExpectArrayOpen(&p, text.end()), 0);
  EXPECT_EQ(*p, '<');
  EXPECT_EQ(PdfLexExpectDictOpen(&p, text.end()), 1);
  EXPECT_EQ(*p, ' ');
  Text close(" ]");
  p = close.begin();
  EXPECT_EQ(PdfLexExpectArrayClose(&p, close.end()), 1);
  EXPECT_EQ(p, close.end());
  EXPECT_EQ(PdfLexExpectArrayClose(&p, close.end()), 0);
}

// Runs each text through the integer, the real and the tagged number reader, since the three treat
// the same bytes differently. For "1.5" the integer reader gives 1, the real reader 1.5, and
// PdfLexReadNumber reports kReal.
TEST(LexerNumbers, IntegersAndReals) {
  struct Case {
    const char* text;
    int32_t asInt;
    double asReal;
    int numberKind;  // 0 failure
  };
  // Rows at the edges: integers beyond 32 bits clamp to INT32_MAX or INT32_MIN while the real
  // reader keeps the full value; "1.5.2" counts as 1.5, ending at the second dot; "12-3" ends
  // before the sign. A lone "--" is accepted as the integer 0, whereas a name or empty text is a
  // failure for PdfLexReadNumber and plain 0 for the other two, which have no way to report it.
  const Case cases[] = {
      {"12", 12, 12.0, PdfNumber::kInteger},       {"-7", -7, -7.0, PdfNumber::kInteger},
      {"+5", 5, 5.0, PdfNumber::kInteger},         {"1.5", 1, 1.5, PdfNumber::kReal},
      {"-.25", 0, -0.25, PdfNumber::kReal},        {"5.", 5, 5.0, PdfNumber::kReal},
      {"1.5.2", 1, 1.5, PdfNumber::kReal},         {"12-3", 12, 12.0, PdfNumber::kInteger},
      {"99999999999", INT32_MAX, 99999999999.0, PdfNumber::kInteger},
      {"-99999999999", INT32_MIN, -99999999999.0, PdfNumber::kInteger},
      {"/Name", 0, 0.0, 0},                        {"", 0, 0.0, 0},
      {"--", 0, 0.0, PdfNumber::kInteger},
  };
  for (const Case& c : cases) {
    Text text(c.text);
    const char* p = text.begin();
    EXPECT_EQ(PdfLexReadInt(&p, text.end()), c.asInt) << c.text;
    p = text.begin();
    EXPECT_DOUBLE_EQ(PdfLexReadReal(&p, text.end()), c.asReal) << c.text;
    p = text.begin();
    PdfNumber n;
    const int status = PdfLexReadNumber(&p, text.end(), &n);
    if (c.numberKind == 0) {
      EXPECT_EQ(status, -1) << c.text;
    } else {
      ASSERT_EQ(status, 0) << c.text;
      EXPECT_EQ(n.kind, c.numberKind) << c.text;
      // The kind decides which accessor is valid to compare. The real is checked at float
      // precision, so the expected double is narrowed first.
      if (n.kind == PdfNumber::kReal) {
        EXPECT_FLOAT_EQ(n.AsReal(), static_cast<float>(c.asReal)) << c.text;
      } else {
        EXPECT_EQ(n.AsInt(), c.asInt) << c.text;
      }
    }
  }
}

// The cursor is left on the dot, not behind the whole number, so a caller that goes on reading
// meets ".5" as the next text.
TEST(LexerNumbers, IntRunStopsAtDotAndLeavesIt) {
  Text text("1.5");
  const char* p = text.begin();
  EXPECT_EQ(PdfLexReadInt(&p, text.end()), 1);
  EXPECT_EQ(std::string(p, text.end()), ".5");
}

// A run of 300 digits is refused, yet the cursor still moves behind it, so a caller that ignores
// the failure does not meet the same digits again. The real reader answers 0.0 for the same run.
TEST(LexerNumbers, OverlongRunIsRefused) {
  const std::string run(300, '1');
  Text text(run);
  const char* p = text.begin();
  PdfNumber n;
  EXPECT_EQ(PdfLexReadNumber(&p, text.end(), &n), -1);
  EXPECT_EQ(p, text.end());
  p = text.begin();
  EXPECT_EQ(PdfLexReadReal(&p, text.end()), 0.0);
}

// Switches LC_NUMERIC to a German locale (decimal comma) for one test. When
// the system has none compiled, one is built from the locale sources into a
// private folder and found through LOCPATH.
class DecimalCommaLocale {
 public:
  DecimalCommaLocale() {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because the buffer setlocale returns may be overwritten by the next
    // setlocale call, which follows at once.
    saved_ = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
      active_ = true;
      return;
    }
    const std::filesystem::path dir = vd::test::TestFolder() / "locales";
    std::filesystem::create_directories(dir);
    // localedef may warn and still make the locale: whether it did is what setlocale says.
    if (vd::test::HaveTool("localedef")) {
      vd::test::RunTool({"localedef", "-i", "de_DE", "-f", "UTF-8", (dir / "de_DE.UTF-8").string()});
      // LOCPATH has to be set before the second setlocale call, since that is where the C library
      // looks for the folder just built.
      setenv("LOCPATH", dir.c_str(), 1);
      active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
  }
  // LC_NUMERIC belongs to the whole process, so without this the comma would carry over into tests
  // that run later.
  ~DecimalCommaLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

// Under a decimal comma, strtod would stop at the dot and read "3.25" as 3, and printf would write
// "0,500". Reading and formatting must keep to the dot, because PDF syntax knows no other decimal
// mark.
TEST(LexerNumbers, LocaleWithDecimalCommaDoesNotChangeReading) {
  DecimalCommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
  // Proves that the locale really took effect; otherwise the checks below would pass without
  // testing anything.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  Text text("3.25 [1.5 2]");
  const char* p = text.begin();
  EXPECT_DOUBLE_EQ(PdfLexReadReal(&p, text.end()), 3.25);
  float values[2] = {};
  EXPECT_EQ(PdfLexReadRealArray(values, 2, &p, text.end()), 0);
  EXPECT_FLOAT_EQ(values[0], 1.5f);
  EXPECT_FLOAT_EQ(values[1], 2.0f);
  EXPECT_DOUBLE_EQ(PdfLexStrReal("0.5"), 0.5);
  EXPECT_EQ(PdfFormatReal(0.5, 3), "0.500");
  EXPECT_EQ(PdfFormatReal(-12.25, 2), "-12.25");
  EXPECT_EQ(PdfFormatInt(-42), "-42");
}

// A reference takes three tokens but counts once: "[1 0 R 2 0 R /Name]" has seven tokens and three
// elements. Nested arrays, dictionaries and strings count as one each, and bare R words with no
// numbers before them give 0.
TEST(LexerArrays, CountsElementsWithReferencesAsOne) {
  struct Case {
    const char* text;
    int count;
  };
  const Case cases[] = {{"[1 0 R 2 0 R /Name]", 3}, {"[]", 0}, {"[ [1 2] << /A 1 >> (x) ]", 3},
                        {"[1 2 3", 3},                 // no closing bracket: counted to the end
                        {"[R R R]", 0},               {"", 0}};
  for (const Case& c : cases) {
    Text text(c.text);
    EXPECT_EQ(PdfLexCountArrayItems(text.begin(), text.end()), c.count) << c.text;
  }
}

TEST(LexerArrays, ReadsRealsIntsAndRectangles) {
  Text text("[0 0 612.5 792]");
  const char* p = text.begin();
  float reals[4] = {};
  EXPECT_EQ(PdfLexReadRealArray(reals, 4, &p, text.end()), 0);
  EXPECT_FLOAT_EQ(reals[2], 612.5f);
  EXPECT_EQ(p, text.end());

  p = text.begin();
  PdfNumber rect[4];
  // This reader takes a byte count where its neighbours take an end pointer.
  ASSERT_EQ(PdfLexReadRectNumbers(&p, text.size(), rect), 0);
  EXPECT_EQ(rect[0].kind, PdfNumber::kInteger);
  EXPECT_EQ(rect[2].kind, PdfNumber::kReal);
  EXPECT_EQ(rect[3].AsInt(), 792);

  Text shortRect("[0 0 612]");
  p = shortRect.begin();
  EXPECT_EQ(PdfLexReadRectNumbers(&p, shortRect.size(), rect), -1);
  // The array still held the four numbers of the previous read, so this shows that a failed read
  // resets all of them, including the three that were present in the text.
  for (const PdfNumber& n : rect) EXPECT_EQ(n.kind, PdfNumber::kUnset);

  Text ints("[1 2 /x 4]");
  p = ints.begin();
  // Filled with -1 so that slots the reader never reached can be told from slots it set to 0.
  // Stopping early still returns 0, so the return value does not tell how many numbers were
  // stored.
  int32_t values[4] = {-1, -1, -1, -1};
  EXPECT_EQ(PdfLexReadIntArray(values, 4, &p, ints.end()), 0);
  EXPECT_EQ(values[1], 2);
  EXPECT_EQ(values[2], -1);  // a name is no number: reading stops there

  Text alloc("[1 2.5 3]");
  p = alloc.begin();
  std::unique_ptr<PdfFloatArray> record;
  EXPECT_EQ(PdfLexReadRealArrayAlloc(&record, &p, alloc.end()), 0);
  ASSERT_TRUE(record);
  ASSERT_EQ(record->count, 3);
  EXPECT_FLOAT_EQ(record->items[1], 2.5f);
}

// The third output receives the character code of the keyword, here 'R'. A caller can use it to
// tell a reference from other words that follow two integers.
TEST(LexerValues, ReferencesAndValueKinds) {
  Text ref("12 3 R");
  const char* p = ref.begin();
  int32_t number = 0;
  int16_t generation = 0;
  int32_t third = 0;
  EXPECT_EQ(PdfLexReadRef(&p, ref.end(), &number, &generation, &third), 0);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(generation, 3);
  EXPECT_EQ(third, 'R');

  struct Case {
    const char* text;
    int kind;
    const char* token;
  };
  // Only the third word separates "12 0 R" from "12 0 obj", so the kind depends on looking past
  // the first token, though the token handed back is just "12" in both rows.
  const Case cases[] = {{"12 0 R", kPdfValueRef, "12"},     {"12 0 obj", kPdfValueOther, "12"},
                        {"[1]", kPdfValueArray, "[1]"},     {"<< >>", kPdfValueDict, "<< >>"},
                        {"<41>", kPdfValueHexString, "<41>"}, {"(a)", kPdfValueLiteralString, "(a)"},
                        {"/N", kPdfValueName, "/N"},        {"", kPdfValueOther, ""}};
  for (const Case& c : cases) {
    Text text(c.text);
    p = text.begin();
    const char* start = nullptr;
    size_t n = 0;
    EXPECT_EQ(PdfLexPeekValueKind(&p, text.end(), &start, &n), c.kind) << c.text;
    // Constructing a std::string from a null pointer is not allowed, so a start left null for
    // empty text is replaced by "".
    EXPECT_EQ(std::string(start ? start : "", n), c.token) << c.text;
  }
  EXPECT_EQ(PdfLexPeekValueKind(nullptr, nullptr, nullptr, nullptr), kPdfValueNoArguments);
  // The result 2 means neither word: "truex" must not be taken for "true" with something behind
  // it.
  for (const auto& [word, value] : {std::pair{"true", 1}, std::pair{"false", 0}, std::pair{"truex", 2}}) {
    Text text(word);
    p = text.begin();
    EXPECT_EQ(PdfLexReadBool(&p, text.end()), value) << word;
  }
}

// The search compares whole tokens, and a nested dictionary or a string is one token. That is why
// neither the "/Length" in "/Inner" nor the one in "(/Length)" can match. The value handed back is
// also a single token, so "/Parent 3 0 R" gives only "3".
TEST(LexerKeys, FindsTheFirstEqualTokenAtTopLevel) {
  Text dict("<</Type/Page/Parent 3 0 R/Inner<</Length 9>>/Length 12/Name(/Length)>>");
  size_t n = 0;
  const char* v = PdfLexFindKeyValue(dict.begin(), dict.end(), "/Length", &n);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::string(v, n), "12");  // the nested /Length is never seen
  v = PdfLexFindKeyValue(dict.begin(), dict.end(), "/Parent", &n);
  EXPECT_EQ(std::string(v, n), "3");
  EXPECT_EQ(PdfLexFindKeyValue(dict.begin(), dict.end(), "/Missing", &n), nullptr);
  // The length was 1 from the lookup before, so a miss has to clear it as well as return null.
  EXPECT_EQ(n, 0u);
  std::string copy;
  EXPECT_TRUE(PdfLexFindKeyValueDup(dict.begin(), dict.end(), "/Type", &copy));
  EXPECT_EQ(copy, "/Page");
  const char* found = nullptr;
  Text array("[/A 1 /B 2]");
  EXPECT_EQ(PdfLexFindKey(array.begin(), array.end(), &found, "/B"), 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(found, 2), "/B");
  Text cut("<</Length");  // key at the very end: no value, no overrun
  v = PdfLexFindKeyValue(cut.begin(), cut.end(), "/Length", &n);
  EXPECT_EQ(n, 0u);
}

// Runs the text lookup and the hash lookup side by side over the listed operators: both must give
// the same code, and no two operators may share one.
TEST(LexerOperators, HashAndNameLookupAgree) {
  const char* all[] = {"Tc", "Tw", "Tz", "TL", "Tf", "Tr", "Ts", "BT", "ET", "Td", "TD", "Tm", "T*", "W",  "W*",
                       "cm", "i",  "J",  "d",  "j",  "w",  "M",  "gs", "g",  "G",  "rg", "RG", "k",  "K",  "cs",
                       "CS", "sc", "SC", "SCN", "ri", "Tj", "'", "\"", "TJ", "Do", "BI", "EI", "q",  "Q",  "scn",
                       "m",  "l",  "c",  "v",  "y",  "re", "h",  "n",  "s",  "S",  "f",  "F",  "f*", "F*", "b",
                       "B",  "b*", "B*", "sh", "d0", "d1"};
  // Indexed by operator code, so the codes must stay below 70; raise the size when higher ones are
  // added.
  std::vector<bool> seen(70, false);
  for (const char* op : all) {
    const int code = PdfLexOperatorCode(op);
    ASSERT_NE(code, kPdfOpOther) << op;
    EXPECT_EQ(PdfLexOperatorCodeHash(op, std::strlen(op)), code) << op;
    EXPECT_FALSE(seen[static_cast<size_t>(code)]) << op;
    seen[static_cast<size_t>(code)] = true;
  }
  EXPECT_EQ(PdfLexOperatorCodeHash("SCN", 3), 35);
  EXPECT_EQ(PdfLexOperatorCodeHash("scn", 3), 47);
  EXPECT_EQ(PdfLexOperatorCodeHash("SCNX", 4), 35);  // only three bytes take part
  EXPECT_EQ(PdfLexOperatorCode("SCNX"), kPdfOpOther);
  // Words without a code of their own, an empty word and bytes above 0x7F must all end in
  // kPdfOpOther in both lookups instead of colliding with a listed operator.
  for (const char* other : {"BDC", "BMC", "EMC", "MP", "DP", "BX", "EX", "ID", "1", "", "\xC3\xA9"}) {
    EXPECT_EQ(PdfLexOperatorCodeHash(other, std::strlen(other)), kPdfOpOther) << other;
    EXPECT_EQ(PdfLexOperatorCode(other), kPdfOpOther) << other;
  }
}

// The named codes are the ones the lookups give for the operators' texts.
TEST(LexerOperators, NamedCodesMatchTheLookups) {
  EXPECT_EQ(PdfLexOperatorCode("Do"), static_cast<int>(PdfOp::kPaintXObject));
  EXPECT_EQ(PdfLexOperatorCode("BT"), static_cast<int>(PdfOp::kBeginText));
  EXPECT_EQ(PdfLexOperatorCodeHash("scn", 3), static_cast<int>(PdfOp::kSetFillColorN));
  EXPECT_EQ(PdfLexOperatorCode("F*"), static_cast<int>(PdfOp::kFillEvenOddObsolete));
  EXPECT_EQ(PdfLexOperatorCode("\""), static_cast<int>(PdfOp::kSetSpacingNextLineShowText));
  EXPECT_EQ(PdfLexOperatorCode("BDC"), static_cast<int>(PdfOp::kOther));
}

// Offsets and counts can be checked by hand: "1 0 R /A (b c)" has five tokens because the string
// is one, and the second "startxref" begins at byte 15. A depth of 100 means that the text does
// not begin with a dictionary, and "<<<" gives 2 because its two overlapping pairs both count.
TEST(LexerText, HelpersOverShortTexts) {
  EXPECT_EQ(PdfLexStrInt("  42 0 R"), 42);
  EXPECT_EQ(PdfLexStrInt(""), 0);
  EXPECT_EQ(PdfLexStrTokenCompare("/Abc x", "/Abc"), 0);
  EXPECT_EQ(PdfLexStrTokenCompare("/Ab", "/Abc"), -1);
  EXPECT_EQ(PdfLexStrTokenCompare("/\xE9", "/a"), 1);  // bytes compare unsigned
  EXPECT_EQ(PdfLexCountTokens("1 0 R /A (b c)"), 5);
  EXPECT_EQ(PdfLexCountBracketTokens("[1 2 3]"), 3);
  EXPECT_EQ(PdfLexSplitTokens("/A [1 2] (x y)"), (std::vector<std::string>{"/A", "[1 2]", "(x y)"}));
  EXPECT_EQ(PdfLexDictDepth("<< /A << >> >>"), 0);
  EXPECT_EQ(PdfLexDictDepth("<< /A << >>"), 1);
  EXPECT_EQ(PdfLexDictDepth("[ ]"), 100);
  EXPECT_EQ(PdfLexDictDepth("<<<"), 2);
  const std::string file = "x startxref 10 startxref 99 %%EOF";
  const char* last = PdfMemFindLast(file.data(), file.size(), "startxref", 9);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last - file.data(), 15);
  EXPECT_EQ(PdfMemFind(file.data(), "startxref", file.size()) - file.data(), 2);
  EXPECT_EQ(PdfMemFind(file.data(), "missing", file.size()), nullptr);
  EXPECT_EQ(PdfMemFindLast(file.data(), 3, "startxref", 9), nullptr);
}

// Capacity includes the terminator: with 5 bytes, "/LongName" is stored as "/Lon" and a NUL, and
// with 1 byte only the NUL fits. The returned position depends on the text alone, not on how much
// was copied.
TEST(LexerText, TokenCopiesAreCutToTheBufferAndTerminated) {
  struct Case {
    const char* text;
    size_t capacity;
    const char* copied;
    size_t after;  // offset of the returned position
  };
  const Case cases[] = {
      {"  /Helv 12 Tf", 32, "/Helv", 7},
      {"(a b) rest", 32, "(a b)", 5},
      {"<< /A 1 >> x", 32, "<< /A 1 >>", 10},
      {"/LongName x", 5, "/Lon", 9},  // cut, yet the scan still moves past the whole token
      {"/A", 1, "", 2},
      {"   ", 8, "", 3},
      {"{x", 8, "{", 1},
  };
  for (const Case& c : cases) {
    // Filled with 'Z' so that a terminator found later must have been written by the call.
    std::vector<char> buf(c.capacity, 'Z');
    size_t n = 99;
    const char* p = PdfLexStrTokenCopy(c.text, buf, &n);
    EXPECT_STREQ(buf.data(), c.copied) << c.text;
    EXPECT_EQ(n, std::strlen(c.copied)) << c.text;
    EXPECT_EQ(p - c.text, static_cast<std::ptrdiff_t>(c.after)) << c.text;

    std::vector<char> buf2(c.capacity, 'Z');
    p = PdfLexBufTokenCopy(c.text, std::strlen(c.text), buf2, &n);
    EXPECT_STREQ(buf2.data(), c.copied) << c.text;
    EXPECT_EQ(p - c.text, static_cast<std::ptrdiff_t>(c.after)) << c.text;

    std::string dup;
    p = PdfLexStrTokenDup(c.text, &dup);
    EXPECT_EQ(p - c.text, static_cast<std::ptrdiff_t>(c.after)) << c.text;
    // The string copy knows no capacity and holds the whole token, so it can match the expected
    // text only in rows where the buffer did not cut it.
    if (c.capacity > 16) {
      EXPECT_EQ(dup, c.copied) << c.text;
    }
  }
  // The bounded form never reads past its length, even without a terminator.
  const char unterminated[4] = {'/', 'A', 'B', 'C'};
  char out[8];
  size_t n = 0;
  EXPECT_EQ(PdfLexBufTokenCopy(unterminated, 2, out, &n), unterminated + 2);
  EXPECT_STREQ(out, "/A");
  // An empty buffer receives nothing; a null text gives an empty token.
  const char* two = "/A";
  EXPECT_EQ(PdfLexBufTokenCopy(two, 2, std::span<char>(), &n), two + 2);
  EXPECT_EQ(n, 0u);
  out[0] = 'Z';
  EXPECT_EQ(PdfLexBufTokenCopy(nullptr, 5, out, &n), nullptr);
  EXPECT_STREQ(out, "");
}

// With a null output the function only measures: "a(b)\" has five bytes, three of which need a
// backslash, hence 8. Control characters become two bytes each. A null source or a negative length
// gives 5.
TEST(LexerEscape, EscapesAndMeasures) {
  const char src[] = "a(b)\\";
  EXPECT_EQ(PdfEscapeString(nullptr, src, 5), 8);
  char out[16] = {};
  EXPECT_EQ(PdfEscapeString(out, "\b\t\n\f\r", 5), 10);
  EXPECT_STREQ(out, "\\b\\t\\n\\f\\r");
  EXPECT_EQ(PdfEscapeString(nullptr, nullptr, 3), 5);
  EXPECT_EQ(PdfEscapeString(out, "x", -1), 5);
}

}  // namespace
}  // namespace folvex
