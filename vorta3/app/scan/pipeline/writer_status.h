// The file writer's own word on the page it just wrote, read after every
// page of every pipeline: a page the writer could not write whole is a
// failure even when the zone ended well.
#pragma once

#include <string>

#include "imagingkit/pixkit.h"

namespace vorta3 {

// Which writer wrote the page: the file writer (TAG_ZELFPACK_STATUS, 1798)
// or the PDF writer (TAG_QEF_ERROR) loaded into `output`.
enum class PageWriter { kFile, kPdf };

// The zone's status, or the writer's negative status when the page was not
// written whole. The writer's failure is shown with the kit's text unless the
// zone's own failure was shown already.
pix_status CheckWriterStatus(pix_status zone, PageWriter writer, PixDrvHandle& output);

// The same after a zone run untold (VorPixRunZoneUntold) through `scanner`
// into the writer: a writer that failed is the cause of the zone's failure
// (the page it could not start makes the next data fail), so the writer's
// failure is what the user is told; else the zone's own failure is told.
pix_status CheckZoneAndWriter(pix_status zone, PageWriter writer, PixDrvHandle& output,
                              const PixDrvHandle& scanner);

// A writer's failure `written` after a zone that ended with `zone`: shown
// (with the folder's trouble, else the kit's text) unless the zone's own failure was shown already;
// the failure is the result.
pix_status ReportWriterFailure(pix_status zone, pix_status written, const PixDrvHandle* writer = nullptr);

// The file the user knows the writer's pages by (the batch's target), named
// when the writer fails: a failure in a folder that is missing, read-only
// or full is told with the program's text for it, the writer's code going
// to the debug log only.
void NameWriterOutput(const std::string& file);
// When the folder of the named file cannot take it (missing, read-only or
// full): the user is told so, naming the file, `code` counts as told, and
// true. A folder that is missing takes the pages listed under its files off
// the page list (ForgetPagesOfLostFiles).
bool TellFolderTrouble(int code);
// The pages listed under `file`, when it is not there at all, leave the
// page list, as none of them can be shown; with no file, those of every
// listed file that is not there.
void ForgetPagesOfLostFiles(const std::string& file = {});
// A new batch: no file named, no failure told.
void ForgetWriterFailure();
// Whether `code` is the writer failure told last (so it is not told again).
bool WriterFailureTold(int code);

// The file writer finishes the file it has open; a file it could not finish
// whole fails like a page it could not write (the same result as above).
pix_status CloseWriterFile(pix_status zone, PixDrvHandle& output);

}  // namespace vorta3
