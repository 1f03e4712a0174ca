// Facts of the TIFF format every TIFF reader and writer of the suite shares:
// the size of a field type, and the bounds on what one file may make a
// reader walk.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vd::platform {

// Image directories followed along one TIFF file's chain.
inline constexpr std::size_t kMaxTiffDirectories = 65'536;

// Entries read from one TIFF image directory.
inline constexpr std::size_t kMaxTiffEntries = 4'096;

// Size of one value of a TIFF field type; 0 for a type TIFF 6.0 does not
// define.
constexpr std::size_t TiffTypeSize(std::uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

}  // namespace vd::platform
