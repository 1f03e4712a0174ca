// Printer blocks as jobs stored before the versioned record hold them, for
// the tests of reading them back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "vorta3/services/print/printer_record.h"

namespace vorta3::print::testing {

// An old device-mode block as stored jobs hold it (single-byte names): the
// device name, the block's size, the field flags and the fields a job uses.
inline std::vector<uint8_t> OldDevMode(const PrinterRecord& record) {
  std::vector<uint8_t> bytes(156, 0);
  const auto word = [&](size_t at, int value) {
    bytes[at] = static_cast<uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
  };
  std::copy_n(record.device.begin(), std::min<size_t>(record.device.size(), 31), bytes.begin());
  word(36, 156);
  uint32_t fields = 0;
  const auto put = [&](const std::optional<int>& value, uint32_t flag, size_t at) {
    if (!value) return;
    fields |= flag;
    word(at, *value);
  };
  put(record.orientation, 0x1, 44);
  put(record.paperSize, 0x2, 46);
  put(record.paperLength, 0x4, 48);
  put(record.paperWidth, 0x8, 50);
  put(record.copies, 0x100, 54);
  put(record.resolution, 0x400, 58);
  put(record.resolution, 0x2000, 64);
  word(40, static_cast<int>(fields & 0xFFFF));
  word(42, static_cast<int>(fields >> 16));
  return bytes;
}

}  // namespace vorta3::print::testing
