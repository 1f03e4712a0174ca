// Processor features the decoder's vector routines may use, probed once per
// process and read-only afterwards.
#pragma once

#include <cstdint>

namespace folvex {

inline constexpr uint32_t TARN_CPU_MMX = 0x1;
inline constexpr uint32_t TARN_CPU_SSE = 0x2;
inline constexpr uint32_t TARN_CPU_SSE2 = 0x4;
inline constexpr uint32_t TARN_CPU_AVX2 = 0x8;

uint32_t TarnJpegCpuFeatures();

}  // namespace folvex
