/*
 * Loading and binding are two kit calls, so a failed bind undoes the load: the driver is unloaded
 * and the handle emptied.
 */
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_source.h"

namespace vorta3::pagefiles {

pix_status LoadPageSource(PixDrvHandle& handle, PIXM_PAGE page) {
  if (const pix_status s = VorPixDrvLoad(0, "FROMPIXM", &handle, 0); s < 0) return s;
  const pix_status s = VorPixDrvInitialize(&handle, nullptr, page);
  if (s < 0) {
    VorPixDrvUnload(&handle);
    handle = PixDrvHandle{};
  }
  return s;
}

}  // namespace vorta3::pagefiles
