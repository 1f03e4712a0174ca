/*
 * Samples a stored page and writes the result either as 32-bit colours into a caller's surface or
 * as packed rows into a caller's buffer. Both entry points open the page as a view, read the
 * settings into a plain struct and check the arguments before they write a pixel. Painting works
 * with a scale in thousandths and has a short loop for unturned, unaveraged pages beside the
 * general one. Copying ignores zoom and tone, and tries whole-byte rows before single pixels.
 * Coordinates must be checked against the page before sampling, which does no range check itself.
 */
#include "imagingkit/pixm_paint.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "imagingkit/kit_driver.h"
#include "imagingkit/kit_limits.h"
#include "imagingkit/raster_ops.h"

namespace vd::pixkit {

namespace {

// Caps a fixed zoom ratio only. In thousandths the cap is 64000, and a scale worked out by fitting
// is not held to it.
constexpr int32_t kMaxZoomPercent = 6400;

// The initial values describe an unturned page fitted to the destination, with neutral tone and a
// white background. PixmRectToBuffer uses them as they are when it gets no settings.
struct Settings {
  intptr_t zoom = PIXM_SCALE_FIT, fit = PIXM_FIT_PAGE, orientation = 1, x = 0, y = 0;
  intptr_t contrast = 128, brightness = 128, render = 0, smooth = 0, background = 0xFFFFFF;
};

Settings Read(PIXM_SETTINGS s) {
  Settings out;
  const auto get = [&](uint32_t tag, intptr_t& v) { PixmSettingsGet(s, tag, 0, &v); };
  get(TAG_SCALE_X, out.zoom);
  get(TAG_SCALE_Y, out.fit);
  get(TAG_ORIENTATION, out.orientation);
  get(TAG_XPOSITION, out.x);
  get(TAG_YPOSITION, out.y);
  get(TAG_CONTRAST, out.contrast);
  get(TAG_BRIGHTNESS, out.brightness);
  get(TAG_RENDER_BILEVEL, out.render);
  get(TAG_RENDER_CONTONE, out.smooth);
  get(TAG_BACKGROUND, out.background);
  return out;
}

// Orientations 1 to 4 become 0 to 3 clockwise quarter turns, and any other value counts as
// unturned. An odd result means that width and height swap.
int Quarters(intptr_t orientation) {
  return orientation >= 2 && orientation <= 4 ? static_cast<int>(orientation - 1) : 0;
}

// Maps a point of the turned page back to the page as stored.
void Unturn(int quarters, int32_t w, int32_t h, int64_t u, int64_t v, int64_t& x, int64_t& y) {
  // w and h are the stored sizes, not the turned ones. On a 3 x 2 page turned once, the turned
  // top-left (0, 0) comes from x = 0, y = 2 - 1 - 0 = 1, the stored bottom-left pixel.
  switch (quarters) {
    case 1: x = v; y = h - 1 - u; break;
    case 2: x = w - 1 - u; y = h - 1 - v; break;
    case 3: x = w - 1 - v; y = u; break;
    default: x = u; y = v; break;
  }
}

// The brightness of one stored pixel as 0..255 per channel.
std::array<uint8_t, 3> Sample(const PageView& p, int64_t x, int64_t y) {
  // x and y must already lie inside the stored page, since the row pointer and the byte index are
  // formed without a check.
  const PixPageInfo& i = p.info;
  const size_t line = static_cast<size_t>(LineBytes(i));
  const uint8_t* row = p.raster.data() + line * static_cast<size_t>(y);
  if (i.bits_per_sample == 1) {
    // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1, shifted right by 5.
    const bool bit = (row[x >> 3] >> (7 - (x & 7))) & 1;
    // A set bit is white when black is stored as 0, and a clear bit is white otherwise, so one
    // comparison covers both cases.
    const uint8_t v = (bit == (i.photometric == PIX_PHOTOMETRIC_BLACK_IS_ZERO)) ? 255 : 0;
    return {v, v, v};
  }
  if (i.samples_per_pixel == 3) {
    const uint8_t* px = row + 3 * x;
    // Callers get red, green, blue whichever way the page stores them, so the output code needs to
    // know only one order.
    if (i.photometric == PIX_PHOTOMETRIC_BGR) return {px[2], px[1], px[0]};
    return {px[0], px[1], px[2]};
  }
  const uint8_t v = i.photometric == PIX_PHOTOMETRIC_WHITE_IS_ZERO ? static_cast<uint8_t>(255 - row[x]) : row[x];
  return {v, v, v};
}

// The scale in thousandths from page pixels to destination pixels.
int64_t ScaleMilli(const Settings& s, int32_t tw, int32_t th, const PixRect& dest) {
  const int64_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  if (s.zoom != PIXM_SCALE_FIT) {
    // The ratio holds its numerator in the low 16 bits and its denominator in the high 16. 50 over
    // 100 gives 50 * 1000 / 100 = 500; a zero in either half falls through to fitting.
    const auto u = static_cast<uint32_t>(s.zoom);
    const int64_t num = u & 0xFFFF, den = u >> 16;
    if (num > 0 && den > 0) return std::clamp<int64_t>(num * 1000 / den, 1, kMaxZoomPercent * 10);
  }
  // tw and th are the turned sizes, so a page on its side is fitted as it will appear. A 200 x 100
  // page in a 100 x 100 destination gives 500 by width and 1000 by height; the default takes the
  // smaller, so the whole page fits.
  const int64_t by_width = dw * 1000 / std::max(1, tw);
  const int64_t by_height = dh * 1000 / std::max(1, th);
  switch (s.fit) {
    case PIXM_FIT_WIDTH: return std::max<int64_t>(1, by_width);
    case PIXM_FIT_HEIGHT: return std::max<int64_t>(1, by_height);
    case PIXM_FIT_PIXELS: return 1000;
    // The floor of 1 matters because the painting loops divide by the scale, and a very large page
    // in a small destination would round to 0.
    default: return std::max<int64_t>(1, std::min(by_width, by_height));
  }
}

// Empty rectangles pass; only reversed edges are refused.
bool ValidRect(const PixRect& r) { return r.left <= r.right && r.top <= r.bottom; }

// One page pixel per destination pixel, from a page that is not turned: the
// source column of each destination column is worked out once per call and
// the source row once per line, instead of both for every pixel. Gives the
// pixels the general loop gives; printing at actual size lives here.
void PaintNearestUnturned(const PageView& p, const Settings& s, const PixRect& dest, const PixRect& area,
                          int64_t scale, const PixSurface& surface, uint32_t background,
                          const std::array<uint8_t, 256>* curve) {
  const PixPageInfo& i = p.info;
  // A null curve means neutral tone and skips the lookup. The top byte is always opaque.
  const auto pixel = [&](std::array<uint8_t, 3> c) {
    if (curve) c = {(*curve)[c[0]], (*curve)[c[1]], (*curve)[c[2]]};
    return 0xFF000000u | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
  };
  std::vector<int64_t> columns(static_cast<size_t>(std::max(0, area.right - area.left)));
  for (int32_t dx = area.left; dx < area.right; ++dx) {
    // Positions count from dest.left, not from the clipped area, so clipping does not shift the
    // picture. This must stay the same formula as in the general loop: at scale 2000, the fourth
    // column gives 3 * 1000 / 2000 = 1.
    const int64_t u = s.x + int64_t{dx - dest.left} * 1000 / scale;
    // -1 marks a column off the page, so the row loop needs a single sign test.
    columns[static_cast<size_t>(dx - area.left)] = u < 0 || u >= i.width ? -1 : u;
  }
  const size_t line = static_cast<size_t>(LineBytes(i));
  const bool bilevel = i.bits_per_sample == 1;
  // A 1-bit pixel is one of two colours, whatever the tone curve makes of them.
  const uint32_t bitColour[2] = {
      pixel(i.photometric == PIX_PHOTOMETRIC_BLACK_IS_ZERO ? std::array<uint8_t, 3>{0, 0, 0}
                                                            : std::array<uint8_t, 3>{255, 255, 255}),
      pixel(i.photometric == PIX_PHOTOMETRIC_BLACK_IS_ZERO ? std::array<uint8_t, 3>{255, 255, 255}
                                                            : std::array<uint8_t, 3>{0, 0, 0})};
  for (int32_t dy = area.top; dy < area.bottom; ++dy) {
    // The stride is in bytes, so the row is found through a byte pointer before it is used as
    // 32-bit pixels.
    auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(surface.pixels) +
                                            static_cast<size_t>(dy) * static_cast<size_t>(surface.stride));
    const int64_t v = s.y + int64_t{dy - dest.top} * 1000 / scale;
    if (v < 0 || v >= i.length) {
      std::fill(row + area.left, row + area.right, background);
      continue;
    }
    const uint8_t* src = p.raster.data() + line * static_cast<size_t>(v);
    for (int32_t dx = area.left; dx < area.right; ++dx) {
      const int64_t x = columns[static_cast<size_t>(dx - area.left)];
      if (x < 0) {
        row[dx] = background;
      } else if (bilevel) {
        // The raw stored bit picks the colour; the photometric meaning and the tone curve are
        // already worked into the two entries.
        row[dx] = bitColour[(src[x >> 3] >> (7 - (x & 7))) & 1];
      } else {
        row[dx] = pixel(Sample(p, x, v));
      }
    }
  }
}

}  // namespace

}  // namespace vd::pixkit

using namespace vd::pixkit;

intptr_t PixmRatio(int32_t numerator, int32_t denominator, int32_t mode) {
  // Each part has to fit the 16 bits that ScaleMilli reads back, so 65535 is the largest accepted
  // value.
  if (mode != 1 || numerator <= 0 || denominator <= 0 || numerator > 0xFFFF || denominator > 0xFFFF) return 0;
  if (numerator == 1 && denominator == 0) return 0;
  return PixmPackRational(static_cast<uint16_t>(numerator), static_cast<uint16_t>(denominator));
}

pix_status PixmRectPaint(PixSurface* surface, PIXM_PAGE page, PIXM_SETTINGS settings, int32_t, const PixRect* dest,
                         const PixRect* clip, void*, size_t, uint32_t option, uint32_t, void*) {
  PageView view;
  if (const pix_status s = ViewPage(page, view); s < 0) return s;
  if (!view.ended) return PIX_ERR_SEQUENCE;
  if (!dest || !ValidRect(*dest)) return PIX_ERR_PARAM;
  const Settings s = Read(settings);
  const int q = Quarters(s.orientation);
  const int32_t w = view.info.width, h = view.info.length;
  const int32_t tw = q % 2 ? h : w, th = q % 2 ? w : h;  // the turned page
  const int64_t scale = ScaleMilli(s, tw, th, *dest);
  // Measuring comes before the surface checks, so it needs a destination but no surface.
  // Thousandths are rounded to percent: 336 gives 341 / 10 = 34.
  if (option == PIXM_PAINT_MEASURE) return static_cast<pix_status>(std::max<int64_t>(1, (scale + 5) / 10));
  if (option == PIXM_PAINT_PRINT) return PIX_ERR_UNSUPPORTED;
  if (option != PIXM_PAINT_RECT && option != PIXM_PAINT_WINDOW) return PIX_ERR_PARAM;
  if (!surface || !surface->pixels || surface->width < 0 || surface->height < 0 ||
      surface->stride < surface->width * 4)
    return PIX_ERR_PARAM;

  PixRect area = *dest;
  // The clip counts only for PIXM_PAINT_RECT; PIXM_PAINT_WINDOW ignores it.
  if (clip && option == PIXM_PAINT_RECT) {
    if (!ValidRect(*clip)) return PIX_ERR_PARAM;
    area.left = std::max(area.left, clip->left);
    area.top = std::max(area.top, clip->top);
    area.right = std::min(area.right, clip->right);
    area.bottom = std::min(area.bottom, clip->bottom);
  }
  // Limiting the area to the surface keeps the row and column indexes inside the caller's pixels
  // when dest reaches past an edge.
  area.left = std::max(area.left, 0);
  area.top = std::max(area.top, 0);
  area.right = std::min(area.right, surface->width);
  area.bottom = std::min(area.bottom, surface->height);

  const auto curve = ToneCurve(static_cast<int>(s.brightness), static_cast<int>(s.contrast));
  const bool tone = s.contrast != 128 || s.brightness != 128;
  const bool shrinking = scale < 1000;
  // Averaging needs a scale below 1000 and the mode that belongs to the page's depth:
  // scale-to-grey for 1-bit, smoothing for 8-bit. Otherwise one page pixel stands for each
  // destination pixel.
  const bool average = shrinking && ((view.info.bits_per_sample == 1 && s.render == PIXM_RENDER_SCALE_TO_GREY) ||
                                     (view.info.bits_per_sample == 8 && s.smooth == PIXM_RENDER_SMOOTH));
  const uint32_t background = 0xFF000000u | static_cast<uint32_t>(s.background & 0xFFFFFF);
  if (q == 0 && !average) {
    PaintNearestUnturned(view, s, *dest, area, scale, *surface, background, tone ? &curve : nullptr);
    return PIX_OK;
  }

  for (int32_t dy = area.top; dy < area.bottom; ++dy) {
    auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(surface->pixels) +
                                            static_cast<size_t>(dy) * static_cast<size_t>(surface->stride));
    // Turned-page rows this destination row covers.
    const int64_t v0 = s.y + int64_t{dy - dest->top} * 1000 / scale;
    // When shrinking, a row's end is the next row's start, so no page row is skipped or counted
    // twice: at scale 500 the second row covers 2 up to 4. When enlarging, the max keeps at least
    // one row.
    const int64_t v1 = std::max(v0 + 1, s.y + int64_t{dy - dest->top + 1} * 1000 / scale);
    for (int32_t dx = area.left; dx < area.right; ++dx) {
      const int64_t u0 = s.x + int64_t{dx - dest->left} * 1000 / scale;
      const int64_t u1 = std::max(u0 + 1, s.x + int64_t{dx - dest->left + 1} * 1000 / scale);
      // Only the box's first pixel decides, so a box that starts left of or above the page is all
      // background even if it reaches in.
      if (u0 < 0 || v0 < 0 || u0 >= tw || v0 >= th) {
        row[dx] = background;
        continue;
      }
      // 32 bits are enough: the largest box, 1000 x 1000 pixels of 255, sums to 255,000,000.
      std::array<uint32_t, 3> sum{0, 0, 0};
      uint32_t n = 0;
      // A box over the right or bottom edge averages just its pixels on the page. As u0 and v0 are
      // inside, n is at least 1 for the division below.
      const int64_t ue = average ? std::min<int64_t>(u1, tw) : u0 + 1;
      const int64_t ve = average ? std::min<int64_t>(v1, th) : v0 + 1;
      // A box is at most 1000 / scale pixels square; scale is at least 1/1000.
      for (int64_t v = v0; v < ve; ++v)
        for (int64_t u = u0; u < ue; ++u) {
          int64_t x = 0, y = 0;
          Unturn(q, w, h, u, v, x, y);
          const auto c = Sample(view, x, y);
          sum[0] += c[0], sum[1] += c[1], sum[2] += c[2];
          ++n;
        }
      std::array<uint8_t, 3> c{static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n),
                               static_cast<uint8_t>(sum[2] / n)};
      // Tone comes after averaging, so the curve sees the mean of the box and not its single
      // pixels.
      if (tone) c = {curve[c[0]], curve[c[1]], curve[c[2]]};
      row[dx] = 0xFF000000u | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
    }
  }
  return PIX_OK;
}

// A 1-bit page copied unturned into 1-bit rows from a byte boundary wholly
// inside the page: whole bytes per row (inverted where the page stores black
// as 0), instead of one pixel at a time. False when it does not apply.
bool CopyBilevelRows(const PageView& view, const Settings& s, int q, const PixRect& rect, uint8_t* out,
                     int64_t stride, int64_t bits) {
  const PixPageInfo& i = view.info;
  // Zoom and tone play no part in copying, so depth, turn and position alone decide whether bytes
  // can be copied.
  if (bits != 1 || q != 0 || i.bits_per_sample != 1 || i.samples_per_pixel != 1) return false;
  const int64_t u0 = s.x + rect.left, v0 = s.y + rect.top;
  const int64_t rw = rect.right - rect.left, rh = rect.bottom - rect.top;
  // Output rows start at the top bit of a byte, so the source must too; otherwise every byte would
  // need shifting. The caller's pixel loop handles partly outside rectangles.
  if (u0 < 0 || v0 < 0 || u0 % 8 != 0 || u0 + rw > i.width || v0 + rh > i.length) return false;
  const size_t line = static_cast<size_t>(LineBytes(i));
  const size_t bytes = static_cast<size_t>((rw + 7) / 8);
  const size_t pitch = static_cast<size_t>(stride < 0 ? -stride : stride);
  const bool invert = i.photometric == PIX_PHOTOMETRIC_BLACK_IS_ZERO;
  // Clears the bits past the rectangle's width: 22 pixels leave 6 in the last byte, and 0xFF << 2
  // gives 0xFC.
  const uint8_t lastMask = rw % 8 == 0 ? 0xFF : static_cast<uint8_t>(0xFF << (8 - rw % 8));
  for (int64_t r = 0; r < rh; ++r) {
    const uint8_t* src = view.raster.data() + line * static_cast<size_t>(v0 + r) + static_cast<size_t>(u0 / 8);
    uint8_t* dst = out + static_cast<size_t>(stride < 0 ? rh - 1 - r : r) * pitch;
    for (size_t b = 0; b < bytes; ++b) dst[b] = invert ? static_cast<uint8_t>(~src[b]) : src[b];
    if (bytes > 0) dst[bytes - 1] &= lastMask;
  }
  return true;
}

pix_status PixmRectToBuffer(PIXM_PAGE page, PIXM_SETTINGS settings, const PixRect* rect, void* buffer,
                            int64_t stride, size_t size, uint32_t format) {
  PageView view;
  if (const pix_status s = ViewPage(page, view); s < 0) return s;
  if (!view.ended) return PIX_ERR_SEQUENCE;
  if (!rect || !buffer || !ValidRect(*rect)) return PIX_ERR_PARAM;
  const Settings s = settings ? Read(settings) : Settings{};
  const int q = Quarters(s.orientation);
  const int32_t w = view.info.width, h = view.info.length;
  const int32_t tw = q % 2 ? h : w, th = q % 2 ? w : h;
  const int64_t rw = rect->right - rect->left, rh = rect->bottom - rect->top;
  const int64_t bits = format == PIXM_FORMAT_BILEVEL ? 1 : format == PIXM_FORMAT_GREY8 ? 8 : format == PIXM_FORMAT_BGR24 ? 24 : 0;
  if (bits == 0) return PIX_ERR_PARAM;
  // Only this many bytes of a row are written, and any padding up to the stride keeps the caller's
  // contents.
  const int64_t row_bytes = (rw * bits + 7) / 8;
  const int64_t pitch = stride < 0 ? -stride : stride;
  if (pitch < row_bytes || rh > kMaxImageDimension || rw > kMaxImageDimension) return PIX_ERR_PARAM;
  // The last row needs its full stride as well: two rows of 8 bytes need 16, even if 6 bytes of
  // each are used.
  if (rh > 0 && static_cast<uint64_t>(pitch) * static_cast<uint64_t>(rh) > size) return PIX_ERR_BUFFER;

  auto* out = static_cast<uint8_t*>(buffer);
  if (CopyBilevelRows(view, s, q, *rect, out, stride, bits)) return PIX_OK;
  for (int64_t r = 0; r < rh; ++r) {
    uint8_t* dst = out + static_cast<size_t>((stride < 0 ? rh - 1 - r : r) * pitch);
    // Starts every row white, which is 0 in the 1-bit format and 0xFF in the others. The 1-bit
    // branch relies on it, as it only sets bits.
    std::memset(dst, bits == 1 ? 0x00 : 0xFF, static_cast<size_t>(row_bytes));
    for (int64_t c = 0; c < rw; ++c) {
      const int64_t u = s.x + rect->left + c, v = s.y + rect->top + r;
      if (u < 0 || v < 0 || u >= tw || v >= th) continue;  // outside the page stays white
      int64_t x = 0, y = 0;
      Unturn(q, w, h, u, v, x, y);
      const auto px = Sample(view, x, y);
      if (bits == 1) {
        // The threshold uses a plain mean while the grey format weights the channels: pure green
        // becomes 85 here, so black, but 150 in grey.
        const int grey = (px[0] + px[1] + px[2]) / 3;
        if (grey < 128) dst[c >> 3] |= static_cast<uint8_t>(0x80u >> (c & 7));
      } else if (bits == 8) {
        // The weights add up to 100, so a pixel with three equal channels keeps its value exactly.
        dst[c] = static_cast<uint8_t>((px[0] * 30 + px[1] * 59 + px[2] * 11) / 100);
      } else {
        dst[c * 3] = px[2];
        dst[c * 3 + 1] = px[1];
        dst[c * 3 + 2] = px[0];
      }
    }
  }
  return PIX_OK;
}
