// Fixed sizes of the batch pipelines.
#pragma once

#include <cstddef>

namespace vorta3::pipeline {

// Working room handed to every zone run; the kit's business, never read.
inline constexpr std::size_t kZoneBufferBytes = 8192;
// The conversion pipe the kit writes for the output format.
inline constexpr std::size_t kPipeStringBytes = 260;

}  // namespace vorta3::pipeline
