// Limits of the scan steps on outside input: texts the scanner or the OCR
// engine hands over for file names, the names built from them, and the
// folder trees the capacity check walks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorta3::scanstep {

// A barcode, OCR or imprinter text enters a page's file name with at most
// this many bytes (cut between characters).
inline constexpr std::size_t kMaxNameTextBytes = 64;
// The naming schema builds unique names in a buffer of this size (with NUL).
inline constexpr std::size_t kMaxUniqueNameBytes = 519;
// A final page name of this many characters or more is refused (-8007).
inline constexpr std::size_t kMaxOutputNameChars = 260;

// Monitored output folders.
inline constexpr int kFolderCapacityEntries = 5;
// The walk of a monitored folder tree stops descending this deep and stops
// counting after this many directory entries; what it has counted by then
// stands as the folder's size.
inline constexpr int kMaxFolderWalkDepth = 256;
inline constexpr std::uint64_t kMaxFolderWalkEntries = 10'000'000;

}  // namespace vorta3::scanstep
