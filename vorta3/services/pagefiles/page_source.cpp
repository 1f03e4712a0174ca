#include "vorta3/services/pagefiles/page_source.h"

namespace vd::pagefiles {

pix_status LoadPageSource(PixDrvHandle& handle, PIXM_PAGE page) {
  if (const pix_status s = PixDrvLoad(0, "FROMPIXM", &handle); s < 0) return s;
  const pix_status s = PixDrvInitialize(&handle, nullptr, page);
  if (s < 0) {
    PixDrvUnload(&handle);
    handle = PixDrvHandle{};
  }
  return s;
}

}  // namespace vd::pagefiles
