/*
 * Turns faults into the two forms callers need: SaneStatusToPix maps a SANE status to a kit
 * status, packing hardware faults with a detail code, and ScannerFaultText turns such a detail
 * into words.
 */
#include "imagingkit/scanner/scanner_status.h"

namespace vd::scanner {

std::string ScannerFaultText(uint16_t detail) {
  switch (detail) {
    case kFaultJam: return "paper jam in the document feeder";
    case kFaultCoverOpen: return "the scanner cover is open";
    case kFaultBusy: return "the scanner is busy";
    case kFaultIo: return "scanner input/output error";
    case kFaultAccessDenied: return "access to the scanner was denied";
    case kFaultUnknown: return "the scanner reported an unknown fault";
  }
  return {};
}

pix_status SaneStatusToPix(SANE_Status status, bool first_page) {
  switch (status) {
    case SANE_STATUS_GOOD:
    case SANE_STATUS_EOF: return PIX_OK;
    case SANE_STATUS_NO_DOCS: return first_page ? PIX_ERR_NOPAPER : PIX_ERR_FEEDER_EMPTY;
    case SANE_STATUS_CANCELLED: return PIX_ERR_CANCEL;
    case SANE_STATUS_UNSUPPORTED: return PIX_ERR_UNSUPPORTED;
    case SANE_STATUS_INVAL: return PIX_ERR_PARAM;
    case SANE_STATUS_NO_MEM: return PIX_ERR_NOMEM;
    case SANE_STATUS_JAMMED: return ScannerFault(kFaultJam);
    case SANE_STATUS_COVER_OPEN: return ScannerFault(kFaultCoverOpen);
    case SANE_STATUS_DEVICE_BUSY: return ScannerFault(kFaultBusy);
    case SANE_STATUS_IO_ERROR: return ScannerFault(kFaultIo);
    case SANE_STATUS_ACCESS_DENIED: return ScannerFault(kFaultAccessDenied);
  }
  // The switch has no default, so a status it does not list ends here as an unknown fault, not as
  // success. A new ScannerFaultDetail needs its text in ScannerFaultText, or it shows as "".
  return ScannerFault(kFaultUnknown);
}

}  // namespace vd::scanner
