/*
 * Brings the layers of a page to the page's pixel format and lays them over one another in one
 * image. ConvertLayer unpacks a layer according to its filter and rewrites its rows at the page's
 * depth, PlaceLayer works out its pixel position, and Compose copies the rows, relying on both
 * having succeeded for each layer it is given. Between the steps the rows sit in `data`,
 * `bytes_per_row` apart, with colour as blue-green-red and a set bit as black. EditDpi and
 * SearchDpi choose a resolution and touch no pixels.
 */
#include "pdfread/pagelift/page_layers.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "folvex/codecs/ccitt.h"
#include "imagingkit/image_decode.h"
#include "pdfread/objsift/objsift.h"
#include "pdfread/pagelift/pagelift_limits.h"

namespace vd::pagelift {

namespace {

// Besides being paper colour, this value marks what Paint leaves alone and what Compose treats as
// see-through.
constexpr std::uint8_t kWhite = 0xFF;

bool SizeAllowed(std::uint32_t width, std::uint32_t height, std::uint64_t bytes_per_row) {
  // The sides are checked before the product, which is formed in 64 bits and so cannot wrap.
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         bytes_per_row * height <= kMaxImageBytes;
}

// The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
bool Bit(const std::uint8_t* row, std::uint32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Replaces the layer's rows by rows of `depth`, each made by
// `convert(in, out)` from the old row.
template <typename Convert>
void RewriteRows(PageLayer& layer, std::uint32_t depth, Convert convert) {
  const std::size_t out_row = BytesPerRow(depth, layer.width);
  std::vector<std::uint8_t> out(out_row * layer.height, 0);
  for (std::uint32_t y = 0; y < layer.height; ++y) {
    convert(layer.data.data() + y * layer.bytes_per_row, out.data() + y * out_row);
  }
  // The old rows must last until here because `convert` reads from them.
  layer.data = std::move(out);
  layer.bytes_per_row = out_row;
}

// Bilevel rows (1 black) to grey (0 black) or blue-green-red rows.
void BilevelTo(PageLayer& layer, std::uint32_t depth) {
  // The depth must be 8 or 24, giving 1 or 3 equal samples for each pixel.
  const std::uint32_t samples = depth / 8;
  RewriteRows(layer, depth, [&](const std::uint8_t* in, std::uint8_t* row) {
    for (std::uint32_t x = 0; x < layer.width; ++x) {
      std::memset(row + x * samples, Bit(in, x) ? 0 : kWhite, samples);
    }
  });
}

// Colours the ink of a bilevel layer on a colour page: every pixel that is
// not white takes the layer's fill colour.
void Paint(PageLayer& layer) {
  for (std::uint32_t y = 0; y < layer.height; ++y) {
    std::uint8_t* row = layer.data.data() + y * layer.bytes_per_row;
    for (std::uint32_t x = 0; x < layer.width; ++x) {
      std::uint8_t* pixel = row + 3 * x;
      // One sample is enough to tell ink from paper, since BilevelTo has just set all three to 0
      // or to white.
      if (pixel[0] != kWhite) {
        pixel[0] = layer.blue;
        pixel[1] = layer.green;
        pixel[2] = layer.red;
      }
    }
  }
}

// Grey or colour rows of `from` samples per pixel to the page's depth.
void SamplesTo(PageLayer& layer, std::uint32_t from, std::uint32_t depth) {
  // Rows already at the page's depth keep the stride they came with. Past this line a depth of 24
  // means grey input and a depth of 8 means colour input; callers have ruled out 1.
  if (from * 8 == depth) return;
  RewriteRows(layer, depth, [&](const std::uint8_t* in, std::uint8_t* row) {
    for (std::uint32_t x = 0; x < layer.width; ++x) {
      if (depth == 24) {
        std::memset(row + 3 * x, in[x], 3);
      } else {  // blue-green-red to grey, by the usual luma weights
        const std::uint8_t* p = in + 3 * x;
        // The weights add up to 1000 and the 500 rounds to nearest. Pure red gives 76, and white
        // stays exactly 255, which Compose needs to see it as white.
        row[x] = static_cast<std::uint8_t>((114 * p[0] + 587 * p[1] + 299 * p[2] + 500) / 1000);
      }
    }
  });
}

bool DecodeGroup4(PageLayer& layer) {
  const std::size_t packed = (layer.width + 7) / 8;
  std::vector<std::uint8_t> rows(packed * layer.height);
  folvex::CcittOptions options;
  // Makes the decoded bits follow the convention of 1 for black used by Bit and Compose.
  options.blackIs1 = true;
  options.endOfBlock = false;  // whatever follows the last row is not read
  int status = folvex::PdfCcittDecodeG4(layer.data.data(), static_cast<std::int32_t>(layer.width),
                                        static_cast<std::int32_t>(layer.height),
                                        static_cast<std::int64_t>(layer.data.size()), rows.data(),
                                        static_cast<std::int64_t>(rows.size()), options);
  // The decoder wrote to its own buffer, so a failure leaves the layer as it was.
  if (status != folvex::kCcittOk) return false;
  const std::size_t out_row = BytesPerRow(1, layer.width);
  std::vector<std::uint8_t> out(out_row * layer.height, 0);
  for (std::uint32_t y = 0; y < layer.height; ++y) {
    // The decoder packs rows to whole bytes, whereas BytesPerRow rounds up to four: a row 10
    // pixels wide grows from 2 bytes to 4.
    std::memcpy(out.data() + y * out_row, rows.data() + y * packed, packed);
  }
  layer.data = std::move(out);
  layer.bytes_per_row = out_row;
  return true;
}

// A JPEG layer in memory, to grey or blue-green-red rows of its own depth;
// the stream must be the size the image object says.
bool DecodeJpegLayer(PageLayer& layer, std::uint32_t* samples) {
  pixkit::DecodedImage image;
  if (pixkit::DecodeJpeg(layer.data, image) != PIX_OK) return false;
  // The loops below run over the layer's width and height, so a picture of another size would be
  // read with the wrong bounds.
  if (static_cast<std::uint32_t>(image.info.width) != layer.width ||
      static_cast<std::uint32_t>(image.info.length) != layer.height) {
    return false;
  }
  *samples = static_cast<std::uint32_t>(image.info.samples_per_pixel) == 3 ? 3 : 1;
  // The decoder's stride is used for reading, as it need not equal the one written here.
  const std::size_t in_row = static_cast<std::size_t>(image.info.bytes_per_line);
  const std::size_t out_row = BytesPerRow(*samples * 8, layer.width);
  std::vector<std::uint8_t> out(out_row * layer.height, 0);
  for (std::uint32_t y = 0; y < layer.height; ++y) {
    const std::uint8_t* in = image.raster.data() + y * in_row;
    std::uint8_t* row = out.data() + y * out_row;
    if (*samples == 1) {
      std::memcpy(row, in, layer.width);
      continue;
    }
    for (std::uint32_t x = 0; x < layer.width; ++x) {  // red-green-blue to blue-green-red
      row[3 * x] = in[3 * x + 2];
      row[3 * x + 1] = in[3 * x + 1];
      row[3 * x + 2] = in[3 * x];
    }
  }
  layer.data = std::move(out);
  layer.bytes_per_row = out_row;
  return true;
}

// Nearest-neighbour resampling to the page's pixel size.
void Enlarge(PageLayer& layer, const PageEntry& page) {
  // The layer must already be at the page's depth, because whole pixels of this many bytes are
  // copied.
  const std::uint32_t samples = page.depth / 8;
  const std::size_t out_row = BytesPerRow(page.depth, page.width);
  std::vector<std::uint8_t> out(out_row * page.height, 0);
  for (std::uint32_t y = 0; y < page.height; ++y) {
    // Rounding down keeps the source row inside the layer: from 100 rows to 300, row 299 reads row
    // 99. The 64-bit product cannot overflow.
    const std::uint64_t from_y = std::uint64_t{y} * layer.height / page.height;
    const std::uint8_t* in = layer.data.data() + from_y * layer.bytes_per_row;
    std::uint8_t* row = out.data() + y * out_row;
    for (std::uint32_t x = 0; x < page.width; ++x) {
      const std::uint64_t from_x = std::uint64_t{x} * layer.width / page.width;
      std::memcpy(row + x * samples, in + from_x * samples, samples);
    }
  }
  layer.data = std::move(out);
  layer.bytes_per_row = out_row;
  // The new size is set only after the loops, which scale by the old one; Compose reads it later.
  layer.width = page.width;
  layer.height = page.height;
}

}  // namespace

std::uint32_t BytesPerRow(std::uint32_t depth, std::uint32_t width) {
  const std::uint64_t bytes = depth == 1 ? (std::uint64_t{width} + 7) / 8 : std::uint64_t{width} * (depth / 8);
  // Rounds up to a multiple of four: 10 pixels take 4 bytes at depth 1 and 32 bytes at depth 24.
  return static_cast<std::uint32_t>((bytes + 3) & ~std::uint64_t{3});
}

std::uint32_t EditDpi(std::uint32_t dpi) {
  // Dropping the last digit can change the choice: 229 becomes 220, which ties between 200 and 240
  // and yields 200, while 229 itself is nearer to 240.
  dpi -= dpi % 10;
  constexpr std::uint32_t kSteps[] = {150, 200, 240, 300, 400};
  std::uint32_t best = kSteps[0];
  for (std::uint32_t step : kSteps) {
    auto distance = [dpi](std::uint32_t s) { return s > dpi ? s - dpi : dpi - s; };
    // The tie rule depends on kSteps being in ascending order. Values outside the table end up at
    // 150 or 400.
    if (distance(step) < distance(best)) best = step;  // on a tie the lower stays
  }
  return best;
}

// Only the highest horizontal resolution counts. Results are 100, 600 or a step of EditDpi, so 101
// gives 150 and 599 gives 400.
std::uint32_t SearchDpi(std::span<const PageLayer> layers) {
  if (layers.empty()) return 100;
  std::int32_t highest = 0;
  for (const auto& layer : layers) highest = std::max(highest, layer.x_resolution);
  if (highest <= 100) return 100;
  if (highest >= 600) return 600;
  return EditDpi(static_cast<std::uint32_t>(highest));
}

// Returns false for a layer that cannot be shown on this page; its fields may have been changed by
// then, so it must not be composed.
bool ConvertLayer(PageLayer& layer, const PageEntry& page) {
  // The size is tested as if the layer were in colour, the widest depth, so the test also covers
  // rows that are widened later.
  if (!SizeAllowed(layer.width, layer.height, BytesPerRow(24, layer.width))) return false;
  if (layer.bits != 1 && layer.bits != 8 && layer.bits != 24) return false;
  switch (layer.filter) {
    case kQefFilterNone: {
      // Raw rows as the file stores them: packed bits, grey or red-green-blue.
      const std::uint64_t row = layer.bits == 1 ? (std::uint64_t{layer.width} + 7) / 8
                                                : std::uint64_t{layer.width} * (layer.bits / 8);
      // Data that is too short is refused, while bytes beyond the last row are ignored.
      if (row * layer.height > layer.data.size()) return false;
      // Raw rows have no padding, so their stride is the bare row length: 30 bytes for 10 colour
      // pixels.
      layer.bytes_per_row = row;
      if (layer.bits == 1) {
        if (page.depth == 1) return true;
        BilevelTo(layer, page.depth);
        if (page.depth == 24) Paint(layer);
        return true;
      }
      // Grey and colour layers are refused on a bilevel page rather than reduced to black and
      // white.
      if (page.depth == 1) return false;
      if (layer.bits == 24) {
        // Without padding, pixels follow one another across row ends, so a single loop can swap
        // red and blue in the whole image.
        for (std::size_t i = 0; i + 2 < row * layer.height; i += 3) std::swap(layer.data[i], layer.data[i + 2]);
      }
      SamplesTo(layer, layer.bits / 8, page.depth);
      return true;
    }
    case kQefFilterCcitt:
      if (!DecodeGroup4(layer)) return false;
      if (page.depth == 1) return true;
      BilevelTo(layer, page.depth);
      if (page.depth == 24) Paint(layer);
      return true;
    case kQefFilterDct: {
      if (page.depth == 1) return false;
      std::uint32_t samples = 0;
      if (!DecodeJpegLayer(layer, &samples)) return false;
      SamplesTo(layer, samples, page.depth);
      // Comes after SamplesTo because it copies pixels of the page's depth. Of the three kinds of
      // layer, only JPEG ones are stretched to the page's size.
      Enlarge(layer, page);
      return true;
    }
    default:
      return false;  // LZW, Flate and RunLength layers are not the suite's
  }
}

bool PlaceLayer(PageLayer& layer, const PageEntry& page) {
  if (layer.left < 0 || layer.left > page.width_centi) return false;
  // Widened to 64 bits so that the products below are too.
  const std::int64_t resolution = page.resolution;
  // Lengths are in hundredths of a point, 7200 to the inch: 3600 at 300 dpi is column 150.
  layer.x = static_cast<std::uint32_t>(layer.left * resolution / 7200);
  // PDF measures upwards from the bottom edge but image rows run downwards, so the layer's top
  // edge is subtracted from the page height. With a height of 84189, a bottom of 4189 and a
  // display height of 10000, the top is 70000, which is row 2916 at 300 dpi. A layer reaching
  // above the page starts at row 0.
  const std::int64_t reach = layer.display_height + layer.bottom;
  std::int64_t top = reach <= page.height_centi ? page.height_centi - reach : 0;
  top = std::clamp<std::int64_t>(top, 0, page.height_centi);
  layer.y = static_cast<std::uint32_t>(top * resolution / 7200);
  return true;
}

// Later layers go over earlier ones, so the order of the span matters. `image` must hold the
// page's full height in rows of its `bytes_per_row`, and whatever it contains beforehand shows
// where no layer covers it.
void Compose(std::span<const PageLayer> layers, const PageEntry& page, std::span<std::uint8_t> image) {
  for (const auto& layer : layers) {
    // Skipping these layers also keeps the unsigned subtractions below from wrapping.
    if (layer.x >= page.width || layer.y >= page.height) continue;
    // Cuts the layer at the page's right edge: 500 columns placed at 900 on a page 1000 wide leave
    // 100.
    const std::uint32_t columns = std::min(layer.width, page.width - layer.x);
    const std::uint32_t rows = std::min(layer.height, page.height - layer.y);
    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::uint8_t* in = layer.data.data() + r * layer.bytes_per_row;
      std::uint8_t* out = image.data() + std::size_t{layer.y + r} * page.bytes_per_row;
      if (page.depth == 1) {
        // Bilevel layers cover what lies under them, bit by bit at their place.
        for (std::uint32_t c = 0; c < columns; ++c) {
          const std::uint32_t x = layer.x + c;
          const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
          // Source and target bits need not line up in their bytes, so they are moved singly:
          // column 10 of the page is mask 0x20 in byte 1. A white bit clears what was there,
          // unlike at the other depths.
          out[x >> 3] = Bit(in, c) ? (out[x >> 3] | mask) : (out[x >> 3] & ~mask);
        }
        continue;
      }
      // White lets the layers below show through, byte by byte.
      const std::uint32_t samples = page.depth / 8;
      out += std::size_t{layer.x} * samples;
      for (std::uint32_t i = 0; i < columns * samples; ++i) {
        if (in[i] != kWhite) out[i] = in[i];
      }
    }
  }
}

}  // namespace vd::pagelift
