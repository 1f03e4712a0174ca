/*
 * Thin wrappers over the kit's print-job calls, from creating a job through pages and bands to
 * finishing or aborting it. Each one writes its log line first, then makes the kit call and
 * returns what Checked gives for the status and the kit function's name. The job is held by the
 * caller and passed in each time, so no state is kept here.
 */
#include "vorta3/services/kit/kit_facade_print.h"

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/kit/kit_checked.h"

namespace vorta3 {

using kit_detail::Checked;

pix_status VorPixmPrintGetAccel(const char* printer, intptr_t* accel) {
  // A null printer is logged as an empty text, since %s must not get null; the kit still receives
  // the caller's own pointer.
  WriteAppLogS("\tVorPixmPrintGetAccel LPSTR=%s", printer ? printer : "");
  return Checked(PixmPrintGetAccel(printer, accel), "PixmPrintGetAccel");
}

pix_status VorPixmPrintJobNew(PixmPrintJob** job) {
  WriteAppLog("\tVorPixmPrintJobNew");
  return Checked(PixmPrintJobNew(job), "PixmPrintJobNew");
}

pix_status VorPixmPrintJobSet(PixmPrintJob* job, uint32_t tag, intptr_t value) {
  // Only the low 16 bits are logged, while the kit gets the whole tag: 0x1102C appears as 4140.
  WriteAppLogTag("\tVorPixmPrintJobSet", static_cast<int>(tag & 0xFFFF), nullptr);
  return Checked(PixmPrintJobSet(job, tag, value), "PixmPrintJobSet");
}

pix_status VorPixmPrintJobSetPainter(PixmPrintJob* job, QPainter* painter) {
  // Logged and checked under PrintJobSet's name with tag 4140, so a log search for this wrapper's
  // own name finds nothing.
  WriteAppLogTag("\tVorPixmPrintJobSet", 4140, nullptr);
  return Checked(PixmPrintJobSetPainter(job, painter), "PixmPrintJobSet");
}

pix_status VorPixmPrintJobPageStart(PixmPrintJob* job) {
  WriteAppLog("\tVorPixmPrintJobPageStart");
  return Checked(PixmPrintJobPageStart(job, 0), "PixmPrintJobPageStart");
}

pix_status VorPixmPrintJobBandStart(PixmPrintJob* job, const PixRect* band, int32_t* paint) {
  WriteAppLog("\tVorPixmPrintJobBandStart");
  return Checked(PixmPrintJobBandStart(job, band, paint), "PixmPrintJobBandStart");
}

pix_status VorPixmPrintJobPaint(PixmPrintJob* job, PIXM_PAGE page, PIXM_SETTINGS settings, const PixRect* dest) {
  WriteAppLog("\tVorPixmPrintJobPaint");
  return Checked(PixmPrintJobPaint(job, page, settings, dest), "PixmPrintJobPaint");
}

pix_status VorPixmPrintJobBandDone(PixmPrintJob* job) {
  WriteAppLog("\tVorPixmPrintJobBandDone");
  return Checked(PixmPrintJobBandDone(job), "PixmPrintJobBandDone");
}

pix_status VorPixmPrintJobPageDone(PixmPrintJob* job) {
  WriteAppLog("\tVorPixmPrintJobPageDone");
  return Checked(PixmPrintJobPageDone(job), "PixmPrintJobPageDone");
}

pix_status VorPixmPrintJobPageAbort(PixmPrintJob* job) {
  WriteAppLog("\tVorPixmPrintJobPageAbort");
  return Checked(PixmPrintJobPageAbort(job), "PixmPrintJobPageAbort");
}

pix_status VorPixmPrintJobDone(PixmPrintJob* job) {
  WriteAppLog("\tVorPixmPrintJobDone");
  return Checked(PixmPrintJobDone(job, 0), "PixmPrintJobDone");
}

pix_status VorPixmPrintJobAbort(PixmPrintJob* job) {
  WriteAppLog("\tVorPixmPrintJobAbort");
  return Checked(PixmPrintJobAbort(job, 0), "PixmPrintJobAbort");
}

}  // namespace vorta3
