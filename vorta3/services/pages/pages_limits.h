// Limits on outside input for the page list, output naming and output-folder
// helpers. Every bound that protects against a hostile file, a long barcode or
// OCR text, or a crowded output folder lives here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorta3::pages {

// Names built for scanned pages pass through a 520-byte buffer.
inline constexpr std::size_t kMaxBuiltNameBytes = 519;
// A separation (barcode) text keeps at most this many bytes.
inline constexpr std::size_t kMaxSeparationTextBytes = 32;
// Document folder and file names of the separation naming.
inline constexpr std::size_t kMaxSeparationFolderBytes = 32;
inline constexpr std::size_t kMaxSeparationPlainFileBytes = 31;
inline constexpr std::size_t kMaxSeparationFileBytes = 46;
inline constexpr std::size_t kMaxSeparationPrefixBytes = 47;
inline constexpr std::size_t kMaxSeparationExtensionBytes = 31;
// Paths the output side builds or accepts (the old 260-byte buffers, with
// room for UTF-8, which needs more bytes than the old double-byte code page).
inline constexpr std::size_t kMaxPathBytes = 4095;
// One component of a path (a folder or file name) on Linux file systems.
inline constexpr std::size_t kMaxNameComponentBytes = 255;
// Passwords kept in the password cache.
inline constexpr std::size_t kMaxCachedPasswordBytes = 32;
// Counter digits of a naming schema.
inline constexpr int kMinFigures = 1;
inline constexpr int kMaxFigures = 9;

// Directory entries examined by one folder search.
inline constexpr std::size_t kMaxFolderEntriesScanned = 1000000;
// Page references in one page list built from a count (barcode batches).
inline constexpr int kMaxPagesPerBatchAdd = 1000000;

}  // namespace vorta3::pages
