// SimScanner scripts: what each statement makes, and bad scripts refused
// with the line named and nothing half-read.
#include "imagingkit/scanner/sim_script.h"

#include <gtest/gtest.h>

#include <random>

#include "imagingkit/scanner/scanner_limits.h"

namespace vd::scanner {
namespace {

// Runs all five statements in one script, mixed with comments, a CRLF line end and quoted words,
// then checks the resulting fields.
TEST(SimScript, StatementsDescribeTheFeeder) {
  SimScript s;
  std::string error;
  ASSERT_TRUE(ParseSimScript(
      "# a comment line\n"
      "name \"ACME \\\"Quoted\\\" S-1\"   # trailing comment\n"
      "feeder-bits 1\r\n"
      "sheets 2 kind=colour\n"
      "sheet separation barcode=6:\"A B#C\"@10,20 barcode=3:X imprint=\"0001\"\n"
      "sheet separation=mark back.barcode=1:BACK back.blank\n"
      "sheet blank jam\n"
      "sheet fault=cover front.blank\n"
      "sheets 0\n"
      "empty-query paper-out\n",
      s, error))
      << error;
  EXPECT_EQ(s.name, "ACME \"Quoted\" S-1");
  EXPECT_EQ(s.feeder_bits, 1);
  EXPECT_EQ(s.empty_query, PIX_ERR_PAPER_OUT);
  // 2 + 1 + 1 + 1 + 1 + 0 sheets, the last from "sheets 0". It is an ASSERT because the checks
  // below index up to sheets[5].
  ASSERT_EQ(s.sheets.size(), 6u);
  EXPECT_EQ(s.sheets[0].kind, SimPageKind::colour);
  EXPECT_EQ(s.sheets[0], s.sheets[1]);
  const SimSheet& sep = s.sheets[2];
  EXPECT_EQ(sep.separation, SimSeparation::stop);
  ASSERT_EQ(sep.front.barcodes.size(), 2u);
  // The space and the '#' survive because they stand inside quotes; the position after the closing
  // quote still belongs to the same word.
  EXPECT_EQ(sep.front.barcodes[0], (SimResult{true, 6, 10, 20, "A B#C"}));
  // Without @X,Y the position is 0,0.
  EXPECT_EQ(sep.front.barcodes[1], (SimResult{true, 3, 0, 0, "X"}));
  EXPECT_EQ(sep.imprint, "0001");
  EXPECT_EQ(s.sheets[3].separation, SimSeparation::mark);
  EXPECT_TRUE(s.sheets[3].back.blank);
  // back.blank must not touch the front; the plain "blank" of the next sheet sets both sides.
  EXPECT_FALSE(s.sheets[3].front.blank);
  ASSERT_EQ(s.sheets[3].back.barcodes.size(), 1u);
  EXPECT_TRUE(s.sheets[4].front.blank && s.sheets[4].back.blank);
  EXPECT_EQ(s.sheets[4].fault, SimFault::jam);
  EXPECT_EQ(s.sheets[5].fault, SimFault::cover_open);
  EXPECT_TRUE(s.sheets[5].front.blank);
  EXPECT_FALSE(s.sheets[5].back.blank);
}

// Each case must fail with its own message and leave a result object that was filled beforehand as
// it was.
TEST(SimScript, BadScriptsNameTheLineAndLeaveTheResultAlone) {
  struct Case {
    // A std::string and not a char pointer, because one case holds a NUL byte that would otherwise
    // cut it short.
    std::string text;
    const char* expected;  // part of the error
  };
  // One byte over the limit, the shortest text that must be refused.
  const std::string too_long_text(kMaxScriptText + 1, 'x');
  const Case cases[] = {
      {"frobnicate 1", "line 1: unknown statement"},
      {"sheets 2\nsheet colour", "line 2: unknown sheet option"},
      {"sheets -1", "sheets needs a count"},
      {"sheets 1x", "sheets needs a count"},
      {"sheets 99999999999999999999", "sheets needs a count"},
      {"sheets 100000\nsheet", "line 2: more than"},
      {"sheet barcode=9:X", "type from 1 to 6"},
      {"sheet barcode=6:", "barcode text is empty"},
      {"sheet barcode=6", "TYPE:TEXT"},
      {"sheet barcode=6:A@1", "position"},
      {"sheet barcode=6:A@1,-2", "position"},
      {"sheet kind=sepia", "kind must be"},
      {"sheet separation=maybe", "separation must be"},
      {"sheet fault=fire", "fault must be"},
      {"sheet back.kind=bw", "unknown back-side option"},
      {"name \"open", "unterminated"},
      {"name", "name needs one text"},
      {"feeder-bits 70000", "feeder-bits"},
      {"empty-query", "empty-query needs"},
      {"empty-query jam", "empty-query needs"},
      {"empty-query paper-out paper-out", "empty-query needs"},
      {"sheet imprint=" + too_long_text, "text longer than"},
      {std::string("sheet\0", 6), "NUL"},
      {std::string(kMaxScriptBytes + 1, '#'), "script larger than"},
  };
  for (const auto& c : cases) {
    // Shortened because the case for the script limit would otherwise print its whole text.
    SCOPED_TRACE(c.text.substr(0, 60));
    SimScript s;
    // Values that differ from a default SimScript, so both a partial write and a reset to the
    // defaults would show.
    s.name = "unchanged";
    s.sheets.resize(1);
    std::string error;
    EXPECT_FALSE(ParseSimScript(c.text, s, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(s.name, "unchanged");
    EXPECT_EQ(s.sheets.size(), 1u);
  }
  // Too many barcodes on one side.
  std::string many = "sheet";
  // The loop includes kMaxScriptResults itself and so writes one barcode more than a side may
  // hold.
  for (int i = 0; i <= kMaxScriptResults; ++i) many += " barcode=1:B" + std::to_string(i);
  SimScript s;
  std::string error;
  EXPECT_FALSE(ParseSimScript(many, s, error));
  EXPECT_NE(error.find("too many barcodes"), std::string::npos);
}

// Damaged scripts: deterministic mutations of good ones either parse into a
// script within the limits or fail with an error and leave the result alone.
TEST(SimScript, MutatedScriptsNeverEscapeTheLimits) {
  // The last seed sits at the edge: feeder-bits has its largest value and the sheet count is one
  // below the limit, so a single edit can push either over.
  const std::string seeds[] = {
      "name \"X\"\nsheets 3 kind=colour\nsheet separation=stop barcode=6:\"A\"@1,2\n",
      "sheet back.barcode=1:B back.blank imprint=\"0001\"\nsheet jam\nsheet fault=io\n",
      "feeder-bits 65535\nsheets 99999\n",
  };
  // A fixed seed, and the standard fixes the output of mt19937, so a failing mutation comes back
  // on the next run.
  std::mt19937 rng(4711);
  for (int i = 0; i < 4000; ++i) {
    std::string text = seeds[rng() % std::size(seeds)];
    const int edits = 1 + static_cast<int>(rng() % 6);
    // An erase can empty the text; the check keeps the modulo below from dividing by zero.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const size_t at = rng() % text.size();
      switch (rng() % 4) {
        case 0: text[at] = static_cast<char>(rng()); break;
        case 1: text.erase(at, 1 + rng() % 4); break;
        // Repeats up to 12 bytes from the start of the text, which can double a statement or run
        // words together.
        case 2: text.insert(at, text.substr(0, std::min<size_t>(at, 12))); break;
        // The literal has 11 characters, so index 11 picks its terminating NUL and the NUL check
        // gets exercised too.
        default: text.insert(at, 1, "\"=@,:#\n\\ 9-"[rng() % 12]); break;
      }
    }
    SimScript out;
    out.name = "before";
    std::string error;
    // Either outcome is fine for a mutated script; what is checked is that success stays within
    // the limits and failure has an error text and no effect on `out`.
    if (ParseSimScript(text, out, error)) {
      EXPECT_LE(out.sheets.size(), static_cast<size_t>(kMaxScriptSheets));
      EXPECT_LE(out.name.size(), kMaxScriptText);
      for (const auto& sheet : out.sheets) {
        EXPECT_LE(sheet.front.barcodes.size(), static_cast<size_t>(kMaxScriptResults));
        for (const auto& b : sheet.front.barcodes) {
          EXPECT_GE(b.barcode_type, 1);
          EXPECT_LE(b.barcode_type, 6);
          EXPECT_FALSE(b.text.empty());
        }
      }
    } else {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(out.name, "before");
    }
  }
}

}  // namespace
}  // namespace vd::scanner
