// Stroke clean-up of an area of the image copy before it is analysed:
// smoothing, thickening and a stroke filter chosen by the resolution. Each
// unpacks the area into a plane of one byte per pixel, runs its operations
// and packs the result back; pixels outside the area are not touched.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "recognition/qnum/qnum.h"

namespace qnum {

// 1 = ink, one byte per pixel, row after row.
struct Plane {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> px;
  std::uint8_t At(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t& At(int x, int y) { return px[static_cast<std::size_t>(y) * width + x]; }
};

// The operations, each one pass from `in` to `out` (same size).
void Erode(const Plane& in, Plane& out);
void Dilate(const Plane& in, Plane& out);
void BiasedMajority(const Plane& in, Plane& out);
void PlainMajority(const Plane& in, Plane& out);
void WideSpread(const Plane& in, Plane& out);
void BridgeCut(const Plane& in, Plane& out);

// `pixels` is the writable copy the descriptor points to. 0, or 1 when a
// plane cannot be allocated (the image is then unchanged).
int SmoothingFilter(const QnumImage& image, std::span<std::uint8_t> pixels, const QnumArea& area);
int ThickeningFilter(const QnumImage& image, std::span<std::uint8_t> pixels, const QnumArea& area);
int StrokeFilter(const QnumImage& image, std::span<std::uint8_t> pixels, const QnumArea& area);

}  // namespace qnum
