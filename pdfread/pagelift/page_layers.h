// The layers of one page and the pipeline that turns them into the page
// image: each layer's stream decoded (Group 4, JPEG) or taken raw,
// converted to the page's depth, bilevel ink coloured on colour pages,
// JPEG backgrounds enlarged to the page, each placed and composed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vd::pagelift {

// The page as GetPDF_PageInfo describes it.
struct PageEntry {
  std::uint32_t resolution = 0;
  std::uint32_t width = 0, height = 0;                        // pixels
  std::uint32_t width_centi = 0, height_centi = 0;            // 1/100 point, rounded up
  std::uint32_t depth = 0;                                    // 1, 8 or 24
  std::uint32_t bytes_per_row = 0;
  std::uint32_t image_bytes = 0;
  std::uint32_t layers = 0;
};

struct PageLayer {
  std::int32_t filter = 0;          // Objsift's filter codes
  std::int32_t bits = 0;            // 1, 8 or 24
  std::uint32_t width = 0, height = 0;
  std::int64_t display_width = 0, display_height = 0;  // 1/100 point
  std::int64_t left = 0, bottom = 0;
  std::int32_t x_resolution = 0, y_resolution = 0;
  std::uint32_t x = 0, y = 0;       // placement in page pixels, y from the top
  std::vector<std::uint8_t> data;
  std::size_t bytes_per_row = 0;
  std::uint8_t red = 0, green = 0, blue = 0;
};

// Row sizes rounded to a multiple of 4, as the page and its layers use.
std::uint32_t BytesPerRow(std::uint32_t depth, std::uint32_t width);

// The page resolution from the layers' highest horizontal resolution.
std::uint32_t SearchDpi(std::span<const PageLayer> layers);
std::uint32_t EditDpi(std::uint32_t dpi);

// Converts one layer (its `data` the encoded stream) to the page's depth.
// False when it cannot: unknown filter, data too short, damaged stream, a
// JPEG on a bilevel page, sizes beyond the limits.
bool ConvertLayer(PageLayer& layer, const PageEntry& page);
// Places a layer on the page; false when its left edge lies beyond it.
bool PlaceLayer(PageLayer& layer, const PageEntry& page);
// Composes the converted, placed layers onto `image` (the page's bytes,
// already filled with white).
void Compose(std::span<const PageLayer> layers, const PageEntry& page, std::span<std::uint8_t> image);

}  // namespace vd::pagelift
