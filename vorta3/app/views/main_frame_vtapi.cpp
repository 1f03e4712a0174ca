// The main frame as the client's entry: every request a client sends comes
// through here to the one request table of the client-API server. The frame
// neither queues nor refuses requests, also outside API mode; the server's
// operations decide.
#include "vorta3/api/server/vtapi_server.h"
#include "vorta3/app/views/main_frame.h"

namespace vorta3 {

int64_t CMainFrame::OnVtApiRequest(const api::VtRequest& request) {
  const int64_t result = api::GetVtAPI().DispatchRequest(request);
  // The answer to this one travels as a byte.
  if (request.message == WM_VTAPI_IS_DIRURO_SCANNER) return result & 0xFF;
  return result;
}

}  // namespace vorta3
