/*
 * Converts a message frame to the bytes of one datagram and back, without touching a socket.
 * EncodeFrame and DecodeFrame must agree on the field offsets, and both apply the same payload
 * cap.
 */
#include "platform/ipc/ipc_frame.h"

#include "platform/ipc/ipc_limits.h"

namespace vd::platform::ipc {
namespace {

void PutLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t GetLe(std::span<const uint8_t> in, std::size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in[at + i]) << (8 * i);
  return value;
}

}  // namespace

std::vector<uint8_t> EncodeFrame(const Frame& frame) {
  std::vector<uint8_t> out;
  // Empty output signals refusal, as an accepted frame has at least its 24 header bytes.
  if (frame.payload.size() > kMaxIpcPayloadBytes) return out;
  out.reserve(kFrameHeaderBytes + frame.payload.size());
  PutLe(out, frame.message, 4);
  PutLe(out, frame.payload.size(), 4);
  PutLe(out, static_cast<uint64_t>(frame.wParam), 8);
  PutLe(out, static_cast<uint64_t>(frame.lParam), 8);
  out.insert(out.end(), frame.payload.begin(), frame.payload.end());
  return out;
}

FrameError DecodeFrame(std::span<const uint8_t> bytes, Frame& frame) {
  if (bytes.size() < kFrameHeaderBytes) return FrameError::kShort;
  const uint64_t length = GetLe(bytes, 4, 4);
  if (length > kMaxIpcPayloadBytes) return FrameError::kTooLarge;
  // The header test above keeps the subtraction from wrapping: 27 bytes must announce a payload of
  // 3.
  if (length != bytes.size() - kFrameHeaderBytes) return FrameError::kLengthMismatch;
  // Nothing is stored before the checks are done, so a refused datagram leaves the caller's frame
  // unchanged.
  frame.message = static_cast<uint32_t>(GetLe(bytes, 0, 4));
  frame.wParam = static_cast<int64_t>(GetLe(bytes, 8, 8));
  frame.lParam = static_cast<int64_t>(GetLe(bytes, 16, 8));
  frame.payload.assign(bytes.begin() + kFrameHeaderBytes, bytes.end());
  return FrameError::kNone;
}

}  // namespace vd::platform::ipc
