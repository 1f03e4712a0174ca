// A small writer for one single-page, single-strip little-endian baseline
// TIFF file of uncompressed 1-, 4-, 8-bit or 3 x 8-bit lines, or of Group 4
// coded 1-bit lines. The file is laid out as: header and directory at the
// front (zeros until Close), one strip from the data start on.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "filters/zelfpack/g4_encoder.h"
#include "platform/replacement_file.h"
#include "platform/tiff_format.h"

namespace vd::zelfpack {

// TIFF field types used by the writers.
enum TiffType : std::uint16_t {
  kTiffByte = 1,
  kTiffAscii = 2,
  kTiffShort = 3,
  kTiffLong = 4,
  kTiffRational = 5,
};

using platform::TiffTypeSize;

struct TiffEntry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::vector<std::uint8_t> value;  // count x type-size bytes, little-endian
};

// Orders entries by tag; of entries with the same tag the one added last
// stays.
void SortTiffEntries(std::vector<TiffEntry>& entries);

class TiffWriter {
 public:
  TiffWriter() = default;
  TiffWriter(const TiffWriter&) = delete;
  TiffWriter& operator=(const TiffWriter&) = delete;

  // Starts the file; mode must begin with 'w'. Nothing replaces an existing
  // file of that name until Close succeeds. -1 on failure, kTargetRefused
  // when the name is a folder or a file the user may not write.
  static constexpr int kTargetRefused = -2;
  int Open(std::string_view name, std::string_view mode = "wb");
  bool IsOpen() const { return file_.IsOpen(); }

  // Page fields: 256 width, 257 length, 258 bits per sample, 259 compression
  // (1 or 4), 277 samples per pixel, 282 / 283 resolution (whole dpi). Any
  // other tag, or a call after the first line, gives -1.
  int SetField(std::uint16_t tag, std::uint32_t value);

  // Adds an entry to the directory; the value bytes are copied. -1 when not
  // open or the value does not match type and count.
  int AddTag(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
             std::span<const std::uint8_t> value);

  // Writes `count` lines stored one after another. -1 when not open, for a
  // refused format (samples other than 1 or 3, bits other than 1, 4, 8, three
  // 1-bit samples, compression other than 1 or 4, Group 4 of anything but
  // 1-bit, a width of 0), more lines than the length, or a failed write;
  // -4500 when the Group 4 coder cannot be had.
  int WriteScanLines(std::span<const std::uint8_t> lines, std::uint32_t count);

  // Bytes in one line of the current fields.
  std::size_t LineBytes() const;

  // Finishes the directory and puts the file in place. -1 when not open, no
  // line was written, or any write fails; the target is then untouched.
  int Close();

  // Drops the file being written.
  void Abandon();

 private:
  int Begin();

  platform::ReplacementFile file_;
  std::uint32_t width_ = 0;
  std::uint32_t length_ = 0;
  std::uint32_t bits_ = 1;
  std::uint32_t samples_ = 1;
  std::uint32_t compression_ = 1;
  std::uint32_t x_resolution_ = 300;
  std::uint32_t y_resolution_ = 300;
  std::vector<TiffEntry> entries_;
  bool started_ = false;
  std::uint32_t lines_written_ = 0;
  std::uint64_t data_start_ = 0;
  std::uint64_t total_bytes_ = 0;
  std::unique_ptr<G4Encoder> g4_;
  std::vector<std::uint8_t> coded_;
};

}  // namespace vd::zelfpack
