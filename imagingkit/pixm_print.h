// Banded print jobs: a page painted band by band onto a printer through Qt's
// painter (a QPrinter, or any paint device such as a PDF writer). The kit
// paints each band with PixmRectPaint into an image of the band and draws it
// at its place; the job checks that its calls come in order.
//
// Order: New, Set (4139 acceleration, the painter), then per page PageStart,
// per band BandStart / Paint / BandDone, then PageDone or PageAbort; at the
// end Done or Abort.
#pragma once

#include <cstdint>

#include "imagingkit/pixm_paint.h"

class QPainter;
struct PixmPrintJob;

// The acceleration the kit offers a printer: always 0 (no device-specific
// path; every band is an image).
pix_status PixmPrintGetAccel(const char* printer, intptr_t* accel);

pix_status PixmPrintJobNew(PixmPrintJob** job);
// 4139: acceleration (kept, not used).
pix_status PixmPrintJobSet(PixmPrintJob* job, uint32_t tag, intptr_t value);
// The painter the job draws on (tag 4140 of old, an address): not owned; it
// must be active until the job ends.
pix_status PixmPrintJobSetPainter(PixmPrintJob* job, QPainter* painter);
pix_status PixmPrintJobPageStart(PixmPrintJob* job, intptr_t reserved);
// Starts a band (in device pixels); `paint` is set to 1 when the band is to
// be painted.
pix_status PixmPrintJobBandStart(PixmPrintJob* job, const PixRect* band, int32_t* paint);
// Paints the page into the current band: `dest` is where the whole page
// goes (device pixels), the band clips it.
pix_status PixmPrintJobPaint(PixmPrintJob* job, PIXM_PAGE page, PIXM_SETTINGS settings, const PixRect* dest);
pix_status PixmPrintJobBandDone(PixmPrintJob* job);
// Ends the page; the next PageStart begins a new sheet.
pix_status PixmPrintJobPageDone(PixmPrintJob* job);
pix_status PixmPrintJobPageAbort(PixmPrintJob* job);
// Ends the job and frees it.
pix_status PixmPrintJobDone(PixmPrintJob* job, intptr_t reserved);
pix_status PixmPrintJobAbort(PixmPrintJob* job, intptr_t reserved);
