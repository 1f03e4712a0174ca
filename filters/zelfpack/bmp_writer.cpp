/*
 * Checks the page, builds the headers and palette in memory, then writes the rows from last to
 * first into a replacement file that takes effect only at Commit. Every check on the page comes
 * before the file is opened. Sizes are worked out in 64 bits, so the limit tests see the real
 * values before anything is narrowed.
 */
#include "filters/zelfpack/bmp_writer.h"

#include <array>
#include <vector>

#include "filters/zelfpack/byte_order.h"
#include "platform/replacement_file.h"
#include "filters/zelfpack/writer_limits.h"

namespace vd::zelfpack {
namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;

}  // namespace

int WriteBmpFile(std::string_view name, const BmpPage& page) {
  std::uint32_t palette_entries = 0;
  switch (page.image_type) {
    case 1: palette_entries = 2; break;
    case 8: palette_entries = 256; break;
    case 24: palette_entries = 0; break;
    default: return -1;
  }
  if (page.width == 0 || page.width > kMaxLineWidth || page.length == 0) return -1;
  const std::uint64_t pixel_bytes =
      (static_cast<std::uint64_t>(page.width) * static_cast<std::uint64_t>(page.image_type) + 7) / 8;
  if (page.bytes_per_line < pixel_bytes) return -1;
  // The last line needs only its pixel bytes, not the full stride: 3 lines of stride 7 with 5
  // pixel bytes need 2 * 7 + 5 = 19.
  const std::uint64_t needed =
      static_cast<std::uint64_t>(page.bytes_per_line) * (page.length - 1) + pixel_bytes;
  if (page.pixels.size() < needed) return -1;

  // Rounds up to whole 32-bit units: 33 one-bit pixels give 64 / 32 = 2 units, so 8 bytes.
  const std::uint64_t row_bytes =
      4 * ((static_cast<std::uint64_t>(page.width) * static_cast<std::uint64_t>(page.image_type) + 31) / 32);
  const std::uint64_t offset = kFileHeaderBytes + kInfoHeaderBytes + 4ull * palette_entries;
  const std::uint64_t file_size = offset + row_bytes * page.length;
  // The header's size field has 32 bits; this test makes the casts below lossless.
  if (file_size > UINT32_MAX) return -1;

  // Fields are appended in file order without offsets, so adding or moving one shifts everything
  // after it.
  std::vector<std::uint8_t> head;
  head.reserve(static_cast<std::size_t>(offset));
  head.push_back('B');
  head.push_back('M');
  PutLe32(head, static_cast<std::uint32_t>(file_size));
  PutLe32(head, 0);
  PutLe32(head, static_cast<std::uint32_t>(offset));
  PutLe32(head, kInfoHeaderBytes);
  PutLe32(head, page.width);
  PutLe32(head, page.length);  // positive: rows bottom-up
  PutLe16(head, 1);
  PutLe16(head, static_cast<std::uint16_t>(page.image_type));
  PutLe32(head, 0);  // no compression
  PutLe32(head, 0);
  // An inch is 0.0254 metres: 300 dots per inch become 3000000 / 254 = 11811 per metre.
  const auto per_metre = static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(page.resolution) * 10000 / 254);
  PutLe32(head, per_metre);
  PutLe32(head, per_metre);
  PutLe32(head, palette_entries);
  PutLe32(head, 0);
  if (page.image_type == 1) {
    for (std::uint8_t v : {0, 0, 0, 0, 255, 255, 255, 0}) head.push_back(v);
  } else if (page.image_type == 8) {
    for (int i = 0; i < 256; ++i) {
      const auto g = static_cast<std::uint8_t>(i);
      for (std::uint8_t v : {g, g, g, std::uint8_t{0}}) head.push_back(v);
    }
  }

  platform::ReplacementFile file;
  if (file.Open(name) != platform::ReplaceStatus::kOk || !file.Write(head)) return -1;
  // Zeroed once; the loop overwrites only the pixel bytes, so the padding stays zero in each row.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(row_bytes), 0);
  for (std::uint32_t i = page.length; i-- > 0;) {
    const auto line = page.pixels.subspan(static_cast<std::size_t>(i) * page.bytes_per_line,
                                          static_cast<std::size_t>(pixel_bytes));
    for (std::size_t k = 0; k < line.size(); ++k) {
      row[k] = page.image_type == 1 ? static_cast<std::uint8_t>(~line[k]) : line[k];
    }
    if (!file.Write(row)) return -1;
  }
  return file.Commit() == platform::ReplaceStatus::kOk ? 0 : -1;
}

}  // namespace vd::zelfpack
