// CZelFilePack: ZelFPack's page writer. It collects the scan lines of one
// page in memory and, at the page end, writes the page as a TIFF file (own
// writer, or JPEG in TIFF, optionally appended to an existing multi-page
// file), a BMP file, a JPEG file or a page of a compact PDF (through the
// page engine, whose open file gathers the pages until Close). Every file is
// written whole beside its target and renamed into place, so a failed save
// leaves no partial file and never damages the file that was there.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "filters/common/writer_results.h"
#include "filters/pageengine/qefc_session.h"

namespace vd::zelfpack {

// TAG_FILETYPE values.
inline constexpr std::int32_t kFileTypeTiff = 0x30000;
inline constexpr std::int32_t kFileTypeBmp = 0x60000;
inline constexpr std::int32_t kFileTypeJpeg = 0xB0000;
inline constexpr std::int32_t kFileTypePdf = 0x100000;

// Writer results that the filter maps to kit statuses.
inline constexpr int kWriterNoMemory = filters::kSystemNoMemory;
inline constexpr int kWriterBadFormat = filters::kSystemBadParameter;

// Slots of SetTag.
enum WriterSlot : int {
  kSlotImageType = 0,
  kSlotWidth = 1,
  kSlotLength = 2,
  kSlotModeParam1 = 3,
  kSlotModeParam2 = 4,
  kSlotResolution = 5,
  kSlotResult = 6,
  kSlotPhotometric = 7,
  kSlotPlanarConfig = 8,
  kSlotJpegTx = 9,
  kSlotTxSize = 10,
  kSlotDataCompression = 11,
  // The kit's orientation of the incoming rows: 7 when they arrive
  // bottom-up (the page source hands bitmap-ordered rows so).
  kSlotOrientation = 12,
  kSlotJpegQuality = 14,
  kSlotSamplesPerPixel = 15,
  kSlotBitsPerSample = 16,
  kSlotInsertMode = 17,
  kSlotPageNumber = 18,
};

class CZelFilePack {
 public:
  using Handle = std::intptr_t;

  CZelFilePack() = default;
  CZelFilePack(const CZelFilePack&) = delete;
  CZelFilePack& operator=(const CZelFilePack&) = delete;
  ~CZelFilePack();

  // The handle, or 0 when the file type is unknown or the page engine
  // cannot open the PDF file.
  Handle Open(const std::string& name, const char* mode, std::int32_t file_type,
              std::int32_t file_compression);
  // 0; -1 when not open or a foreign handle; for a PDF the engine's result
  // of completing the file (nonzero: no file was made).
  int Close(Handle h);
  int StartPage(Handle h);
  int WriteScanLine(Handle h, const std::uint8_t* lines, std::uint32_t count);
  // A JPEG stream arrives in blocks that are kept byte for byte.
  int WriteStreamBytes(Handle h, const std::uint8_t* bytes, std::size_t size);
  int EndPage(Handle h);
  int SetTag(Handle h, int slot, int count, std::intptr_t value);
  int GetTag(Handle h, int slot, std::intptr_t* value) const;
  void FreePageBuffer();

  bool IsOpen() const { return opened_; }
  void SetLastStatus(int status) { last_status_ = status; }
  int LastStatus() const { return last_status_; }
  const std::string& FileName() const { return file_name_; }
  std::uint32_t LinesReceived() const { return current_line_; }
  // The engine file of this writer's PDF pages (tests set its OCR).
  pageengine::QefcSession& PdfSession() { return pdf_; }

 private:
  // Empties the page buffer, keeping its memory for the next page unless
  // it grew past kKeptPageBufferBytes.
  void ReleasePage();

  Handle MyHandle() const { return reinterpret_cast<Handle>(&file_name_); }
  std::size_t LineBytes() const;
  int CopyToBuffer(const std::uint8_t* lines, std::size_t bytes_per_line, std::uint32_t count);
  int CreatePageBuffer();
  void Swap();
  void Invert();
  void TurnRowsUpright();
  void Normalise();

  int SaveImageTiff();
  int SaveImageTiffJpeg(const std::string& target);
  int SaveOwnTiff(const std::string& target);
  int SaveImageBmp();
  int SaveImageJpeg(const std::string& target, bool inside_tiff = false);
  int SaveImagePdf();
  bool OpenPdf();

  std::string file_name_;
  std::string mode_;
  bool opened_ = false;
  std::int32_t file_type_ = 0;
  std::int32_t file_compression_ = 0;
  std::intptr_t result_value_ = 0;

  // The page record. Raw lines are gathered in page_ as they arrive;
  // raw_bytes_ of them belong to the page not yet built (a built page left
  // in page_ is no part of the next).
  std::vector<std::uint8_t> page_;
  std::size_t raw_bytes_ = 0;
  std::int32_t width_ = 0;
  std::int32_t length_ = 0;
  std::int32_t image_type_ = 0;
  std::int32_t mode_param1_ = 0;
  std::int32_t mode_param2_ = 0;
  std::int32_t photometric_ = 0;
  std::int32_t resolution_ = 0;
  std::uint32_t current_line_ = 0;
  std::int32_t planar_ = 0;
  std::int32_t jpeg_tx_ = 0;
  std::int64_t transfer_size_ = 0;
  std::int32_t data_compression_ = 0;
  std::int32_t orientation_ = 1;
  std::int32_t jpeg_quality_ = 75;
  std::int32_t samples_ = 0;
  std::int32_t bits_ = 0;
  std::int32_t insert_mode_ = 0;
  std::int32_t page_number_ = 0;

  std::vector<std::vector<std::uint8_t>> blocks_;
  int last_status_ = 0;

  // This writer's own engine file: other writers in the process never touch it.
  pageengine::QefcSession pdf_;
};

}  // namespace vd::zelfpack
