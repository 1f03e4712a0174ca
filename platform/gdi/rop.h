// Raster operations evaluated bitwise on pixel values: the binary ones of
// SetROP2 (pen P, destination D) and the ternary ones of the blits
// (pattern P, source S, destination D), each from its truth table.
#pragma once

#include <cstdint>

namespace vd::gdi {

// R2_* codes 1..16: bit (2·P + D) of (code - 1) is the result.
inline uint32_t Rop2(int code, uint32_t p, uint32_t d) {
  const unsigned table = static_cast<unsigned>(code - 1) & 0xF;
  uint32_t r = 0;
  if (table & 1) r |= ~p & ~d;
  if (table & 2) r |= ~p & d;
  if (table & 4) r |= p & ~d;
  if (table & 8) r |= p & d;
  return r & 0xFFFFFF;
}

// The truth-table byte of a ternary code (bits 16..23 of the DWORD).
constexpr uint8_t Rop3Table(uint32_t rop) { return static_cast<uint8_t>(rop >> 16); }

// Bit (4·P + 2·S + D) of the table is the result.
inline uint32_t Rop3(uint8_t table, uint32_t p, uint32_t s, uint32_t d) {
  switch (table) {  // the common ones directly
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x5A: return p ^ d;
    default: break;
  }
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((table >> i) & 1)) continue;
    const uint32_t pp = (i & 4) ? p : ~p;
    const uint32_t ss = (i & 2) ? s : ~s;
    const uint32_t dd = (i & 1) ? d : ~d;
    r |= pp & ss & dd;
  }
  return r & 0xFFFFFF;
}

constexpr bool Rop3UsesSource(uint8_t table) { return ((table >> 2) & 0x33) != (table & 0x33); }
constexpr bool Rop3UsesPattern(uint8_t table) { return ((table >> 4) & 0x0F) != (table & 0x0F); }

}  // namespace vd::gdi
