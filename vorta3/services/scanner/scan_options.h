// The rest of the scanner-settings vocabulary: scan options as a group, the
// maker's single tags, the texts of the dialogs' lists, multi-stream helpers,
// stopping a scan, the paper check before a scan and page-type detection.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imagingkit/pixkit.h"
#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3 {

struct ScanOptions {
  intptr_t scan_type = 0;
  intptr_t blank_skip = 0;
  intptr_t scan_ahead = 0;
  intptr_t deskew = 0;
  intptr_t option = 0;
  intptr_t scan_kind = 0;
};
// The six option tags; the status of the tag 4193 read.
pix_status GetScanOptions(ScanOptions& options);
// Writes them in the same order; the last status.
pix_status SetScanOptions(const ScanOptions& options);

intptr_t GetBarcodeTag(const PixDrvHandle& driver);
intptr_t GetImprinterTag4204(const PixDrvHandle& driver);
intptr_t GetImprinterTag5335(const PixDrvHandle& driver);
pix_status GetJpegQualityTag(intptr_t& value);
pix_status SetJpegQualityTag(intptr_t value);
bool IsFoldLargeSize();
bool IsSupportedJpegTransfer();
bool IsImprinterActive(const PixDrvHandle& driver);
// out = fallback; true when `value` is a choice of the tag, else out becomes
// the first choice other than the fallback (when there is one).
bool FindTagChoice(uint16_t tag, intptr_t value, intptr_t fallback, intptr_t& out);

// Choice texts for the dialogs (emptied first; the dither list is appended).
pix_status GetPageSizeList(std::vector<std::string>& list);
pix_status GetScanTypeList(std::vector<std::string>& list);
pix_status GetDitherList(std::vector<std::string>& list);
// The name of an image type (short form or long).
std::string GetImageTypeName(uint16_t code, bool short_form);

// Multi-stream: one stream per side; the tag record of one stream; images
// of one sheet.
pix_status ResetMultiStream();
// The streams of the multi-stream settings: front and back counts, then each
// stream in use gets its image type, resolution and drop-out; stream 1 is
// selected afterwards (the status of that selection).
pix_status SetMultiStream(const MultiStreamSetting& settings);
pix_status SetStreamCompression(int compression, int jpeg_quality);
pix_status SetStreamTag1883(intptr_t value, int16_t stream, const char* text);
int NextPageNumberForScanType(int use_second_stream, int use_back_second_stream);

// Stops a running scan: the stop request goes to whoever registered for it
// (the scan pipeline, the client-API server), then the driver is told.
using ScanStopNotice = std::function<void()>;
void SetScanStopNotice(ScanStopNotice notice);
pix_status StopScanDriver();

// Paper check before a scan: 1 scan on, 2 the user wants to scan without
// paper, 0 / 3 / 4 by the scan type (see the scan commands), -1 no, or the
// driver's error code. In client mode the question goes to the client.
using ClientQuestion = std::function<int(int text_id)>;
void SetClientPaperQuestion(ClientQuestion question);
// In client mode: whether the client's batch may go on into its current
// file. When it may not, a driver's end-of-batch status from the paper query
// is the check's answer instead of a normal end (unset: it may).
using ClientFileCheck = std::function<bool()>;
void SetClientFileEditable(ClientFileCheck check);
int CheckPageLoaded(bool no_paper_accepted, int check);

// Automatic page-type detection on any stream; the flag keeps the answer.
bool GetDetectPageType();
bool GetDetectPageTypeFlag();

}  // namespace vorta3
