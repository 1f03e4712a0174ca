/*
 * Fills a ResultCollector, takes its blocks and compares them byte for byte with the expected
 * layout, then checks the list limits and the trimming of texts. Bytes turns a handle into a plain
 * vector, so the expectations leave out the size header.
 */
#include "filters/kestrel/result_collector.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "filters/kestrel/kestrel_limits.h"

namespace {

using kestrel::ResultCollector;

// The block behind a handle, after its 8-byte size header.
std::vector<uint8_t> Bytes(const kestrel::BlockHandle& handle) {
  // The handle must not be null. The result is a copy, so it outlives a block passed in as a
  // temporary.
  const auto* base = static_cast<const uint8_t*>(handle.get());
  uint64_t size = 0;
  // Starts at the highest byte because the size is stored little-endian.
  for (int i = 7; i >= 0; --i) size = size << 8 | base[i];
  return {base + 8, base + 8 + size};
}

TEST(ResultCollector, BarcodeBlockLayout) {
  ResultCollector c;
  ASSERT_TRUE(c.AddBarcode(0x01020304, -2, "A1"));
  ASSERT_TRUE(c.AddBarcode(7, 8, ""));
  const auto block = c.TakeBarcodeBlock();
  ASSERT_NE(block, nullptr);
  // The first text stands at 4 + 12 = 16 and takes 3 bytes, so the next entry starts at 19 and its
  // text at 19 + 12 = 31. An empty barcode text keeps its entry, unlike an empty imprinter text.
  const std::vector<uint8_t> expected = {
      2, 0, 0, 0,                                          // N
      4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 16, 0, 0, 0,     // x, y, offset of the text
      'A', '1', 0,                                         // text at 16
      7, 0, 0, 0, 8, 0, 0, 0, 31, 0, 0, 0,                 // second entry at 19
      0,                                                   // empty text at 31
      0, 0, 0, 0};                                         // end at 32
  EXPECT_EQ(Bytes(block), expected);
  EXPECT_EQ(c.BarcodeCount(), 0u) << "the list is emptied";
}

TEST(ResultCollector, TextBlockLayout) {
  ResultCollector c;
  ASSERT_TRUE(c.AddText("0001"));
  ASSERT_TRUE(c.AddText("X"));
  const auto block = c.TakeTextBlock();
  ASSERT_NE(block, nullptr);
  // The first text fills bytes 8 to 12, the second offset 13 to 16, so its text is at 17.
  const std::vector<uint8_t> expected = {2, 0, 0, 0, 8, 0, 0, 0, '0', '0', '0', '1', 0,
                                         17, 0, 0, 0, 'X', 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(block), expected);
  EXPECT_EQ(Bytes(block).size(), 4u * 2 + 8 + 5 + 2);
}

TEST(ResultCollector, PageLimitsAndTextBounds) {
  ResultCollector c;
  for (std::size_t i = 0; i <= kestrel::kMaxBarcodesPerPage; ++i) {
    EXPECT_TRUE(c.AddBarcode(0, static_cast<int32_t>(i), std::to_string(i)));
  }
  EXPECT_EQ(c.BarcodeCount(), kestrel::kMaxBarcodesPerPage) << "the 201st is ignored";
  for (std::size_t i = 0; i <= kestrel::kMaxTextsPerPage; ++i) EXPECT_TRUE(c.AddText("t"));
  EXPECT_EQ(c.TextCount(), kestrel::kMaxTextsPerPage) << "the 11th is ignored";
  // Without this the full text list would ignore the texts added below.
  c.Clear();

  EXPECT_TRUE(c.AddText(""));
  EXPECT_EQ(c.TextCount(), 0u) << "an empty text is ignored";
  // 78 bytes and a two-byte character: the character would end past the
  // 79 bytes a text keeps, so it goes whole.
  const std::string longText = std::string(78, 'a') + "\xC3\xA9" + "tail";
  c.AddText(longText);
  // The explicit length carries the NUL and the bytes behind it into the call.
  c.AddBarcode(0, 0, std::string("ab\0cd", 5));
  const auto texts = Bytes(c.TakeTextBlock());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(texts.data()) + 8), std::string(78, 'a'));
  const auto codes = Bytes(c.TakeBarcodeBlock());
  EXPECT_EQ(codes.size(), 12u + 8 + 3) << "a text ends at its first NUL";
}

}  // namespace
