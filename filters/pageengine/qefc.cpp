/*
 * Exposes the page engine as C-linkage functions that keep no state of their own: calls that need
 * a session fetch it from DefaultSession() and return its result unchanged, so callers pass no
 * handle.
 */
#include "filters/pageengine/qefc.h"

using vd::pageengine::DefaultSession;
using vd::pageengine::QefcSession;

extern "C" {

// Calls a static member, so asking for the version does not go through DefaultSession().
std::int32_t QEFC_version(void) { return QefcSession::Version(); }

std::int32_t QEFC_modeset(std::int32_t mode1, std::int32_t mode2) { return DefaultSession().ModeSet(mode1, mode2); }

std::int32_t QEFC_exmodeset(std::int32_t mode1, std::int32_t base, std::int32_t variant) {
  return DefaultSession().ExModeSet(mode1, base, variant);
}

std::int32_t QEFC_open(const char* file_name) { return DefaultSession().Open(file_name); }

std::int32_t QEFC_submodeset(std::int32_t code, const void* record) {
  return DefaultSession().SubModeSet(code, record);
}

std::int32_t QEFC_PDFcreator(const char* creator, const char* producer) {
  return DefaultSession().PdfCreator(creator, producer);
}

// The unnamed second argument is ignored; only the page record reaches the session.
std::int32_t QEFC_make(const vd::pageengine::QefcPageRecord* page, std::int32_t) {
  return DefaultSession().Make(page);
}

std::int32_t QEFC_addJPEGstream(const std::uint8_t* data, std::size_t size) {
  return DefaultSession().AddJpegStream(data, size);
}

std::int32_t QEFC_getFileSize(std::uint32_t* size) { return DefaultSession().GetFileSize(size); }

std::int32_t QEFC_close(void) { return DefaultSession().Close(); }

// Returns the same code whatever the arguments, reading neither the pointer nor the session.
std::int32_t QEFC_addimage(const void*, std::int32_t) { return vd::pageengine::kEngineNotSupported; }

}  // extern "C"
