// An appearance combined with the page by AND (a highlight tinting the text
// under it): drawn at the device's resolution into a white offscreen copy
// of its area, which is then ANDed onto the page.
#pragma once

#include <string_view>

#include "folvex/render/render_context.h"

namespace folvex {

struct PdfFormXObject;

// Draws the content text of form placed by m (appearance space onto user
// space) that way. 1 when drawn; 0 when nothing of it shows or the copy
// would pass limits::kMaxAppearanceOffscreenPixels or could not be made
// (the caller then draws it otherwise).
int PdfRenderAppearanceOffscreen(const PdfFormXObject& form, std::string_view text, const PdfMatrix& m,
                                 PdfRenderContext* ctx, const PdfBox& box, int32_t rotation);

}  // namespace folvex
