// The scanner drivers this folder gives the kit, registered by name:
//   "sane:<device>"  a SANE device ("sane:test:0" is SANE's frontend tester)
//   "SimScanner"     the virtual scanner with its built-in demonstration script
//   "sim:<name>"     the virtual scanner with the script file "<name>.txt" of
//                    the "simscanner" folder in the program's configuration
//                    folder ($VORTADESK_HOME, else $XDG_CONFIG_HOME/vortadesk)
#pragma once

#include <string>
#include <vector>

#include "imagingkit/pixkit.h"

namespace vd::scanner {

// Registers the factories with the kit (again after a kit restart is harmless).
pix_status RegisterScannerDrivers();

// A scanner the user can choose: kit driver name and the name shown.
struct ScannerEntry {
  std::string driver;
  std::string name;
};
// SANE devices first (the tester last), then the virtual scanner. Devices
// that show the same vendor and model (SANE's two testers, two scanners of
// one kind) are told apart by their device names. The SANE devices found
// first are kept for the rest of the run; `refresh` asks SANE again.
std::vector<ScannerEntry> ListScanners(bool refresh = false);
// The scanners of the kit's own, which ListScanners() gives last: known
// without asking SANE, which probes every backend of the machine.
std::vector<ScannerEntry> BuiltInScanners();
// What listing needs from the process before it may run on a thread of its
// own: SANE's configuration folder is chosen through the environment, which
// only the starting thread may change.
void PrepareScannerListing();
// The driver to use when none is chosen: the first SANE device that is not
// the tester, else the tester "sane:test:0".
std::string DefaultScannerDriver();

// Registers a script held in memory under its own driver name (tests, demos).
// PIX_ERR_PARAM with `error` set when the script does not parse.
pix_status RegisterSimScannerScript(const std::string& driver_name, const std::string& script,
                                    std::string* error = nullptr);

// The built-in demonstration script of "SimScanner".
const char* BuiltInSimScript();

}  // namespace vd::scanner
