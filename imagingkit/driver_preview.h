// The live preview in a scanner driver's own settings dialog. The program
// sends the driver PIXMSG_DRVPREVIEW with a callback and the page to show;
// while its dialog is up the driver calls back with requests (low 16 bits)
// that may carry a tag (high 16 bits).
#pragma once

#include <cstdint>

#include "imagingkit/pixm.h"
#include "imagingkit/pixm_paint.h"

enum : uint16_t {
  PIX_PREVIEW_BEGIN = 1,  // make the preview's display settings
  PIX_PREVIEW_END = 2,    // free them
  PIX_PREVIEW_QUERY = 3,  // a page value: width, length (int32_t), resolutions (PixRational)
  PIX_PREVIEW_SET = 4,    // set a display setting to the intptr_t at `data`
  PIX_PREVIEW_PAINT = 5,  // paint as a PixPreviewPaint at `data` says
};

constexpr uint32_t PixPreviewRequest(uint16_t what, uint16_t tag = 0) {
  return static_cast<uint32_t>(tag) << 16 | what;
}

typedef int32_t (*PixPreviewCallback)(uint32_t request, void* data, PIXM_PAGE page);

// What a paint request points to.
typedef struct PixPreviewPaint {
  int32_t unused;
  PixSurface* surface;  // where the driver wants the page drawn
  PixRect dest;
  PixRect clip;
} PixPreviewPaint;
