// Imaging-kit start-up and shut-down of the application.
#include "vorta3/app/shell/kit_startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorta3 {

namespace {

// The fixture stands in for the services around the kit. Each service appends a label to calls_,
// so a test can compare both which services ran and in what order. The kit handles themselves are
// process-wide globals, so a test that starts the kit also has to stop it.
class KitStartup : public ::testing::Test {
 protected:
  // Services that record their calls; scan_maybe_load/unload work on the
  // facade's scanner handle as the scanner catalogue does.
  KitStartupServices Services(const std::string& requested) {
    KitStartupServices s;
    // Builds one recorder per label. The returned function keeps the bare pointer, which is fine
    // for string literals, and it captures the fixture, so the services must not be called after
    // the test object is gone.
    const auto note = [this](const char* what) { return [this, what] { calls_.push_back(what); }; };
    s.take_printer_defaults = note("printer");
    s.free_printer_defaults = note("free printer");
    s.load_pdf_writer = note("pdf writer");
    s.unload_pdf_writer = note("unload pdf writer");
    s.delete_brightness_dialog = note("brightness");
    s.free_ocr_text = note("ocr text");
    s.uninitialize_pdf_engine = note("pdf engine");
    s.requested_driver = [requested] { return requested; };
    // The name is captured by value because the function runs long after the Services argument has
    // ended.
    s.scan_maybe_load = [this, requested] {
      calls_.push_back("load scanner");
      const pix_status st = VorPixDrvLoad(0, requested.c_str(), &g_ScannerDriver, 0);
      if (st < 0) return st;
      return VorPixDrvInitialize(&g_ScannerDriver, requested.c_str(), nullptr);
    };
    s.scan_maybe_unload = [this] {
      // The kit must still run here, so the scanner's tags can be saved.
      calls_.push_back(g_PageSink.entry != nullptr ? "unload scanner (kit up)"
                                                   : "unload scanner (kit down)");
      // entry is null when no scanner was loaded, and then only the call is recorded.
      if (g_ScannerDriver.entry) {
        VorPixDrvLink(&g_ScannerDriver, nullptr);
        VorPixDrvUnload(&g_ScannerDriver);
      }
      return 0;
    };
    return s;
  }
  std::vector<std::string> calls_;
};

TEST_F(KitStartup, StartsTheKitObjectsAndStopsThemInOrder) {
  KitAppObjects app;
  const KitStartupServices services = Services("");
  StartImagingKit(app, services);
  EXPECT_NE(g_PageSink.entry, nullptr);
  EXPECT_NE(g_FileInputDriver.entry, nullptr);
  EXPECT_NE(g_ImageFileEnv, nullptr);
  ASSERT_NE(app.display_settings, nullptr);
  intptr_t zoom = 0, fit = -1;
  EXPECT_EQ(VorPixmSettingsGet(app.display_settings, TAG_SCALE_X, 0, &zoom), PIX_OK);
  EXPECT_EQ(VorPixmSettingsGet(app.display_settings, TAG_SCALE_Y, 0, &fit), PIX_OK);
  // No ratio: the whole page is fitted into the window.
  EXPECT_EQ(zoom, PIXM_SCALE_FIT);
  EXPECT_EQ(fit, PIXM_FIT_PAGE);
  LoadRequestedScanner(services);  // nothing requested: no scanner yet
  EXPECT_EQ(g_ScannerDriver.entry, nullptr);
  EXPECT_EQ(calls_, (std::vector<std::string>{"printer", "pdf writer"}));

  // Drops the start-up labels so that the list below holds shut-down calls alone.
  calls_.clear();
  StopImagingKit(app, services, false);
  EXPECT_EQ(g_PageSink.entry, nullptr);
  EXPECT_EQ(g_FileInputDriver.entry, nullptr);
  EXPECT_EQ(g_ImageFileEnv, nullptr);
  EXPECT_EQ(app.display_settings, nullptr);
  // The scanner comes first, while the page sink is still loaded; the other services follow once
  // the kit objects are gone.
  EXPECT_EQ(calls_, (std::vector<std::string>{"unload scanner (kit up)", "free printer",
                                              "unload pdf writer", "brightness", "ocr text",
                                              "pdf engine"}));
}

TEST_F(KitStartup, ARequestedScannerIsLoadedAtTheEndAndUnloadedFirst) {
  KitAppObjects app;
  const KitStartupServices services = Services("SimScanner");
  StartImagingKit(app, services);
  LoadRequestedScanner(services);
  // Fatal on failure, because the tag read below needs a loaded driver.
  ASSERT_NE(g_ScannerDriver.entry, nullptr);
  char id[64] = {};
  EXPECT_EQ(VorPixTagGetAscii(&g_ScannerDriver, TAG_SCANNERID, sizeof id, id), PIX_OK);
  EXPECT_STREQ(id, "DIRURO SimScanner S-100");
  StopImagingKit(app, services, false);
  EXPECT_EQ(g_ScannerDriver.entry, nullptr);
  // Entries 0 and 1 are "printer" and "pdf writer" from start-up, so the scanner's load and unload
  // are entries 2 and 3.
  EXPECT_EQ(calls_.at(2), "load scanner");
  EXPECT_EQ(calls_.at(3), "unload scanner (kit up)");
}

// With second_instance true, StopImagingKit returns right after scan_maybe_unload, so no other
// label is recorded and the kit handles survive.
TEST_F(KitStartup, ASecondCopyOnlyUnloadsItsScanner) {
  KitAppObjects app;
  const KitStartupServices services = Services("");
  StartImagingKit(app, services);
  calls_.clear();
  StopImagingKit(app, services, true);
  EXPECT_EQ(calls_, (std::vector<std::string>{"unload scanner (kit up)"}));
  EXPECT_NE(g_PageSink.entry, nullptr);  // left alone
  // The process that did the work stops the kit.
  StopImagingKit(app, services, false);
  // This second stop also keeps the global handles from staying loaded for tests that run later in
  // the same process.
  EXPECT_EQ(g_PageSink.entry, nullptr);
}

}  // namespace

}  // namespace vorta3
