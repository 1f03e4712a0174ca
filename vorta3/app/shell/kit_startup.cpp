#include "vorta3/app/shell/kit_startup.h"

#include "imagingkit/scanner/scanner_catalogue.h"
#include "vorta3/services/common/app_log.h"

namespace vorta3 {

namespace {

void Call(const std::function<void()>& f) {
  if (f) f();
}

}  // namespace

void StartImagingKit(KitAppObjects& app, const KitStartupServices& services) {
  VorPixdfltInit();
  // The scanners this program brings (SANE devices, the virtual scanner)
  // become drivers the kit can load by name.
  if (vd::scanner::RegisterScannerDrivers() < 0) WriteAppLog("\tRegisterScannerDrivers Error");
  VorPixmInitialize();
  VorPixIFEnvNew(&g_ImageFileEnv);
  VorPixIFEnvAdd(g_ImageFileEnv, "*");
  VorPixDrvLoad(0, "PIXMISIS", &g_PageSink, 0);
  VorPixDrvLoad(0, "F_PIXIF", &g_FileInputDriver, 0);
  // The page sink is initialised with a new page before each page.
  VorPixDrvInitialize(&g_FileInputDriver, nullptr, nullptr);
  VorPixmSettingsNew(&app.display_settings, 1);
  // The whole page in the window.
  VorPixmSettingsSet(app.display_settings, TAG_SCALE_X, 0, PIXM_SCALE_FIT, 0);
  VorPixmSettingsSet(app.display_settings, TAG_SCALE_Y, 0, PIXM_FIT_PAGE, 0);
  VorPixAutoPipeInit();
  Call(services.take_printer_defaults);
  Call(services.load_pdf_writer);
}

void LoadRequestedScanner(const KitStartupServices& services) {
  // Without a requested driver the first scan loads the one the settings name.
  if (!services.requested_driver || services.requested_driver().empty()) return;
  if (services.scan_maybe_load) services.scan_maybe_load();  // reports its own errors
}

void StopImagingKit(KitAppObjects& app, const KitStartupServices& services, bool second_instance) {
  if (services.scan_maybe_unload) services.scan_maybe_unload();
  if (second_instance) return;
  VorPixIFEnvFree(g_ImageFileEnv);
  g_ImageFileEnv = nullptr;
  VorPixDrvUnload(&g_PageSink);
  VorPixDrvUnload(&g_FileInputDriver);
  VorPixAutoPipeDone();
  // Our page model does not free settings when it ends: free them here.
  if (app.display_settings != nullptr) {
    VorPixmSettingsFree(app.display_settings);
    app.display_settings = nullptr;
  }
  VorPixmDone();
  VorPixdfltDone();
  Call(services.free_printer_defaults);
  Call(services.unload_pdf_writer);
  Call(services.delete_brightness_dialog);
  Call(services.free_ocr_text);
  Call(services.uninitialize_pdf_engine);
}

}  // namespace vorta3
