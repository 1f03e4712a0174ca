// The exports of the Kestrel plug-in module.
#include "filters/kestrel/kestrel_filter.h"

namespace kestrel {

// The static is built on the first call and lives until the process ends, as it must, since each
// Kestrel object keeps a reference to it.
const KestrelKit& PixkitKestrelKit() {
  static const KestrelKit kit{&vd::filters::PixkitServices(), &PixTagGetPointer};
  return kit;
}

}  // namespace kestrel

extern "C" {

// C linkage keeps the name unmangled, so it can be looked up by name.
__attribute__((visibility("default"))) pix_status PixMain(PixFilter* filter, uint32_t message,
                                                          intptr_t wParam, intptr_t lParam) {
  return kestrel::KestrelMain(kestrel::PixkitKestrelKit(), filter, message, wParam, lParam);
}

__attribute__((visibility("default"))) int32_t PixPluginAbiVersion(void) {
  return PIX_PLUGIN_ABI_VERSION;
}

}  // extern "C"
