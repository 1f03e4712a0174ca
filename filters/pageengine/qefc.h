// The page engine's C surface: the calls a page writer makes to put pages
// into one compact PDF file, in this order per file:
//   QEFC_modeset or QEFC_exmodeset, QEFC_open, QEFC_submodeset (when
//   QEFC_version() > 0), QEFC_PDFcreator, per page QEFC_make or
//   QEFC_addJPEGstream (then QEFC_getFileSize), finally QEFC_close.
// All results are 0 for success; a negative result is a refusal. These
// calls share one process-wide session holding one file at a time; the
// suite's own writers each hold a QefcSession instead, so they never meet
// here. The calls may come from any thread, one at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/pageengine/page_engine.h"
#include "filters/pageengine/qefc_session.h"

extern "C" {

std::int32_t QEFC_version(void);
std::int32_t QEFC_modeset(std::int32_t mode1, std::int32_t mode2);
std::int32_t QEFC_exmodeset(std::int32_t mode1, std::int32_t base, std::int32_t variant);
std::int32_t QEFC_open(const char* file_name);
std::int32_t QEFC_submodeset(std::int32_t code, const void* record);
std::int32_t QEFC_PDFcreator(const char* creator, const char* producer);
std::int32_t QEFC_make(const vd::pageengine::QefcPageRecord* page, std::int32_t reserved);
std::int32_t QEFC_addJPEGstream(const std::uint8_t* data, std::size_t size);
std::int32_t QEFC_getFileSize(std::uint32_t* size);
std::int32_t QEFC_close(void);
// Present for callers that require it; pages come through QEFC_make.
std::int32_t QEFC_addimage(const void* image, std::int32_t reserved);

}  // extern "C"
