// The record of what fonts' reading and drawing decode: each object is
// charged once however often it is decoded, new objects are refused once
// the budget is spent (and stay refused), a failed object is not tried
// again, and a stream without an object number pays every time.
#include "folvex/cos/file/draw_decodes.h"

#include <gtest/gtest.h>

#include <vector>

namespace folvex {
namespace {

constexpr int kRefused = -1;

// Decodes object number under record, giving bytes; counts the decodings.
int Decode(PdfDrawDecodes* record, int32_t number, uint64_t bytes, int* decodings, bool failed = false) {
  return PdfDrawDecode(record, number, kRefused, [&] {
    ++*decodings;
    return PdfDrawDecodeResult{failed ? 1 : 0, bytes, failed};
  });
}

TEST(DrawDecodes, ChargesEachObjectOnceAndStopsNewOnesAtTheLimit) {
  PdfDrawDecodes record;
  record.SetLimit(100);
  int decodings = 0;
  // The same object decoded again and again is paid for once.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Decode(&record, 7, 60, &decodings), 0);
  EXPECT_EQ(decodings, 10);
  EXPECT_EQ(record.Spent(), 60u);
  // A second object overdraws the budget; a third is refused, and stays
  // refused, while the two paid for still decode.
  EXPECT_EQ(Decode(&record, 8, 60, &decodings), 0);
  EXPECT_EQ(Decode(&record, 9, 1, &decodings), kRefused);
  record.SetLimit(1000);
  EXPECT_EQ(Decode(&record, 9, 1, &decodings), kRefused);
  record.SetLimit(100);
  EXPECT_EQ(Decode(&record, 7, 60, &decodings), 0);
  EXPECT_EQ(Decode(&record, 8, 60, &decodings), 0);
  EXPECT_EQ(record.Spent(), 120u);
  EXPECT_EQ(decodings, 13);
}

TEST(DrawDecodes, FailedObjectsAreNotTriedAgainAndUnnamedStreamsPayEachTime) {
  PdfDrawDecodes record;
  record.SetLimit(100);
  int decodings = 0;
  EXPECT_EQ(Decode(&record, 5, 10, &decodings, true), 1);
  EXPECT_EQ(Decode(&record, 5, 10, &decodings, true), kRefused);
  EXPECT_EQ(decodings, 1);
  // No object number to remember: charged on every decoding until the
  // budget is spent, then refused.
  std::vector<int> results;
  for (int i = 0; i < 12; ++i) results.push_back(Decode(&record, 0, 20, &decodings));
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, 0, kRefused, kRefused, kRefused, kRefused, kRefused, kRefused,
                                       kRefused}));
  EXPECT_EQ(record.Spent(), 110u);
  // Without a record nothing is charged or refused.
  EXPECT_EQ(Decode(nullptr, 0, 20, &decodings), 0);
}

}  // namespace
}  // namespace folvex
