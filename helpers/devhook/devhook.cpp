#include "helpers/devhook/devhook.h"

#include <exception>

#include "platform/profile.h"

extern "C" __attribute__((visibility("default"))) int StiUnregisterLaunchApplication(
    const char* name) {
  if (!name) return -1;
  try {
    auto store = vd::platform::Profile::ForKeyTree(vd::devhook::kKeyTree);
    if (!store.GetType(vd::devhook::kLaunchSection, name)) return 0;
    return store.DeleteValue(vd::devhook::kLaunchSection, name) ? 0 : -1;
  } catch (const std::exception&) {
    return -1;
  }
}
