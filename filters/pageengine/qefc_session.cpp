/*
 * Passes each call on to the session's own PageEngine while holding the session's mutex, and turns
 * whatever the engine throws into a result code. Pointers that would be dereferenced here are
 * tested before the lock is taken. OpenForPages chains the public members, so the lock is taken
 * afresh for each step and is not held across the sequence.
 */
#include "filters/pageengine/qefc_session.h"

#include <limits>
#include <new>
#include <string>

namespace vd::pageengine {

// The lock is taken inside the try, so a failure to lock also becomes a result code.
// std::bad_alloc has to be caught first, or the catch-all would report it as a bad argument.
template <typename Call>
std::int32_t QefcSession::Guarded(Call&& call) {
  try {
    std::lock_guard lock(mutex_);
    return call(engine_);
  } catch (const std::bad_alloc&) {
    return kEngineNoMemory;
  } catch (...) {
    return kEngineBadArgument;
  }
}

std::int32_t QefcSession::ModeSet(std::int32_t mode1, std::int32_t mode2) {
  // The comma operator discards what SetMode yields, so only an exception makes this call fail.
  return Guarded([&](PageEngine& e) { return e.SetMode(mode1, mode2), kEngineOk; });
}

std::int32_t QefcSession::ExModeSet(std::int32_t mode1, std::int32_t base, std::int32_t variant) {
  return Guarded([&](PageEngine& e) { return e.SetExtendedMode(mode1, base, variant), kEngineOk; });
}

std::int32_t QefcSession::Open(const char* file_name) {
  if (file_name == nullptr) return kEngineBadArgument;
  return Guarded([&](PageEngine& e) { return e.Open(file_name); });
}

std::int32_t QefcSession::SubModeSet(std::int32_t code, const void* record) {
  return Guarded([&](PageEngine& e) { return e.SetSubMode(code, record); });
}

std::int32_t QefcSession::PdfCreator(const char* creator, const char* producer) {
  return Guarded([&](PageEngine& e) { return e.SetCreator(creator, producer); });
}

std::int32_t QefcSession::Make(const QefcPageRecord* page) {
  if (page == nullptr) return kEngineBadArgument;
  return Guarded([&](PageEngine& e) { return e.AddPage(*page); });
}

std::int32_t QefcSession::AddJpegStream(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr) return kEngineBadArgument;
  return Guarded([&](PageEngine& e) { return e.AddJpegStream({data, size}); });
}

std::int32_t QefcSession::GetFileSize(std::uint32_t* size) {
  if (size == nullptr) return kEngineBadArgument;
  return Guarded([&](PageEngine& e) {
    const std::uint64_t bytes = e.FileSize();
    // A larger size is capped, not wrapped: 4294967301 bytes would otherwise read as 5.
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max();
    *size = static_cast<std::uint32_t>(bytes > kMost ? kMost : bytes);
    return kEngineOk;
  });
}

std::int32_t QefcSession::Close() {
  return Guarded([&](PageEngine& e) { return e.Close(); });
}

bool QefcSession::IsOpen() {
  std::lock_guard lock(mutex_);
  return engine_.IsOpen();
}

void QefcSession::SetOcr(OcrFunction ocr) {
  std::lock_guard lock(mutex_);
  engine_.SetOcr(std::move(ocr));
}

std::int32_t QefcSession::OpenForPages(const char* file_name, std::int32_t mode1, std::int32_t mode2,
                                       const Trace& trace) {
  using std::to_string;
  const std::string m1 = to_string(mode1);
  // Both special values are the sum of the base and variant sent: 260 = 4 + 256 and 11 = 8 + 3.
  if (mode2 == 260) {
    trace("   QEFC_exmodeset(" + m1 + ", 4, 256) = " + to_string(ExModeSet(mode1, 4, 256)));
  } else if (mode2 == 11) {
    trace("   QEFC_exmodeset(" + m1 + ", 8, 3) = " + to_string(ExModeSet(mode1, 8, 3)));
  } else {
    trace("   QEFC_modeset(" + m1 + ", " + to_string(mode2) + ") = " + to_string(ModeSet(mode1, mode2)));
  }
  // The mode call's result is only traced; from here on rc decides.
  std::int32_t rc = Open(file_name);
  trace("   QEFC_open(" + std::string(file_name != nullptr ? file_name : "") + ") = " + to_string(rc));
  if (rc == kEngineOk && Version() > 0) {
    const QefcSubMode150 record{1, 16, 497, 0, 0};
    rc = SubModeSet(150, &record);
    trace("   QEFC_submodeset(150) = " + to_string(rc));
    // The file is open by now, so a refused sub-mode has to close it. Close's own result is
    // dropped and the caller gets the refusal.
    if (rc != kEngineOk) Close();
  }
  return rc;
}

QefcSession& DefaultSession() {
  // A function-local static is constructed once, even when several threads make the first call
  // together.
  static QefcSession session;
  return session;
}

}  // namespace vd::pageengine
