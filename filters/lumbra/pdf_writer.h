// CPdf: Lumbra's page writer. It gathers one page's lines (or, for grey and
// colour pages sent as JPEG, the stream) and hands the finished page to the
// page engine; one CPdf writes one PDF file, opened at the first page and
// completed when it is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "filters/common/writer_results.h"
#include "filters/lumbra/page_dump.h"
#include "filters/pageengine/qefc_session.h"

namespace vd::lumbra {

// Writer slots of SetTag / GetTag.
enum : int {
  kSlotImageType = 0,  // 0 bilevel, 1 grey, 2 colour
  kSlotWidth = 1,
  kSlotLength = 2,
  kSlotModeParam1 = 3,
  kSlotModeParam2 = 4,
  kSlotResolution = 5,
  kSlotResult = 6,  // GetTag only: output size last reported by the engine
  kSlotPhotometric = 7,
  kSlotPlanarConfig = 8,
  kSlotJpegFlag = 9,
  kSlotTxSize = 10,
};

// System error codes the writer's calls return, and the page statuses it
// keeps.
inline constexpr int kErrNoMemory = filters::kSystemNoMemory;
inline constexpr int kErrBadParameter = filters::kSystemBadParameter;
inline constexpr int kErrOpenFailed = 110;
inline constexpr int kPageRefused = -1001;    // bad image type, engine refusal, damaged page
inline constexpr int kPageNoBuffer = -1002;   // no page memory or nothing received
inline constexpr int kNotOpen = -1;

class CPdf {
 public:
  using Handle = std::uintptr_t;

  CPdf() = default;
  ~CPdf();
  CPdf(const CPdf&) = delete;
  CPdf& operator=(const CPdf&) = delete;

  // 0 on failure, else the writer handle. Only mode "w" writes.
  Handle Open(const std::string& name, const char* mode);
  int Close(Handle h);
  bool IsOpen() const { return opened_; }

  // Passed once after the open; empty texts reach the engine as absent.
  void SetCreator(const std::string& text1, const std::string& text2);

  int SetTag(Handle h, int slot, std::intptr_t value);
  int GetTag(Handle h, int slot, std::intptr_t* value) const;

  int PdfStartPage(Handle h);
  // `count` whole lines.
  int PdfWriteScanLine(Handle h, const std::uint8_t* lines, std::uint32_t count);
  // JPEG mode: stream bytes as they come.
  int WriteStreamBytes(Handle h, const std::uint8_t* bytes, std::size_t size);
  // 0, kPageRefused, kPageNoBuffer or kNotOpen.
  int EndPage(Handle h);
  // After a page ended without error: the engine's output size.
  void UpdateResult();
  void FreePageBuffer();

  bool JpegMode() const { return (image_type_ == 1 || image_type_ == 2) && jpeg_flag_ != 0; }
  std::size_t LineBytes() const;
  // Bytes the page buffer of a known length gets before the first line.
  std::size_t PreallocatedBytes() const { return page_.capacity(); }
  Handle MyHandle() const { return reinterpret_cast<Handle>(&file_name_); }
  // The engine file of this writer (tests set its OCR).
  pageengine::QefcSession& PdfSession() { return pdf_; }

 private:
  int CopyToBuffer(const std::uint8_t* bytes, std::size_t size);
  int BuildPage(std::size_t& lines_received);
  void Normalise();

  std::string file_name_;
  bool opened_ = false;
  std::intptr_t result_value_ = 0;

  std::vector<std::uint8_t> page_;  // known length: filled in place; else joined at the end
  std::list<std::vector<std::uint8_t>> chain_;
  bool automatic_size_ = false;
  std::uint64_t received_ = 0;

  std::int32_t width_ = 0, length_ = 0, image_type_ = -1;
  std::int32_t mode1_ = 2, mode2_ = 2;
  std::int32_t photometric_ = 0, resolution_ = 0, planar_ = 1, jpeg_flag_ = 0;
  std::intptr_t transfer_size_ = 0;

  // Raw page dumps for support, switched on in the writer's settings file.
  bool dump_ = PageDumpEnabled();

  // This writer's own engine file: other writers in the process never touch it.
  pageengine::QefcSession pdf_;
};

// Size of the page buffer of a page whose length is known at its start:
// the raw page, enlarged by a factor that falls as the resolution rises.
std::uint64_t PreallocationBytes(std::uint64_t raw_bytes, std::int32_t resolution);

}  // namespace vd::lumbra
