// Whole-page raster operations shared by the page source and painting:
// quarter turns, row order, tone curves and sample layouts. Rasters are rows
// of LineBytes(info) bytes, first row first; 1-bit rows packed from the most
// significant bit.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imagingkit/pixkit.h"

namespace vd::pixkit {

struct Raster {
  PixPageInfo info{};
  std::vector<uint8_t> bytes;
};

// Turns the image clockwise by 90 degrees times `quarters` (0-3).
Raster RotateQuarters(const Raster& in, int quarters);
// Reverses the order of the rows (bottom-up storage).
void FlipRows(Raster& r);
// 1-bit to 8-bit grey with 0 black (photometric 1).
Raster BilevelToGrey(const Raster& in);
// Complements every byte and flips white-is-zero and black-is-zero.
void InvertSamples(Raster& r);
// Exchanges the first and third sample of 24-bit pixels.
void SwapRedBlue(Raster& r);

// Brightness and contrast (1..255, 128 neutral) as a curve over 8-bit samples.
std::array<uint8_t, 256> ToneCurve(int brightness, int contrast);
void ApplyCurve(Raster& r, const std::array<uint8_t, 256>& curve);

}  // namespace vd::pixkit
