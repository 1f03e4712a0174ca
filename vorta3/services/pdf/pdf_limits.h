// Bounds of the PDF access layer on what files and users hand it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vorta3::pdf {

// A typed password: the dialog takes no more characters than this.
inline constexpr int kMaxPasswordChars = 32;
// Attempts of an insert or replace, and the pause after each failed one.
inline constexpr int kEditAttempts = 5;
inline constexpr std::chrono::milliseconds kEditRetryPause{400};
// A rendered page bitmap larger than this is refused (the size a page
// bitmap could ever have on a file mapping).
inline constexpr std::uint64_t kMaxPageBitmapBytes = 1'000'000'000;
// File names the engines take (the record keeps 259 bytes of it).
inline constexpr std::size_t kMaxRecordFileBytes = 259;
// Pagelift's page description is refused beyond these.
inline constexpr std::int32_t kMaxPageSidePixels = 1 << 16;

}  // namespace vorta3::pdf
