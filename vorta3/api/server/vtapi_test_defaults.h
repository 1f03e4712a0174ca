// Test helper: the one server of a program keeps what a client set (its text
// mode and server parameters 105-108) for the next client, as the running
// program does. A test case's client sets them back to the values the
// server was made with before it relies on them.
#pragma once

#include <utility>

#include "vorta3/api/client/vtapi_client.h"

namespace vorta3::api::apitest {

inline bool RestoreServerDefaults(VtApiClient* client) {
  if (VtSendMessage(client, WM_VTAPI_SET_WIDE_CHAR, 0, 0) != 0) return false;
  for (const auto& [id, value] : {std::pair{105, 0}, {106, 0}, {107, 0xFFFFFF}, {108, 1}}) {
    VtTagInfo tag{VTAPI_TAGINFO_BYTES, static_cast<uint32_t>(id), value, 0, nullptr, 0, 0};
    if (VtSendTagInfo(client, WM_VTAPI_SET_PARAM_LONG, &tag) != 0) return false;
  }
  return true;
}

}  // namespace vorta3::api::apitest
