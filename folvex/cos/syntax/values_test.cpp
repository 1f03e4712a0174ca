/*
 * Checks the value records through their public functions: number conversion by kind, the
 * ownership and comparison of byte strings, and the filling of references and identifiers. Outputs
 * are reused or preset within a test, so that a call which leaves them alone can be told from one
 * which writes.
 */
#include "folvex/cos/syntax/values.h"

#include <gtest/gtest.h>

#include "folvex/cos/status.h"

namespace folvex {
namespace {

TEST(Values, NumbersToFloats) {
  float f = 7.0f;
  EXPECT_EQ(PdfNumberToFloat(PdfNumber::Integer(-3), &f), 0);
  EXPECT_FLOAT_EQ(f, -3.0f);
  EXPECT_EQ(PdfNumberToFloat(PdfNumber::Real(2.5f), &f), 0);
  EXPECT_FLOAT_EQ(f, 2.5f);
  EXPECT_EQ(PdfNumberToFloat(PdfNumber{PdfNumber::kNull, 0}, &f), 0);
  EXPECT_FLOAT_EQ(f, 2.5f);  // null leaves the output alone
  // The last entry carries 9 in its value word, yet must give 0.0 because its kind is null.
  const PdfNumber four[4] = {PdfNumber::Integer(1), PdfNumber::Real(0.5f), PdfNumber{}, PdfNumber{PdfNumber::kNull, 9}};
  float out[4];
  EXPECT_EQ(PdfNumbersToFloats(four, out), 0);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  EXPECT_FLOAT_EQ(out[2], 0.0f);
  EXPECT_FLOAT_EQ(out[3], 0.0f);
  EXPECT_EQ(PdfNumbersToFloats(nullptr, out), kPdfBadArgument);
}

TEST(Values, BytesSetCompareAndEmpty) {
  PdfBytes a;
  PdfBytes b;
  EXPECT_EQ(PdfBytesSet(&a, 3, "abc"), 0);
  EXPECT_EQ(a.length, 3u);
  // Index 3 is still inside the buffer, which has one char more than the length.
  EXPECT_EQ(a.data[3], '\0');
  EXPECT_EQ(PdfBytesSetString(&b, "abc"), 0);
  EXPECT_TRUE(PdfBytesEqual(&a, &b));
  EXPECT_EQ(PdfBytesSet(&b, 2, "ab"), 0);
  EXPECT_FALSE(PdfBytesEqual(&a, &b));
  EXPECT_TRUE(PdfBytesEqual(nullptr, nullptr));
  EXPECT_FALSE(PdfBytesEqual(&a, nullptr));
  // With a null source the length of 5 is ignored and the earlier bytes are released.
  EXPECT_EQ(PdfBytesSet(&a, 5, nullptr), 0);
  EXPECT_EQ(a.length, 0u);
  EXPECT_EQ(a.data, nullptr);
}

TEST(Values, ObjectReferencesAndIdsAreFilledWhole) {
  // Every field starts at 9, so one that is not filled shows up below.
  PdfObjRef ref{9, 9, 9, 9};
  EXPECT_EQ(PdfObjRefInit(&ref, 12, -1, 4096, 1), &ref);
  EXPECT_EQ(ref.number, 12);
  // A generation of -1 has the same 16 bits as 65535.
  EXPECT_EQ(static_cast<uint16_t>(ref.generation), 65535);
  EXPECT_EQ(ref.offset, 4096);
  EXPECT_EQ(ref.state, 1);
  EXPECT_EQ(PdfObjRefInit(nullptr, 1, 0, 0, 0), nullptr);
  PdfObjId id;
  PdfObjIdSet(&id, 1, 0xFFFFFFFFu, 3);
  EXPECT_EQ(id.words[0], 1u);
  EXPECT_EQ(id.words[1], 0xFFFFFFFFu);
  EXPECT_EQ(id.words[2], 3u);
  PdfObjIdSet(nullptr, 1, 2, 3);  // nothing to fill, nothing touched
}

}  // namespace
}  // namespace folvex
