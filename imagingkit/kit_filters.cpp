/*
 * Ties each built-in driver name to the function that makes it, so that a converter, source or
 * sink can be loaded by its name.
 */
#include "imagingkit/kit_filters.h"

#include "imagingkit/driver_registry.h"

namespace vd::pixkit {

void RegisterKitFilters() {
  RegisterKitDriver("RAS2JPG", MakeRas2Jpg);
  RegisterKitDriver("RAS2RUN", MakeRas2Run);
  RegisterKitDriver("RUN2G4", MakeRun2G4);
  RegisterKitDriver("BGR2RGB", MakeBgr2Rgb);
  RegisterKitDriver("PIXINV", MakePixInv);
  RegisterKitDriver("F_PIXIF", MakeFileSource);
  RegisterKitDriver("PIXMISIS", MakePageSink);
  RegisterKitDriver("FROMPIXM", MakePageSource);
}

}  // namespace vd::pixkit
