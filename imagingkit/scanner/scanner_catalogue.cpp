/*
 * Connects driver names to scanner devices and builds the list a user chooses from.
 * RegisterScannerDrivers installs a factory for names starting with "sane:", one for "sim:" and
 * the fixed name "SimScanner"; the part after a prefix tells the factory which device or script to
 * open. ListScanners joins SANE's devices with the built-in virtual one, and its order is what
 * DefaultScannerDriver relies on. Registration has to come before a listed name can be opened
 * through these factories.
 */
#include "imagingkit/scanner/scanner_catalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "imagingkit/scanner/sane_config.h"
#include "imagingkit/scanner/sane_device.h"
#include "imagingkit/scanner/scanner_limits.h"
#include "imagingkit/scanner/sim_scanner.h"
#include "imagingkit/scanner_device.h"

namespace vd::scanner {
namespace {

namespace fs = std::filesystem;
using vd::pixkit::ScannerDevice;

constexpr std::string_view kSanePrefix = "sane:";
constexpr std::string_view kSimPrefix = "sim:";
constexpr size_t kMaxScriptName = 64;

const char* const kBuiltInScript =
    "# The virtual scanner's demonstration feeder: plain pages, a page with\n"
    "# barcodes, a separation sheet, and pages of each kind.\n"
    "name \"DIRURO SimScanner S-100\"\n"
    "sheets 3\n"
    "sheet barcode=6:\"DEMO-0001\"@200,150 imprint=\"0004\"\n"
    "sheet separation=stop barcode=3:SEPARATE\n"
    "sheet kind=colour\n"
    "sheet kind=bw\n"
    "sheets 2 kind=grey\n";

// Allows ASCII letters, digits, "_" and "-", 1 to 64 of them. Dots and slashes are refused, so
// "../x" cannot become part of a path.
bool IsScriptName(std::string_view name) {
  if (name.empty() || name.size() > kMaxScriptName) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A sibling of the SANE configuration folder: "sim:demo" is read from simscanner/demo.txt there.
fs::path ScriptFolder() { return DefaultSaneConfigFolder().parent_path() / "simscanner"; }

pix_status MakeSim(const SimScript& script, std::unique_ptr<ScannerDevice>& device) {
  device = std::make_unique<SimScanner>(script);
  return PIX_OK;
}

// The script is read and parsed at each opening, so an edited file takes effect the next time. A
// bad name and a missing file give the same code.
pix_status SimFromFile(std::string_view driver_name, std::unique_ptr<ScannerDevice>& device) {
  const std::string_view name = driver_name.substr(kSimPrefix.size());
  // Only a plain name: never a path that leaves the script folder.
  if (!IsScriptName(name)) return PIX_ERR_NOTFOUND;
  const fs::path path = ScriptFolder() / (std::string(name) + ".txt");
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return PIX_ERR_NOTFOUND;
  // Checked before reading, so an oversized file is not loaded into memory.
  if (size > kMaxScriptBytes) return PIX_ERR_LIMIT;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that exists but could not be opened ends here, not as an empty script.
  if (!in.good() && !in.eof()) return PIX_ERR_READ;
  SimScript script;
  std::string error;
  if (!ParseSimScript(text, script, error)) return PIX_ERR_FORMAT;
  return MakeSim(script, device);
}

// "sane:test:0" opens the SANE device "test:0"; further colons belong to the name.
pix_status SaneFactory(std::string_view driver_name, std::unique_ptr<ScannerDevice>& device) {
  pix_status status = PIX_OK;
  auto sane = SaneDevice::Open(std::string(driver_name.substr(kSanePrefix.size())), status);
  // Without a device the result must be an error, so a status that is not negative is replaced by
  // PIX_ERR_NOTFOUND.
  if (!sane) return status < 0 ? status : PIX_ERR_NOTFOUND;
  device = std::move(sane);
  return PIX_OK;
}

}  // namespace

const char* BuiltInSimScript() { return kBuiltInScript; }

// Parses the script at once, so a faulty one is refused here and nothing gets registered. `error`
// may be null.
pix_status RegisterSimScannerScript(const std::string& driver_name, const std::string& text,
                                    std::string* error) {
  SimScript script;
  std::string parse_error;
  if (driver_name.empty() || !ParseSimScript(text, script, parse_error)) {
    if (error) *error = driver_name.empty() ? "empty driver name" : parse_error;
    return PIX_ERR_PARAM;
  }
  // The factory outlives this call and may be copied, so it shares one constant script; each
  // opening builds a new SimScanner from it.
  auto shared = std::make_shared<const SimScript>(std::move(script));
  return vd::pixkit::RegisterScannerDeviceFactory(
      driver_name, [shared](std::string_view, std::unique_ptr<ScannerDevice>& device) {
        return MakeSim(*shared, device);
      });
}

// Stops at the first failure; factories registered before it stay in place.
pix_status RegisterScannerDrivers() {
  if (const pix_status s = vd::pixkit::RegisterScannerDeviceFactory(kSanePrefix, SaneFactory); s < 0) {
    return s;
  }
  if (const pix_status s = vd::pixkit::RegisterScannerDeviceFactory(kSimPrefix, SimFromFile); s < 0) {
    return s;
  }
  return RegisterSimScannerScript("SimScanner", kBuiltInScript);
}

std::vector<ScannerEntry> ListScanners(bool refresh) {
  std::vector<ScannerEntry> out, testers;
  std::vector<SaneDeviceInfo> devices;
  // SANE is asked on `refresh` or when nothing was listed in this run. If it cannot start or list,
  // the result still holds the built-in scanner.
  if (refresh || !SaneSession::KnownDevices(devices)) {
    SANE_Status status = SANE_STATUS_GOOD;
    if (auto session = SaneSession::Acquire(status)) {
      if (session->ListDevices(false, devices, refresh) != SANE_STATUS_GOOD) devices.clear();
    }
  }
  const auto shown = [](const SaneDeviceInfo& d) { return d.vendor + " " + d.model; };
  for (const auto& d : devices) {
    // The count includes the device itself, so above 1 means another has the same label. Two
    // testers then read "Noname frontend-tester (test:0)" and "(test:1)".
    const bool shared = std::count_if(devices.begin(), devices.end(), [&](const SaneDeviceInfo& o) {
                          return shown(o) == shown(d);
                        }) > 1;
    ScannerEntry e{SaneDriverName(d.name), shared ? shown(d) + " (" + d.name + ")" : shown(d)};
    (d.name.rfind("test:", 0) == 0 ? testers : out).push_back(std::move(e));
  }
  // Real devices come first, then testers, then the built-in scanner.
  out.insert(out.end(), testers.begin(), testers.end());
  for (ScannerEntry& e : BuiltInScanners()) out.push_back(std::move(e));
  return out;
}

std::vector<ScannerEntry> BuiltInScanners() { return {{"SimScanner", "DIRURO SimScanner S-100"}}; }

void PrepareScannerListing() {
  std::string error;
  EnsureSaneConfig(error);  // without it SANE still starts with its defaults
}

// Looking at the first entry is enough, because ListScanners puts real devices ahead of the rest.
// With none, the answer is the tester, whether or not SANE lists it. The first call may wait for
// SANE to probe its backends.
std::string DefaultScannerDriver() {
  const auto list = ListScanners();
  if (!list.empty() && list.front().driver.rfind("sane:", 0) == 0 &&
      list.front().driver.rfind("sane:test:", 0) != 0) {
    return list.front().driver;
  }
  return SaneDriverName("test:0");
}

}  // namespace vd::scanner
