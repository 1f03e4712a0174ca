// A plug-in module for the kit's loading tests: a PixMain that defines one
// tag, and the interface version it was built for (or a wrong one).
#include <cstdint>

#include "imagingkit/pixkit.h"

#ifndef TEST_PLUGIN_ABI
#define TEST_PLUGIN_ABI PIX_PLUGIN_ABI_VERSION
#endif

extern "C" __attribute__((visibility("default"))) int32_t PixPluginAbiVersion() { return TEST_PLUGIN_ABI; }

extern "C" __attribute__((visibility("default"))) int32_t PixMain(PixFilter* filter, uint32_t message,
                                                                   intptr_t wParam, intptr_t lParam) {
  PixTagHandle tags = nullptr;
  PixEnter(filter, message, wParam, lParam, &tags, 0);
  if ((message & 0xFFFF) == PIXMSG_DRVLOADED) {
    PixTagDefine(tags, 0, 1797, PIX_TYPE_LONG);
    PixTagSetLong(tags, 1797, 0, 4711);
  }
  PixLeave(filter, tags);
  return PixPassOn(filter, message, wParam, lParam);
}
