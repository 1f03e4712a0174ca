// Destinations read and formatted back: every fit kind, null and remote
// pages, names not in the table, and values given in other forms.
#include <gtest/gtest.h>

#include "folvex/structure/dest.h"

namespace folvex {
namespace {

// A row runs through PdfDestRead and then PdfDestFormat: the text must give this page index and
// fit code, and the record must format back to the last column. A page found in the list changes
// its number there, while a page outside it keeps its text.
struct DestCase {
  const char* text;
  int32_t page;
  int32_t fit;
  const char* formatted;  // with page 0 written as "7 0 R"
};

TEST(Dest, EveryFitKindReadsAndFormatsBackAsRead) {
  PdfStructRead read;
  // Objects 12 and 20 are pages 0 and 1 of the file read, and the output numbers them 7 and 8, so
  // a page reference copied through unchanged fails the comparison.
  read.pageIndex = {{12, 0}, {20, 1}};
  PdfPageList pages;
  for (int32_t number : {7, 8}) {
    auto page = std::make_unique<PdfPage>();
    page->ref.number = number;
    pages.items.push_back(std::move(page));
  }
  const DestCase cases[] = {
      {"[12 0 R /XYZ 0 792 null]", 0, 1, "[7 0 R /XYZ 0 792 null]"},
      {"[20 0 R /Fit]", 1, 2, "[8 0 R /Fit]"},
      {"[12 0 R /FitH 595.2]", 0, 3, "[7 0 R /FitH 595.2]"},
      {"[12 0 R /FitV -0.25]", 0, 4, "[7 0 R /FitV -0.25]"},
      {"[12 0 R /FitR 1 2.5 3 4]", 0, 5, "[7 0 R /FitR 1 2.5 3 4]"},
      {"[12 0 R /FitB]", 0, 6, "[7 0 R /FitB]"},
      {"[12 0 R /FitBH 10]", 0, 7, "[7 0 R /FitBH 10]"},
      {"[12 0 R /FitBV 10]", 0, 8, "[7 0 R /FitBV 10]"},
      {"[null /Fit]", -1, 2, "[null /Fit]"},
      {"[3 /Fit]", -1, 2, "[3 /Fit]"},                  // a page of another file, by number
      {"[99 0 R /Fit]", -1, 2, "[99 0 R /Fit]"},        // no page of the list: kept as named
      {"[12 0 R /FitZ 1 2]", 0, -1, "[7 0 R /FitZ 1 2]"},  // not in the table: kept whole
      {"[12 0 R]", 0, 0, "[7 0 R]"},
  };
  for (const DestCase& c : cases) {
    SCOPED_TRACE(c.text);
    PdfDest dest;
    ASSERT_TRUE(PdfDestRead(read, c.text, &dest));
    EXPECT_EQ(dest.page, c.page);
    EXPECT_EQ(dest.fit, c.fit);
    // pageText is passed back unmapped, so "99 0 R" must come out as it went in.
    EXPECT_EQ(PdfDestFormat(dest, &pages, dest.pageText), c.formatted);
  }
  PdfDest xyz;
  // The operands of /XYZ are left, top and zoom, in that order; a written null reads as kNull.
  ASSERT_TRUE(PdfDestRead(read, "[12 0 R /XYZ 5 792 null]", &xyz));
  EXPECT_EQ(xyz.left.kind, PdfNumber::kInteger);
  EXPECT_EQ(xyz.top.AsInt(), 792);
  EXPECT_EQ(xyz.zoom.kind, PdfNumber::kNull);
  PdfDest fitR;
  ASSERT_TRUE(PdfDestRead(read, "[12 0 R /FitR 1 2.5 3 4]", &fitR));
  // The order is left, bottom, right, top. Four different numbers make a swapped pair show.
  EXPECT_EQ(fitR.left.AsInt(), 1);
  EXPECT_EQ(fitR.bottom.AsReal(), 2.5f);
  EXPECT_EQ(fitR.right.AsInt(), 3);
  EXPECT_EQ(fitR.top.AsInt(), 4);
}

TEST(Dest, ValuesOfEveryFormAreTold) {
  PdfStructRead read;
  read.pageIndex = {{12, 0}};
  struct ValueCase {
    const char* text;
    bool read;
    int32_t kind;
  };
  // A lone "[" already counts as an explicit array, while a number or a dictionary is refused.
  const ValueCase cases[] = {
      {"[12 0 R /Fit]", true, kPdfDestExplicit}, {"/chapter", true, kPdfDestNamed},
      {"(chapter)", true, kPdfDestNamed},        {"<6368>", true, kPdfDestNamed},
      {"42", false, 0},                          {"<< /D [12 0 R /Fit] >>", false, 0},
      {"", false, 0},                            {"[", true, kPdfDestExplicit},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.text);
    PdfDestValue value;
    EXPECT_EQ(PdfDestValueRead(read, c.text, &value), c.read);
    // The kind is compared only for values that were read.
    if (c.read) {
      EXPECT_EQ(value.kind, c.kind);
    }
  }
}

TEST(Dest, FitNamesAreComparedWhole) {
  EXPECT_EQ(PdfDestFitCode("/XYZ"), 1);
  EXPECT_EQ(PdfDestFitCode("/FitBV"), 8);
  // A prefix, a longer name and a name without its slash must all miss the table.
  EXPECT_EQ(PdfDestFitCode("/Fi"), -1);
  EXPECT_EQ(PdfDestFitCode("/FitBVX"), -1);
  EXPECT_EQ(PdfDestFitCode("FitB"), -1);
}

}  // namespace
}  // namespace folvex
