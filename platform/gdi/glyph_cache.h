// Rasterised glyphs kept between text calls: a page of text shows the same
// few dozen glyphs thousands of times, and loading and rasterising each
// one anew was most of the time text took. Entries are keyed by what the
// rasteriser is handed (the face, the glyph, the em and matrix in its
// fixed-point units, the synthetic bold, the smoothing and the hinting), so
// a kept glyph is the very bitmap a fresh one would be. The bytes held are
// bounded; the least recently used glyphs go first. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/gdi/font_engine.h"

namespace vd::gdi {

struct GlyphKey {
  uint64_t face = 0;  // FontFace::Serial()
  uint32_t glyph = 0;
  int64_t em = 0;            // pixels, 26.6
  int64_t matrix[4] = {};    // 16.16, as the rasteriser takes them
  int64_t embolden = -1;     // 26.6; -1: no synthetic bold
  bool mono = true;
  bool hinted = true;
  bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const;
};

class GlyphCache {
 public:
  explicit GlyphCache(size_t budgetBytes) : budget_(budgetBytes) {}
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // The glyph of key, made by render on a miss (outside the cache's lock;
  // null when it cannot be rasterised, which is kept too). A glyph too
  // large to be worth keeping is handed back without being kept.
  std::shared_ptr<const GlyphCoverage> Get(const GlyphKey& key,
                                           const std::function<std::shared_ptr<const GlyphCoverage>()>& render);
  // Drops every glyph of a face that goes away.
  void Forget(uint64_t face);
  // Bytes the kept glyphs take, as counted against the budget.
  size_t Bytes() const;

 private:
  struct Entry {
    GlyphKey key;
    std::shared_ptr<const GlyphCoverage> glyph;
    size_t bytes = 0;
  };
  void EvictOverBudget();  // under lock_

  const size_t budget_;
  mutable std::mutex lock_;
  std::list<Entry> recent_;  // most recently used first
  std::unordered_map<GlyphKey, std::list<Entry>::iterator, GlyphKeyHash> index_;
  size_t bytes_ = 0;
};

// The cache text output draws through.
GlyphCache& SharedGlyphCache();

}  // namespace vd::gdi
