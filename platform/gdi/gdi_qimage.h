// A QImage of 32-bit rows as a drawing-context surface, without a copy:
// what a DC draws there, the widget shows. Header only, so the drawing
// context itself never links Qt.
#pragma once

#include <QImage>

#include "platform/gdi/gdi.h"

namespace vd::gdi {

// Format_RGB32 (or ARGB32, kept opaque) images only; an empty surface
// otherwise. The image must not be copied or resized while a DC uses it.
inline GdiSurface GdiSurfaceOfQImage(QImage& image) {
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) return {};
  return {reinterpret_cast<uint32_t*>(image.bits()), image.width(), image.height(),
          static_cast<int32_t>(image.bytesPerLine())};
}

}  // namespace vd::gdi
