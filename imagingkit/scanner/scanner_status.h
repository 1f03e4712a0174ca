// How the scanner devices report faults: PIX_ERR_SCANNER in the high word of
// the status and one of these details in the low word, so a jam, an open
// cover, a busy device and an I/O fault each stay recognisable, and the
// driver's own text for the detail names it.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <string>

#include "imagingkit/pixkit.h"

namespace vd::scanner {

enum ScannerFaultDetail : uint16_t {
  kFaultJam = 1,
  kFaultCoverOpen = 2,
  kFaultBusy = 3,
  kFaultIo = 4,
  kFaultAccessDenied = 5,
  kFaultUnknown = 6,
};

inline pix_status ScannerFault(ScannerFaultDetail detail) {
  return PixStatusMake(static_cast<int16_t>(PIX_ERR_SCANNER), detail);
}

// The driver text of a fault detail ("" for details we do not make).
std::string ScannerFaultText(uint16_t detail);

// A SANE status at the driver's edge. `first_page` tells whether no page was
// delivered yet in this batch: an empty feeder then means no paper at all
// (an error), later it is the normal end of the batch.
pix_status SaneStatusToPix(SANE_Status status, bool first_page);

}  // namespace vd::scanner
