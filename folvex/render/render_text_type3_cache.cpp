/*
 * Keeps masks_, order_ and bytes_ in step under one lock, so eviction drops the entry added first,
 * however recently it was found.
 */
#include "folvex/render/render_text_type3_cache.h"

#include "folvex/render/render_limits.h"

namespace folvex {
namespace {

// A mask's pixels are held at the depth of the page's surface.
int64_t BytesOf(const PdfType3GlyphMask* mask) {
  // A 100 by 50 mask counts 20000 bytes; a null one counts only against the glyph bound.
  return mask == nullptr ? 0 : int64_t{4} * mask->width * mask->height;
}

}  // namespace

std::shared_ptr<const PdfType3GlyphMask> PdfType3GlyphCache::Find(const Key& key, bool* known) const {
  std::lock_guard hold(lock_);
  const auto it = masks_.find(key);
  *known = it != masks_.end();
  // The shared pointer keeps the mask alive for its caller after eviction.
  return *known ? it->second : nullptr;
}

void PdfType3GlyphCache::Add(const Key& key, std::shared_ptr<const PdfType3GlyphMask> mask) {
  std::lock_guard hold(lock_);
  const int64_t bytes = BytesOf(mask.get());
  auto [it, added] = masks_.try_emplace(key, nullptr);
  if (!added) return;
  it->second = std::move(mask);
  order_.emplace(next_++, key);
  bytes_ += bytes;
  while ((bytes_ > limits::kMaxType3CacheBytes || masks_.size() > limits::kMaxType3CacheGlyphs) && !order_.empty()) {
    const auto oldest = order_.begin();
    const auto gone = masks_.find(oldest->second);
    // Subtracted before the erase, which may free the mask.
    bytes_ -= BytesOf(gone->second.get());
    masks_.erase(gone);
    order_.erase(oldest);
  }
}

}  // namespace folvex
