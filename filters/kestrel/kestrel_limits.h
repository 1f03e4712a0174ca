// What one page may hand the barcode collector.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel {

// Results kept per page; later ones are dropped without error.
inline constexpr std::size_t kMaxBarcodesPerPage = 200;
inline constexpr std::size_t kMaxTextsPerPage = 10;

// A result text is read into this many bytes, its NUL included.
inline constexpr std::size_t kResultTextBuffer = 80;

// Pages larger than this (uncompressed) are not searched for barcodes.
inline constexpr std::size_t kMaxSearchedPageBytes = std::size_t{256} << 20;
inline constexpr int32_t kMaxSearchedDimension = 1 << 16;

// Symbols read from one page image: each takes one search of the whole page.
inline constexpr std::size_t kMaxSearchedBarcodes = 32;

}  // namespace kestrel
