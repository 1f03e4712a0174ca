// Which face a logical font is drawn with: a program added from memory
// under the face name, else the system face fontconfig matches (the "@"
// of a vertical face set aside), with bold and italic synthesised when the
// face found lacks them.
#pragma once

#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi_objects.h"

namespace vd::gdi {

FontObj ResolveFont(const LOGFONTA& log);

// The face name of a logical font: the bytes up to the first NUL, at most
// LF_FACESIZE - 1 of them.
std::string_view FaceNameOf(const LOGFONTA& log);

}  // namespace vd::gdi
