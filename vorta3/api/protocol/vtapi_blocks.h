// The blocks of the client-API wire, made and read byte for byte: the
// request blocks a client sends (a fixed record with its texts behind it,
// each text named by its offset in the payload) and the answer blocks the
// server hands over (the tag answer, the string block, the value list and
// the page's image header). Both sides use these; neither trusts the other's
// bytes: every reader checks each offset and length against what arrived.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorta3/api/protocol/vtapi_protocol.h"

namespace vorta3::api {

// Why a request block was refused.
enum class BlockError { kNone, kShort, kSizePastFrame, kBadTextOffset, kTextTooLong };

// ---- TagInfo ----------------------------------------------------------------
struct TagInfo {
  uint32_t dwSize = VTAPI_TAGINFO_BYTES;
  uint32_t dwTagID = 0;
  int32_t lValue = 0;
  int32_t nIndex = 0;
  std::optional<std::string> text;  // lpText of a request, the text area of an answer
  int32_t lNum = 0;
  int32_t lDenom = 0;
};

std::vector<uint8_t> EncodeTagInfoRequest(const TagInfo& info);
BlockError DecodeTagInfoRequest(std::span<const uint8_t> payload, TagInfo& out);
// The 298-byte answer: lpText always 28, the text cut to 259 bytes.
std::vector<uint8_t> EncodeTagInfoAnswer(const TagInfo& info);
BlockError DecodeTagInfoAnswer(std::span<const uint8_t> block, TagInfo& out);

// ---- VtAPIScanInfo ------------------------------------------------------------
struct VtAPIScanInfo {
  uint32_t dwSize = VTAPI_SCANINFO_BYTES;
  int32_t bOverWrite = 0;
  int32_t bScanContinue = 0;
  int32_t bShowDriver = 0;
  int32_t nStartPage = 0;
  std::optional<std::string> szProfile, szUserPassword, szOwnerPassword;
  uint32_t dwAuthorityFlags = 0;
  uint32_t dwCallbackFunc = 0;
  uint32_t dwParam1 = 0;
  int32_t lMaxScanPages = 0;
};

std::vector<uint8_t> EncodeScanInfoRequest(const VtAPIScanInfo& info);
BlockError DecodeScanInfoRequest(std::span<const uint8_t> payload, VtAPIScanInfo& out);

// ---- DropOutInfo ------------------------------------------------------------------
struct DropOutInfo {
  uint32_t dwSize = VTAPI_DROPOUTINFO_BYTES;
  uint32_t code = 0;
  uint32_t lRGB = 0;
  int32_t lRange = 0;
};
std::vector<uint8_t> EncodeDropOutRequest(const DropOutInfo& info);
BlockError DecodeDropOutRequest(std::span<const uint8_t> payload, DropOutInfo& out);

// ---- plain texts (a request's only argument) ---------------------------------------
std::vector<uint8_t> EncodeTextRequest(std::string_view text);
// The text of a payload that is one NUL-terminated text (empty payload: none).
BlockError DecodeTextRequest(std::span<const uint8_t> payload, std::optional<std::string>& out);

// ---- ListInfo ------------------------------------------------------------------------
struct ListEntry {
  uint16_t num = 0;
  std::string text;
};
// The request carries only dwSize (a 12-byte ListInfo header).
std::vector<uint8_t> EncodeListRequest(uint32_t dwSize);
BlockError DecodeListRequest(std::span<const uint8_t> payload, uint32_t& dwSize);
// The answer block (dwSize + 10 bytes). `built` false: an empty list that
// keeps the request's dwSize.
std::vector<uint8_t> EncodeListInfo(std::span<const ListEntry> entries, bool built, uint32_t requestSize);
bool DecodeListInfo(std::span<const uint8_t> block, std::vector<ListEntry>& out, uint32_t& dwSize);

// ---- string block and image header ---------------------------------------------------
// A 260-byte text area: 8-bit up to 259 bytes, or UTF-16 up to 129 code
// units (never half a character), NUL-terminated.
void PutTextArea(std::span<uint8_t> area, std::string_view text, bool wide);
std::vector<uint8_t> EncodeStringBlock(std::string_view text, bool wide);
// The text of an area in either form, as UTF-8.
std::string ReadTextArea(std::span<const uint8_t> area, bool wide);

struct ImageHeader {
  uint32_t width = 0, height = 0, bytesPerRow = 0, samples = 0, bits = 0, dpi = 0;
  int32_t feederSide = 0;
  bool hasPixels = false;  // the pixel block follows the header (offset 1092)
  std::array<std::string, 4> texts;  // file, barcode, OCR, imprinter
};
std::vector<uint8_t> EncodeImageHeader(const ImageHeader& header, bool wide);
bool DecodeImageHeader(std::span<const uint8_t> block, bool wide, ImageHeader& out);

// ---- a window's bitmap ------------------------------------------------------------------
struct BitmapHeader {
  uint32_t width = 0, height = 0, bytesPerRow = 0;
  // The size of the pixel block it describes (rows x bytes per row).
  uint64_t PixelBytes() const { return uint64_t{bytesPerRow} * height; }
};
std::vector<uint8_t> EncodeBitmapHeader(const BitmapHeader& header);
// Refuses a header of another size, an empty bitmap, a side past
// kMaxWindowSide, rows too short for their pixels or pixels past
// kMaxWindowBitmapBytes.
bool DecodeBitmapHeader(std::span<const uint8_t> block, BitmapHeader& out);

}  // namespace vorta3::api
