/*
 * Pins the byte layout of the client-API blocks and the refusals of their decoders. Layout tests
 * encode a block and read its numbers back with At32, so the offsets are checked without help from
 * the decoders, and then in part decode it again. Refusal tests start from a good block, change
 * one thing in a copy and expect the decoder to turn it down. Sizes are asserted before the bytes
 * are read, because At32 and the raw string reads do no bounds check. The tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "vorta3/api/protocol/vtapi_blocks.h"

namespace vorta3::api {
namespace {

// Copies the bytes as they lie, which also works at an offset that is not aligned. The value is in
// the machine's own byte order, so the expected numbers hold on a little-endian host.
uint32_t At32(const std::vector<uint8_t>& b, std::size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Two entries of three characters: the table ends at 12 + 2 x 12 = 36, the texts take 36 to 43,
// and the block has 36 + 10 = 46 bytes. The request size of 99 must not show up, since the list
// was built.
TEST(VtApiBlocksTest, ResolutionListLayout) {
  const std::vector<ListEntry> entries = {{200, "200"}, {300, "300"}};
  const std::vector<uint8_t> block = EncodeListInfo(entries, true, 99);
  ASSERT_EQ(block.size(), 46u);
  // A 32-bit read of an entry's number takes in the two bytes behind it as well, so 200 and 300
  // also prove those are zero.
  struct Field {
    std::size_t at;
    uint32_t value;
    const char* what;
  } fields[] = {
      {0, 2, "nCount"},           {4, 36, "dwSize = 4 + 2 x (13 + 3)"},
      {8, 12, "first entry"},     {12, 200, "entry 0 num (+2 zero bytes)"},
      {16, 3, "entry 0 dwlen"},   {20, 36, "entry 0 text"},
      {24, 300, "entry 1 num"},   {28, 3, "entry 1 dwlen"},
      {32, 40, "entry 1 text"},
  };
  for (const Field& f : fields) EXPECT_EQ(At32(block, f.at), f.value) << f.what;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + 36)), "200");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + 40)), "300");
  // The last text and its NUL end at 44; the two bytes left over must be zero.
  EXPECT_EQ(block[44], 0);
  EXPECT_EQ(block[45], 0);
  std::vector<ListEntry> back;
  uint32_t size = 0;
  // The same block through the reader: it must give back the size in the header and both entries
  // in their order.
  ASSERT_TRUE(DecodeListInfo(block, back, size));
  EXPECT_EQ(size, 36u);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].num, 300);
  EXPECT_EQ(back[1].text, "300");
}

TEST(VtApiBlocksTest, ListThatCouldNotBeBuiltKeepsTheRequestSize) {
  // With `built` false the request's size is only echoed at offset 4. The block is the 12-byte
  // header and ten more bytes, 22 in all.
  const std::vector<uint8_t> block = EncodeListInfo({}, false, 0x7FFFFFF0);
  EXPECT_EQ(At32(block, 0), 0u);
  EXPECT_EQ(At32(block, 4), 0x7FFFFFF0u);
  EXPECT_EQ(block.size(), 22u) << "the block never grows with a size the client claims";
}

TEST(VtApiBlocksTest, ListWithBadOffsetsIsRefused) {
  // One entry with "abc" makes 30 bytes: its length is at 16, its text offset (24) at 20 and the
  // text at 24.
  std::vector<uint8_t> block = EncodeListInfo(std::vector<ListEntry>{{1, "abc"}}, true, 0);
  std::vector<ListEntry> out;
  uint32_t size = 0;
  // Each case breaks another check. 30 bytes have room for one entry and not 1000; the huge offset
  // is already past the block; a length of 100 does not fit in the 6 bytes behind offset 24.
  struct Case {
    std::size_t at;
    uint32_t value;
    const char* what;
  } cases[] = {
      {0, 1000, "count past the block"},
      {20, 0xFFFFFFF0u, "text offset past the block"},
      {16, 100, "length past the block"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that only one field is wrong at a time and no earlier change
    // can cause the refusal.
    std::vector<uint8_t> bad = block;
    std::memcpy(bad.data() + c.at, &c.value, 4);
    EXPECT_FALSE(DecodeListInfo(bad, out, size)) << c.what;
  }
}

TEST(VtApiBlocksTest, TagInfoAnswerLayout) {
  TagInfo info;
  info.dwSize = 28;
  info.dwTagID = 282;
  // A negative number must survive its way through the unsigned 32-bit field.
  info.lValue = -7;
  info.nIndex = 3;
  info.lNum = 300;
  info.lDenom = 1;
  // Longer than an area holds: 259 characters are kept, in bytes 28 to 286.
  info.text = std::string(300, 'x');
  const std::vector<uint8_t> block = EncodeTagInfoAnswer(info);
  ASSERT_EQ(block.size(), 298u);
  EXPECT_EQ(At32(block, 0), 28u);
  EXPECT_EQ(At32(block, 4), 282u);
  EXPECT_EQ(static_cast<int32_t>(At32(block, 8)), -7);
  EXPECT_EQ(At32(block, 12), 3u);
  EXPECT_EQ(At32(block, 16), 28u) << "lpText is the offset of the text area";
  EXPECT_EQ(At32(block, 20), 300u);
  EXPECT_EQ(At32(block, 24), 1u);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(block.data() + 28)), 259u);
  // Byte 287 is the NUL of the cut text, the ten from 288 to 297 lie behind the area.
  for (std::size_t i = 287; i < 298; ++i) EXPECT_EQ(block[i], 0) << i;
}

// A peer's text area without its NUL is read as far as an area holds text,
// so a caller's buffer of the area's size takes it with its NUL.
TEST(VtApiBlocksTest, AnAreaFilledToItsEndGivesNoMoreThanItHolds) {
  std::vector<uint8_t> answer = EncodeTagInfoAnswer(TagInfo{});
  // Overwrites the area and the ten bytes behind it, so there is no NUL anywhere for the reader to
  // stop at; only its own limit ends the text at 259.
  std::fill(answer.begin() + 28, answer.end(), uint8_t{'x'});
  TagInfo info;
  ASSERT_EQ(DecodeTagInfoAnswer(answer, info), BlockError::kNone);
  ASSERT_TRUE(info.text);
  EXPECT_EQ(info.text->size(), static_cast<std::size_t>(VTAPI_TEXT_MAX_CHARS));
  const std::vector<uint8_t> full(VTAPI_TEXT_BYTES, uint8_t{'y'});
  EXPECT_EQ(ReadTextArea(full, false).size(), static_cast<std::size_t>(VTAPI_TEXT_MAX_CHARS));
  // 130 units of 'y' with no zero unit among them. The reader leaves the last one out, as it is
  // the place of the NUL, and returns 129.
  std::vector<uint8_t> full16(VTAPI_TEXT_BYTES, 0);
  for (std::size_t i = 0; i < full16.size(); i += 2) full16[i] = 'y';
  EXPECT_EQ(ReadTextArea(full16, true), std::string(VTAPI_TEXT_MAX_CHARS16, 'y'));
}

TEST(VtApiBlocksTest, ImageHeaderLayoutAndCuts) {
  ImageHeader h;
  h.width = 5;
  h.height = 2;
  // The encoder stores the row size as given and does not compare it with the width: 5 pixels of 3
  // bytes need 15, and 16 is sent.
  h.bytesPerRow = 16;
  h.samples = 3;
  h.bits = 8;
  h.dpi = 300;
  h.feederSide = 1;
  h.hasPixels = true;
  // A plain path, a text too long for either form, an empty one and one of digits, so a mix-up
  // between the areas would show.
  h.texts = {"/out/a.tif", std::string(400, 'b'), "", "0001"};
  for (const bool wide : {false, true}) {
    const std::vector<uint8_t> block = EncodeImageHeader(h, wide);
    ASSERT_EQ(block.size(), 1092u);
    EXPECT_EQ(At32(block, 0), 52u);
    EXPECT_EQ(At32(block, 32), 1092u) << "pixels follow the header";
    const uint32_t texts[] = {52, 312, 572, 832};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(At32(block, 36 + 4 * i), texts[i]);
    ImageHeader back;
    ASSERT_TRUE(DecodeImageHeader(block, wide, back));
    EXPECT_EQ(back.texts[0], "/out/a.tif");
    // The size is in UTF-8 bytes; as 'b' takes one byte there, it equals the number of units kept.
    EXPECT_EQ(back.texts[1].size(), wide ? 129u : 259u);
    EXPECT_EQ(back.texts[3], "0001");
    if (wide) {
      EXPECT_EQ(block[52], '/');
      EXPECT_EQ(block[53], 0) << "UTF-16 little-endian";
    }
  }
}

TEST(VtApiBlocksTest, TextCutsNeverSplitACharacter) {
  // 200 three-byte characters: 259 bytes hold 86 of them whole.
  std::string kana;
  for (int i = 0; i < 200; ++i) kana += "\xE3\x81\x82";
  const std::vector<uint8_t> narrow = EncodeStringBlock(kana, false);
  // An 87th character would need 261 bytes, so the text stops at 86 x 3 = 258, one byte short of
  // what the area could take.
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(narrow.data())), 258u);
  // 70 characters outside the BMP are 140 code units: the cut keeps 64 pairs.
  std::string emoji;
  for (int i = 0; i < 70; ++i) emoji += "\xF0\x9F\x98\x80";
  // The cut at 129 units falls inside the 65th pair, whose first half is dropped too. Each of the
  // 64 pairs left comes back as four UTF-8 bytes.
  const std::string wide = ReadTextArea(EncodeStringBlock(emoji, true), true);
  EXPECT_EQ(wide.size(), 64u * 4);
}

TEST(VtApiBlocksTest, RequestBlocksRoundTrip) {
  // The user password is left unset between two texts that are set: it must take no room and must
  // not come back as an empty text.
  VtAPIScanInfo info;
  info.bOverWrite = 1;
  info.nStartPage = 3;
  info.szProfile = "/home/u/p.ini";
  info.szOwnerPassword = "owner";
  info.dwAuthorityFlags = 4;
  info.lMaxScanPages = 3;
  const std::vector<uint8_t> bytes = EncodeScanInfoRequest(info);
  EXPECT_EQ(At32(bytes, 0), 48u);
  EXPECT_EQ(At32(bytes, 20), 48u) << "first text right behind the record";
  EXPECT_EQ(At32(bytes, 24), 0u) << "no user password";
  VtAPIScanInfo back;
  ASSERT_EQ(DecodeScanInfoRequest(bytes, back), BlockError::kNone);
  EXPECT_EQ(back.szProfile, info.szProfile);
  EXPECT_FALSE(back.szUserPassword);
  // This text starts at 62, behind the 13 characters of the profile and their NUL, so it is found
  // only if the second offset was written right.
  EXPECT_EQ(back.szOwnerPassword, info.szOwnerPassword);
  EXPECT_EQ(back.lMaxScanPages, 3);
}

// Hostile request blocks: each refused with its reason, nothing read past
// the frame.
TEST(VtApiBlocksTest, HostileRequestBlocksAreRefused) {
  TagInfo tag;
  tag.dwTagID = 2000;
  tag.text = "abc";
  // 32 bytes: the 28-byte record, then "abc" and its NUL, with offset 28 in the field at 16. The
  // cases below are made from it.
  const std::vector<uint8_t> good = EncodeTagInfoRequest(tag);
  // Gives a copy of the good block with one 32-bit field replaced; the good one stays as it is for
  // the last check.
  auto with = [&](std::size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + at, &value, 4);
    return b;
  };
  std::vector<uint8_t> unterminated = good;
  // The last byte is the text's only NUL, so after this the search runs to the end of the payload.
  unterminated.back() = 'z';
  std::vector<uint8_t> longText = good;
  // Cuts the block back to its record. The offset in it still says 28, so the 300 characters put
  // there become its text, with a NUL in place so that only the length is wrong.
  longText.resize(28);
  longText.insert(longText.end(), 300, 'a');
  longText.push_back(0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    BlockError expected;
  } cases[] = {
      {"shorter than the record", std::vector<uint8_t>(27, 0), BlockError::kShort},
      {"dwSize past its frame", with(0, 1000), BlockError::kSizePastFrame},
      {"text offset inside the record", with(16, 8), BlockError::kBadTextOffset},
      {"text offset past the frame", with(16, 5000), BlockError::kBadTextOffset},
      {"text without its NUL", unterminated, BlockError::kBadTextOffset},
      {"text over 259 bytes", longText, BlockError::kTextTooLong},
  };
  for (const Case& c : cases) {
    TagInfo out;
    EXPECT_EQ(DecodeTagInfoRequest(c.bytes, out), c.expected) << c.what;
  }
  // The block all cases came from must pass, or their refusals would prove nothing.
  TagInfo out;
  ASSERT_EQ(DecodeTagInfoRequest(good, out), BlockError::kNone);
  EXPECT_EQ(out.text, "abc");
  std::optional<std::string> text;
  // 260 characters are one more than a text may have. The next payload has no NUL at its end,
  // which counts as a bad offset.
  EXPECT_EQ(DecodeTextRequest(EncodeTextRequest(std::string(260, 'p')), text), BlockError::kTextTooLong);
  EXPECT_EQ(DecodeTextRequest(std::vector<uint8_t>{'a', 'b'}, text), BlockError::kBadTextOffset);
}

// A window's bitmap header: its bytes, and headers a peer could send to
// make the other side map or read more than there is.
TEST(VtApiBlocksTest, BitmapHeaderLayoutAndBounds) {
  // A row of 640 pixels at four bytes each is exactly 2560, the shortest row that is taken.
  const std::vector<uint8_t> block = EncodeBitmapHeader({640, 480, 2560});
  ASSERT_EQ(block.size(), 16u);
  EXPECT_EQ(At32(block, 0), 16u);
  EXPECT_EQ(At32(block, 4), 640u);
  EXPECT_EQ(At32(block, 8), 480u);
  EXPECT_EQ(At32(block, 12), 2560u);
  BitmapHeader read;
  ASSERT_TRUE(DecodeBitmapHeader(block, read));
  EXPECT_EQ(read.PixelBytes(), 2560u * 480u);

  // Rows are kept long enough where the row is not the point: 16385 x 4 = 65540 and 16384 x 4 =
  // 65536, so the side and the total of 65536 x 16384 bytes are what fails. In the last case
  // 0x40000001 x 4 is 4 once cut to 32 bits, which would match its row size.
  const struct {
    uint32_t width, height, bytesPerRow;
    const char* what;
  } bad[] = {
      {0, 480, 2560, "no width"},
      {640, 0, 2560, "no rows"},
      {640, 480, 2559, "rows shorter than their pixels"},
      {16385, 1, 65540, "wider than any window"},
      {16384, 16384, 65536, "a bitmap past the limit"},
      {0x40000001, 1, 4, "a row size that wraps"},
  };
  for (const auto& b : bad) {
    // Starts with known values, so the width of 1 afterwards shows that a refused header did not
    // touch the caller's.
    BitmapHeader out{1, 1, 4};
    EXPECT_FALSE(DecodeBitmapHeader(EncodeBitmapHeader({b.width, b.height, b.bytesPerRow}), out)) << b.what;
    EXPECT_EQ(out.width, 1u) << b.what;
  }
  std::vector<uint8_t> wrongSize = block;
  // The block still has 16 bytes but states 20; the line after the next one has the right number
  // in it but only 12 bytes.
  wrongSize[0] = 20;
  EXPECT_FALSE(DecodeBitmapHeader(wrongSize, read));
  EXPECT_FALSE(DecodeBitmapHeader(std::span(block).first(12), read));
}

// The fixed records of the request blocks, field by field at their offsets;
// each block's texts follow its record, named by their offsets.
TEST(VtApiBlocksTest, RequestRecordsFieldByField) {
  // Nearly every field has its own value, so two fields swapped in the encoder would not pass
  // unnoticed.
  VtAPIScanInfo scan;
  scan.dwSize = 48;
  scan.bOverWrite = 1;
  scan.bScanContinue = 2;
  scan.bShowDriver = 3;
  scan.nStartPage = 4;
  scan.szProfile = "p";
  scan.szUserPassword = "uu";
  scan.szOwnerPassword = "ooo";
  scan.dwAuthorityFlags = 0x44;
  scan.dwCallbackFunc = 5;
  scan.dwParam1 = 6;
  // Negative on purpose: -1 must show as 0xFFFFFFFF in the block, as the tag's -2 shows as
  // 0xFFFFFFFE.
  scan.lMaxScanPages = -1;
  TagInfo tag;
  tag.dwSize = 28;
  tag.dwTagID = 0x10118;
  tag.lValue = -2;
  tag.nIndex = 7;
  tag.text = "t";
  tag.lNum = 300;
  tag.lDenom = 2;
  DropOutInfo drop;
  drop.code = 3;
  drop.lRGB = 0xFF8000;
  drop.lRange = 40;
  struct Field {
    std::size_t at;
    uint32_t value;
  };
  // One row for each kind of request: the size expected, the numbers of its record and the texts
  // with their offsets. The three scan texts take 2, 3 and 4 bytes with their NULs, which puts
  // them at 48, 50 and 53.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    std::size_t size;
    std::vector<Field> fields;
    std::vector<std::pair<std::size_t, std::string>> texts;
  } blocks[] = {
      {"VtAPIScanInfo",
       EncodeScanInfoRequest(scan),
       48 + 2 + 3 + 4,
       {{0, 48}, {4, 1}, {8, 2}, {12, 3}, {16, 4}, {20, 48}, {24, 50}, {28, 53}, {32, 0x44}, {36, 5}, {40, 6},
        {44, 0xFFFFFFFF}},
       {{48, "p"}, {50, "uu"}, {53, "ooo"}}},
      {"TagInfo", EncodeTagInfoRequest(tag), 28 + 2, {{0, 28}, {4, 0x10118}, {8, 0xFFFFFFFE}, {12, 7}, {16, 28}, {20, 300}, {24, 2}},
       {{28, "t"}}},
      {"DropOutInfo", EncodeDropOutRequest(drop), 16, {{0, 16}, {4, 3}, {8, 0xFF8000}, {12, 40}}, {}},
  };
  for (const auto& b : blocks) {
    SCOPED_TRACE(b.what);
    ASSERT_EQ(b.bytes.size(), b.size);
    for (const Field& f : b.fields) EXPECT_EQ(At32(b.bytes, f.at), f.value) << "offset " << f.at;
    for (const auto& [at, text] : b.texts)
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.bytes.data() + at)), text) << "offset " << at;
  }
  VtAPIScanInfo none;
  // Without texts nothing is appended, not even a NUL, so the block is the bare record of 48
  // bytes.
  const std::vector<uint8_t> bare = EncodeScanInfoRequest(none);
  ASSERT_EQ(bare.size(), 48u);
  for (const std::size_t at : {20u, 24u, 28u}) EXPECT_EQ(At32(bare, at), 0u) << "NULL text at " << at;
  DropOutInfo back;
  ASSERT_EQ(DecodeDropOutRequest(EncodeDropOutRequest(drop), back), BlockError::kNone);
  EXPECT_EQ(back.lRGB, 0xFF8000u);
  EXPECT_EQ(back.lRange, 40);
}

// The image header's numbers at their offsets; its texts in each text mode:
// 8-bit up to 259 bytes, UTF-16 little-endian up to 129 code units, each
// NUL-terminated and the rest of its 260 bytes zero.
TEST(VtApiBlocksTest, ImageHeaderFieldByFieldInBothTextModes) {
  ImageHeader h;
  h.width = 2480;
  h.height = 3508;
  h.bytesPerRow = 312;
  h.samples = 1;
  h.bits = 1;
  h.dpi = 300;
  h.feederSide = -1;
  h.texts = {std::string(300, 'f'), "INV-0042", "", "A\xC3\xA9"};
  for (const bool pixels : {true, false}) {
    for (const bool wide : {false, true}) {
      SCOPED_TRACE(std::string(wide ? "UTF-16" : "8-bit") + (pixels ? " with pixels" : " header alone"));
      h.hasPixels = pixels;
      const std::vector<uint8_t> block = EncodeImageHeader(h, wide);
      ASSERT_EQ(block.size(), 1092u);
      // Thirteen numbers in a row fill the 52 bytes before the first text. The ninth, at 32, is
      // the only one that changes with the pixels; the last four are the offsets of the areas.
      const uint32_t fields[] = {52, 2480, 3508, 312, 1, 1, 300, 0xFFFFFFFF, pixels ? 1092u : 0u, 52, 312, 572, 832};
      for (std::size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(At32(block, 4 * i), fields[i]) << "offset " << 4 * i;
      // `kept` counts characters and `unit` the bytes of each: 259 bytes are filled in the 8-bit
      // form, 258 in the other.
      const std::size_t unit = wide ? 2 : 1, kept = wide ? 129 : 259;
      // Text 1: the cut, its NUL and zeros to the end of its area.
      for (std::size_t i = 0; i < 260; ++i) {
        // In UTF-16 an 'f' is the byte 'f' and then a zero, so only the even bytes below 258 hold
        // the letter.
        const uint8_t expected = i < kept * unit && (!wide || i % 2 == 0) ? 'f' : 0;
        ASSERT_EQ(block[52 + i], expected) << "text 1 byte " << i;
      }
      // Text 4: "Aé" as 8-bit (UTF-8) bytes or two UTF-16 units.
      const std::vector<uint8_t> four =
          wide ? std::vector<uint8_t>{'A', 0, 0xE9, 0, 0, 0} : std::vector<uint8_t>{'A', 0xC3, 0xA9, 0};
      // The comparison includes the NUL, one byte or two, and so checks the end of the text as
      // well.
      EXPECT_EQ(std::vector<uint8_t>(block.begin() + 832, block.begin() + 832 + four.size()), four);
      EXPECT_TRUE(std::all_of(block.begin() + 572, block.begin() + 832, [](uint8_t b) { return b == 0; }))
          << "an empty text is all zero";
      ImageHeader back;
      ASSERT_TRUE(DecodeImageHeader(block, wide, back));
      EXPECT_EQ(back.texts[1], "INV-0042");
      EXPECT_EQ(back.texts[3], "A\xC3\xA9");
      EXPECT_EQ(back.feederSide, -1);
      EXPECT_EQ(back.hasPixels, pixels);
    }
  }
}

// The 260-byte string block in both text modes, and the tag answer and
// list answer with nothing in them.
TEST(VtApiBlocksTest, StringBlockAndEmptyAnswers) {
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "UTF-16" : "8-bit");
    const std::vector<uint8_t> longText = EncodeStringBlock(std::string(400, 'q'), wide);
    ASSERT_EQ(longText.size(), 260u);
    // The longest text is 259 single bytes or 129 units of two. Both leave room for a NUL within
    // the 260 bytes.
    const std::size_t kept = wide ? 129 : 259, unit = wide ? 2 : 1;
    for (std::size_t i = 0; i < 260; ++i)
      ASSERT_EQ(longText[i], i < kept * unit && (!wide || i % 2 == 0) ? 'q' : 0) << i;
    const std::vector<uint8_t> empty = EncodeStringBlock("", wide);
    ASSERT_EQ(empty.size(), 260u);
    EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](uint8_t b) { return b == 0; }));
  }
  // No text is set, so the area keeps the zeros the block was made with.
  TagInfo bare;
  bare.dwTagID = 1404;
  const std::vector<uint8_t> answer = EncodeTagInfoAnswer(bare);
  ASSERT_EQ(answer.size(), 298u);
  EXPECT_EQ(At32(answer, 16), 28u) << "lpText set also without a text";
  EXPECT_TRUE(std::all_of(answer.begin() + 28, answer.end(), [](uint8_t b) { return b == 0; }));
  // An empty list that was built is not the same as one that was not: it gets its own size of 4 in
  // place of the 500 asked for, and 14 bytes instead of 22.
  const std::vector<uint8_t> list = EncodeListInfo({}, true, 500);
  ASSERT_EQ(list.size(), 14u) << "dwSize 4 and the 10 bytes behind it";
  EXPECT_EQ(At32(list, 0), 0u);
  EXPECT_EQ(At32(list, 4), 4u);
  EXPECT_EQ(At32(list, 8), 12u);
}

}  // namespace
}  // namespace vorta3::api
