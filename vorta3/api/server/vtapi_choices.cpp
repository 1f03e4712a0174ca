// Choice, list and capability requests: what the loaded scanner offers, as
// the client's scan dialog needs it, and five direct scanner settings.
#include <array>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "vorta3/api/server/vtapi_limits.h"
#include "vorta3/api/server/vtapi_server.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3::api {
namespace {

// A message number without a text yields an empty string, because building a std::string from a
// null pointer is undefined.
std::string Text(int id) {
  const char* text = GetLocalize().GetMessageText(id);
  return text ? text : "";
}

// The entries of one list request; false when the list cannot be built.
bool BuildList(uint32_t message, std::vector<ListEntry>& out) {
  out.clear();
  switch (message) {
    // The codes 0x1101 to 0x110F take their label from the dither list, indexed by the code's
    // distance from 0x1100: 0x1103 shows dithers[3] and is left out when the scanner lists three
    // dithers or fewer. Code 0x1100 itself has its own message, so dithers[0] is not used here.
    case WM_VTAPI_GET_ALL_IMAGE_TYPE_LIST: {
      std::vector<uint16_t> codes;
      std::vector<std::string> dithers;
      GetImageTypeList(codes);
      GetDitherList(dithers);
      for (const uint16_t code : codes) {
        std::string text;
        if (code == 0x1100) text = Text(221);
        else if (code > 0x1100 && code <= 0x110F) {
          const std::size_t n = code - 0x1100;
          if (n >= dithers.size()) continue;  // a dither the scanner does not list
          text = dithers[n];
        } else if (code == 0x1800) text = Text(222);
        else if (code == 0x3800) text = Text(223);
        else text = GetImageTypeName(code, false);
        out.push_back({code, text});
      }
      // Success is judged by the scanner's codes, not by the entries made from them. A list whose
      // codes were all skipped above still counts as built and goes out empty.
      return !codes.empty();
    }
    case WM_VTAPI_GET_ALL_RESOLUTION_LIST: {
      std::vector<uint16_t> values;
      GetResolutionList(values);
      // The value is its own code and label, so 300 becomes {300, "300"}.
      for (const uint16_t v : values) out.push_back({v, std::to_string(v)});
      return !values.empty();
    }
    case WM_VTAPI_GET_ALL_PAGE_SIZE_LIST:
    case WM_VTAPI_GET_ALL_FEEDER_LIST:
    case WM_VTAPI_GET_ALL_DITHER_LIST: {
      std::vector<std::string> texts;
      if (message == WM_VTAPI_GET_ALL_PAGE_SIZE_LIST) GetPageSizeList(texts);
      else if (message == WM_VTAPI_GET_ALL_FEEDER_LIST) GetScanTypeList(texts);
      else GetDitherList(texts);
      // These lists carry no codes from the scanner; the position stands in for one, so the third
      // text gets code 2. The order the list functions return is therefore part of what the client
      // sees.
      for (std::size_t i = 0; i < texts.size(); ++i) out.push_back({static_cast<uint16_t>(i), texts[i]});
      return !texts.empty();
    }
    case WM_VTAPI_GET_ALL_DETECT_JOBSEP_LIST: {
      // With this profile value at 2 the scanner is not asked at all, and the client gets a single
      // entry with code 0. A missing setting reads as 1 and takes the normal path below.
      if (vd::platform::GetProfileInt("General", "MultiPage", 1) == 2) {
        out.push_back({0, Text(245)});
        return true;
      }
      std::vector<uint16_t> codes;
      GetDetectJobsepList(codes);
      // The scanner's code is the index into this table, so code 2 shows message 59. Codes from 5
      // up have no text and are dropped; reordering the table would relabel the choices.
      constexpr std::array kTexts = {245, 58, 59, 60, 61};
      for (const uint16_t c : codes)
        if (c < kTexts.size()) out.push_back({c, Text(kTexts[c])});
      return !codes.empty();
    }
    case WM_VTAPI_GET_ALL_DROPOUT_LIST: {
      std::vector<uint16_t> codes;
      GetDropOutList(codes);
      // Indexed by code like the table above, with valid codes 0 to 8. The numbers are not
      // ascending: code 2 shows message 404 and code 3 message 403.
      constexpr std::array kTexts = {57, 402, 404, 403, 580, 405, 417, 418, 750};
      for (const uint16_t c : codes)
        if (c < kTexts.size()) out.push_back({c, Text(kTexts[c])});
      return !codes.empty();
    }
    default: return false;
  }
}

}  // namespace

// A block that cannot be decoded is refused by the return value alone, with no answer message.
// Past that point failures also go out as a block with a status, and the return value is the
// client's reply to that message, or -1 when it could not be sent.
int64_t CVtAPI::ChoiceRequest(const VtRequest& r) {
  WriteAppLog("CVtAPI::ChoiceRequest");
  TagInfo request;
  if (DecodeTagInfoRequest(r.payload, request) != BlockError::kNone) return VTAPI_ERR_PARAM;
  TagInfo answer;
  answer.dwSize = request.dwSize;
  answer.dwTagID = request.dwTagID;
  // A count or a flags value belongs to the whole tag, so those two answers do not echo an index.
  const bool indexed = r.message != WM_VTAPI_CHOICE_GET_COUNT && r.message != WM_VTAPI_CHOICE_GET_FLAGS;
  if (indexed) answer.nIndex = request.nIndex;
  const uint32_t tag = request.dwTagID & 0xFFFF;
  // The low 16 bits are read as a signed number, so 0xFFFF reaches the kit as -1.
  const int16_t index = static_cast<int16_t>(request.nIndex & 0xFFFF);
  int status = 0;
  // Ids in this range are refused without asking the kit, yet the client still gets a block naming
  // the size and tag it sent.
  if (request.dwTagID >= 1 && request.dwTagID <= kLastServerId) {
    status = VTAPI_ERR_PARAM;
  } else {
    pix_status s = 0;
    switch (r.message) {
      case WM_VTAPI_CHOICE_GET_COUNT: {
        uint16_t count = 0;
        s = VorPixChoiceGetCount(&g_ScannerDriver, tag, &count);
        answer.lValue = count;
        break;
      }
      case WM_VTAPI_CHOICE_GET_LONG: {
        intptr_t value = 0;
        s = VorPixChoiceGetLong(&g_ScannerDriver, tag, index, &value);
        answer.lValue = static_cast<int32_t>(value);
        answer.lDenom = 1;
        break;
      }
      case WM_VTAPI_CHOICE_GET_RATIONAL: {
        PixRational value{0, 1};
        s = VorPixTagGetRational(&g_ScannerDriver, tag, index, &value);
        // After a failed read the answer is 0/1, whatever the kit left in the value, so the
        // denominator is not zero in that case.
        answer.lNum = s < 0 ? 0 : value.numerator;
        answer.lDenom = s < 0 ? 1 : value.denominator;
        break;
      }
      case WM_VTAPI_CHOICE_GET_ASCII: {
        std::array<char, VTAPI_TEXT_BYTES> buffer{};
        s = VorPixChoiceGetAscii(&g_ScannerDriver, tag, index, buffer.data(), buffer.size());
        // The last byte is forced to zero so that building the string stops inside the buffer even
        // if the text filled it completely.
        buffer.back() = 0;
        answer.text = std::string(buffer.data());
        break;
      }
      case WM_VTAPI_CHOICE_GET_ASCII_LEN: {
        int32_t length = 0;
        s = VorPixChoiceGetAsciiLen(&g_ScannerDriver, tag, index, &length);
        answer.lValue = length;
        break;
      }
      default: {
        uint32_t flags = 0;
        s = VorPixChoiceGetFlags(&g_ScannerDriver, tag, &flags);
        answer.lValue = static_cast<int32_t>(flags);
        break;
      }
    }
    // Negative kit statuses are failures, while zero and positive ones count as success. The kit's
    // own code is not passed on.
    status = s < 0 ? VTAPI_ERR_PARAM : 0;
  }
  return SendBlock(r.message, EncodeTagInfoAnswer(answer), status);
}

int64_t CVtAPI::ListRequest(const VtRequest& r) {
  WriteAppLog("CVtAPI::ListRequest");
  uint32_t requestSize = 0;
  if (DecodeListRequest(r.payload, requestSize) != BlockError::kNone) return VTAPI_ERR_PARAM;
  std::vector<ListEntry> entries;
  const bool built = BuildList(r.message, entries);
  // A list that could not be built is still answered with a block, and the status tells the client
  // which case it has.
  return SendBlock(r.message, EncodeListInfo(entries, built, requestSize), built ? 0 : VTAPI_ERR_PARAM);
}

int64_t CVtAPI::CapabilityRequest(const VtRequest& r) {
  WriteAppLog("CVtAPI::CapabilityRequest");
  bool yes = false;
  switch (r.message) {
    case WM_VTAPI_IS_SUPPORTED_JPEG_TRANSFER: yes = IsSupportedJpegTransfer(); break;
    case WM_VTAPI_IS_SUPPORTED_MULTISTREAM: yes = IsSupportedMultiStream(); break;
    case WM_VTAPI_IS_SUPPORTED_BARCODE: yes = IsSupportedBarcode(); break;
    case WM_VTAPI_IS_SUPPORTED_IMPRINTER: yes = IsSupportedImprinter(); break;
    // Takes the last message of the range the dispatch table routes here; a number added inside
    // that range would land here too.
    default: yes = IsSupportedDeskew(); break;
  }
  const int64_t answer = SendToClient(r.message, 0, yes ? 1 : 0).value_or(-1);
  // The first two report only through their answer message.
  if (r.message == WM_VTAPI_IS_SUPPORTED_JPEG_TRANSFER || r.message == WM_VTAPI_IS_SUPPORTED_MULTISTREAM) return 0;
  return answer;
}

// The setter's status travels to the client as the message's lParam. What this returns is the
// client's reply to it, or -1 when the client is gone.
int64_t CVtAPI::SettingRequest(const VtRequest& r) {
  WriteAppLog("CVtAPI::SettingRequest");
  pix_status status = 0;
  switch (r.message) {
    case WM_VTAPI_SET_IMAGE_TYPE: status = SetCurrentImageType(static_cast<uint16_t>(r.wParam)); break;
    case WM_VTAPI_SET_RESOLUTION: status = SetCurrentResolution(static_cast<uint16_t>(r.wParam)); break;
    case WM_VTAPI_SET_DROPOUT: {
      DropOutInfo info;
      // A malformed block ends the request before the scanner is touched, and no answer message is
      // sent.
      if (DecodeDropOutRequest(r.payload, info) != BlockError::kNone) return VTAPI_ERR_PARAM;
      status = SetCurrentDropOut(static_cast<uint16_t>(info.code), info.lRGB, info.lRange);
      break;
    }
    // The cast to a signed type keeps negative brightness values, where the other wParam settings
    // are read as unsigned.
    case WM_VTAPI_SET_BRIGHTNESS: status = SetCurrentBrightness(static_cast<int16_t>(r.wParam)); break;
    default: status = SetCurrentDetectJobsep(static_cast<uint16_t>(r.wParam)); break;
  }
  return SendToClient(r.message, 0, status).value_or(-1);
}

}  // namespace vorta3::api
