// The program-wide imaging-kit objects: started once after the main window is
// shown and stopped from the application object's destructor. Every kit call
// goes through the facade, which logs it and its failure; start-up does not
// test the results, so the program starts without a working kit and reports
// errors when a command first needs it.
#pragma once

#include <functional>
#include <string>

#include "vorta3/services/kit/kit_facade.h"

namespace vorta3 {

// The application object's part of the kit objects.
struct KitAppObjects {
  PIXM_SETTINGS display_settings = nullptr;  // used when pages are painted
};

// What start-up and shut-down call of other services; an empty function is
// skipped.
struct KitStartupServices {
  std::function<void()> take_printer_defaults;     // the default printer's record
  std::function<void()> free_printer_defaults;
  std::function<void()> load_pdf_writer;           // the PDF writer module
  std::function<void()> unload_pdf_writer;
  std::function<std::string()> requested_driver;   // the driver the command line asks for
  std::function<int()> scan_maybe_load;            // loads the requested scanner
  std::function<int()> scan_maybe_unload;          // saves its tags and unloads it
  std::function<void()> delete_brightness_dialog;
  std::function<void()> free_ocr_text;
  std::function<void()> uninitialize_pdf_engine;
};

// Start-up steps 1 to 10: default core (and the program's scanner drivers),
// page model, image-file environment with every format, page sink
// "PIXMISIS" and file-input driver "F_PIXIF" (initialised), display settings
// fitting the page into the window, automatic pipe, printer defaults and the
// PDF writer module.
void StartImagingKit(KitAppObjects& app, const KitStartupServices& services);

// Near the end of start-up: the scanner the command line names, if any.
void LoadRequestedScanner(const KitStartupServices& services);

// Shut-down: the scanner is always unloaded (its tags saved); the kit
// objects only in the process that did the work (`second_instance` false).
void StopImagingKit(KitAppObjects& app, const KitStartupServices& services, bool second_instance);

}  // namespace vorta3
