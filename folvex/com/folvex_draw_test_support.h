// What the drawing tests of the COM pages share: a memory context as the
// scanning program makes one, DrawEx/DrawEx2 through Invoke, and the first
// page of a file opened through the COM document.
#pragma once

#include <cstring>

#include "folvex/com/folvex_com_test_support.h"
#include "folvex/render/testing/render_raster.h"
#include "platform/gdi/gdi.h"

namespace folvex::com::testing {

using folvex::testing::Raster;
namespace gdi = vd::gdi;

// A memory DC with a bottom-up 24-bit DIB section of width x height, white,
// mapped as the scanning program maps it: a 2000 x 2000 window on a
// viewport of zoom x zoom.
class ProgramDc {
 public:
  ProgramDc(int width, int height, int zoom) : width_(width), height_(height) {
    dc_ = gdi::CreateCompatibleDC(gdi::kNoHandle);
    gdi::BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    bitmap_ = gdi::CreateDIBSection(dc_, &info, gdi::DIB_RGB_COLORS, &bits_, gdi::kNoHandle, 0);
    previous_ = gdi::SelectObject(dc_, bitmap_);
    const gdi::RECT all{0, 0, width, height};
    gdi::FillRect(dc_, &all, gdi::GetStockObject(gdi::WHITE_BRUSH));
    gdi::SetMapMode(dc_, gdi::MM_ANISOTROPIC);
    gdi::SetGraphicsMode(dc_, gdi::GM_ADVANCED);
    gdi::SetBkMode(dc_, gdi::TRANSPARENT);
    gdi::SetWindowExtEx(dc_, 2000, 2000, nullptr);
    gdi::SetViewportExtEx(dc_, zoom, zoom, nullptr);
  }
  ~ProgramDc() {
    gdi::SelectObject(dc_, previous_);
    gdi::DeleteObject(bitmap_);
    gdi::DeleteDC(dc_);
  }
  ProgramDc(const ProgramDc&) = delete;
  ProgramDc& operator=(const ProgramDc&) = delete;

  bool ok() const { return dc_ != gdi::kNoHandle && bits_ != nullptr; }
  gdi::HDC dc() const { return dc_; }
  Raster Pixels() const {
    Raster r{width_, height_, {}};
    const int line = (width_ * 3 + 3) / 4 * 4;
    const auto* bytes = static_cast<const uint8_t*>(bits_);
    for (int y = 0; y < height_; ++y) {
      const uint8_t* row = bytes + static_cast<size_t>(height_ - 1 - y) * line;
      for (int x = 0; x < width_; ++x) {
        r.rgb.push_back(uint32_t{row[x * 3 + 2]} << 16 | uint32_t{row[x * 3 + 1]} << 8 | row[x * 3]);
      }
    }
    return r;
  }

 private:
  int width_, height_;
  gdi::HDC dc_ = gdi::kNoHandle;
  gdi::HBITMAP bitmap_ = gdi::kNoHandle;
  gdi::HGDIOBJ previous_ = gdi::kNoHandle;
  void* bits_ = nullptr;
};

// What DrawEx returned, and the page's last error after it.
struct Drawn {
  int result = -99;
  int16_t lastError = -99;
};

// updateRect is handed over as it is (not cleared).
inline Drawn Draw(IDispatch* page, gdi::HDC dc, int zoom, const char* member = "DrawEx", int flags = 0,
                  VARIANT updateRect = VARIANT{}) {
  std::vector<VARIANT> args = {VariantI4(0), VariantI4(static_cast<int32_t>(dc)), updateRect, VariantI4(0),
                               VariantI4(0), VariantI4(zoom)};
  if (std::strcmp(member, "DrawEx2") == 0) args.push_back(VariantI4(flags));
  ScopedVariant result;
  Drawn out;
  EXPECT_EQ(InvokeByName(page, member, DISPATCH_METHOD, args, &result), S_OK);
  out.result = result.vt == VT_BOOL ? result.boolVal : result.lVal;
  ScopedVariant ignored;
  EXPECT_EQ(InvokeByName(page, "GetLastError", DISPATCH_METHOD, {VariantByref(VT_BYREF | VT_I2, &out.lastError)},
                         &ignored),
            S_OK);
  return out;
}

inline ComPtr<IDispatch> FirstPage(IDispatch* doc, const fs::path& file, const char* password = nullptr) {
  std::vector<VARIANT> args = {VariantBstr(BstrFromUtf8(file.string()))};
  if (password != nullptr) args.push_back(VariantBstr(BstrFromUtf8(password)));
  ScopedVariant opened;
  EXPECT_EQ(InvokeByName(doc, password == nullptr ? "Open" : "OpenSecure", DISPATCH_METHOD, args, &opened), S_OK);
  for (VARIANT& a : args) VariantClear(&a);
  EXPECT_EQ(Text(opened), "1") << file;
  return CallForObject(doc, "AcquirePage", {VariantI4(0)});
}

}  // namespace folvex::com::testing
