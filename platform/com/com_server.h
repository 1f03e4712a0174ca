// What an in-process server module does behind its four exports: serve a
// class factory per class (made once, kept until the module unloads), count
// live objects for DllCanUnloadNow, and write or remove its classes' keys by
// running one registration script per class, made from the class table.
#pragma once

#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_interfaces.h"
#include "platform/com/com_registry.h"

namespace vd::com {

using CreateFn = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);

struct ClassEntry {
  CLSID clsid;
  std::string_view name;  // "CPDFDoc": ProgID "<prefix>.CPDFDoc.1", description "CPDFDoc Class"
  CreateFn create;
};

struct TypeLibraryEntry {
  GUID libid;
  std::string_view version;  // "1.0"
  std::string_view help;
};

class ServerModule {
 public:
  ServerModule(std::string_view progid_prefix, TypeLibraryEntry typelib, std::span<const ClassEntry> classes);
  ~ServerModule();
  ServerModule(const ServerModule&) = delete;
  ServerModule& operator=(const ServerModule&) = delete;

  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);
  // S_OK when no object lives and no LockServer holds the module.
  HRESULT CanUnloadNow() const;
  // Every class's script, then the type library key; stops at the first failure.
  HRESULT Register(const std::filesystem::path& module_path, const KeyTree& tree) const;
  HRESULT Unregister(const std::filesystem::path& module_path, const KeyTree& tree) const;

  // The registration script of one class (kept in the module as text).
  std::string Script(const ClassEntry& entry) const;

  // The absolute path of the module holding `address` (its own code).
  static std::filesystem::path PathOf(const void* address);

 private:
  std::string prefix_;
  TypeLibraryEntry typelib_;
  std::span<const ClassEntry> classes_;
  std::mutex factories_lock_;
  std::vector<IClassFactory*> factories_;  // one per class, made on first request
};

}  // namespace vd::com
