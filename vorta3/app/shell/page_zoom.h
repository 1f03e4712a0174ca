// Zoom of a shown page. The page list keeps each page's zoom as the program
// always has: 0 actual size (1:1), -1 fit the width, -2 and -3 fit the whole
// page (-3 is the initial value), -4 the page's own pixel size, anything
// else a ratio with the numerator in the low and the denominator in the high
// 16 bits. The kit's display settings take TAG_SCALE_X = PIXM_SCALE_FIT with
// the fit kind in TAG_SCALE_Y, or a packed ratio; this file is the one place
// that maps between them.
#pragma once

#include <cstdint>

#include "imagingkit/pixm.h"

namespace vorta3 {

inline constexpr int kZoomActual = 0;
inline constexpr int kZoomFitWidth = -1;
inline constexpr int kZoomFitPage = -3;
inline constexpr int kZoomPixelSize = -4;

// Zoom limits of the zoom commands, in percent.
inline constexpr int kMinZoomPercent = 10;
inline constexpr int kMaxZoomPercent = 400;

struct Ratio {
  int64_t numerator = 1;
  int64_t denominator = 1;
};

// The page zoom holds a ratio (not a mode).
bool IsZoomRatio(int pageZoom);
Ratio RatioOf(int pageZoom);
// The packed ratio after reducing n/d (0 when the terms still do not fit).
int PackZoomRatio(Ratio ratio);

// Puts the page zoom into the kit's settings (TAG_SCALE_X and TAG_SCALE_Y).
void ApplyPageZoom(PIXM_SETTINGS settings, int pageZoom);

// The kit's fit kind (PIXM_FIT_*) of a mode value; -1 for a ratio.
int FitKindOf(int pageZoom);

// The zoom commands: from the effective ratio now shown, one step in (x5/4)
// or out (x4/5), held to 10 % .. 400 %. Returns the new page zoom.
int StepZoom(Ratio now, bool zoomIn);

}  // namespace vorta3
