/*
 * Cleans up strokes inside a rectangle of a one-bit image, turning packed bits into byte planes
 * and back. Each filter hands one or two plane operations to RunFilter, which unpacks the area,
 * lets every operation read one plane and write the other, and packs the last result. Operations
 * decide from their input plane alone, so scan order does not affect the outcome. The image
 * changes only in the final pack, so a failed allocation leaves it as it was.
 */
#include "recognition/qnum/prefilter.h"

#include <algorithm>
#include <new>

namespace qnum {
namespace {

// The eight neighbours, clockwise from north.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

bool Inside(const Plane& p, int x, int y) { return x >= 0 && y >= 0 && x < p.width && y < p.height; }

bool MakePlane(int width, int height, Plane& plane) {
  try {
    plane.width = width;
    plane.height = height;
    plane.px.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The leftmost pixel sits in the top bit: x = 10 is byte 1, shifted right by 5.
bool Bit(const std::uint8_t* pixels, int bytesPerRow, int x, int y) {
  return (pixels[static_cast<std::size_t>(y) * bytesPerRow + x / 8] >> (7 - x % 8)) & 1;
}

void Unpack(const QnumImage& image, std::span<const std::uint8_t> pixels, const QnumArea& area,
            Plane& plane) {
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x)
      plane.At(x, y) = Bit(pixels.data(), image.bytes_per_row, area.x + x, area.y + y) ? 1 : 0;
}

void Pack(const QnumImage& image, std::span<std::uint8_t> pixels, const QnumArea& area,
          const Plane& plane) {
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      const int px = area.x + x;
      // Rewritten bit by bit because the area's left and right edges can share a byte with pixels
      // outside it, which must survive.
      std::uint8_t& byte = pixels[static_cast<std::size_t>(area.y + y) * image.bytes_per_row + px / 8];
      const auto mask = static_cast<std::uint8_t>(0x80 >> (px % 8));
      byte = plane.At(x, y) ? (byte | mask) : (byte & ~mask);
    }
}

// Ink count of the window around (x, y) over the pixels inside the plane.
int WindowInk(const Plane& p, int x, int y) {
  int s = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (Inside(p, x + dx, y + dy)) s += p.At(x + dx, y + dy);
  return s;
}

bool OnBorder(const Plane& p, int x, int y) {
  return x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1;
}

bool IsCorner(const Plane& p, int x, int y) {
  return (x == 0 || x == p.width - 1) && (y == 0 || y == p.height - 1);
}

// With kBiased a pixel that is already ink stays at 4 of 9, itself and three neighbours, while a
// blank one needs 5. On an edge the window holds at most six pixels and 5 are needed whatever the
// bias. Corners keep the 0 of the initial fill.
template <bool kBiased>
void Majority(const Plane& in, Plane& out) {
  std::fill(out.px.begin(), out.px.end(), 0);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      if (IsCorner(in, x, y)) continue;
      const int s = WindowInk(in, x, y);
      if (OnBorder(in, x, y)) {
        out.At(x, y) = s > 4;
      } else if (kBiased && in.At(x, y)) {
        out.At(x, y) = s > 3;
      } else {
        out.At(x, y) = s > 4;
      }
    }
}

// Runs `ops` over the area: unpack, each operation in turn, pack.
template <typename... Ops>
int RunFilter(const QnumImage& image, std::span<std::uint8_t> pixels, const QnumArea& area,
              Ops... ops) {
  if (area.width <= 1 || area.height <= 1) return 0;
  // After each operation the swap puts the newest plane in a. b then holds stale pixels, so an
  // operation has to set its whole output.
  Plane a, b;
  if (!MakePlane(area.width, area.height, a) || !MakePlane(area.width, area.height, b)) return 1;
  Unpack(image, pixels, area, a);
  ((ops(a, b), std::swap(a, b)), ...);
  Pack(image, pixels, area, a);
  return 0;
}

}  // namespace

// A neighbour beyond the plane does not count as blank, so ink touching the area's edge is not
// eaten from that side.
void Erode(const Plane& in, Plane& out) {
  out.px = in.px;
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      if (!in.At(x, y)) continue;
      for (int k = 0; k < 8; ++k)
        if (Inside(in, x + kDx[k], y + kDy[k]) && !in.At(x + kDx[k], y + kDy[k])) {
          out.At(x, y) = 0;
          break;
        }
    }
}

void Dilate(const Plane& in, Plane& out) {
  out.px = in.px;
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      if (in.At(x, y)) continue;
      for (int k = 0; k < 8; ++k)
        if (Inside(in, x + kDx[k], y + kDy[k]) && in.At(x + kDx[k], y + kDy[k])) {
          out.At(x, y) = 1;
          break;
        }
    }
}

void BiasedMajority(const Plane& in, Plane& out) { Majority<true>(in, out); }
void PlainMajority(const Plane& in, Plane& out) { Majority<false>(in, out); }

// The pixel itself is not among the ten offsets, so a lone pixel becomes a ring with a blank
// centre. PlainMajority, run next by ThickeningFilter, counts 8 of 9 there and fills it.
void WideSpread(const Plane& in, Plane& out) {
  std::fill(out.px.begin(), out.px.end(), 0);
  constexpr int kWx[10] = {0, 1, 1, 1, 0, -1, -1, -1, -2, 2};
  constexpr int kWy[10] = {-1, -1, 0, 1, 1, 1, 0, -1, 0, 0};
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      for (int k = 0; k < 10; ++k)
        if (Inside(in, x + kWx[k], y + kWy[k]) && in.At(x + kWx[k], y + kWy[k])) {
          out.At(x, y) = 1;
          break;
        }
}

// The first blank pair of facing neighbours decides alone; later cases are not tried. Inside a
// thin horizontal line nw and se are blank while w and e are ink, so the pixel goes; an end has
// ink on one side only and stays.
void BridgeCut(const Plane& in, Plane& out) {
  out.px = in.px;
  for (int y = 1; y + 1 < in.height; ++y)
    for (int x = 1; x + 1 < in.width; ++x) {
      if (!in.At(x, y)) continue;
      const auto v = [&](int dx, int dy) { return in.At(x + dx, y + dy) != 0; };
      const bool n = v(0, -1), ne = v(1, -1), e = v(1, 0), se = v(1, 1);
      const bool s = v(0, 1), sw = v(-1, 1), w = v(-1, 0), nw = v(-1, -1);
      const auto clearColumn = [&] {
        // Can reach the first and last rows, which the loop does not examine itself.
        out.At(x, y) = 0;
        out.At(x, y - 1) = 0;
        out.At(x, y + 1) = 0;
      };
      if (!nw && !se) {
        if ((n || ne || e) && (w || sw || s)) clearColumn();
      } else if (!ne && !sw) {
        if ((nw || n || w) && (e || s || se)) clearColumn();
      } else if (!n && !s) {
        if ((nw || w || sw) && (ne || e || se)) out.At(x, y) = 0;
      } else if (!w && !e) {
        if ((nw || n || ne) && (sw || s || se)) out.At(x, y) = 0;
      }
    }
}

int SmoothingFilter(const QnumImage& image, std::span<std::uint8_t> pixels, const QnumArea& area) {
  return RunFilter(image, pixels, area, BiasedMajority);
}

int ThickeningFilter(const QnumImage& image, std::span<std::uint8_t> pixels, const QnumArea& area) {
  return RunFilter(image, pixels, area, WideSpread, PlainMajority);
}

int StrokeFilter(const QnumImage& image, std::span<std::uint8_t> pixels, const QnumArea& area) {
  if (image.resolution > 240) return RunFilter(image, pixels, area, Erode, Dilate);
  return RunFilter(image, pixels, area, BridgeCut, BiasedMajority);
}

}  // namespace qnum
