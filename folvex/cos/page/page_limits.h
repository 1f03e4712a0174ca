// Bounds the page loader puts on what a page may name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex::limits {

// Objects copied for one pass-through value (the value and everything it
// references, followed transitively).
inline constexpr size_t kMaxPassThroughObjects = 4096;

// Bytes of object text and stream data copied for one pass-through value.
inline constexpr size_t kMaxPassThroughBytes = size_t{256} << 20;

// Content streams of one page.
inline constexpr size_t kMaxContentStreams = 65536;

// Entries of one resource kind in one resource dictionary.
inline constexpr size_t kMaxResourceEntries = 65536;

// Longest resource name kept (the table rows hold 131 bytes and a NUL).
inline constexpr size_t kMaxResourceName = 131;

// Resource readings running inside one another (a form's resources naming
// another form ...); deeper ones keep the resource as a pass-through value.
inline constexpr int kMaxResourceNesting = 32;

}  // namespace folvex::limits
