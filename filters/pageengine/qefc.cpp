#include "filters/pageengine/qefc.h"

#include <limits>
#include <mutex>
#include <span>

namespace vd::pageengine {

namespace {

// The engine and its lock are made together, on first use.
struct ProcessState {
  std::mutex mutex;
  PageEngine engine;
};

ProcessState& State() {
  static ProcessState state;
  return state;
}

std::mutex& EngineMutex() { return State().mutex; }

}  // namespace

PageEngine& ProcessEngine() { return State().engine; }

namespace {

// No exception leaves the C surface: it becomes a refusal.
template <typename Call>
std::int32_t Guarded(Call&& call) {
  try {
    std::lock_guard lock(EngineMutex());
    return call(ProcessEngine());
  } catch (const std::bad_alloc&) {
    return kEngineNoMemory;
  } catch (...) {
    return kEngineBadArgument;
  }
}

}  // namespace
}  // namespace vd::pageengine

using vd::pageengine::Guarded;
using vd::pageengine::PageEngine;

extern "C" {

std::int32_t QEFC_version(void) { return 1; }

std::int32_t QEFC_modeset(std::int32_t mode1, std::int32_t mode2) {
  return Guarded([&](PageEngine& e) { return e.SetMode(mode1, mode2), 0; });
}

std::int32_t QEFC_exmodeset(std::int32_t mode1, std::int32_t base, std::int32_t variant) {
  return Guarded([&](PageEngine& e) { return e.SetExtendedMode(mode1, base, variant), 0; });
}

std::int32_t QEFC_open(const char* file_name) {
  if (file_name == nullptr) return vd::pageengine::kEngineBadArgument;
  return Guarded([&](PageEngine& e) { return e.Open(file_name); });
}

std::int32_t QEFC_submodeset(std::int32_t code, const void* record) {
  return Guarded([&](PageEngine& e) { return e.SetSubMode(code, record); });
}

std::int32_t QEFC_PDFcreator(const char* creator, const char* producer) {
  return Guarded([&](PageEngine& e) { return e.SetCreator(creator, producer); });
}

std::int32_t QEFC_make(const vd::pageengine::QefcPageRecord* page, std::int32_t) {
  if (page == nullptr) return vd::pageengine::kEngineBadArgument;
  return Guarded([&](PageEngine& e) { return e.AddPage(*page); });
}

std::int32_t QEFC_addJPEGstream(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr) return vd::pageengine::kEngineBadArgument;
  return Guarded([&](PageEngine& e) { return e.AddJpegStream({data, size}); });
}

std::int32_t QEFC_getFileSize(std::uint32_t* size) {
  if (size == nullptr) return vd::pageengine::kEngineBadArgument;
  return Guarded([&](PageEngine& e) {
    const std::uint64_t bytes = e.FileSize();
    *size = bytes > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                               : static_cast<std::uint32_t>(bytes);
    return 0;
  });
}

std::int32_t QEFC_close(void) {
  return Guarded([&](PageEngine& e) { return e.Close(); });
}

std::int32_t QEFC_addimage(const void*, std::int32_t) { return vd::pageengine::kEngineNotSupported; }

}  // extern "C"
