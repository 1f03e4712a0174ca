// A page area drawn into a bitmap of its own: a white 24-bit bitmap on a
// memory context made like the screen's, and its pixels read back as RGB
// rows. The clipboard copy and the page thumbnails draw through it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "folvex/render/render_dc_gdi.h"

namespace folvex {

// Pixel rows top row first, three bytes red, green, blue per pixel, rows
// not padded (3 × width bytes).
struct PdfRgbImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

class PdfPageBitmap {
 public:
  // Null when a side is below 1, the bitmap passes the offscreen bounds of
  // render_limits.h, or the drawing context refuses it.
  static std::unique_ptr<PdfPageBitmap> Make(int32_t width, int32_t height);
  ~PdfPageBitmap();
  PdfPageBitmap(const PdfPageBitmap&) = delete;
  PdfPageBitmap& operator=(const PdfPageBitmap&) = delete;

  PdfGdiRenderDc* dc() { return dc_.get(); }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  PdfRgbImage Pixels() const;
  // Back to one logical unit per pixel at the bitmap's corner, no world
  // transform: what a blit out of a drawn bitmap needs.
  void ResetMapping();

 private:
  PdfPageBitmap() = default;
  std::unique_ptr<PdfGdiRenderDc> dc_;
  vd::gdi::HBITMAP bitmap_ = vd::gdi::kNoHandle;
  vd::gdi::HGDIOBJ replaced_ = vd::gdi::kNoHandle;
  const uint8_t* bits_ = nullptr;
  int32_t width_ = 0, height_ = 0;
};

}  // namespace folvex
