// Loading the kit's page source ("FROMPIXM") bound to one kit page.
#pragma once

#include "imagingkit/pixm.h"

namespace vorta3::pagefiles {

// Loads the page source into `handle` and binds it to `page`; the handle is
// empty again when that fails.
pix_status LoadPageSource(PixDrvHandle& handle, PIXM_PAGE page);

}  // namespace vorta3::pagefiles
