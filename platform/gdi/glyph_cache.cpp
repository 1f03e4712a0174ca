#include "platform/gdi/glyph_cache.h"

#include "platform/gdi/gdi_limits.h"

namespace vd::gdi {
namespace {

// What an entry costs besides its pixels: the list node, the index slot
// and the glyph's own record.
constexpr size_t kEntryOverhead = 160;

size_t Mix(size_t seed, uint64_t v) {
  // 64-bit multiply-xorshift step; spreads the small integers of a key.
  uint64_t x = (seed ^ v) * 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  return static_cast<size_t>(x);
}

}  // namespace

size_t GlyphKeyHash::operator()(const GlyphKey& k) const {
  size_t h = Mix(0, k.face);
  h = Mix(h, k.glyph);
  h = Mix(h, static_cast<uint64_t>(k.em));
  for (const int64_t m : k.matrix) h = Mix(h, static_cast<uint64_t>(m));
  h = Mix(h, static_cast<uint64_t>(k.embolden));
  return Mix(h, (k.mono ? 1u : 0u) | (k.hinted ? 2u : 0u));
}

std::shared_ptr<const GlyphCoverage> GlyphCache::Get(
    const GlyphKey& key, const std::function<std::shared_ptr<const GlyphCoverage>()>& render) {
  {
    std::lock_guard hold(lock_);
    if (const auto it = index_.find(key); it != index_.end()) {
      recent_.splice(recent_.begin(), recent_, it->second);
      return it->second->glyph;
    }
  }
  std::shared_ptr<const GlyphCoverage> glyph = render();
  const size_t bytes = kEntryOverhead + (glyph ? glyph->alpha.size() : 0);
  if (bytes > kMaxKeptGlyphBytes || bytes > budget_) return glyph;
  std::lock_guard hold(lock_);
  // Another thread may have made the same glyph meanwhile; either is right.
  if (const auto it = index_.find(key); it != index_.end()) return it->second->glyph;
  recent_.push_front(Entry{key, glyph, bytes});
  index_.emplace(key, recent_.begin());
  bytes_ += bytes;
  EvictOverBudget();
  return glyph;
}

void GlyphCache::EvictOverBudget() {
  while (bytes_ > budget_ && !recent_.empty()) {
    const Entry& last = recent_.back();
    bytes_ -= last.bytes;
    index_.erase(last.key);
    recent_.pop_back();
  }
}

void GlyphCache::Forget(uint64_t face) {
  std::lock_guard hold(lock_);
  for (auto it = recent_.begin(); it != recent_.end();) {
    if (it->key.face != face) {
      ++it;
      continue;
    }
    bytes_ -= it->bytes;
    index_.erase(it->key);
    it = recent_.erase(it);
  }
}

size_t GlyphCache::Bytes() const {
  std::lock_guard hold(lock_);
  return bytes_;
}

GlyphCache& SharedGlyphCache() {
  // Never destroyed: faces held by other statics forget their glyphs in it
  // when they go at exit, whichever goes first.
  static GlyphCache* const cache = new GlyphCache(kGlyphCacheBytes);
  return *cache;
}

}  // namespace vd::gdi
