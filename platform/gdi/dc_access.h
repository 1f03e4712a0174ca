// What the calls share about a DC: its lookup and its logical-to-device
// transform (world transform in GM_ADVANCED, then the window-to-viewport
// mapping).
#pragma once

#include "platform/gdi/gdi_objects.h"

namespace vd::gdi {

// The window-to-viewport part alone.
Affine PageToDevice(const DcState& state);
// World (GM_ADVANCED only), then page to device.
Affine LogicalToDevice(const DcState& state);

}  // namespace vd::gdi
