// Limits of the client-API server on what a client may ask of it.
#pragma once

#include <cstddef>

namespace vorta3::api {

// Longest path of a profile file a client may name (the profile object's
// path holds 259 bytes; a longer one would be cut and another file written).
inline constexpr std::size_t kMaxProfilePathBytes = 259;

// Server parameter ids (1-109); the length, type and rational requests treat
// ids up to 120 as the server's.
inline constexpr unsigned kLastServerParam = 109;
inline constexpr unsigned kLastServerId = 120;

// Driver messages a client may send through WM_VTAPI_DRV_SEND: only those
// that take plain numbers and change no address inside the driver.
inline constexpr unsigned kDrvSendAllowed[] = {
    0x122,  // configure (a number)
    0x606,  // stop the scan
    0x612,  // close the writer's file
};

// Tags that hold addresses or records: never set or read as numbers by a client.
inline constexpr unsigned kAddressTags[] = {1299, 2176, 4096, 4097, 1883};

}  // namespace vorta3::api
