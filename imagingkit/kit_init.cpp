// Start and end of the kit's core: the names of the kit's own drivers and of
// the plug-in modules that pipe strings may name.
#include "imagingkit/driver_registry.h"
#include "imagingkit/kit_filters.h"

pix_status PixdfltInit() {
  try {
    vd::pixkit::RegisterKitFilters();
    // The file writer plug-in, as pipe strings name it.
    PixDrvRegisterModule("ZERORURI", "ZelFPack.dll");
    return PIX_OK;
  } catch (...) {
    return PIX_ERR_NOMEM;
  }
}

pix_status PixdfltDone() {
  vd::pixkit::DestroyAllFilters();
  vd::pixkit::ClearRegistry();
  return PIX_OK;
}
