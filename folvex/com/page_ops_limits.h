// Bounds the page operations put on what a source document may make them
// copy or walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "folvex/structure/structure_limits.h"

namespace folvex::limits {

// Objects one insertion, replacement or overlay copies from its source.
inline constexpr size_t kMaxCopyObjects = size_t{1} << 21;

// Bytes of object text and stream data one operation copies.
inline constexpr size_t kMaxCopyBytes = size_t{1} << 30;

// Items of an outline walked when bookmarks are merged: the structure
// layer's kMaxOutlineItems, as many as its reader reads.

// Outline items, annotations, actions and destinations read when the
// references to deleted pages are rewritten.
inline constexpr size_t kMaxDestHolders = size_t{1} << 20;

// Objects compared, and arrays and dictionaries entered one inside
// another, and items of one array, when a font or colour space is tested
// against one of the target's.
inline constexpr size_t kMaxEqualObjects = 4096;
inline constexpr int kMaxEqualDepth = 64;
inline constexpr size_t kMaxEqualItems = size_t{1} << 16;

// Target fonts or colour spaces of one kind and name a copied one is
// tested against, and resource dictionaries read to find them.
inline constexpr size_t kMaxEqualCandidates = 64;
inline constexpr size_t kMaxTargetResourceDicts = 65536;

// /Parent links followed up from a copied form field.
inline constexpr int kMaxFieldDepth = 64;

}  // namespace folvex::limits
