#include "helpers/cleanout/cleanout.h"

#include <exception>

#include "platform/library_loader.h"
#include "platform/paths.h"

namespace vd::cleanout {

__attribute__((visibility("default"))) int UnregisterFrom(
    const std::filesystem::path& library_folder) {
  // Loaded by absolute path from the suite's own folder only, never through
  // a search path where another "Devhook" could be planted.
  auto devhook = platform::Library::LoadFrom(library_folder, "Devhook.dll");
  if (!devhook) return -1;
  using Unregister = int (*)(const char*);
  auto unregister = devhook->Function<Unregister>("StiUnregisterLaunchApplication");
  if (!unregister) return -1;  // the library is unloaded when `devhook` goes
  unregister(kProductName);    // its result is not ours to report
  return 0;
}

}  // namespace vd::cleanout

extern "C" {

__attribute__((visibility("default"))) int UninstInitialize() {
  try {
    // Devhook is installed beside this library, wherever the uninstaller
    // that calls it lies.
    return vd::cleanout::UnregisterFrom(
        vd::platform::ModuleFolderOf(reinterpret_cast<const void*>(&UninstInitialize)));
  } catch (const std::exception&) {
    return -1;
  }
}

__attribute__((visibility("default"))) int UninstUnInitialize() { return 0; }
}
