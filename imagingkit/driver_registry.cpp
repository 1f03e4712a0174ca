/*
 * Maps driver names to new PixFilter instances and tracks which instances are live.
 * MakeFilterByName picks the table that knows a name and builds the instance, AdoptFilter puts it
 * in the live set, announces it and fills the caller's handle, and DestroyFilter ends and frees
 * it. One mutex guards the tables and the live set. It is not recursive, so it is released before
 * a maker, a driver entry or a module load runs; an entry that came back in here would otherwise
 * block.
 */
#include "imagingkit/driver_registry.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>

#include "platform/library_loader.h"

namespace vd::pixkit {

namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  // std::toupper is undefined for negative values other than EOF, so bytes from 0x80 up must go
  // through unsigned char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

struct Registry {
  std::mutex mutex;
  std::map<std::string, KitDriverMaker> kit;       // upper-case name
  std::map<std::string, PixMainProc> entries;      // upper-case name
  std::map<std::string, std::string> modules;      // upper-case name -> module file
  // Weak, so the table keeps no module loaded: the instances hold the library, and once the last
  // is gone lock() yields null and the file is loaded again.
  std::map<std::string, std::weak_ptr<platform::Library>> loaded;  // module file -> library
  // Owns its instances through raw pointers. Looking one up compares addresses only, so a stale
  // pointer can be tested without reading it.
  std::set<const PixFilter*> live;
};

Registry& Reg() {
  static Registry registry;
  return registry;
}

using AbiVersionProc = int32_t (*)();

pix_status LoadModuleEntry(const std::string& module_file, std::shared_ptr<platform::Library>& lib,
                           PixMainProc& entry) {
  Registry& r = Reg();
  {
    std::lock_guard lock(r.mutex);
    if (auto it = r.loaded.find(module_file); it != r.loaded.end()) lib = it->second.lock();
  }
  if (!lib) {
    std::optional<platform::Library> loaded = platform::Library::Load(module_file);
    if (!loaded) return PIX_ERR_PLUGIN;
    lib = std::make_shared<platform::Library>(std::move(*loaded));
    std::lock_guard lock(r.mutex);
    r.loaded[module_file] = lib;
  }
  const auto version = lib->Function<AbiVersionProc>("PixPluginAbiVersion");
  entry = lib->Function<PixMainProc>("PixMain");
  // The version is asked only when both exports were found. On refusal the entry is cleared, so
  // the caller gets no pointer into an unaccepted module.
  if (!version || !entry || version() != PIX_PLUGIN_ABI_VERSION) {
    entry = nullptr;
    return PIX_ERR_PLUGIN;
  }
  return PIX_OK;
}

}  // namespace

void RegisterKitDriver(std::string_view name, KitDriverMaker maker) {
  std::lock_guard lock(Reg().mutex);
  Reg().kit[Upper(name)] = std::move(maker);
}

// Empties only the kit's own table; registered entries, modules and live instances stay.
void ClearRegistry() {
  std::lock_guard lock(Reg().mutex);
  Reg().kit.clear();
}

bool IsLiveFilter(const PixFilter* filter) {
  if (!filter) return false;
  std::lock_guard lock(Reg().mutex);
  return Reg().live.contains(filter);
}

PixFilter* FilterOfScope(PixTagHandle tags) {
  if (!tags) return nullptr;
  std::lock_guard lock(Reg().mutex);
  for (const PixFilter* f : Reg().live)
    if (&f->scope == tags) return const_cast<PixFilter*>(f);
  return nullptr;
}

PixFilter* FilterOf(const PixDrvHandle* handle) {
  if (!handle || !handle->entry || !IsLiveFilter(handle->instance)) return nullptr;
  return handle->instance;
}

// The first table that knows the name wins: kit drivers, then registered entries, then modules,
// and last the scanners. The lookup ignores case ("Bgr2Rgb" finds "BGR2RGB"), but the instance
// keeps the caller's spelling.
pix_status MakeFilterByName(std::string_view name, std::string_view parameter,
                            std::unique_ptr<PixFilter>& filter) {
  const std::string key = Upper(name);
  KitDriverMaker maker;
  PixMainProc entry = nullptr;
  std::string module_file;
  {
    std::lock_guard lock(Reg().mutex);
    if (auto it = Reg().kit.find(key); it != Reg().kit.end()) maker = it->second;
    if (auto it = Reg().entries.find(key); it != Reg().entries.end()) entry = it->second;
    if (auto it = Reg().modules.find(key); it != Reg().modules.end()) module_file = it->second;
  }
  auto made = std::make_unique<PixFilter>();
  made->name = std::string(name);
  made->parameter = std::string(parameter);
  if (maker) {
    made->driver = maker(parameter);
    if (!made->driver) return PIX_ERR_PARAM;  // the driver refused its parameter
    made->entry = &KitDriverEntry;
  } else if (entry) {
    made->entry = entry;
  } else if (!module_file.empty()) {
    if (const pix_status s = LoadModuleEntry(module_file, made->module, made->entry); s < 0)
      return s;
  } else {
    return MakeScannerFilter(name, filter);
  }
  filter = std::move(made);
  return PIX_OK;
}

pix_status AdoptFilter(std::unique_ptr<PixFilter> filter, PixDrvHandle* handle) {
  PixFilter* raw = filter.get();
  {
    std::lock_guard lock(Reg().mutex);
    // Live before the first message, so that lookups such as FilterOf accept the instance while
    // its entry handles the announcement.
    Reg().live.insert(raw);
  }
  filter.release();  // owned through the live set from here on
  pix_status status = raw->entry(raw, PIXMSG_DRVLOADED, 0, 0);
  if (status >= 0) status = raw->entry(raw, PIXMSG_DEFINETAGS, 0, 0);
  if (status < 0) {
    // A failed announcement still gets PIXMSG_DRVEDRIVER through DestroyFilter; the first error is
    // what the caller sees.
    DestroyFilter(raw);
    return status;
  }
  handle->entry = raw->entry;
  handle->reserved = 0;
  handle->instance = raw;
  return status > 0 ? PIX_OK : status;
}

std::vector<PixFilter*> PipeMembers(const PixFilter* head) {
  std::vector<PixFilter*> members;
  std::lock_guard lock(Reg().mutex);
  // The set is ordered by address, so the result does not follow the order of the pipe string.
  for (const PixFilter* f : Reg().live)
    if (f != head && f->pipe_head == head) members.push_back(const_cast<PixFilter*>(f));
  return members;
}

void DestroyAllFilters() {
  // Fetches the first instance afresh each round, because DestroyFilter takes the mutex itself and
  // changes the set, which would invalidate a held iterator.
  for (;;) {
    PixFilter* f = nullptr;
    {
      std::lock_guard lock(Reg().mutex);
      if (Reg().live.empty()) return;
      f = const_cast<PixFilter*>(*Reg().live.begin());
    }
    DestroyFilter(f);
  }
}

pix_status DestroyFilter(PixFilter* filter) {
  if (!IsLiveFilter(filter)) return PIX_ERR_HANDLE;
  // The entry runs while the instance is still live and linked. A failing status is returned at
  // the end but does not stop the removal.
  const pix_status status = filter->entry(filter, PIXMSG_DRVEDRIVER, 0, 0);
  {
    std::lock_guard lock(Reg().mutex);
    Reg().live.erase(filter);
    // No chain keeps a link to an instance that is gone.
    for (const PixFilter* other : Reg().live) {
      auto* o = const_cast<PixFilter*>(other);
      if (o->next.instance == filter) o->next = PixDrvHandle{};
    }
  }
  delete filter;  // the instance was owned by the live set
  return status < 0 ? status : PIX_OK;
}

}  // namespace vd::pixkit

pix_status PixDrvRegister(const char* name, PixMainProc entry) {
  if (!name || !*name || !entry) return PIX_ERR_PARAM;
  std::lock_guard lock(vd::pixkit::Reg().mutex);
  vd::pixkit::Reg().entries[vd::pixkit::Upper(name)] = entry;
  return PIX_OK;
}

pix_status PixDrvRegisterModule(const char* name, const char* module_file) {
  if (!name || !*name || !module_file || !*module_file) return PIX_ERR_PARAM;
  std::lock_guard lock(vd::pixkit::Reg().mutex);
  // Nothing is loaded yet; a missing module shows up as PIX_ERR_PLUGIN when the name is first
  // used.
  vd::pixkit::Reg().modules[vd::pixkit::Upper(name)] = module_file;
  return PIX_OK;
}
