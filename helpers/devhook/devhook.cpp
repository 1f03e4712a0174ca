/*
 * Exports C functions that delete a launch registration from the profile store and copy a device
 * name into a caller's buffer.
 */
#include "helpers/devhook/devhook.h"

#include <cstring>
#include <exception>

#include "platform/profile.h"

extern "C" __attribute__((visibility("default"))) int StiUnregisterLaunchApplication(
    const char* name) {
  if (!name) return -1;
  try {
    auto store = vd::platform::Profile::ForKeyTree(vd::devhook::kKeyTree);
    // Asked first so that a missing entry counts as success, not as a failed delete.
    if (!store.GetType(vd::devhook::kLaunchSection, name)) return 0;
    return store.DeleteValue(vd::devhook::kLaunchSection, name) ? 0 : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

extern "C" __attribute__((visibility("default"))) int GetStiTwainDSName(char* out, const char* device) {
  if (!out) return 0;
  out[0] = '\0';
  if (!device) return 0;
  const std::size_t length = std::strlen(device);
  // The terminator needs a byte too: 1023 characters fit, 1024 do not.
  if (length == 0 || length >= static_cast<std::size_t>(kStiDataSourceNameChars)) return 0;
  std::memcpy(out, device, length + 1);
  return 1;
}
