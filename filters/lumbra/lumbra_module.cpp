// The Lumbra plug-in module: the program loads it from its library folder
// and hands PixMain to the kit, which calls it for every message.
#include "filters/common/kit_services.h"
#include "filters/lumbra/lumbra_filter.h"

extern "C" __attribute__((visibility("default"))) int32_t PixPluginAbiVersion() {
  return PIX_PLUGIN_ABI_VERSION;
}

extern "C" __attribute__((visibility("default"))) pix_status PixMain(PixFilter* filter, uint32_t message,
                                                                     intptr_t wParam, intptr_t lParam) {
  return vd::lumbra::LumbraMain(vd::filters::PixkitServices(), filter, message, wParam, lParam);
}
