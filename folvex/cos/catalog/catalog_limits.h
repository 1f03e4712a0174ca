// Bounds the catalog-entry readers put on hostile input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex::limits {

// Levels of /Kids below a number-tree root that are followed.
inline constexpr int kMaxNumTreeDepth = 32;
// Nodes of one number tree that are loaded.
inline constexpr int kMaxNumTreeNodes = 65536;
// Key/value pairs of one number tree.
inline constexpr int kMaxNumTreeEntries = 1 << 20;
// Elements of an /OutputIntents array.
inline constexpr int kMaxOutputIntents = 256;
// Bytes of a viewer-preferences box name, slash included.
inline constexpr size_t kMaxBoxNameBytes = 255;
// Bytes of a metadata /Subtype name, slash included.
inline constexpr size_t kMaxSubtypeBytes = 31;

}  // namespace folvex::limits
