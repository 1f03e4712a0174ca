#include "vorta3/app/scan/pipeline/writer_status.h"

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/filter_modules.h"

namespace vorta3 {

pix_status CheckWriterStatus(pix_status zone, PageWriter writer, PixDrvHandle& output) {
  intptr_t written = 0;
  if (writer == PageWriter::kPdf) {
    if (VorPixTagGetLong(&output, TAG_QEF_ERROR, 0, &written) < 0) written = 0;
    if (written < 0) WriteAppLogD("ScanBatch4: TAG_QEF_ERROR Error = %d", static_cast<long>(written));
  } else {
    written = GetZelFPackTag1798(output);
    if (written < 0) WriteAppLogD("ScanBatch: TAG_ZELFPACK_STATUS Error = %d", static_cast<long>(written));
  }
  if (written >= 0) return zone;
  return ReportWriterFailure(zone, static_cast<pix_status>(written), &output);
}

pix_status ReportWriterFailure(pix_status zone, pix_status written, const PixDrvHandle* writer) {
  const bool shownAlready = zone < 0 && !IsQuietZoneEnd(zone) && PixStatusCode(zone) != PIX_ERR_JOB_SEPARATION;
  if (shownAlready) return zone;
  char text[kVorPixErrorTextBytes] = {};
  VorPixCheckError(writer, written, text, sizeof text);
  AppMessageBox(nullptr, text, false);
  return written;
}

pix_status CloseWriterFile(pix_status zone, PixDrvHandle& output) {
  VorPixDrvSend(&output, PIXMSG_DRVCLOSE, 0, 0);
  return CheckWriterStatus(zone, PageWriter::kFile, output);
}

}  // namespace vorta3
