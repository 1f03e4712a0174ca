// The one table of client requests: each message number, the operation that
// serves it, and whether it is refused while a scan runs.
#include <algorithm>
#include <array>

#include "vorta3/api/server/vtapi_server.h"
#include "vorta3/services/common/app_log.h"

namespace vorta3::api {
namespace {

using Operation = int64_t (CVtAPI::*)(const VtRequest&);

// What a busy server answers: scan requests still report -4004 to the client.
enum class Busy { kServe, kRefuse, kRefuseAndReport };

// Both ends of the range are inclusive, and a single message has first equal to last.
struct Route {
  uint32_t first, last;  // a range of message numbers served alike
  Operation operation;
  Busy busy;
};

// The search below takes the first match, so ranges must not overlap. A range entry relies on its
// messages being numbered without foreign ones in between: a new number inside the choice,
// capability or setting range would reach the default branch of that operation and be served as
// its last message. Each entry spells out Route because the array's type and length are deduced
// from the entries.
constexpr std::array kRoutes = {
    Route{WM_VTAPI_SELECT_SCANNER, WM_VTAPI_SELECT_SCANNER, &CVtAPI::SelectScanner, Busy::kRefuse},
    Route{WM_VTAPI_SCANNER_SETTINGS, WM_VTAPI_SCANNER_SETTINGS, &CVtAPI::ScannerSettings, Busy::kServe},
    Route{WM_VTAPI_SET_SCANNER, WM_VTAPI_SET_SCANNER, &CVtAPI::SetScanner, Busy::kRefuse},
    Route{WM_VTAPI_SET_WIDE_CHAR, WM_VTAPI_SET_WIDE_CHAR, &CVtAPI::SetWideChar, Busy::kServe},
    Route{WM_VTAPI_START_PAGE, WM_VTAPI_START_PAGE, &CVtAPI::OnStartPage, Busy::kRefuseAndReport},
    Route{WM_VTAPI_SCAN_MODE1, WM_VTAPI_SCAN_MODE4, &CVtAPI::OnScanMode, Busy::kRefuseAndReport},
    Route{WM_VTAPI_MAKE_PROFILE, WM_VTAPI_MAKE_PROFILE, &CVtAPI::MakeProfile, Busy::kServe},
    Route{WM_VTAPI_SET_PARAM_UI, WM_VTAPI_SET_PARAM_UI, &CVtAPI::SetParamUI, Busy::kServe},
    Route{WM_VTAPI_SET_PARAM_LENGTH, WM_VTAPI_SET_PARAM_LENGTH, &CVtAPI::SetParamLength, Busy::kServe},
    Route{WM_VTAPI_GET_PARAM_LENGTH, WM_VTAPI_GET_PARAM_LENGTH, &CVtAPI::GetParamLength, Busy::kServe},
    Route{WM_VTAPI_SET_PARAM_LONG, WM_VTAPI_SET_PARAM_LONG, &CVtAPI::SetParamLong, Busy::kServe},
    Route{WM_VTAPI_GET_PARAM_LONG, WM_VTAPI_GET_PARAM_LONG, &CVtAPI::GetParamLong, Busy::kServe},
    Route{WM_VTAPI_SET_PARAM_STRING, WM_VTAPI_SET_PARAM_STRING, &CVtAPI::SetParamString, Busy::kServe},
    Route{WM_VTAPI_GET_PARAM_STRING, WM_VTAPI_GET_PARAM_STRING, &CVtAPI::GetParamString, Busy::kServe},
    Route{WM_VTAPI_GET_PARAM_TYPE, WM_VTAPI_GET_PARAM_TYPE, &CVtAPI::GetParamType, Busy::kServe},
    Route{WM_VTAPI_SET_PARAM_RATIONAL, WM_VTAPI_SET_PARAM_RATIONAL, &CVtAPI::SetParamRational, Busy::kServe},
    Route{WM_VTAPI_GET_PARAM_RATIONAL, WM_VTAPI_GET_PARAM_RATIONAL, &CVtAPI::GetParamRational, Busy::kServe},
    Route{WM_VTAPI_DRAW_IMAGE_EX, WM_VTAPI_DRAW_IMAGE_EX, &CVtAPI::DrawImageEx, Busy::kServe},
    Route{WM_VTAPI_SET_HWND, WM_VTAPI_SET_HWND, &CVtAPI::SetHWND, Busy::kServe},
    Route{WM_VTAPI_IS_DIRURO_SCANNER, WM_VTAPI_IS_DIRURO_SCANNER, &CVtAPI::IsDiruroScanner, Busy::kServe},
    Route{WM_VTAPI_READY, WM_VTAPI_READY, &CVtAPI::OnReady, Busy::kRefuse},
    Route{WM_VTAPI_CHOICE_GET_COUNT, WM_VTAPI_CHOICE_GET_FLAGS, &CVtAPI::ChoiceRequest, Busy::kServe},
    Route{WM_VTAPI_GET_ALL_IMAGE_TYPE_LIST, WM_VTAPI_GET_ALL_DROPOUT_LIST, &CVtAPI::ListRequest, Busy::kServe},
    Route{WM_VTAPI_IS_SUPPORTED_JPEG_TRANSFER, WM_VTAPI_IS_SUPPORTED_DESKEW, &CVtAPI::CapabilityRequest, Busy::kServe},
    Route{WM_VTAPI_SET_IMAGE_TYPE, WM_VTAPI_SET_DETECT_JOBSEP, &CVtAPI::SettingRequest, Busy::kServe},
    Route{WM_VTAPI_UNLOAD_SCANNER, WM_VTAPI_UNLOAD_SCANNER, &CVtAPI::UnloadScanner, Busy::kServe},
    Route{WM_VTAPI_DRV_SEND, WM_VTAPI_DRV_SEND, &CVtAPI::DrvSend, Busy::kServe},
};

}  // namespace

// The result becomes the reply to the client's call. This can be entered while an earlier request
// is still running, since Yield serves pending frames in the middle of a scan; the busy check
// exists for such nested requests, and operations marked kServe must cope with running inside
// another one.
int64_t CVtAPI::DispatchRequest(const VtRequest& request) {
  const auto route = std::find_if(kRoutes.begin(), kRoutes.end(), [&](const Route& r) {
    return request.message >= r.first && request.message <= r.last;
  });
  // A number that is no request is answered like an unhandled window message.
  if (route == kRoutes.end()) return 0;
  // The route is looked up first, so an unknown number is answered with 0 even while the server is
  // busy.
  if (m_bBusy && route->busy != Busy::kServe) {
    // Scan requests get the refusal twice, as a result notification and then as the return value.
    // The client's reply to the notification is ignored, so a lost connection does not change what
    // is returned.
    if (route->busy == Busy::kRefuseAndReport) SendToClient(WM_VTAPI_NOTIFY_SCAN_RESULT, 0, VTAPI_ERR_BUSY);
    return VTAPI_ERR_BUSY;
  }
  // The outer parentheses are required, because a call binds tighter than the ->* operator.
  return (this->*(route->operation))(request);
}

}  // namespace vorta3::api
