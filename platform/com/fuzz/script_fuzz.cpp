// Fuzz target: any bytes as a registration script, run registering and then
// unregistering into a key tree of its own. A script either fails before
// writing anything or leaves a store whose key names read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/com/com_script.h"
#include "testing/fuzz_temp_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  const auto file = vd::testing::FuzzTempFolder("com_script") / "Classes.conf";
  std::filesystem::remove(file);
  const vd::com::KeyTree tree{vd::platform::Profile(file)};
  const vd::com::ScriptReplacements replacements{{"MODULE", "/opt/vd/lib/libFolvex.so"}};
  const vd::com::HRESULT hr = vd::com::RunRegistrationScript(script, true, replacements, tree);
  if (hr == vd::com::E_INVALIDARG && !tree.store().SectionNames().empty()) std::abort();  // refused yet written
  for (const std::string& key : tree.store().SectionNames())
    if (!tree.Exists(key)) std::abort();
  vd::com::RunRegistrationScript(script, false, replacements, tree);
  return 0;
}
