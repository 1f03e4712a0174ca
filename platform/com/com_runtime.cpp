/*
 * Resolves a ProgID to a CLSID and a CLSID to a class object through the key tree, loading the
 * server module that the tree names. Creation runs from CoCreateInstance through CoGetClassObject
 * to ModuleOf, and from there into the module's own DllGetClassObject, whose factory makes the
 * object. Loaded modules sit in one process-wide map, keyed by path and guarded by one mutex. The
 * overloads without a tree work on the classes root.
 */
#include "platform/com/com_runtime.h"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "platform/text_codec.h"

namespace vd::com {
namespace {

std::atomic<int> g_init_count{0};

struct LoadedModule {
  void* handle = nullptr;
  DllGetClassObjectFn getClassObject = nullptr;
  DllCanUnloadNowFn canUnloadNow = nullptr;
};

// Function-local statics are built on first use, so the lock and the map are ready even for a
// caller that runs during static initialisation.
std::mutex& ModulesLock() {
  static std::mutex lock;
  return lock;
}
std::map<std::string, LoadedModule>& Modules() {
  static std::map<std::string, LoadedModule> modules;
  return modules;
}

// The module of a class, loaded once per path.
HRESULT ModuleOf(const KeyTree& tree, REFCLSID clsid, LoadedModule* out) {
  const auto path = tree.GetString(KeyPath(KeyPath("CLSID", GuidToString(clsid, true)), "InprocServer32"));
  if (!path || path->empty() || !std::filesystem::path(*path).is_absolute()) return REGDB_E_CLASSNOTREG;
  // Held across the look-up, the load and the insert, so two threads asking for the same path
  // cannot both load it.
  std::lock_guard lock(ModulesLock());
  auto& modules = Modules();
  if (auto it = modules.find(*path); it != modules.end()) {
    *out = it->second;
    return S_OK;
  }
  // RTLD_NOW makes an unresolved function fail here instead of at its first call. RTLD_LOCAL keeps
  // the module's symbols from satisfying references in modules loaded later.
  void* handle = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return CO_E_DLLNOTFOUND;
  LoadedModule m;
  m.handle = handle;
  m.getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
  // This export may be absent: the module still serves its classes, but CoFreeUnusedLibraries then
  // keeps it loaded.
  m.canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
  if (!m.getClassObject) {
    ::dlclose(handle);
    return CO_E_ERRORINDLL;
  }
  modules.emplace(*path, m);
  *out = m;
  return S_OK;
}

}  // namespace

HRESULT CoInitializeEx(void*, std::uint32_t) {
  // fetch_add gives the count before the addition, so the first call answers S_OK and a nested one
  // S_FALSE. Both are counted and need their own CoUninitialize.
  return g_init_count.fetch_add(1) == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (g_init_count.load() > 0) g_init_count.fetch_sub(1);
}

int CoInitializeCount() { return g_init_count.load(); }

HRESULT CLSIDFromProgID(const KeyTree& tree, const OLECHAR* progid, CLSID* clsid) {
  if (!progid || !clsid) return E_INVALIDARG;
  const std::string name = platform::Utf16ToUtf8(std::u16string_view(progid));
  if (name.empty()) return CO_E_CLASSSTRING;
  const auto text = tree.GetString(KeyPath(name, "CLSID"));
  if (!text) return CO_E_CLASSSTRING;
  const auto guid = GuidFromString(*text);
  if (!guid) return CO_E_CLASSSTRING;
  *clsid = *guid;
  return S_OK;
}

HRESULT CLSIDFromProgID(const OLECHAR* progid, CLSID* clsid) {
  return CLSIDFromProgID(KeyTree::ClassesRoot(), progid, clsid);
}

HRESULT CoGetClassObject(const KeyTree& tree, REFCLSID clsid, std::uint32_t context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Only the in-process bit matters. CLSCTX_ALL (0x17) contains it and passes.
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  LoadedModule module;
  const HRESULT hr = ModuleOf(tree, clsid, &module);
  if (Failed(hr)) return hr;
  return module.getClassObject(clsid, iid, object);
}

HRESULT CoCreateInstance(const KeyTree& tree, REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID iid,
                         void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  ComPtr<IClassFactory> factory;
  const HRESULT hr = CoGetClassObject(tree, clsid, context, IID_IClassFactory, factory.receive_void());
  if (Failed(hr)) return hr;
  return factory->CreateInstance(outer, iid, object);
}

HRESULT CoGetClassObject(REFCLSID clsid, std::uint32_t context, REFIID iid, void** object) {
  return CoGetClassObject(KeyTree::ClassesRoot(), clsid, context, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, std::uint32_t context, REFIID iid, void** object) {
  return CoCreateInstance(KeyTree::ClassesRoot(), clsid, outer, context, iid, object);
}

void CoFreeUnusedLibraries() {
  std::lock_guard lock(ModulesLock());
  auto& modules = Modules();
  for (auto it = modules.begin(); it != modules.end();) {
    // The function asked here lives inside the module, so it must be called before dlclose. The
    // entry is erased right after, so that no later look-up returns a closed handle.
    if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
      ::dlclose(it->second.handle);
      it = modules.erase(it);
    } else {
      ++it;
    }
  }
}

std::size_t LoadedServerCount() {
  std::lock_guard lock(ModulesLock());
  return Modules().size();
}

HRESULT OleRun(IUnknown* object) {
  if (!object) return E_INVALIDARG;
  IRunnableObject* runnable = nullptr;
  if (object->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable)) != S_OK || !runnable)
    return S_OK;
  const HRESULT ran = runnable->Run(nullptr);
  // Gives back the reference that QueryInterface handed over, whatever Run answered.
  runnable->Release();
  return ran;
}

}  // namespace vd::com
