// The page engine's C surface: the calls a page writer makes to put pages
// into one compact PDF file, in this order per file:
//   QEFC_modeset or QEFC_exmodeset, QEFC_open, QEFC_submodeset (when
//   QEFC_version() > 0), QEFC_PDFcreator, per page QEFC_make or
//   QEFC_addJPEGstream (then QEFC_getFileSize), finally QEFC_close.
// All results are 0 for success; a negative result is a refusal. The
// engine holds one file at a time for the whole process; the calls may come
// from any thread, one at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/pageengine/page_engine.h"

extern "C" {

std::int32_t QEFC_version(void);
std::int32_t QEFC_modeset(std::int32_t mode1, std::int32_t mode2);
std::int32_t QEFC_exmodeset(std::int32_t mode1, std::int32_t base, std::int32_t variant);
std::int32_t QEFC_open(const char* file_name);

// The format record of sub-mode 150: {1, 16, 497, 0, 0}.
struct QefcSubMode150 {
  std::uint16_t one;
  std::uint16_t sixteen;
  std::int32_t value497;
  std::int32_t zero1;
  std::int32_t zero2;
};
std::int32_t QEFC_submodeset(std::int32_t code, const void* record);
std::int32_t QEFC_PDFcreator(const char* creator, const char* producer);
std::int32_t QEFC_make(const vd::pageengine::QefcPageRecord* page, std::int32_t reserved);
std::int32_t QEFC_addJPEGstream(const std::uint8_t* data, std::size_t size);
std::int32_t QEFC_getFileSize(std::uint32_t* size);
std::int32_t QEFC_close(void);
// Present for callers that require it; pages come through QEFC_make.
std::int32_t QEFC_addimage(const void* image, std::int32_t reserved);

}  // extern "C"

namespace vd::pageengine {
// The process's engine behind the C surface (tests set its OCR). A caller
// that closes files from its own static destructors calls this first, so
// the engine is made before, and outlives, the caller's statics.
PageEngine& ProcessEngine();
}  // namespace vd::pageengine
