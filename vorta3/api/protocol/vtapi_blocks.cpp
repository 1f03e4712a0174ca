/*
 * Turns the blocks of the client-API wire into bytes and back, one encoder and one decoder for
 * each. Records start as zeroed bytes, and Put32 and Get32 write and read their 32-bit numbers at
 * fixed offsets. A request's texts are appended behind its record by TextAppender and found again
 * by ReadText, while the tag answer, the string block and the image header keep theirs in 260-byte
 * areas filled by PutTextArea and read by ReadTextArea. The decoders check the size of what
 * arrived before they read a number, since Get32 does no check of its own. No state is kept
 * between calls.
 */
#include "vorta3/api/protocol/vtapi_blocks.h"

#include <algorithm>
#include <cstring>

#include "platform/text_codec.h"
#include "vorta3/api/wire/vtapi_wire_limits.h"

namespace vorta3::api {
namespace {

// Writes the lowest byte first, whatever the byte order of the machine: 300 (0x12C) becomes 2C 01
// 00 00. The bounds are the caller's duty: at + 4 must not exceed the size of the block.
void Put32(std::span<uint8_t> out, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads what Put32 wrote. The caller must have made sure that four bytes are there at this offset.
uint32_t Get32(std::span<const uint8_t> in, std::size_t at) {
  uint32_t value = 0;
  // The cast comes before the shift: a plain byte would be promoted to a signed int, and a top
  // byte of 0x80 or more moved up by 24 would reach its sign bit.
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(in[at + i]) << (8 * i);
  return value;
}

// Request texts ride behind the fixed record; the field holds the text's
// offset in the payload (0: no text).
class TextAppender {
 public:
  // Makes room for the whole record first, so that the first text lands right behind it and
  // numbers can be put into the record before or after the texts. Bytes not written stay zero.
  TextAppender(std::vector<uint8_t>& out, std::size_t fixed) : out_(out) { out_.resize(fixed); }
  // Puts one text at the end of the block and its offset into the record at `at`. The order of the
  // calls is the order of the texts in the block. An empty text is still a text: it gets an offset
  // and a lone NUL, where a missing one gets offset 0.
  void Field(std::size_t at, const std::optional<std::string>& text) {
    if (!text) return Put32(out_, at, 0);
    // The offset is the size before the text is added, so it must be taken before the insert moves
    // the end.
    Put32(out_, at, static_cast<uint32_t>(out_.size()));
    out_.insert(out_.end(), text->begin(), text->end());
    out_.push_back(0);
  }

 private:
  // A reference to the caller's vector, which must outlive the appender. The insert may move the
  // vector's bytes, so nothing here holds a pointer into them.
  std::vector<uint8_t>& out_;
};

// A text named by an offset into the payload: it must start behind the
// fixed record, end with a NUL inside the payload and fit a text area.
BlockError ReadText(std::span<const uint8_t> payload, std::size_t fixed, uint32_t offset,
                    std::optional<std::string>& out) {
  // Cleared first, so that offset 0 and each refusal leave no text behind from an earlier use.
  out.reset();
  if (offset == 0) return BlockError::kNone;
  // Offset 0 has already returned as "no text". With a 28-byte record in a 32-byte payload,
  // offsets 28 to 31 pass; 8 would point into the record and 32 is already past the end.
  if (offset < fixed || offset >= payload.size()) return BlockError::kBadTextOffset;
  const auto begin = payload.begin() + offset;
  const auto end = std::find(begin, payload.end(), uint8_t{0});
  // The search stops at the payload's end, so a text whose NUL is missing is refused here and not
  // read on into whatever lies behind.
  if (end == payload.end()) return BlockError::kBadTextOffset;
  if (static_cast<std::size_t>(end - begin) > VTAPI_TEXT_MAX_CHARS) return BlockError::kTextTooLong;
  out.emplace(begin, end);
  return BlockError::kNone;
}

// The fixed record is there, and the size it claims does not run past the
// frame it came in.
BlockError CheckFixed(std::span<const uint8_t> payload, std::size_t fixed) {
  // Must come before the next line, which reads the first four bytes of the payload.
  if (payload.size() < fixed) return BlockError::kShort;
  // Only a claim larger than the payload is refused: 1000 in a 32-byte payload fails, 28 passes
  // although a text follows the record.
  if (Get32(payload, 0) > payload.size()) return BlockError::kSizePastFrame;
  return BlockError::kNone;
}

}  // namespace

// ---- TagInfo ----------------------------------------------------------------

std::vector<uint8_t> EncodeTagInfoRequest(const TagInfo& info) {
  std::vector<uint8_t> out;
  TextAppender texts(out, VTAPI_TAGINFO_BYTES);
  Put32(out, 4, info.dwTagID);
  Put32(out, 8, static_cast<uint32_t>(info.lValue));
  Put32(out, 12, static_cast<uint32_t>(info.nIndex));
  texts.Field(16, info.text);
  Put32(out, 20, static_cast<uint32_t>(info.lNum));
  Put32(out, 24, static_cast<uint32_t>(info.lDenom));
  // The claimed size goes out as the caller set it, 28 by default, and is not worked out from the
  // texts appended.
  Put32(out, 0, info.dwSize);
  return out;
}

BlockError DecodeTagInfoRequest(std::span<const uint8_t> payload, TagInfo& out) {
  if (const BlockError e = CheckFixed(payload, VTAPI_TAGINFO_BYTES); e != BlockError::kNone) return e;
  // Filled on the side and moved to the caller only at the end, so a refused text leaves `out` as
  // it was.
  TagInfo info;
  info.dwSize = Get32(payload, 0);
  info.dwTagID = Get32(payload, 4);
  info.lValue = static_cast<int32_t>(Get32(payload, 8));
  info.nIndex = static_cast<int32_t>(Get32(payload, 12));
  if (const BlockError e = ReadText(payload, VTAPI_TAGINFO_BYTES, Get32(payload, 16), info.text); e != BlockError::kNone)
    return e;
  info.lNum = static_cast<int32_t>(Get32(payload, 20));
  info.lDenom = static_cast<int32_t>(Get32(payload, 24));
  out = std::move(info);
  return BlockError::kNone;
}

std::vector<uint8_t> EncodeTagInfoAnswer(const TagInfo& info) {
  // The block is zeroed, so without a text the area reads as an empty one. The ten bytes behind
  // the area (298 - 28 - 260) stay zero too.
  std::vector<uint8_t> out(VTAPI_TAGINFO_ANSWER_BYTES, 0);
  Put32(out, 0, info.dwSize);
  Put32(out, 4, info.dwTagID);
  Put32(out, 8, static_cast<uint32_t>(info.lValue));
  Put32(out, 12, static_cast<uint32_t>(info.nIndex));
  Put32(out, 16, VTAPI_TAGINFO_TEXT_OFFSET);
  Put32(out, 20, static_cast<uint32_t>(info.lNum));
  Put32(out, 24, static_cast<uint32_t>(info.lDenom));
  // Tag answers are always 8-bit, whatever the client's text mode.
  if (info.text) PutTextArea(std::span(out).subspan(VTAPI_TAGINFO_TEXT_OFFSET, VTAPI_TEXT_BYTES), *info.text, false);
  return out;
}

BlockError DecodeTagInfoAnswer(std::span<const uint8_t> block, TagInfo& out) {
  // The size must match exactly; a longer block is refused with the same kShort as a shorter one.
  if (block.size() != VTAPI_TAGINFO_ANSWER_BYTES) return BlockError::kShort;
  out.dwSize = Get32(block, 0);
  out.dwTagID = Get32(block, 4);
  out.lValue = static_cast<int32_t>(Get32(block, 8));
  out.nIndex = static_cast<int32_t>(Get32(block, 12));
  out.lNum = static_cast<int32_t>(Get32(block, 20));
  out.lDenom = static_cast<int32_t>(Get32(block, 24));
  // Taken from the fixed place of the area; the offset sent at 16 is not consulted. The text is
  // set even when the area is empty, so after an answer it is "" and not missing.
  out.text = ReadTextArea(block.subspan(VTAPI_TAGINFO_TEXT_OFFSET, VTAPI_TEXT_BYTES), false);
  return BlockError::kNone;
}

// ---- VtAPIScanInfo ------------------------------------------------------------

std::vector<uint8_t> EncodeScanInfoRequest(const VtAPIScanInfo& info) {
  std::vector<uint8_t> out;
  TextAppender texts(out, VTAPI_SCANINFO_BYTES);
  Put32(out, 4, static_cast<uint32_t>(info.bOverWrite));
  Put32(out, 8, static_cast<uint32_t>(info.bScanContinue));
  Put32(out, 12, static_cast<uint32_t>(info.bShowDriver));
  Put32(out, 16, static_cast<uint32_t>(info.nStartPage));
  // Each call starts where the one before ended. With "p", "uu" and "ooo" the offsets are 48, 50
  // and 53, and the block ends at 57.
  texts.Field(20, info.szProfile);
  texts.Field(24, info.szUserPassword);
  texts.Field(28, info.szOwnerPassword);
  Put32(out, 32, info.dwAuthorityFlags);
  Put32(out, 36, info.dwCallbackFunc);
  Put32(out, 40, info.dwParam1);
  Put32(out, 44, static_cast<uint32_t>(info.lMaxScanPages));
  Put32(out, 0, info.dwSize);
  return out;
}

BlockError DecodeScanInfoRequest(std::span<const uint8_t> payload, VtAPIScanInfo& out) {
  if (const BlockError e = CheckFixed(payload, VTAPI_SCANINFO_BYTES); e != BlockError::kNone) return e;
  VtAPIScanInfo info;
  info.dwSize = Get32(payload, 0);
  info.bOverWrite = static_cast<int32_t>(Get32(payload, 4));
  info.bScanContinue = static_cast<int32_t>(Get32(payload, 8));
  info.bShowDriver = static_cast<int32_t>(Get32(payload, 12));
  info.nStartPage = static_cast<int32_t>(Get32(payload, 16));
  // Pairs each offset field of the record with the member it fills. The texts are checked in this
  // order, so when several are bad the first one gives the error.
  for (auto [at, field] : {std::pair{20u, &info.szProfile}, std::pair{24u, &info.szUserPassword},
                           std::pair{28u, &info.szOwnerPassword}}) {
    if (const BlockError e = ReadText(payload, VTAPI_SCANINFO_BYTES, Get32(payload, at), *field); e != BlockError::kNone)
      return e;
  }
  info.dwAuthorityFlags = Get32(payload, 32);
  info.dwCallbackFunc = Get32(payload, 36);
  info.dwParam1 = Get32(payload, 40);
  info.lMaxScanPages = static_cast<int32_t>(Get32(payload, 44));
  out = std::move(info);
  return BlockError::kNone;
}

// ---- DropOutInfo ------------------------------------------------------------------

std::vector<uint8_t> EncodeDropOutRequest(const DropOutInfo& info) {
  std::vector<uint8_t> out(VTAPI_DROPOUTINFO_BYTES, 0);
  Put32(out, 0, info.dwSize);
  Put32(out, 4, info.code);
  Put32(out, 8, info.lRGB);
  Put32(out, 12, static_cast<uint32_t>(info.lRange));
  return out;
}

BlockError DecodeDropOutRequest(std::span<const uint8_t> payload, DropOutInfo& out) {
  if (const BlockError e = CheckFixed(payload, VTAPI_DROPOUTINFO_BYTES); e != BlockError::kNone) return e;
  // After CheckFixed nothing can fail any more, so the fields go straight to the caller; a refusal
  // leaves `out` untouched.
  out.dwSize = Get32(payload, 0);
  out.code = Get32(payload, 4);
  out.lRGB = Get32(payload, 8);
  out.lRange = static_cast<int32_t>(Get32(payload, 12));
  return BlockError::kNone;
}

// ---- plain texts ---------------------------------------------------------------------

std::vector<uint8_t> EncodeTextRequest(std::string_view text) {
  std::vector<uint8_t> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

BlockError DecodeTextRequest(std::span<const uint8_t> payload, std::optional<std::string>& out) {
  out.reset();
  // An empty payload is "no text", while a single NUL is an empty text; both return kNone.
  if (payload.empty()) return BlockError::kNone;
  // With a NUL known to be the last byte, the search below is sure to find one. The text ends at
  // the first NUL, so "ab", NUL, "cd", NUL gives "ab".
  if (payload.back() != 0) return BlockError::kBadTextOffset;
  const auto end = std::find(payload.begin(), payload.end(), uint8_t{0});
  if (static_cast<std::size_t>(end - payload.begin()) > VTAPI_TEXT_MAX_CHARS) return BlockError::kTextTooLong;
  out.emplace(payload.begin(), end);
  return BlockError::kNone;
}

// ---- ListInfo ------------------------------------------------------------------------

std::vector<uint8_t> EncodeListRequest(uint32_t dwSize) {
  // Same 12-byte header as the answer, but with the entry count and the table offset left at zero;
  // only dwSize at 4 is filled.
  std::vector<uint8_t> out(VTAPI_LISTINFO_HEADER_BYTES, 0);
  Put32(out, 4, dwSize);
  return out;
}

BlockError DecodeListRequest(std::span<const uint8_t> payload, uint32_t& dwSize) {
  if (payload.size() < VTAPI_LISTINFO_HEADER_BYTES) return BlockError::kShort;
  // Handed on as claimed, with no check against the payload. EncodeListInfo echoes such a value
  // but does not size its block by it.
  dwSize = Get32(payload, 4);
  return BlockError::kNone;
}

std::vector<uint8_t> EncodeListInfo(std::span<const ListEntry> entries, bool built, uint32_t requestSize) {
  // Counts 4 for the list and 13 for each entry (12 for its table row, 1 for its NUL) plus the
  // text. Two entries of three characters give 4 + 2 x 16 = 36.
  uint64_t size = 4;
  if (built)
    for (const ListEntry& e : entries) size += 13 + e.text.size();
  else
    entries = {};
  const uint32_t dwSize = built ? static_cast<uint32_t>(size) : requestSize;
  // The block holds the header, the entries and the texts, whatever dwSize
  // an empty list keeps from the request.
  const std::size_t tableEnd = VTAPI_LISTINFO_HEADER_BYTES + VTAPI_LISTINFO_ENTRY_BYTES * entries.size();
  // The ten bytes on top cover the rest of the 12-byte header and leave two zero bytes at the end:
  // for the sum of 36 the block has 46 bytes and its texts end at 44. A list that was not built
  // gets 12 + 10 = 22.
  std::size_t length = built ? static_cast<std::size_t>(size) + 10 : VTAPI_LISTINFO_HEADER_BYTES + 10;
  std::vector<uint8_t> out(std::max(length, tableEnd), 0);
  Put32(out, 0, static_cast<uint32_t>(entries.size()));
  Put32(out, 4, dwSize);
  Put32(out, 8, VTAPI_LISTINFO_HEADER_BYTES);
  std::size_t text = tableEnd;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t at = VTAPI_LISTINFO_HEADER_BYTES + VTAPI_LISTINFO_ENTRY_BYTES * i;
    // The number takes two bytes; the two behind it stay zero, so the length starts on the next
    // multiple of four.
    out[at] = static_cast<uint8_t>(entries[i].num);
    out[at + 1] = static_cast<uint8_t>(entries[i].num >> 8);
    Put32(out, at + 4, static_cast<uint32_t>(entries[i].text.size()));
    Put32(out, at + 8, static_cast<uint32_t>(text));
    std::memcpy(out.data() + text, entries[i].text.data(), entries[i].text.size());
    // Steps over the text and its NUL, which is already there because the block was zeroed.
    text += entries[i].text.size() + 1;
  }
  return out;
}

bool DecodeListInfo(std::span<const uint8_t> block, std::vector<ListEntry>& out, uint32_t& dwSize) {
  out.clear();
  if (block.size() < VTAPI_LISTINFO_HEADER_BYTES) return false;
  const uint32_t count = Get32(block, 0);
  dwSize = Get32(block, 4);
  // Divides the room instead of multiplying the count, so a huge count cannot overflow. A 46-byte
  // block has room for (46 - 12) / 12 = 2 entries.
  if (count > (block.size() - VTAPI_LISTINFO_HEADER_BYTES) / VTAPI_LISTINFO_ENTRY_BYTES) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const std::size_t at = VTAPI_LISTINFO_HEADER_BYTES + VTAPI_LISTINFO_ENTRY_BYTES * i;
    const uint32_t length = Get32(block, at + 4);
    const uint32_t text = Get32(block, at + 8);
    // The offset is compared first, so the subtraction cannot go below zero, and nothing is added
    // that could wrap. The length must be less than the room left, because the NUL behind the text
    // has to be inside too: offset 40 in 46 bytes allows a length of 5 at most. On false, `out`
    // may already hold the entries before the bad one.
    if (text > block.size() || length >= block.size() - text || block[text + length] != 0) return false;
    out.push_back({static_cast<uint16_t>(block[at] | (block[at + 1] << 8)),
                   std::string(block.begin() + text, block.begin() + text + length)});
  }
  return true;
}

// ---- string block and image header ---------------------------------------------------

void PutTextArea(std::span<uint8_t> area, std::string_view text, bool wide) {
  // Clears the whole area, so the NUL and the bytes after the text need no writing later. The area
  // must have room for the longest text and its NUL, 260 bytes.
  std::fill(area.begin(), area.end(), uint8_t{0});
  if (!wide) {
    const std::string_view cut = vd::platform::Utf8CutToFit(text, VTAPI_TEXT_MAX_CHARS);
    std::memcpy(area.data(), cut.data(), cut.size());
    return;
  }
  std::u16string units = vd::platform::Utf8ToUtf16(text);
  if (units.size() > VTAPI_TEXT_MAX_CHARS16) {
    // 129 units take 258 bytes and leave two for the NUL. If the 129th is the first half of a pair
    // it goes as well, which leaves 128.
    units.resize(VTAPI_TEXT_MAX_CHARS16);
    // Never half of a surrogate pair at the cut.
    if (units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    area[2 * i] = static_cast<uint8_t>(units[i]);
    area[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
  }
}

std::vector<uint8_t> EncodeStringBlock(std::string_view text, bool wide) {
  std::vector<uint8_t> out(VTAPI_STRING_BLOCK_BYTES, 0);
  PutTextArea(out, text, wide);
  return out;
}

std::string ReadTextArea(std::span<const uint8_t> area, bool wide) {
  // An area ends in its NUL: a peer that filled it to the last byte gets
  // no more than the area holds, as a caller's buffer of the area's size
  // takes it with the NUL.
  if (!wide) {
    // The last byte is left out of the search, so at most 259 bytes of a 260-byte area come back.
    // An empty area is handled apart, since its size minus one would wrap around.
    const std::span<const uint8_t> text = area.first(area.empty() ? 0 : area.size() - 1);
    const auto end = std::find(text.begin(), text.end(), uint8_t{0});
    return std::string(text.begin(), end);
  }
  std::u16string units;
  // Stops one unit before the end, the place of the NUL: in 260 bytes the last unit read starts at
  // 256, which makes 129 at most.
  for (std::size_t i = 0; i + 3 < area.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(area[i] | (area[i + 1] << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  return vd::platform::Utf16ToUtf8(units);
}

namespace {
// Four areas of 260 bytes, one after the other from offset 52; the last ends at 832 + 260 = 1092,
// the size of the header.
constexpr std::array<uint32_t, 4> kHeaderTextOffsets = {52, 312, 572, 832};
}

std::vector<uint8_t> EncodeImageHeader(const ImageHeader& header, bool wide) {
  std::vector<uint8_t> out(VTAPI_IMAGE_HEADER_BYTES, 0);
  Put32(out, 0, VTAPI_IMAGE_TEXT1_OFFSET);
  Put32(out, 4, header.width);
  Put32(out, 8, header.height);
  Put32(out, 12, header.bytesPerRow);
  Put32(out, 16, header.samples);
  Put32(out, 20, header.bits);
  Put32(out, 24, header.dpi);
  Put32(out, 28, static_cast<uint32_t>(header.feederSide));
  // The offset of the pixel block, which starts where the header ends, or 0 when there is none.
  // The decoder only asks whether it is zero.
  Put32(out, 32, header.hasPixels ? VTAPI_IMAGE_HEADER_BYTES : 0);
  for (std::size_t i = 0; i < 4; ++i) {
    Put32(out, 36 + 4 * i, kHeaderTextOffsets[i]);
    PutTextArea(std::span(out).subspan(kHeaderTextOffsets[i], VTAPI_TEXT_BYTES), header.texts[i], wide);
  }
  return out;
}

bool DecodeImageHeader(std::span<const uint8_t> block, bool wide, ImageHeader& out) {
  if (block.size() != VTAPI_IMAGE_HEADER_BYTES) return false;
  out.width = Get32(block, 4);
  out.height = Get32(block, 8);
  out.bytesPerRow = Get32(block, 12);
  out.samples = Get32(block, 16);
  out.bits = Get32(block, 20);
  out.dpi = Get32(block, 24);
  out.feederSide = static_cast<int32_t>(Get32(block, 28));
  out.hasPixels = Get32(block, 32) != 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const uint32_t at = Get32(block, 36 + 4 * i);
    // The offsets come from the block and need not be the usual ones, but a full area must fit
    // behind each: 832 is the last that passes in 1092 bytes. The numbers are already in `out`
    // when this refuses.
    if (at < VTAPI_IMAGE_TEXT1_OFFSET || at > VTAPI_IMAGE_HEADER_BYTES - VTAPI_TEXT_BYTES) return false;
    out.texts[i] = ReadTextArea(block.subspan(at, VTAPI_TEXT_BYTES), wide);
  }
  return true;
}

// ---- a window's bitmap ------------------------------------------------------------------

std::vector<uint8_t> EncodeBitmapHeader(const BitmapHeader& header) {
  std::vector<uint8_t> out(VTAPI_BITMAP_HEADER_BYTES, 0);
  Put32(out, 0, VTAPI_BITMAP_HEADER_BYTES);
  Put32(out, 4, header.width);
  Put32(out, 8, header.height);
  Put32(out, 12, header.bytesPerRow);
  return out;
}

bool DecodeBitmapHeader(std::span<const uint8_t> block, BitmapHeader& out) {
  // The size is checked twice: the bytes that arrived, and the size the header states for itself.
  if (block.size() != VTAPI_BITMAP_HEADER_BYTES || Get32(block, 0) != VTAPI_BITMAP_HEADER_BYTES) return false;
  BitmapHeader header;
  header.width = Get32(block, 4);
  header.height = Get32(block, 8);
  header.bytesPerRow = Get32(block, 12);
  if (header.width == 0 || header.height == 0 || header.width > kMaxWindowSide || header.height > kMaxWindowSide)
    return false;
  // Both products are made in 64 bits. In 32 bits a width of 0x40000001 times 4 would wrap to 4,
  // and a large row size times the height could wrap below the limit.
  if (header.bytesPerRow < uint64_t{header.width} * 4 || header.PixelBytes() > kMaxWindowBitmapBytes) return false;
  // Reached only after all the checks, so a refused header leaves the caller's untouched.
  out = header;
  return true;
}

}  // namespace vorta3::api
