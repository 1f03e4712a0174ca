// What every Folvex class shares: the result conventions (VARIANT_BOOL 1 or
// 0, never -1; HRESULT members 0 or 1), the statuses of the COM layer, the
// fault boundary at each method (a C++ exception inside becomes last error
// -1 and the failure result; nothing reaches the client) and the creation
// of child objects through the class store.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

#include "folvex/com/folvex_ids.h"
#include "folvex/com/folvex_interfaces.h"
#include "platform/com/com_runtime.h"

namespace folvex::com {

inline constexpr vd::com::VARIANT_BOOL kTrue = static_cast<vd::com::VARIANT_BOOL>(1);
inline constexpr vd::com::VARIANT_BOOL kFalse = static_cast<vd::com::VARIANT_BOOL>(0);
inline vd::com::VARIANT_BOOL Result(bool ok) { return ok ? kTrue : kFalse; }

// Statuses of the COM layer.
inline constexpr int16_t kFault = -1;
inline constexpr int16_t kNoDocumentRecord = -112;
inline constexpr int16_t kNoPageTree = -113;
inline constexpr int16_t kNoPageList = -114;
inline constexpr int16_t kPageIndexOutOfRange = -406;
inline constexpr int16_t kNullPath = -603;
inline constexpr int16_t kPageChildNotCreated = -404;
inline constexpr int16_t kRectChildNotCreated = -704;
inline constexpr int16_t kPointChildNotCreated = -707;
inline constexpr int16_t kFloatRectChildNotCreated = -709;
inline constexpr int16_t kFormChildNotCreated = -1006;
inline constexpr int16_t kPageAcquireBadIndex = -401;
inline constexpr int16_t kPageAcquireNoPageList = -402;
inline constexpr int16_t kPageAcquireNoPageTree = -403;
// A method whose engine operation this build does not have.
inline constexpr int16_t kNotAvailable = kFault;

// Engine statuses pass through in 16 bits.
inline int16_t Status16(int status) { return static_cast<int16_t>(status); }

// A real cut to 16 bits by truncation toward zero (out of range: the
// nearest end; not a number: 0).
inline int16_t Truncate16(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0f, 32767.0f));
}

// GetLastError of every class: the stored status, and 0 (1 for no place to put it).
inline vd::com::HRESULT ReportLastError(int16_t lastError, int16_t* out) {
  if (out == nullptr) return vd::com::S_FALSE;
  *out = lastError;
  return vd::com::S_OK;
}

// Runs `work` inside the fault boundary: an exception gives last error -1
// and `failure`.
template <typename R, typename Work>
R Guarded(int16_t& lastError, R failure, Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    lastError = kFault;
    return failure;
  }
}

// A child object of one of the library's own classes, or null.
template <typename I>
vd::com::ComPtr<I> CreateChild(const vd::com::CLSID& clsid, const vd::com::IID& iid) {
  vd::com::ComPtr<I> child;
  if (vd::com::Failed(vd::com::CoCreateInstance(clsid, nullptr, kChildContext, iid, child.receive_void())))
    return nullptr;
  return child;
}

// A geometry child filled by `fill` (an engine status back; the child is
// dropped on failure), or null with the status stored.
template <typename I, typename Fill>
IDispatch* MakeGeometryChild(int16_t& lastError, const vd::com::CLSID& clsid, const vd::com::IID& iid,
                             int16_t notCreated, Fill&& fill) {
  auto child = CreateChild<I>(clsid, iid);
  if (!child) {
    lastError = notCreated;
    return nullptr;
  }
  if (const int status = fill(child.get()); status != 0) {
    lastError = Status16(status);
    return nullptr;
  }
  return child.detach();
}

}  // namespace folvex::com
