/*
 * Opens a scanner driver's own dialogs and serves the preview that such a dialog draws of a page.
 * While a dialog runs, the driver calls back with preview requests: begin builds one shared
 * settings object, set and paint use it, and end frees it, so begin has to succeed before either
 * of them works. Configuration uses the loaded scanner when its name matches, and otherwise a
 * temporary handle whose tags are read from and written back to the tag file. A shared flag is
 * raised around each dialog call so that other code can ask whether one is open.
 */
#include "vorta3/services/scanner/scanner_dialog.h"

#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/scanner/driver_tags.h"
#include "vorta3/services/scanner/pxn_scanner.h"
#include "vorta3/services/scanner/scan_load.h"

namespace vorta3 {

namespace {

PIXM_SETTINGS& PreviewSettings() {
  static PIXM_SETTINGS settings = nullptr;
  return settings;
}

// Text 876: the driver has no dialog of its own.
constexpr int kNoDriverDialogText = 876;

// Hands the status back unchanged, so callers still see PIX_ERR_UNSUPPORTED after the user has
// been told; other failures show no message here.
pix_status Told(const void* owner, pix_status status) {
  if (status == PIX_ERR_UNSUPPORTED) {
    const char* text = GetLocalize().GetMessageText(kNoDriverDialogText);
    AppMessageBox(owner, text ? text : "", false);
  }
  return status;
}

bool& DialogOpen() {
  static bool open = false;
  return open;
}

int32_t Begin(PIXM_PAGE page) {
  PIXM_SETTINGS& settings = PreviewSettings();
  // Settings left by a preview that never got its end request are freed here, so a repeated begin
  // does not leak them.
  if (settings) {
    PixmSettingsFree(settings);
    settings = nullptr;
  }
  if (const pix_status s = PixmSettingsNew(&settings, 1); s < 0) {
    settings = nullptr;
    return s;
  }
  if (const pix_status s = PixmSettingsSet(settings, TAG_SCALE_X, 0, 0, 0); s < 0) {
    // Every failure leaves the shared handle null, which is how set and paint recognise that no
    // preview is ready.
    PixmSettingsFree(settings);
    settings = nullptr;
    return s;
  }
  intptr_t samples = 0, bits = 0;
  VorPixmPageGet(page, TAG_SAMPLESPERPIXEL, &samples);
  VorPixmPageGet(page, TAG_BITSPERSAMPLE, &bits);
  // 1-bit pages shrink to grey; grey and colour pages shrink smoothly.
  if (samples == 1 && bits == 1)
    VorPixmSettingsSet(settings, TAG_RENDER_BILEVEL, 0, PIXM_RENDER_SCALE_TO_GREY, 0);
  else
    VorPixmSettingsSet(settings, TAG_RENDER_CONTONE, 0, PIXM_RENDER_SMOOTH, 0);
  return 0;
}

// The tag decides what `data` must point to: an int32_t for width and length, a PixRational for
// the resolutions.
int32_t Query(uint16_t tag, void* data, PIXM_PAGE page) {
  if (!data) return PIX_ERR_PARAM;
  intptr_t value = 0;
  switch (tag) {
    case TAG_IMAGEWIDTH:
    case TAG_IMAGELENGTH:
      if (const pix_status s = PixmPageGet(page, tag, &value); s < 0) return s;
      *static_cast<int32_t*>(data) = static_cast<int32_t>(value);
      return 0;
    case TAG_XRESOLUTION:
    case TAG_YRESOLUTION: {
      if (const pix_status s = PixmPageGet(page, tag, &value); s < 0) return s;
      auto* r = static_cast<PixRational*>(data);
      // The value packs a fraction, numerator in the low word and denominator in the high one:
      // 0x0001012C gives 300/1.
      r->numerator = static_cast<int32_t>(value & 0xFFFF);
      r->denominator = static_cast<int32_t>((value >> 16) & 0xFFFF);
      return 0;
    }
    default:
      return PIX_ERR_TAG_UNKNOWN;
  }
}

}  // namespace

int32_t DrvDialogPaintCallback(uint32_t request, void* data, PIXM_PAGE page) {
  // The low word selects the request and the high word carries its tag: 0x01000003 is request 3
  // for tag 256.
  const uint16_t what = static_cast<uint16_t>(request & 0xFFFF);
  const uint16_t tag = static_cast<uint16_t>(request >> 16);
  PIXM_SETTINGS& settings = PreviewSettings();
  switch (what) {
    case PIX_PREVIEW_BEGIN:
      return page ? Begin(page) : kPreviewNoPage;
    case PIX_PREVIEW_END: {
      if (!settings) return 0;
      const pix_status s = PixmSettingsFree(settings);
      // Cleared even if the free reports an error, so a second end request returns 0 instead of
      // freeing the handle twice.
      settings = nullptr;
      return s;
    }
    case PIX_PREVIEW_QUERY:
      return page ? Query(tag, data, page) : kPreviewNoPage;
    case PIX_PREVIEW_SET:
      if (!page || !settings) return kPreviewNoPage;
      if (!data) return PIX_ERR_PARAM;
      return PixmSettingsSet(settings, tag, 0, *static_cast<const intptr_t*>(data), 0);
    case PIX_PREVIEW_PAINT: {
      if (!page || !settings) return kPreviewNoPage;
      const auto* record = static_cast<const PixPreviewPaint*>(data);
      if (!record || !record->surface) return PIX_ERR_PARAM;
      return PixmRectPaint(record->surface, page, settings, 0, &record->dest, &record->clip, nullptr, 0,
                           PIXM_PAINT_RECT, 0, nullptr);
    }
    default:
      return kPreviewUnknownRequest;
  }
}

pix_status ShowScannerDialog(const void* owner, PIXM_PAGE page) {
  PixDrvHandle& scanner = vorta3::services::ScannerDriverHandle();
  DialogOpen() = true;
  // The callback and page go to the driver before its dialog opens; without a page the dialog runs
  // with no preview set up.
  if (page) {
    const PixPreviewCallback callback = &DrvDialogPaintCallback;
    VorPixDrvSend(&scanner, PIXMSG_DRVPREVIEW, reinterpret_cast<intptr_t>(callback),
                  reinterpret_cast<intptr_t>(page));
  }
  const pix_status s = VorPixDrvSetDialog(&scanner, reinterpret_cast<intptr_t>(owner), 14, owner);
  DialogOpen() = false;
  return Told(owner, s);
}

pix_status ConfigureScannerDriver(const std::string& driver, intptr_t owner) {
  const void* window = reinterpret_cast<const void*>(owner);
  PixDrvHandle& loaded = vorta3::services::ScannerDriverHandle();
  // The scanner in use is configured on its live handle, and this path neither reads nor writes
  // the tag file.
  if (vorta3::services::DriverLoaded(loaded) && GetPxnScanner().GetLoadedPxn() == driver) {
    DialogOpen() = true;
    const pix_status s = VorPixDrvConfigure(&loaded, owner);
    DialogOpen() = false;
    return Told(window, s);
  }
  PixDrvHandle handle{};
  if (const pix_status s = VorPixDrvLoad(0, driver.c_str(), &handle, 0); s < 0) return s;
  VorPixDrvInitialize(&handle, driver.c_str(), nullptr);
  // The driver's tags live in the tag file under its name, where loading
  // it for a scan reads them.
  const std::filesystem::path file = DefaultScannerTagFile();
  if (IniSectionExists(file, driver.c_str())) vorta3::services::TagRestoreFile(handle, driver, file.string());
  DialogOpen() = true;
  const pix_status s = VorPixDrvConfigure(&handle, owner);
  DialogOpen() = false;
  // Saving needs the handle still loaded, so it comes before the unload; a negative status leaves
  // the stored tags as they were.
  if (s >= 0 && !file.empty()) vorta3::services::TagSaveFile(handle, driver, file.string());
  VorPixDrvUnload(&handle);
  return Told(window, s);
}

bool IsScannerDialogOpen() { return DialogOpen(); }

}  // namespace vorta3
