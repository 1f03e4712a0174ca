// Bounds on what drivers, the driver catalogue and the settings files hand us.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorta3::services {

// Name fields of the catalogue: 63 characters and a terminator.
inline constexpr std::size_t kScannerNameBytes = 64;
// Longest path of a settings file or a tag file.
inline constexpr std::size_t kSettingsPathBytes = 260;
// A driver's text values read for a decision (dither name, scanner id).
inline constexpr uint16_t kTagTextBytes = 256;
// Resolution values read as text.
inline constexpr uint16_t kResolutionTextBytes = 128;
// Entries taken from one range of resolution choices; a driver that reports a
// zero or tiny step cannot make a list without end.
inline constexpr std::size_t kMaxResolutionChoices = 1024;
// Choices walked of one tag.
inline constexpr uint16_t kMaxTagChoices = 4096;
// A section read by IniSectionExists.
inline constexpr std::size_t kIniSectionProbeBytes = 1024;

}  // namespace vorta3::services
