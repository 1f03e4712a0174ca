/*
 * Loads two plug-in modules and binds their entry functions to driver handles that the kit can run
 * in a pipe. LoadFilter first makes sure of the module through LoadModule, then loads and
 * initializes a driver from its entry. Module and driver have separate lifetimes: unloading a
 * driver keeps the module for the next one, and a module should be unloaded only after the drivers
 * that use its entry. The two module records are shared by all the functions here.
 */
#include "vorta3/services/pagefiles/filter_modules.h"

#include <optional>
#include <string>

#include "platform/library_loader.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/scanner/driver_tags.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

namespace {

// One plug-in module with its PixMain.
struct Module {
  const char* name;
  std::optional<vd::platform::Library> library;
  // Non-null only while library holds the module, so it doubles as the loaded mark.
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
  // Repeated loads, such as one for each page, end here without touching the disk.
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
  // The order matters: version is called only once both exports are known to exist. On a mismatch
  // the record stays empty, so a later call tries again.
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

// Loads a filter by its entry and binds it; unloads it again when binding
// fails. The file writer is loaded without the facade's log lines, as it is
// loaded for every page of a batch.
pix_status LoadFilter(Module& m, PixDrvHandle& handle, bool through_facade) {
  // Only this step loads the module; if a later step fails, the module stays loaded and just the
  // driver is undone.
  if (const pix_status s = LoadModule(m); s < 0) return s;
  const pix_status loaded =
      through_facade ? VorPixDrvLoad(1, m.entry, &handle, 1) : PixDrvLoadEntry(1, m.entry, &handle);
  if (loaded < 0) return loaded;
  const pix_status bound = through_facade ? VorPixDrvInitialize(&handle, nullptr, nullptr)
                                          : PixDrvInitialize(&handle, nullptr, nullptr);
  if (bound < 0) {
    if (through_facade)
      VorPixDrvUnload(&handle);
    else
      PixDrvUnload(&handle);
    // Callers test handle.entry to see whether a driver is present, so a failed binding must not
    // leave it set.
    handle = PixDrvHandle{};
    return bound;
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
  const pix_status s = LoadFilter(ZelFPack(), vorta3::services::OutputPipeHandle(), false);
  // The flag follows the module, not the driver: it is true even when the driver failed to bind
  // after its module had loaded.
  ZelFPackModuleLoadedFlag() = ZelFPack().entry != nullptr;
  return s;
}

pix_status ZelFPackDrvUnload() {
  PixDrvHandle& h = vorta3::services::OutputPipeHandle();
  if (!h.entry) return 0;
  const pix_status s = PixDrvUnload(&h);
  // The handle is emptied even when unloading fails; the status is still passed on.
  h = PixDrvHandle{};
  return s;
}

intptr_t GetZelFPackTag1798() { return GetZelFPackTag1798(vorta3::services::OutputPipeHandle()); }

intptr_t GetZelFPackTag1798(const PixDrvHandle& output) {
  intptr_t v = 0;
  // A status that cannot be read is no success: the reading's failure is
  // the answer.
  if (const pix_status read = vorta3::services::TagGetLong(output, TAG_ZELFPACK_PAGESTATUS, v); read < 0) return read;
  return v;
}

pix_status LoadLumbraModule() { return LoadModule(Lumbra()); }
void UnloadLumbraModule() { UnloadModule(Lumbra()); }
bool IsLumbraModuleLoaded() { return Lumbra().entry != nullptr; }

pix_status LumbraDrvLoad() { return LoadFilter(Lumbra(), vorta3::services::PdfWriterHandle(), true); }

pix_status LumbraDrvUnload() {
  PixDrvHandle& h = vorta3::services::PdfWriterHandle();
  const pix_status s = h.entry ? VorPixDrvUnload(&h) : PIX_OK;
  h = PixDrvHandle{};
  return s;
}

pix_status LumbraDrvLoadInto(PixDrvHandle& handle) { return LoadFilter(Lumbra(), handle, true); }

pix_status LumbraDrvAppend(PixDrvHandle& head, PixDrvHandle& handle) {
  if (const pix_status s = LumbraDrvLoadInto(handle); s < 0) return s;
  // If appending fails, the driver remains loaded in handle and the caller has to release it.
  return VorPixDrvAppend(&head, &handle);
}

pix_status FilterDrvUnload(PixDrvHandle& handle) {
  if (!handle.entry) return 0;
  const pix_status s = VorPixDrvUnload(&handle);
  // Clearing the entry alone is enough to make a second call return 0.
  handle.entry = nullptr;
  return s;
}

void FilterDrvTailChop(PixDrvHandle& head, PixDrvHandle& handle) {
  // The driver must leave the chain before it is unloaded, so when the chop fails it stays loaded.
  if (VorPixDrvTailChop(&head) >= 0) FilterDrvUnload(handle);
}

int PipeAppendedHook() { return 0; }

void SetWriterTiffCompression(PixDrvHandle& writer, intptr_t samples, intptr_t bits, int compression) {
  // The product is 1 for one sample of one bit. Here the compression is passed on unfiltered,
  // unlike for the deeper pages below.
  if (samples * bits == 1) {
    VorPixTagSetLong(&writer, TAG_ZELFPACK_BILEVEL_COMPRESSION, 0, compression);
    return;
  }
  // For example, 3 samples of 8 bits with JPEG set the colour tag, while 16-bit samples set
  // nothing.
  if (bits != 8 || (samples != 1 && samples != 3)) return;
  if (compression != PIX_COMPRESSION_JPEG && compression != PIX_COMPRESSION_JPEG_TIFF) return;
  VorPixTagSetLong(&writer, samples == 1 ? TAG_ZELFPACK_GRAY_COMPRESSION : TAG_ZELFPACK_COLOR_COMPRESSION, 0,
                   compression);
}

}  // namespace vorta3
