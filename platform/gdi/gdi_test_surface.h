// The tests' DC over pixels of its own: white 32-bit rows, a surface DC
// with screen caps, and the objects a case made, deleted with it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace vd::test {

class TestSurface {
 public:
  TestSurface(int w, int h, int dpi = 96) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, 0xFFFFFFFF) {
    dc_ = gdi::GdiCreateSurfaceDC({px_.data(), w, h, w * 4}, gdi::GdiScreenCaps(w, h, dpi));
  }
  ~TestSurface() {
    gdi::DeleteDC(dc_);
    for (gdi::HGDIOBJ o : objects_) gdi::DeleteObject(o);
  }
  TestSurface(const TestSurface&) = delete;
  TestSurface& operator=(const TestSurface&) = delete;

  gdi::HDC dc() const { return dc_; }
  int width() const { return w_; }
  int height() const { return h_; }
  uint32_t& At(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
  uint32_t Rgb(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x] & 0xFFFFFF; }
  void Fill(uint32_t rgb) {
    for (uint32_t& v : px_) v = 0xFF000000 | rgb;
  }
  int Ink() const {
    int n = 0;
    for (uint32_t v : px_) n += (v & 0xFFFFFF) != 0xFFFFFF;
    return n;
  }
  // Deleted after the DC, so a case may leave its objects selected.
  gdi::HGDIOBJ Keep(gdi::HGDIOBJ o) {
    objects_.push_back(o);
    return o;
  }

 private:
  int w_, h_;
  std::vector<uint32_t> px_;
  gdi::HDC dc_ = gdi::kNoHandle;
  std::vector<gdi::HGDIOBJ> objects_;
};

}  // namespace vd::test
