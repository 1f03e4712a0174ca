/*
 * Converts a page's stored zoom number into the kit's two scale settings and computes the next
 * zoom for the zoom commands. Mode values go through FitKindOf, and everything else is unpacked by
 * RatioOf and reduced again by PackZoomRatio, whose 0 means that the ratio cannot be held. The
 * functions keep no state.
 */
#include "vorta3/app/shell/page_zoom.h"

#include <numeric>

#include "imagingkit/pixm_paint.h"
#include "vorta3/services/kit/kit_facade.h"

namespace vorta3 {
namespace {

int Pack(int64_t numerator, int64_t denominator) {
  return static_cast<int>(PixmRatio(static_cast<int32_t>(numerator), static_cast<int32_t>(denominator), 1));
}

}  // namespace

// A small positive number such as 5 has a zero high half, so it has no denominator and is no
// ratio.
bool IsZoomRatio(int pageZoom) {
  return pageZoom != kZoomActual && FitKindOf(pageZoom) < 0 && (static_cast<uint32_t>(pageZoom) >> 16) != 0;
}

// 0x00020003 gives 3/2. The unsigned cast keeps a denominator above 0x7FFF from turning negative
// in the shift.
Ratio RatioOf(int pageZoom) {
  if (pageZoom == kZoomActual) return {1, 1};
  const auto packed = static_cast<uint32_t>(pageZoom);
  return {packed & 0xFFFF, packed >> 16};
}

// 150/100 is divided by 50 and packed as 3/2; 70001/1 cannot be reduced to 16 bits and gives 0.
int PackZoomRatio(Ratio ratio) {
  if (ratio.numerator <= 0 || ratio.denominator <= 0) return 0;
  const int64_t divisor = std::gcd(ratio.numerator, ratio.denominator);
  const int64_t n = ratio.numerator / divisor, d = ratio.denominator / divisor;
  if (n > 0xFFFF || d > 0xFFFF) return 0;
  return Pack(n, d);
}

int FitKindOf(int pageZoom) {
  switch (pageZoom) {
    case kZoomFitWidth: return PIXM_FIT_WIDTH;
    case -2:
    case kZoomFitPage: return PIXM_FIT_PAGE;
    case kZoomPixelSize: return PIXM_FIT_PIXELS;
    default: return -1;
  }
}

void ApplyPageZoom(PIXM_SETTINGS settings, int pageZoom) {
  if (!settings) return;
  const int kind = FitKindOf(pageZoom);
  if (kind >= 0) {
    VorPixmSettingsSet(settings, TAG_SCALE_X, 0, PIXM_SCALE_FIT, 0);
    VorPixmSettingsSet(settings, TAG_SCALE_Y, 0, kind, 0);
    return;
  }
  const int packed = pageZoom == kZoomActual ? Pack(1, 1) : PackZoomRatio(RatioOf(pageZoom));
  // A ratio the kit cannot hold shows the whole page rather than nothing.
  VorPixmSettingsSet(settings, TAG_SCALE_X, 0, packed != 0 ? packed : PIXM_SCALE_FIT, 0);
  VorPixmSettingsSet(settings, TAG_SCALE_Y, 0, PIXM_FIT_PAGE, 0);
}

// The denominator of now must not be zero. From 1/1, a step in gives 10/8, which is 125 % and is
// packed as 5/4. From 4/1 it would give 500 %, so 4/1 is returned again.
int StepZoom(Ratio now, bool zoomIn) {
  const Ratio next = zoomIn ? Ratio{now.numerator * 10, now.denominator * 8}
                            : Ratio{now.numerator * 8, now.denominator * 10};
  const int64_t percent = next.numerator * 100 / next.denominator;
  if (!zoomIn && percent < kMinZoomPercent) return Pack(1, 10);
  if (zoomIn && percent > kMaxZoomPercent) return Pack(4, 1);
  int packed = PackZoomRatio(next);
  // Terms too long to pack fall back to whole percent: 60001/50021 zoomed in becomes 149/100.
  if (packed == 0) packed = PackZoomRatio({percent, 100});
  return packed;
}

}  // namespace vorta3
