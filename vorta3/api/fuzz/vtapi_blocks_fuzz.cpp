// Arbitrary bytes as the payload of a client-API frame, read by the decoder
// the first byte picks: the request blocks the program reads from a client
// and the answer blocks a client library reads from the program. A block
// that is taken must say the same once written again and read back; no
// block is ever read past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vorta3/api/protocol/vtapi_blocks.h"
#include "vorta3/api/wire/vtapi_wire_limits.h"

using namespace vorta3::api;

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

bool SameTagInfo(const TagInfo& a, const TagInfo& b) {
  return a.dwSize == b.dwSize && a.dwTagID == b.dwTagID && a.lValue == b.lValue && a.nIndex == b.nIndex &&
         a.text == b.text && a.lNum == b.lNum && a.lDenom == b.lDenom;
}

bool SameScanInfo(const VtAPIScanInfo& a, const VtAPIScanInfo& b) {
  return a.dwSize == b.dwSize && a.bOverWrite == b.bOverWrite && a.bScanContinue == b.bScanContinue &&
         a.bShowDriver == b.bShowDriver && a.nStartPage == b.nStartPage && a.szProfile == b.szProfile &&
         a.szUserPassword == b.szUserPassword && a.szOwnerPassword == b.szOwnerPassword &&
         a.dwAuthorityFlags == b.dwAuthorityFlags && a.dwCallbackFunc == b.dwCallbackFunc &&
         a.dwParam1 == b.dwParam1 && a.lMaxScanPages == b.lMaxScanPages;
}

// A request text the program takes is a text area's worth at most.
bool Fits(const std::optional<std::string>& text) { return !text || text->size() <= VTAPI_TEXT_MAX_CHARS; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::span<const uint8_t> payload(data + 1, size - 1);
  switch (data[0] % 10) {
    case 0: {
      TagInfo info;
      if (DecodeTagInfoRequest(payload, info) != BlockError::kNone) break;
      Check(info.dwSize <= payload.size() && Fits(info.text));
      // Written again, the block holds only the record and its text: a size
      // that claimed the room behind them no longer fits.
      const std::vector<uint8_t> bytes = EncodeTagInfoRequest(info);
      TagInfo again;
      if (info.dwSize <= bytes.size()) Check(DecodeTagInfoRequest(bytes, again) == BlockError::kNone && SameTagInfo(info, again));
      break;
    }
    case 1: {
      VtAPIScanInfo info;
      if (DecodeScanInfoRequest(payload, info) != BlockError::kNone) break;
      Check(info.dwSize <= payload.size() && Fits(info.szProfile) && Fits(info.szUserPassword) &&
            Fits(info.szOwnerPassword));
      const std::vector<uint8_t> bytes = EncodeScanInfoRequest(info);
      VtAPIScanInfo again;
      if (info.dwSize <= bytes.size()) Check(DecodeScanInfoRequest(bytes, again) == BlockError::kNone && SameScanInfo(info, again));
      break;
    }
    case 2: {
      DropOutInfo info;
      if (DecodeDropOutRequest(payload, info) != BlockError::kNone) break;
      DropOutInfo again;
      if (info.dwSize <= VTAPI_DROPOUTINFO_BYTES)
        Check(DecodeDropOutRequest(EncodeDropOutRequest(info), again) == BlockError::kNone && again.code == info.code &&
              again.lRGB == info.lRGB && again.lRange == info.lRange);
      break;
    }
    case 3: {
      std::optional<std::string> text;
      if (DecodeTextRequest(payload, text) != BlockError::kNone) break;
      Check(Fits(text));
      std::optional<std::string> again;
      if (text) Check(DecodeTextRequest(EncodeTextRequest(*text), again) == BlockError::kNone && again == text);
      break;
    }
    case 4: {
      uint32_t dwSize = 0, again = 0;
      if (DecodeListRequest(payload, dwSize) != BlockError::kNone) break;
      Check(DecodeListRequest(EncodeListRequest(dwSize), again) == BlockError::kNone && again == dwSize);
      break;
    }
    case 5: {
      TagInfo info;
      if (DecodeTagInfoAnswer(payload, info) != BlockError::kNone) break;
      Check(info.text && info.text->size() <= VTAPI_TEXT_MAX_CHARS);
      break;
    }
    case 6: {
      std::vector<ListEntry> entries;
      uint32_t dwSize = 0;
      if (!DecodeListInfo(payload, entries, dwSize)) break;
      for (const ListEntry& e : entries) Check(e.text.size() < payload.size());
      std::vector<ListEntry> again;
      uint32_t againSize = 0;
      Check(DecodeListInfo(EncodeListInfo(entries, true, 0), again, againSize) && again.size() == entries.size());
      for (std::size_t i = 0; i < entries.size(); ++i)
        Check(again[i].num == entries[i].num && again[i].text == entries[i].text);
      break;
    }
    case 7:
    case 8: {
      const bool wide = data[0] % 10 == 8;
      ImageHeader header;
      if (!DecodeImageHeader(payload, wide, header)) break;
      ImageHeader again;
      Check(DecodeImageHeader(EncodeImageHeader(header, wide), wide, again) && again.width == header.width &&
            again.height == header.height && again.hasPixels == header.hasPixels);
      break;
    }
    case 9: {
      BitmapHeader header;
      if (!DecodeBitmapHeader(payload, header)) break;
      Check(header.width > 0 && header.height > 0 && header.PixelBytes() <= kMaxWindowBitmapBytes);
      BitmapHeader again;
      Check(DecodeBitmapHeader(EncodeBitmapHeader(header), again) && again.PixelBytes() == header.PixelBytes());
      break;
    }
  }
  return 0;
}
