// One TIFF file through libtiff: the one wrapper of that library. Opens with
// the kit's own error handlers (messages are collected, never printed) and a
// cap on single allocations; counts pages with a bound, so a directory chain
// that loops back ends.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "imagingkit/image_decode.h"

typedef struct tiff TIFF;
typedef struct TIFFOpenOptions TIFFOpenOptions;

namespace vd::pixkit {

class TiffFile {
 public:
  // mode as TIFFOpen takes it ("r", "w", "w8" for BigTIFF...). Null on failure,
  // with the status in `status` (PIX_ERR_OPEN when missing, PIX_ERR_FORMAT when
  // not a TIFF).
  static std::unique_ptr<TiffFile> Open(const std::string& path, const char* mode, pix_status& status);
  // Reads a file held in memory, which must outlive the object. Null with
  // PIX_ERR_FORMAT when libtiff does not take it.
  static std::unique_ptr<TiffFile> OpenBytes(std::span<const uint8_t> bytes, pix_status& status);
  ~TiffFile();
  TiffFile(const TiffFile&) = delete;
  TiffFile& operator=(const TiffFile&) = delete;

  // Number of pages (directories), walking at most kMaxFilePages; a chain that
  // loops back or a directory that cannot be read ends the count there and
  // marks the file damaged.
  pix_status PageCount(int32_t& count);
  // True when every page names its image data (strips or tiles).
  bool EveryPageHasImageData();
  // Decodes page `index` (from 0).
  pix_status ReadPage(int32_t index, DecodedImage& out);

  TIFF* handle() { return tiff_; }
  // The libtiff messages since opening (for logs and tests).
  const std::string& messages() const { return messages_; }
  bool had_error() const { return had_error_; }

 private:
  TiffFile() = default;
  static int OnMessage(TIFF*, void* user, const char* module, const char* fmt, va_list ap);
  static int OnWarning(TIFF*, void* user, const char* module, const char* fmt, va_list ap);
  pix_status ReadScanlines(DecodedImage& out, int bits);
  pix_status ReadRgba(DecodedImage& out);

  static TIFFOpenOptions* NewOptions(TiffFile* file);

  TIFF* tiff_ = nullptr;
  std::span<const uint8_t> memory_;  // OpenBytes: the file, and the read position in it
  uint64_t memoryPos_ = 0;
  std::string messages_;
  bool had_error_ = false;
};

}  // namespace vd::pixkit
