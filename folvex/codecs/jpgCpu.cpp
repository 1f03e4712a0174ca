#include "folvex/codecs/tarn_cpu.h"

namespace folvex {
namespace {

uint32_t Probe() {
  uint32_t word = 0;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  // The compiler's probe reads CPUID and checks that the operating system
  // saves the vector registers, so a feature it reports is usable.
  if (__builtin_cpu_supports("mmx")) word |= TARN_CPU_MMX;
  if (__builtin_cpu_supports("sse")) word |= TARN_CPU_SSE;
  if (__builtin_cpu_supports("sse2")) word |= TARN_CPU_SSE2;
  if (__builtin_cpu_supports("avx2")) word |= TARN_CPU_AVX2;
#endif
  return word;
}

}  // namespace

uint32_t TarnJpegCpuFeatures() {
  static const uint32_t word = Probe();  // one-time, thread-safe initialisation
  return word;
}

}  // namespace folvex
