// Which name loads which driver: the kit's own drivers, entries registered in
// process, plug-in modules in the program's library folder, and scanner
// devices (scanner_device.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imagingkit/kit_driver.h"

namespace vd::pixkit {

using KitDriverMaker = std::function<std::unique_ptr<KitDriver>(std::string_view parameter)>;

// The kit's own drivers, registered by PixdfltInit.
void RegisterKitDriver(std::string_view name, KitDriverMaker maker);
void ClearRegistry();

// Makes a new, not yet announced instance for `name` (without the parameter).
// PIX_ERR_NOTFOUND when no table knows the name.
pix_status MakeFilterByName(std::string_view name, std::string_view parameter,
                            std::unique_ptr<PixFilter>& filter);

// The scanner side of the lookup (scanner_adapter.cpp).
pix_status MakeScannerFilter(std::string_view name, std::unique_ptr<PixFilter>& filter);

// Announces a new instance (PIXMSG_DRVLOADED, PIXMSG_DEFINETAGS), makes it live
// and fills the handle; on failure the instance is gone and the handle untouched.
pix_status AdoptFilter(std::unique_ptr<PixFilter> filter, PixDrvHandle* handle);

// The live instances a pipe string loaded with `head` at its front, linked or not.
std::vector<PixFilter*> PipeMembers(const PixFilter* head);
// Ends and frees every live instance (the end of the kit).
void DestroyAllFilters();

// Ends and frees a live instance (PIXMSG_DRVEDRIVER first).
pix_status DestroyFilter(PixFilter* filter);

}  // namespace vd::pixkit
