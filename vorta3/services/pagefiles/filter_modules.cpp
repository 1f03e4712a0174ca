#include "vorta3/services/pagefiles/filter_modules.h"

#include <optional>
#include <string>

#include "platform/library_loader.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/scanner/driver_tags.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace {

// One plug-in module with its PixMain.
struct Module {
  const char* name;
  std::optional<vd::platform::Library> library;
  PixDrvEntry entry = nullptr;
};

Module& ZelFPack() {
  static Module m{"ZelFPack.dll", std::nullopt, nullptr};
  return m;
}

Module& Lumbra() {
  static Module m{"lumbra.dll", std::nullopt, nullptr};
  return m;
}

pix_status LoadModule(Module& m) {
  if (m.entry) return PIX_OK;
  std::string error;
  auto library = vd::platform::Library::Load(m.name, &error);
  if (!library) {
    WriteAppLogSS("LoadLibrary %s: %s", m.name, error.c_str());
    return kErrFilterModuleMissing;
  }
  // A module built for another plug-in interface is not run.
  using Version = int32_t (*)();
  const auto version = library->Function<Version>("PixPluginAbiVersion");
  const auto entry = library->Function<PixDrvEntry>("PixMain");
  if (!entry || !version || version() != PIX_PLUGIN_ABI_VERSION) {
    WriteAppLogS("GetProcAddress PixMain %s", m.name);
    return kErrFilterModuleMissing;
  }
  m.library = std::move(library);
  m.entry = entry;
  return PIX_OK;
}

void UnloadModule(Module& m) {
  m.entry = nullptr;
  m.library.reset();
}

// Loads a filter by its entry and binds it; unloads it again when binding fails.
pix_status LoadFilter(Module& m, PixDrvHandle& handle) {
  if (const pix_status s = LoadModule(m); s < 0) return s;
  if (const pix_status s = PixDrvLoadEntry(1, m.entry, &handle); s < 0) return s;
  if (const pix_status s = PixDrvInitialize(&handle, nullptr, nullptr); s < 0) {
    PixDrvUnload(&handle);
    handle = PixDrvHandle{};
    return s;
  }
  return PIX_OK;
}

}  // namespace

pix_status LoadZelFPackModule() {
  const pix_status s = LoadModule(ZelFPack());
  ZelFPackModuleLoadedFlag() = ZelFPack().entry != nullptr;
  return s;
}

void UnloadZelFPackModule() {
  UnloadModule(ZelFPack());
  ZelFPackModuleLoadedFlag() = false;
}

pix_status ZelFPackDrvLoad() {
  const pix_status s = LoadFilter(ZelFPack(), vd::services::OutputPipeHandle());
  ZelFPackModuleLoadedFlag() = ZelFPack().entry != nullptr;
  return s;
}

pix_status ZelFPackDrvUnload() {
  PixDrvHandle& h = vd::services::OutputPipeHandle();
  if (!h.entry) return 0;
  const pix_status s = PixDrvUnload(&h);
  h = PixDrvHandle{};
  return s;
}

intptr_t GetZelFPackTag1798() {
  intptr_t v = 0;
  if (vd::services::TagGetLong(vd::services::OutputPipeHandle(), TAG_ZELFPACK_PAGESTATUS, v) < 0) return 0;
  return v;
}

pix_status LoadLumbraModule() { return LoadModule(Lumbra()); }
void UnloadLumbraModule() { UnloadModule(Lumbra()); }

pix_status LumbraDrvLoad() { return LoadFilter(Lumbra(), vd::services::PdfWriterHandle()); }

void LumbraDrvUnload() {
  PixDrvHandle& h = vd::services::PdfWriterHandle();
  if (h.entry) PixDrvUnload(&h);
  h = PixDrvHandle{};
}

pix_status LumbraDrvLoadInto(PixDrvHandle& handle) { return LoadFilter(Lumbra(), handle); }

pix_status LumbraDrvAppend(PixDrvHandle& head, PixDrvHandle& handle) {
  if (const pix_status s = LumbraDrvLoadInto(handle); s < 0) return s;
  return PixDrvAppend(&head, &handle);
}

pix_status FilterDrvUnload(PixDrvHandle& handle) {
  if (!handle.entry) return 0;
  const pix_status s = PixDrvUnload(&handle);
  handle.entry = nullptr;
  return s;
}

void FilterDrvTailChop(PixDrvHandle& head, PixDrvHandle& handle) {
  if (PixDrvTailChop(&head) >= 0) FilterDrvUnload(handle);
}

int PipeAppendedHook() { return 0; }
