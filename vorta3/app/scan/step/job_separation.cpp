// The job-separation test after every sheet: whether the sheet was a
// separation sheet (found by the scanner, or by its barcode under barcode
// separation), whether it stays in the document as a page, and whether the
// batch ends after it.
#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

namespace {

// The scanner found a separation sheet on this sheet (cleared after reading).
constexpr uint32_t kTagJobSepFound = 1448;

// The flags a separation value sets; false for a value that leaves them.
bool FlagsForValue(int value, int& keepSheet, int& endBatch) {
  switch (value) {
    case 0:
    case 1: keepSheet = 1; endBatch = 0; return true;
    case 2: keepSheet = 0; endBatch = 0; return true;
    case 3: keepSheet = 1; endBatch = 1; return true;
    case 4: keepSheet = 0; endBatch = 1; return true;
    default: return false;
  }
}

}  // namespace

int CScanRun::GetJobSepFromDriver(int* keepSheet, int* endBatch) {
  intptr_t value = 0;
  if (VorPixTagGetLong(m_pScanner, TAG_DETECTJOBSEP, 0, &value) < 0) value = 0;
  VorPixTagSetLong(m_pScanner, kTagJobSepFound, 0, 0);
  const int type = static_cast<int>(value);
  FlagsForValue(type, *keepSheet, *endBatch);
  return type;
}

int CScanRun::IsJobSep(pix_status status, int* keepSheet, int* endBatch) {
  const int high = PixStatusCode(status);
  WriteAppLogDD("IsJobSep() in pix_status=%d pix_error=%d", status, high);
  int type = 0;
  if (status < 0) {
    if (high == PIX_ERR_JOB_SEPARATION) type = GetJobSepFromDriver(keepSheet, endBatch);
  } else {
    intptr_t found = 0;
    const bool read = VorPixTagGetLong(m_pScanner, kTagJobSepFound, 0, &found) >= 0;
    VorPixTagSetLong(m_pScanner, kTagJobSepFound, 0, 0);
    if (read && found != 0) {
      type = GetJobSepFromDriver(keepSheet, endBatch);
    } else {
      *keepSheet = 1;
      *endBatch = 0;
      if (m_nSepMode == kSeparationByBarcode && !BarcodeText().empty()) {
        // Under barcode separation only 2, 3 and 4 drop or end; any other
        // value keeps the sheet as an ordinary page of the document.
        type = m_nSepDetection;
        if (type < 2 || type > 4) {
          *keepSheet = 1;
          *endBatch = 0;
        } else {
          FlagsForValue(type, *keepSheet, *endBatch);
        }
      }
    }
  }
  WriteAppLogD("IsJobSep() out JobSepType=%d", type);
  return type;
}

}  // namespace vorta3
