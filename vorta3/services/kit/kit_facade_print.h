// The facade's wrappers over the kit's banded print jobs. Kept apart from
// kit_facade.h because print jobs draw through Qt's painter, which the rest
// of the facade does not need.
#pragma once

#include <cstdint>

#include "imagingkit/pixm_print.h"

namespace vorta3 {

pix_status VorPixmPrintGetAccel(const char* printer, intptr_t* accel);
pix_status VorPixmPrintJobNew(PixmPrintJob** job);
pix_status VorPixmPrintJobSet(PixmPrintJob* job, uint32_t tag, intptr_t value);
pix_status VorPixmPrintJobSetPainter(PixmPrintJob* job, QPainter* painter);
pix_status VorPixmPrintJobPageStart(PixmPrintJob* job);
pix_status VorPixmPrintJobBandStart(PixmPrintJob* job, const PixRect* band, int32_t* paint);
pix_status VorPixmPrintJobPaint(PixmPrintJob* job, PIXM_PAGE page, PIXM_SETTINGS settings, const PixRect* dest);
pix_status VorPixmPrintJobBandDone(PixmPrintJob* job);
pix_status VorPixmPrintJobPageDone(PixmPrintJob* job);
pix_status VorPixmPrintJobPageAbort(PixmPrintJob* job);
pix_status VorPixmPrintJobDone(PixmPrintJob* job);
pix_status VorPixmPrintJobAbort(PixmPrintJob* job);

}  // namespace vorta3
