// The glyphs of Type 3 fonts kept as device-resolution masks: a glyph whose
// procedure declares its box (d1) is drawn once for each size and turn it
// is shown at, and every occurrence paints the mask in the fill colour. One
// cache per drawing, shared with its nested content.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "folvex/cos/filters/pdf_stream.h"
#include "folvex/render/render_tile_bitmap.h"

namespace folvex {

// A glyph drawn black on white; pixel (0, 0) lies at (x, y) device pixels
// from the pixel of the glyph's origin.
struct PdfType3GlyphMask {
  PdfTileBitmap mask;
  int32_t x = 0, y = 0, width = 0, height = 0;
};

class PdfType3GlyphCache {
 public:
  // A glyph procedure under the linear part of its glyph-to-device map.
  struct Key {
    const PdfStream* procedure = nullptr;
    std::array<double, 4> linear{};
    auto operator<=>(const Key&) const = default;
  };
  // known: the glyph was seen before; the mask is then null for a glyph
  // that is drawn by its procedure at every occurrence.
  std::shared_ptr<const PdfType3GlyphMask> Find(const Key& key, bool* known) const;
  // Keeps the mask (null: the glyph is not kept), letting the oldest go
  // while those kept hold more than limits::kMaxType3CacheBytes or are more
  // than limits::kMaxType3CacheGlyphs.
  void Add(const Key& key, std::shared_ptr<const PdfType3GlyphMask> mask);

 private:
  mutable std::mutex lock_;
  std::map<Key, std::shared_ptr<const PdfType3GlyphMask>> masks_;
  std::map<uint64_t, Key> order_;  // by the order of adding
  uint64_t next_ = 0;
  int64_t bytes_ = 0;
};

}  // namespace folvex
