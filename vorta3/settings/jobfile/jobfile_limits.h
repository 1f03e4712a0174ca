// Limits on what the job file and client profiles accept and read back.
#pragma once

#include <cstddef>

namespace vorta3::jobfile {

// Longest text value written or read back. Paths in UTF-8 need more bytes than
// the old double-byte code page did, so the limit is the system's path limit;
// a longer value is refused when written and read back as missing, never cut
// into a different path.
inline constexpr std::size_t kMaxStringValueBytes = 4095;
// Largest printer settings block (DEVMODE or DEVNAMES) stored in a job.
inline constexpr std::size_t kMaxPrinterBlobBytes = 64 * 1024;
// Jobs 0 to 99.
inline constexpr int kJobCount = 100;
// Longest client profile section name.
inline constexpr std::size_t kMaxSectionNameBytes = 259;

}  // namespace vorta3::jobfile
