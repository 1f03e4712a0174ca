// The ZelFPack plug-in module: the kit loads it by its pipe name "ZERORURI"
// from the program's library folder and calls PixMain for every message.
#include "filters/common/kit_services.h"
#include "filters/zelfpack/zel_fpack.h"

extern "C" __attribute__((visibility("default"))) int32_t PixPluginAbiVersion() {
  return PIX_PLUGIN_ABI_VERSION;
}

extern "C" __attribute__((visibility("default"))) pix_status PixMain(PixFilter* filter, uint32_t message,
                                                                     intptr_t wParam, intptr_t lParam) {
  return vd::zelfpack::ZelFPackMain(vd::filters::PixkitServices(), filter, message, wParam, lParam);
}
