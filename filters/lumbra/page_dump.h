// The raw page dump a support engineer switches on to see exactly what the
// PDF writer was handed: "WriteLog" in section "Options" of "ravo01.ini" (in
// the suite's settings folder). Each page then goes to a file of its own in
// the private temporary folder, named from the local time
// ("%04d%02d%02d%02d%02d%02d%03d.dat"): the page record of six little-endian
// 32-bit words (buffer address cut to 32 bits, bytes per line, width,
// length, resolution, kind), then length x bytes-per-line bytes of the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace vd::lumbra {

// Whether the dump is switched on; read when a writer is made.
bool PageDumpEnabled();

struct PageDumpRecord {
  const std::uint8_t* buffer = nullptr;
  std::int32_t bytes_per_line = 0, width = 0, length = 0, resolution = 0, kind = 0;
};

// Writes the dump of one page; the page bytes given are all that is
// written, never more than length x bytes per line. The file's path, or
// empty when it could not be made (the caller logs it and goes on).
std::filesystem::path WritePageDump(const PageDumpRecord& record, std::span<const std::uint8_t> page,
                                    std::string& attempted);

}  // namespace vd::lumbra
