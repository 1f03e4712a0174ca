/*
 * Scans one uncompressed page into memory. ScanPreviewPage loads the scanner, remembers its scan
 * options, sets simple ones and asks about paper; it then links the scanner to a page-memory
 * driver and runs a zone into a new page. The two small classes undo their part in their
 * destructors, so an early return also puts the options back and unloads the memory driver. The
 * page belongs to this code until the scan has succeeded, and only then goes to the caller.
 */
#include "vorta3/services/scanner/scan_preview.h"

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/scanner/driver_tags.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

namespace {

constexpr size_t kPreviewZoneBytes = 8192;
constexpr uint32_t kTagScanType = 1300, kTag1793 = 1793, kTag4193 = 4193, kTagCompression = 259,
                   kTagScanAhead = 1293;
constexpr intptr_t kScanTypeBoth = 4, kScanTypeFront = 3;

// The scanner's options put back however the scan ends.
class KeptScanOptions {
 public:
  // Options that could not be read are not written back, since the zeros in the fresh struct would
  // replace real settings.
  KeptScanOptions() { kept_ = GetScanOptions(options_) >= 0; }
  ~KeptScanOptions() {
    if (kept_) SetScanOptions(options_);
  }
  KeptScanOptions(const KeptScanOptions&) = delete;
  KeptScanOptions& operator=(const KeptScanOptions&) = delete;

 private:
  ScanOptions options_;
  bool kept_ = false;
};

// The page-memory driver the scanner writes into, unloaded when done.
class PageSink {
 public:
  PageSink() { loaded_ = VorPixDrvLoad(0, "PIXMISIS", &handle_, 0) >= 0; }
  ~PageSink() {
    if (loaded_) VorPixDrvUnload(&handle_);
  }
  PageSink(const PageSink&) = delete;
  PageSink& operator=(const PageSink&) = delete;
  bool loaded() const { return loaded_; }
  PixDrvHandle* get() { return &handle_; }

 private:
  PixDrvHandle handle_{};
  bool loaded_ = false;
};

// Asks until the feeder has paper or the user declines.
pix_status CheckPaper() {
  uint8_t toCheck = 0;
  if (const pix_status s = GetFeederLoadedState(toCheck); s < 0) return s;
  // A flatbed scan type also gives 0 here, and then nobody is asked.
  if (toCheck == 0) return 0;
  for (;;) {
    const int answer = CheckPageLoaded(false, 1);
    if (answer == 2) continue;  // the user put paper in: ask the driver again
    return answer < 0 ? kScanLoadCancelled : 0;
  }
}

}  // namespace

int ScanPreviewPage(PIXM_PAGE& page) {
  page = nullptr;
  if (const int loaded = ScanMaybeLoad(); loaded < 0) return loaded;
  const KeptScanOptions kept;
  PixDrvHandle& scanner = services::ScannerDriverHandle();
  SetCurrentDetectJobsep(0);
  intptr_t scanType = 0;
  // Both sides would deliver two pages where one is wanted.
  if (VorPixTagGetLong(&scanner, kTagScanType, 0, &scanType) >= 0 && scanType == kScanTypeBoth)
    VorPixTagSetLong(&scanner, kTagScanType, 0, kScanTypeFront);
  for (uint32_t tag : {kTag1793, kTag4193, kTagScanAhead}) VorPixTagSetLong(&scanner, tag, 0, 0);
  VorPixTagSetLong(&scanner, kTagCompression, 0, 1);
  if (const pix_status s = CheckPaper(); s < 0) return s;

  PageSink sink;
  if (!sink.loaded()) return PIX_ERR_NOTFOUND;
  PIXM_PAGE made = nullptr;
  pix_status s = VorPixmPageNew(&made);
  if (s >= 0) s = VorPixDrvInitialize(sink.get(), nullptr, made);
  if (s >= 0) s = VorPixDrvLink(&scanner, sink.get());
  if (s >= 0) {
    s = VorPixRunZone(&scanner, nullptr, kPreviewZoneBytes);
    // Unlinked whether or not the run succeeded, before the sink goes out of scope and unloads the
    // driver it was linked to.
    VorPixDrvLink(&scanner, nullptr);
  }
  if (s >= 0) {
    // A zone that ends without a finished page scanned nothing.
    vd::pixkit::PageView view;
    if (vd::pixkit::ViewPage(made, view) < 0 || !view.ended) s = PIX_ERR_FORMAT;
  }
  if (s < 0) {
    if (made) VorPixmPageFree(made);
    return s;
  }
  intptr_t value = 0;
  // These values only go to the log; one that cannot be read is left out and does not fail the
  // preview.
  for (const auto& [tag, format] : {std::pair{277u, "OCRPreview SAMPLESPERPIXEL %d"},
                                    std::pair{258u, "OCRPreview BITSPERSAMPL %d"},
                                    std::pair{282u, "OCRPreview XRESOLUTION %d"},
                                    std::pair{283u, "OCRPreview YRESOLUTION %d"}}) {
    if (VorPixmPageGet(made, tag, &value) >= 0) WriteAppLogD(format, static_cast<long>(value));
  }
  page = made;
  return 0;
}

}  // namespace vorta3
