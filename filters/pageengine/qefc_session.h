// One engine file of its own: the QEFC_* calls as members with the same
// arguments and results. Every page writer holds its own session, so several
// writers in one process each write their own PDF at the same time, and a
// writer that fails or closes touches only its own file. The C surface in
// qefc.h works on one process-wide default session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

#include "filters/pageengine/page_engine.h"

// The format record of sub-mode 150: {1, 16, 497, 0, 0}.
struct QefcSubMode150 {
  std::uint16_t one;
  std::uint16_t sixteen;
  std::int32_t value497;
  std::int32_t zero1;
  std::int32_t zero2;
};

namespace vd::pageengine {

// What the version call answers: sub-mode 150 is taken.
inline constexpr std::int32_t kEngineVersion = 1;

class QefcSession {
 public:
  QefcSession() = default;
  QefcSession(const QefcSession&) = delete;
  QefcSession& operator=(const QefcSession&) = delete;
  // A file still open is abandoned: only Close completes a file.
  ~QefcSession() = default;

  static std::int32_t Version() { return kEngineVersion; }
  std::int32_t ModeSet(std::int32_t mode1, std::int32_t mode2);
  std::int32_t ExModeSet(std::int32_t mode1, std::int32_t base, std::int32_t variant);
  // One file at a time per session.
  std::int32_t Open(const char* file_name);
  std::int32_t SubModeSet(std::int32_t code, const void* record);
  std::int32_t PdfCreator(const char* creator, const char* producer);
  std::int32_t Make(const QefcPageRecord* page);
  std::int32_t AddJpegStream(const std::uint8_t* data, std::size_t size);
  // The file's size so far, held at the largest 32-bit value.
  std::int32_t GetFileSize(std::uint32_t* size);
  std::int32_t Close();
  bool IsOpen();

  // Tests put a recording OCR in place of Tesseract.
  void SetOcr(OcrFunction ocr);

  // A page writer's open, in the calls' order: the mode from mode parameter
  // 2 (two language codes travel through the extended call, every other
  // value as it is), the open, and sub-mode 150 when the engine takes it. A
  // refused step leaves no file open. Each call and its result go to
  // `trace` as one line for the writer's log.
  using Trace = std::function<void(std::string_view line)>;
  std::int32_t OpenForPages(const char* file_name, std::int32_t mode1, std::int32_t mode2, const Trace& trace);

 private:
  // No exception leaves a call: it becomes a refusal. Calls on one session
  // may come from any thread, one at a time.
  template <typename Call>
  std::int32_t Guarded(Call&& call);

  std::mutex mutex_;
  PageEngine engine_;
};

// The session behind the process's C surface, made on first use.
QefcSession& DefaultSession();

}  // namespace vd::pageengine
