/*
 * Serves class factories out of a class table and writes or removes the registry keys that lead
 * clients to them. GetClassObject finds the table entry, makes its factory on first request and
 * keeps it; the factory's CreateInstance then calls the entry's create function. Register and
 * Unregister run the same text from Script, once per class, inside one ChangeAtOnce on the key
 * tree. One process-wide counter, ModuleLockCount, decides CanUnloadNow, and a separate locked set
 * remembers which object addresses are live.
 */
#include "platform/com/com_server.h"

#include <dlfcn.h>

#include <mutex>
#include <unordered_set>

#include "platform/com/com_object.h"
#include "platform/com/com_script.h"

namespace vd::com {

// A function-local static is initialised on first use, so code running during static
// initialisation can already count on it.
std::atomic<std::int32_t>& ModuleLockCount() {
  static std::atomic<std::int32_t> count{0};
  return count;
}

namespace {

struct LiveObjects {
  std::mutex lock;
  std::unordered_set<const void*> pointers;
};

LiveObjects& Live() {
  static LiveObjects live;
  return live;
}

}  // namespace

// The pointer is only compared as an address and never followed, so a caller may ask about an
// object that is already gone. The answer holds for the moment the lock was held.
bool IsLiveObject(const void* pointer) {
  std::lock_guard hold(Live().lock);
  return Live().pointers.contains(pointer);
}

void NoteLiveObject(const void* pointer, bool live) {
  std::lock_guard hold(Live().lock);
  if (live) Live().pointers.insert(pointer);
  else Live().pointers.erase(pointer);
}

namespace {

// One class's factory. It holds no module lock of its own (the module keeps
// it), so a cached factory does not keep the module loaded.
class ClassFactory final : public SingleInterfaceObject<IClassFactory> {
 public:
  // Made with the module's own reference.
  explicit ClassFactory(CreateFn create) : SingleInterfaceObject(IID_IClassFactory), create_(create) { AddRef(); }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    // No exception may cross a COM interface, so whatever the create function throws becomes an
    // HRESULT. The result is cleared as well, because the function may have written it before
    // throwing.
    try {
      return create_(outer, iid, object);
    } catch (const std::bad_alloc&) {
      *object = nullptr;
      return E_OUTOFMEMORY;
    } catch (...) {
      *object = nullptr;
      return E_FAIL;
    }
  }
  HRESULT LockServer(std::int32_t lock) override {
    // Locks share the counter that CanUnloadNow reads. Each lock needs its matching unlock, or the
    // count does not get back to 0.
    if (lock) ModuleLockCount().fetch_add(1);
    else ModuleLockCount().fetch_sub(1);
    return S_OK;
  }

 private:
  CreateFn create_;
};

// Script values are quoted with doubled quotes.
std::string Quoted(std::string_view text) {
  // Example: it's becomes 'it''s', which the script parser turns back into it's.
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

}  // namespace

// The span does not copy the table, so the class entries must outlive the module. The factory list
// gets one null slot per entry, at the same index.
ServerModule::ServerModule(std::string_view progid_prefix, TypeLibraryEntry typelib,
                           std::span<const ClassEntry> classes)
    : prefix_(progid_prefix), typelib_(typelib), classes_(classes), factories_(classes.size(), nullptr) {}

ServerModule::~ServerModule() {
  // Gives back only the module's own reference; slots that were never asked for are still null.
  for (IClassFactory* f : factories_)
    if (f) f->Release();
}

HRESULT ServerModule::GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  for (std::size_t i = 0; i < classes_.size(); ++i) {
    if (classes_[i].clsid != clsid) continue;
    // Without the lock two threads could both see an empty slot and each make a factory, and one
    // of them would be lost.
    std::lock_guard lock(factories_lock_);
    if (!factories_[i]) {
      factories_[i] = new (std::nothrow) ClassFactory(classes_[i].create);
      if (!factories_[i]) return E_OUTOFMEMORY;
    }
    // The caller's reference comes from QueryInterface; the module's own stays in the slot, so a
    // later request gets the same factory.
    return factories_[i]->QueryInterface(iid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

// S_FALSE is a success code too, so a caller must compare with S_OK and not just test for failure.
HRESULT ServerModule::CanUnloadNow() const { return ModuleLockCount().load() == 0 ? S_OK : S_FALSE; }

std::string ServerModule::Script(const ClassEntry& entry) const {
  const std::string name(entry.name);
  // With prefix VdProbe and name CProbe this is VdProbe.CProbe, the version-independent ProgID;
  // the versioned one adds .1.
  const std::string progid = prefix_ + "." + name;
  const std::string description = Quoted(name + " Class");
  const std::string clsid = GuidToString(entry.clsid, true);
  std::string s;
  s += "HKCR\n{\n";
  s += "  " + progid + ".1 = s " + description + "\n  {\n    CLSID = s '" + clsid + "'\n  }\n";
  s += "  " + progid + " = s " + description + "\n  {\n    CLSID = s '" + clsid + "'\n    CurVer = s '" + progid +
       ".1'\n  }\n";
  // CLSID is shared by all classes, hence NoRemove. The class's own key is ForceRemove, so subkeys
  // left by an earlier registration go before it is written again.
  s += "  NoRemove CLSID\n  {\n    ForceRemove " + clsid + " = s " + description + "\n    {\n";
  s += "      ProgID = s '" + progid + ".1'\n";
  s += "      VersionIndependentProgID = s '" + progid + "'\n";
  s += "      ForceRemove Programmable\n";
  // %MODULE% stays a placeholder here; Register and Unregister supply the path when they run the
  // text.
  s += "      InprocServer32 = s '%MODULE%'\n      {\n        val ThreadingModel = s 'Free'\n      }\n";
  s += "      TypeLib = s '" + GuidToString(typelib_.libid, true) + "'\n";
  s += "    }\n  }\n}\n";
  return s;
}

HRESULT ServerModule::Register(const std::filesystem::path& module_path, const KeyTree& tree) const {
  // Every key at once: a process looking a class up while another registers
  // never meets a class removed for rewriting (ForceRemove) or half written.
  HRESULT result = S_OK;
  const bool stored = tree.ChangeAtOnce([&](const KeyTree& copy) {
    const ScriptReplacements replacements{{"MODULE", module_path.string()}};
    for (const ClassEntry& entry : classes_) {
      result = RunRegistrationScript(Script(entry), true, replacements, copy);
      if (Failed(result)) return false;
    }
    // The type library's key: where the module (holding its tables) is.
    const std::string lib = KeyPath("TypeLib", GuidToString(typelib_.libid, true));
    const std::string version = KeyPath(lib, typelib_.version);
    // The library's key is removed whole first, which drops other versions registered under it.
    // LoadRegTypeLib later reads the path back from 0\linux64.
    if (!copy.DeleteTree(lib) || !copy.SetString(version, {}, typelib_.help) ||
        !copy.SetString(KeyPath(version, "0\\linux64"), {}, module_path.string())) {
      result = SELFREG_E_CLASS;
      return false;
    }
    return true;
  });
  // The inner error is looked at first, so a script's own code, such as E_INVALIDARG, reaches the
  // caller instead of the general SELFREG_E_CLASS.
  if (Failed(result)) return result;
  return stored ? S_OK : SELFREG_E_CLASS;
}

HRESULT ServerModule::Unregister(const std::filesystem::path& module_path, const KeyTree& tree) const {
  tree.ChangeAtOnce([&](const KeyTree& copy) {
    const ScriptReplacements replacements{{"MODULE", module_path.string()}};
    // Passing false makes the same script remove its keys. The loop does not stop on a result, so
    // one class does not keep the others registered.
    for (const ClassEntry& entry : classes_) RunRegistrationScript(Script(entry), false, replacements, copy);
    copy.DeleteTree(KeyPath("TypeLib", GuidToString(typelib_.libid, true)));
    return true;
  });
  return S_OK;
}

std::filesystem::path ServerModule::PathOf(const void* address) {
  Dl_info info{};
  // An empty path means that no loaded module holds the address.
  if (!::dladdr(address, &info) || !info.dli_fname) return {};
  std::error_code ec;
  // Resolves links and relative parts. With the error code it does not throw for a file it cannot
  // resolve, and the name the loader knows is used instead.
  auto path = std::filesystem::canonical(info.dli_fname, ec);
  return ec ? std::filesystem::path(info.dli_fname) : path;
}

}  // namespace vd::com
