/*
 * Holds a page drawing in memory and hands its pixels back. Make selects a white DIB section into
 * a memory context; callers draw through that context, and Pixels then reads the section's own
 * memory through bits_, which is valid only as long as the bitmap exists.
 */
#include "folvex/render/render_page_bitmap.h"

#include "folvex/render/render_limits.h"

namespace folvex {
namespace gdi = vd::gdi;

std::unique_ptr<PdfPageBitmap> PdfPageBitmap::Make(int32_t width, int32_t height) {
  // The product is taken in 64 bits, so two large sides cannot overflow it.
  if (width < 1 || height < 1 || width > limits::kMaxOffscreenSide || height > limits::kMaxOffscreenSide ||
      int64_t{width} * height > limits::kMaxOffscreenPixels) {
    return nullptr;
  }
  std::unique_ptr<PdfPageBitmap> made(new PdfPageBitmap());
  // A memory context of the desktop's: screen resolution and capabilities.
  const gdi::HWND desktop = gdi::GetDesktopWindow();
  const gdi::HDC screen = gdi::GetDC(desktop);
  const gdi::HDC memory = gdi::CreateCompatibleDC(screen);
  if (screen != gdi::kNoHandle) gdi::ReleaseDC(desktop, screen);
  if (memory == gdi::kNoHandle) return nullptr;
  made->dc_ = PdfGdiRenderDc::Own(memory);
  gdi::BITMAPINFO info{};
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down: rows come out in image order
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  made->bitmap_ = gdi::CreateDIBSection(memory, &info, gdi::DIB_RGB_COLORS, &bits, gdi::kNoHandle, 0);
  if (made->bitmap_ == gdi::kNoHandle || bits == nullptr) return nullptr;
  made->bits_ = static_cast<const uint8_t*>(bits);
  // The earlier bitmap is kept for the destructor, because GDI does not delete a bitmap that is
  // still selected.
  made->replaced_ = gdi::SelectObject(memory, made->bitmap_);
  made->width_ = width;
  made->height_ = height;
  const gdi::RECT all{0, 0, width, height};
  gdi::FillRect(memory, &all, gdi::GetStockObject(gdi::WHITE_BRUSH));
  return made;
}

// dc_ is destroyed after this body, so the context still exists here. After a failed Make either
// handle may be missing.
PdfPageBitmap::~PdfPageBitmap() {
  if (dc_ && replaced_ != gdi::kNoHandle) gdi::SelectObject(dc_->handle(), replaced_);
  if (bitmap_ != gdi::kNoHandle) gdi::DeleteObject(bitmap_);
}

void PdfPageBitmap::ResetMapping() {
  // GDI accepts a world transform only in advanced mode, so the mode is set first.
  dc_->SetGraphicsMode(kPdfGmAdvanced);
  dc_->SetWorldTransform(PdfMatrix{});
  dc_->SetMapMode(kPdfMmText);
  dc_->SetWindowOrgEx(0, 0, nullptr);
  dc_->SetViewportOrgEx(0, 0, nullptr);
}

PdfRgbImage PdfPageBitmap::Pixels() const {
  PdfRgbImage image{width_, height_, {}};
  image.rgb.resize(static_cast<size_t>(width_) * height_ * 3);
  // DIB rows are padded to four bytes and hold blue, green, red.
  const size_t stride = (static_cast<size_t>(width_) * 24 + 31) / 32 * 4;
  uint8_t* out = image.rgb.data();
  for (int32_t y = 0; y < height_; ++y) {
    // A width of 5 has 15 bytes of pixels but a stride of 151 / 32 * 4 = 16, so rows are located
    // by stride while out advances without gaps.
    const uint8_t* row = bits_ + stride * static_cast<size_t>(y);
    for (int32_t x = 0; x < width_; ++x, out += 3) {
      out[0] = row[x * 3 + 2];
      out[1] = row[x * 3 + 1];
      out[2] = row[x * 3];
    }
  }
  return image;
}

}  // namespace folvex
