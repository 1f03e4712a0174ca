// One message between two processes of the program: the window message's
// number, its two parameters and a payload that replaces what the message's
// parameters used to point at. Nothing in a frame is ever an address.
//
// Wire layout (little-endian, 24-byte header, then the payload):
//   uint32 message, uint32 payload length, int64 wParam, int64 lParam.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vd::platform::ipc {

struct Frame {
  uint32_t message = 0;
  int64_t wParam = 0;
  int64_t lParam = 0;
  std::vector<uint8_t> payload;
};

inline constexpr std::size_t kFrameHeaderBytes = 24;

enum class FrameError {
  kNone,
  kShort,          // fewer bytes than a header
  kLengthMismatch, // the header's payload length is not what arrived
  kTooLarge,       // payload above kMaxIpcPayloadBytes
};

// The frame's bytes; empty when the payload is above the cap.
std::vector<uint8_t> EncodeFrame(const Frame& frame);
// Reads exactly one frame from `bytes` (one datagram).
FrameError DecodeFrame(std::span<const uint8_t> bytes, Frame& frame);

}  // namespace vd::platform::ipc
