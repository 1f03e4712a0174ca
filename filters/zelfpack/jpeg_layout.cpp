/*
 * Walks the segments of a JPEG header by marker and length, so payload bytes that look like
 * markers are stepped over. One walk records absolute offsets of tables and scan data, delegating
 * table segments to two helpers, and succeeds only on reaching a scan whose components and tables
 * all resolve. The other patches density bytes in place and runs independently of the first, so it
 * also works on streams the parser refuses, such as progressive ones. Both check a segment's
 * bounds before reading its payload and give up after a fixed number of markers.
 */
#include "filters/zelfpack/jpeg_layout.h"

#include "filters/zelfpack/writer_limits.h"

namespace vd::zelfpack {
namespace {

constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kSof0 = 0xC0;
constexpr std::uint8_t kSof1 = 0xC1;
constexpr std::uint8_t kDht = 0xC4;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kDqt = 0xDB;
constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kEoi = 0xD9;

// Does no bounds check: the caller must have made sure that at + 1 lies inside d.
std::uint16_t Be16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>((d[at] << 8) | d[at + 1]);
}

// One segment may hold several tables, each a precision/number byte plus 64 one-byte values, hence
// the step of 65. A repeated number overwrites the earlier offset, so the last definition wins.
bool ParseDqt(std::span<const std::uint8_t> d, std::size_t begin, std::size_t end, JpegLayout& out) {
  std::size_t p = begin;
  while (p < end) {
    const int precision = d[p] >> 4;
    const int id = d[p] & 0x0F;
    if (precision != 0 || id > 3 || end - p < 65) return false;
    out.quant_offset[id] = static_cast<std::uint32_t>(p + 1);
    p += 65;
  }
  return true;
}

bool ParseDht(std::span<const std::uint8_t> d, std::size_t begin, std::size_t end, JpegLayout& out) {
  std::size_t p = begin;
  while (p < end) {
    const int table_class = d[p] >> 4;
    const int id = d[p] & 0x0F;
    if (table_class > 1 || id > 3 || end - p < 17) return false;
    std::size_t values = 0;
    for (int i = 1; i <= 16; ++i) values += d[p + i];
    // The 17-byte check above keeps this subtraction from wrapping. With counts adding up to 12,
    // the table takes 17 + 12 = 29 bytes and the next one starts there.
    if (values > 256 || end - p - 17 < values) return false;
    (table_class == 0 ? out.dc_offset : out.ac_offset)[id] = static_cast<std::uint32_t>(p + 1);
    p += 17 + values;
  }
  return true;
}

}  // namespace

std::uint32_t JpegLayout::DotsPerInch() const {
  // Without a density, or with an aspect ratio only, the usual screen value.
  if (!has_jfif || x_density == 0 || density_unit == 0) return 72;
  // An inch is 2.54 cm; adding 50 rounds to nearest: 118 per cm gives (29972 + 50) / 100 = 300.
  if (density_unit == 2) return (static_cast<std::uint32_t>(x_density) * 254 + 50) / 100;
  return x_density;
}

// Clears out first, but a false return can leave it partly filled, so use it only after true.
bool ParseJpegLayout(std::span<const std::uint8_t> d, JpegLayout& out) {
  out = JpegLayout{};
  if (d.size() < 4 || d[0] != 0xFF || d[1] != kSoi) return false;
  std::size_t p = 2;
  bool have_frame = false;
  std::array<int, 3> component_ids{};
  for (std::size_t markers = 0; markers < kMaxJpegMarkers; ++markers) {
    // A marker, possibly after fill bytes.
    if (p >= d.size() || d[p] != 0xFF) return false;
    while (p < d.size() && d[p] == 0xFF) ++p;
    if (p >= d.size()) return false;
    const std::uint8_t marker = d[p++];
    if (marker == kEoi || marker == kSoi || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      if (marker == kEoi || marker == kSoi) return false;
      continue;  // standalone markers carry no length
    }
    if (d.size() - p < 2) return false;
    const std::size_t length = Be16(d, p);
    // The length counts its own two bytes; a smaller value would put end before begin and wrap the
    // unsigned end - begin checks below.
    if (length < 2 || d.size() - p < length) return false;
    const std::size_t begin = p + 2;
    const std::size_t end = p + length;
    switch (marker) {
      case kApp0:
        if (!out.has_jfif && end - begin >= 12 && d[begin] == 'J' && d[begin + 1] == 'F' &&
            d[begin + 2] == 'I' && d[begin + 3] == 'F' && d[begin + 4] == 0) {
          out.has_jfif = true;
          out.density_unit = d[begin + 7];
          out.x_density = Be16(d, begin + 8);
          out.y_density = Be16(d, begin + 10);
        }
        break;
      case kDqt:
        if (!ParseDqt(d, begin, end, out)) return false;
        break;
      case kDht:
        if (!ParseDht(d, begin, end, out)) return false;
        break;
      case kSof0:
      case kSof1: {
        if (have_frame || end - begin < 6 || d[begin] != 8) return false;
        out.height = Be16(d, begin + 1);
        out.width = Be16(d, begin + 3);
        out.components = d[begin + 5];
        // Limiting the count to 1 or 3 also keeps the loop below inside the three-element arrays.
        // Three components need exactly 6 + 9 = 15 payload bytes.
        if ((out.components != 1 && out.components != 3) || out.width == 0 || out.height == 0 ||
            end - begin != 6 + 3 * static_cast<std::size_t>(out.components)) {
          return false;
        }
        for (int c = 0; c < out.components; ++c) {
          component_ids[c] = d[begin + 6 + 3 * c];
          out.component_sampling[c] = d[begin + 7 + 3 * c];
          out.component_quant[c] = d[begin + 8 + 3 * c];
          if (out.component_quant[c] > 3) return false;
        }
        have_frame = true;
        break;
      }
      case kSos: {
        if (!have_frame || end - begin < 1) return false;
        const int count = d[begin];
        if (count != out.components || end - begin != 4 + 2 * static_cast<std::size_t>(count)) {
          return false;
        }
        for (int c = 0; c < count; ++c) {
          // The scan must list the components in frame order, since the tables are stored by
          // position.
          if (d[begin + 1 + 2 * c] != component_ids[c]) return false;
          const int tables = d[begin + 2 + 2 * c];
          out.component_dc[c] = tables >> 4;
          out.component_ac[c] = tables & 0x0F;
          if (out.component_dc[c] > 3 || out.component_ac[c] > 3) return false;
        }
        // Checked only here because tables may come before or after the frame header. Zero can
        // mean absent, as a real table always lies beyond the start-of-image marker.
        for (int c = 0; c < count; ++c) {
          if (out.quant_offset[out.component_quant[c]] == 0 ||
              out.dc_offset[out.component_dc[c]] == 0 || out.ac_offset[out.component_ac[c]] == 0) {
            return false;
          }
        }
        out.header_length = end;
        // At least one byte must follow the scan header, or there is no picture data to point at.
        return end < d.size();
      }
      default:
        // Other frame types (progressive, lossless, arithmetic) are not
        // baseline; everything else is skipped.
        if (marker >= 0xC0 && marker <= 0xCF && marker != kDht && marker != 0xC8 && marker != 0xCC) {
          return false;
        }
        break;
    }
    p = end;
  }
  return false;
}

void SetJfifDensity(std::span<std::uint8_t> d, std::int32_t dpi) {
  if (d.size() < 4 || d[0] != 0xFF || d[1] != kSoi) return;
  // Clamped to the 16-bit field: 70000 becomes 65535 and -5 becomes 0.
  const auto res = static_cast<std::uint16_t>(dpi < 0 ? 0 : dpi > 65535 ? 65535 : dpi);
  std::size_t p = 2;
  for (std::size_t markers = 0; markers < kMaxJpegMarkers; ++markers) {
    if (p >= d.size() || d[p] != 0xFF) return;
    while (p < d.size() && d[p] == 0xFF) ++p;
    if (p >= d.size()) return;
    const std::uint8_t marker = d[p++];
    if (marker == kEoi || marker == kSoi || marker == kSos) return;
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
    if (d.size() - p < 2) return;
    const std::size_t length = Be16(d, p);
    if (length < 2 || d.size() - p < length) return;
    const std::size_t begin = p + 2;
    if (marker == kApp0 && length - 2 >= 12 && d[begin] == 'J' && d[begin + 1] == 'F' && d[begin + 2] == 'I' &&
        d[begin + 3] == 'F' && d[begin + 4] == 0) {
      if (Be16(d, begin + 8) != res) {
        d[begin + 7] = 1;  // dots per inch
        // X and Y get the same big-endian value: 300 is 0x012C, so 0x01 goes here and 0x2C into
        // the low bytes.
        d[begin + 8] = d[begin + 10] = static_cast<std::uint8_t>(res >> 8);
        d[begin + 9] = d[begin + 11] = static_cast<std::uint8_t>(res);
      }
      return;
    }
    p += length;
  }
}

}  // namespace vd::zelfpack
