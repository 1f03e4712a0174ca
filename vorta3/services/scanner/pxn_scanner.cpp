/*
 * Keeps the scanner catalogue, turns scanner names into driver names and back, and remembers which
 * scanner is requested and which is loaded. The list comes from an enumerator, run either on a
 * background thread or by the first lookup that needs it; the thread hands its result over through
 * a future, and the calling side moves it into the member list. A request is matched against the
 * catalogue first, and Loaded then copies it to the loaded names once the driver is in. The chosen
 * model for a driver is read from the settings file.
 */
#include "vorta3/services/scanner/pxn_scanner.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <utility>

#include "imagingkit/scanner/scanner_catalogue.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "vorta3/services/common/app_log.h"

namespace vorta3 {

namespace {

std::string Upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative char values,
  // which bytes above 127 can be.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because this form of std::equal reads as many characters from `b`
  // as `a` has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

std::filesystem::path DataFile(const char* name) {
  const auto folder = vd::platform::UserDataFolder();
  // Without a user data folder the path is empty, and CSetScanIni::SetString then refuses to
  // write.
  return folder ? *folder / name : std::filesystem::path();
}

std::vector<PxnEntry> ToPxnEntries(const std::vector<vd::scanner::ScannerEntry>& entries) {
  std::vector<PxnEntry> out;
  for (const auto& e : entries) out.push_back({ReduceDriverNameString(e.name), e.driver});
  return out;
}

std::vector<PxnEntry> KitCatalogueOf(bool refresh) { return ToPxnEntries(vd::scanner::ListScanners(refresh)); }

std::vector<PxnEntry> KitCatalogue() { return KitCatalogueOf(false); }

std::vector<PxnEntry> KitBuiltIns() { return ToPxnEntries(vd::scanner::BuiltInScanners()); }
std::vector<PxnEntry> KitCatalogueAgain() { return KitCatalogueOf(true); }

}  // namespace

std::string ReduceDriverNameString(std::string_view text) {
  if (text.empty() || text.front() != '@') return std::string(text);
  // For "@a@name@b" the second '@' is at 2 and the third at 7, so 7 - 2 - 1 = 4 characters are
  // taken from position 3: "name".
  const std::size_t second = text.find('@', 1);
  if (second == std::string_view::npos) return std::string(text.substr(1));
  const std::size_t third = text.find('@', second + 1);
  return std::string(text.substr(second + 1, third == std::string_view::npos ? std::string_view::npos
                                                                              : third - second - 1));
}

// ---- CSetScanIni -------------------------------------------------------------------

CSetScanIni::CSetScanIni() : m_path(DataFile("SETSCAN.INI")) {}

int CSetScanIni::GetString(const char* section, const char* key, const char* default_value, char* buffer,
                           int size) const {
  WriteAppLog("CSetScanIni::GetString");
  WriteAppLogS("CSetScanIni::GetString lpSectionName=%s", section ? section : "");
  WriteAppLogS("CSetScanIni::GetString lpKeyName=%s", key ? key : "");
  WriteAppLogS("CSetScanIni::GetString lpDefault=%s", default_value ? default_value : "");
  // Checked before the read, since the buffer is both written and logged below.
  if (!buffer || size <= 0) return 0;
  const auto n = vd::platform::GetPrivateProfileString(section, key, default_value, buffer,
                                                       static_cast<uint32_t>(size), m_path);
  WriteAppLogS("CSetScanIni::GetString lpReturnedString=%s", buffer);
  return static_cast<int>(n);
}

std::string CSetScanIni::GetString(const std::string& section, const std::string& key) const {
  char buffer[vorta3::services::kSettingsPathBytes] = {};
  // The empty default makes a missing key read as empty text, which SetReqPxn takes as "no model
  // chosen". Longer values are limited by the buffer size.
  GetString(section.c_str(), key.c_str(), "", buffer, static_cast<int>(sizeof buffer));
  return buffer;
}

bool CSetScanIni::SetString(const char* section, const char* key, const char* value) const {
  WriteAppLog("CSetScanIni::SetString");
  WriteAppLogS("CSetScanIni::SetString lpSectionName=%s", section ? section : "");
  WriteAppLogS("CSetScanIni::SetString lpKeyName=%s", key ? key : "");
  WriteAppLogS("CSetScanIni::SetString lpString=%s", value ? value : "");
  if (m_path.empty()) return false;
  return vd::platform::WritePrivateProfileString(section, key, value, m_path);
}

CSetScanIni& GetSetScanIni() {
  static CSetScanIni ini;
  return ini;
}

// ---- CPxnScanner -------------------------------------------------------------------

CPxnScanner::CPxnScanner() : m_Enumerator(KitCatalogue), m_Refresher(KitCatalogueAgain) {}

// Keeps at most kScannerNameBytes - 1 bytes, which leaves room for a terminator in a buffer of
// that size; with a limit of 8, a name of ten bytes would keep 7.
std::string CPxnScanner::Cut(const std::string& text) {
  return text.substr(0, std::min(text.size(), vorta3::services::kScannerNameBytes - 1));
}

void CPxnScanner::SetEnumerator(Enumerator enumerator) {
  if (m_Pending.valid()) m_Pending.wait();  // the old enumerator finishes first
  m_Pending = {};
  // Must be read before the last use of `enumerator` below moves it away. An empty enumerator
  // brings the kit's catalogue back, and the built-in scanners with it.
  m_bKitCatalogue = !enumerator;
  m_Enumerator = enumerator ? enumerator : Enumerator(KitCatalogue);
  m_Refresher = enumerator ? std::move(enumerator) : Enumerator(KitCatalogueAgain);
  // The old list belongs to the old enumerator; clearing it and the flag makes the next lookup
  // build a new one.
  m_AllList.clear();
  m_bListed = false;
}

int CPxnScanner::EnumPxnFiles() {
  WriteAppLog("CPxnScanner::EnumPxnFiles");
  if (m_Pending.valid()) {
    // Waits for the thread if it is still running, and leaves m_Pending invalid, so the result is
    // taken once and a later call runs the enumerator itself.
    m_AllList = m_Pending.get();
  } else {
    m_AllList = m_Enumerator();
  }
  // Set for an empty list too: the flag says that a list was made, not that it holds scanners.
  m_bListed = true;
  return m_AllList.empty() ? -1 : 0;
}

void CPxnScanner::StartEnumeration() {
  if (m_bListed || m_Pending.valid()) return;
  WriteAppLog("CPxnScanner::StartEnumeration");
  // Runs on the calling thread, before the new thread starts listing.
  vd::scanner::PrepareScannerListing();
  // The async policy is required: a deferred task would start only when waited for, and
  // IsListReady would never see it as ready. The enumerator is copied into the task, so the thread
  // does not use the member.
  m_Pending = std::async(std::launch::async, m_Enumerator);
}

bool CPxnScanner::IsListReady() const {
  // A zero timeout only polls. A finished list still sits in the future here until EnumPxnFiles
  // takes it.
  if (m_Pending.valid()) return m_Pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  return m_bListed;
}

// Leaves the result in the future, so a later lookup can still take it.
void CPxnScanner::WaitForEnumeration() const {
  if (m_Pending.valid()) m_Pending.wait();
}

int CPxnScanner::RefreshList() {
  WriteAppLog("CPxnScanner::RefreshList");
  // The background run ends before the refresher starts, so the two do not overlap; its result is
  // then dropped in favour of the fresh one.
  if (m_Pending.valid()) m_Pending.wait();
  m_Pending = {};
  m_AllList = m_Refresher();
  m_bListed = true;
  return m_AllList.empty() ? -1 : 0;
}

void CPxnScanner::RequestPxnLater(const std::string& driver) {
  WriteAppLogS("CPxnScanner::RequestPxnLater(%s)", driver.c_str());
  // Only one driver is kept; a later call replaces an earlier one that was not resolved yet.
  m_szPendingReq = driver;
}

int CPxnScanner::ResolvePendingRequest() {
  if (m_szPendingReq.empty()) return 0;
  // Cleared before the check, so a refused name is not tried again on the next call.
  const std::string driver = std::exchange(m_szPendingReq, {});
  const int found = SetReqPxn(driver.c_str());
  if (found == 0) WriteAppLogS("Requested driver %s is not a scanner of the catalogue", driver.c_str());
  return found;
}

// Makes the list for the lookups below. A list that was made but is empty is made again at each
// call, so a lookup with no scanners present costs an enumeration every time.
void CPxnScanner::EnsureList() {
  // A list made in the background is taken as it is, also when it is empty.
  if (m_Pending.valid() || !m_bListed || m_AllList.empty()) EnumPxnFiles();
}

int CPxnScanner::GetPxnScannerList(std::vector<std::string>& names) {
  WriteAppLog("CPxnScanner::GetPxnScannerList");
  EnsureList();
  // Names are appended in catalogue order without removing repeats, and what `names` already held
  // stays.
  for (const auto& e : m_AllList) names.push_back(e.scanner);
  return 1;
}

int CPxnScanner::ScannerToPxn(const char* name, std::string& driver) {
  WriteAppLogS("CPxnScanner::ScannerToPxn(%s)", name ? name : "");
  if (!name) return 0;
  EnsureList();
  // The first entry of that name wins when several drivers offer the same one. `driver` is written
  // only on a match.
  for (const auto& e : m_AllList) {
    if (EqualNoCase(e.scanner, name)) {
      driver = Cut(e.driver);
      return 1;
    }
  }
  return 0;
}

const PxnEntry* CPxnScanner::BuiltIn(const char* driver) const {
  // With a replaced enumerator the kit's scanners must not answer, or a driver absent from the
  // replacement list would still be found.
  if (!m_bKitCatalogue) return nullptr;
  // Built once and not changed afterwards, so the returned pointers stay valid while the program
  // runs. `driver` must not be null; both callers check it first.
  static const std::vector<PxnEntry> builtIns = KitBuiltIns();
  for (const auto& e : builtIns)
    if (EqualNoCase(e.driver, driver)) return &e;
  return nullptr;
}

// The name comes back in full, not cut, so that SetReqPxn can see when it is too long.
std::string CPxnScanner::FindPxn(const char* driver) {
  if (!driver || !*driver) return {};
  // The kit's own scanners need no list: a client that names one is not
  // kept waiting while SANE probes the machine's backends.
  if (const PxnEntry* e = BuiltIn(driver)) return e->driver;
  EnsureList();
  for (const auto& e : m_AllList)
    if (EqualNoCase(e.driver, driver)) return e.driver;
  return {};
}

std::string CPxnScanner::PxnToScanner(const char* driver) {
  WriteAppLogS("CPxnScanner::PxnToScanner(%s)", driver ? driver : "");
  if (!driver || !*driver) return {};
  if (const PxnEntry* e = BuiltIn(driver)) return Cut(e->scanner);
  EnsureList();
  for (const auto& e : m_AllList)
    if (EqualNoCase(e.driver, driver)) return Cut(e.scanner);
  return {};
}

int CPxnScanner::SetReqScanner(const char* name) {
  WriteAppLogS("CPxnScanner::SetReqScanner(%s)", name ? name : "");
  if (!name || !*name) return 0;
  m_szReqScanner = Cut(Upper(name));
  std::string driver;
  // An unknown scanner is still recorded as requested and gives 1; callers learn of it from the
  // empty driver name.
  if (!ScannerToPxn(m_szReqScanner.c_str(), driver)) driver.clear();
  m_szReqPxn = driver;
  m_szReqPxnStem = driver;
  return 1;
}

int CPxnScanner::SetReqPxn(const char* driver) {
  WriteAppLogS("CPxnScanner::SetReqPxn(%s)", driver ? driver : "");
  if (!driver || !*driver) return 0;
  // Only a driver of the catalogue, in the catalogue's spelling (device
  // names are case-sensitive); never a path or a library of any other name.
  const std::string found = FindPxn(driver);
  // A name that is too long is refused rather than cut, because a shortened driver name would no
  // longer be the catalogue's. The longest accepted one has kScannerNameBytes - 1 bytes.
  if (found.empty() || found.size() >= vorta3::services::kScannerNameBytes) {
    WriteAppLogS("CPxnScanner::SetReqPxn not in the catalogue: %s", driver);
    return 0;
  }
  // The request changes only from here on, after the checks, so a refusal keeps the previous one.
  m_szReqPxn = found;
  m_szReqPxnStem = found;
  std::string model = GetSetScanIni().GetString(m_szReqPxnStem, "Model");
  // The model stored for this driver goes first; without one, the first scanner the catalogue
  // lists for the driver is used.
  m_szReqScanner = Cut(model.empty() ? PxnToScanner(found.c_str()) : model);
  return 1;
}

void CPxnScanner::SetLoadedScanner(const char* name) {
  WriteAppLogS("CPxnScanner::SetLoadedScanner(%s)", name ? name : "");
  m_szLoadedScanner = Cut(Upper(name ? name : ""));
}

void CPxnScanner::SetLoadedPxn(const char* driver) {
  WriteAppLogS("CPxnScanner::SetLoadedPxn(%s)", driver ? driver : "");
  m_szLoadedPxn = Cut(driver ? driver : "");
}

void CPxnScanner::SetSpecialScanner(const char* name) {
  m_szSpecialScanner = Cut(Upper(name ? name : ""));
}

// To be called while the request still names what was loaded: it copies the requested names and
// leaves the request in place.
void CPxnScanner::Loaded() {
  WriteAppLog("CPxnScanner::Loaded");
  m_szLoadedScanner = m_szReqScanner;
  m_szLoadedPxn = m_szReqPxn;
}

// The loaded names and a driver waiting in m_szPendingReq are not touched.
void CPxnScanner::ClearRequest() {
  m_szReqScanner.clear();
  m_szReqPxn.clear();
  m_szReqPxnStem.clear();
}

void CPxnScanner::Unload() {
  WriteAppLog("CPxnScanner::Unload");
  m_szLoadedScanner.clear();
  m_szLoadedPxn.clear();
}

bool CPxnScanner::IsLoadedReqSamePxn() const {
  // The empty check matters: with nothing requested and nothing loaded, two empty names would
  // compare as equal.
  return !m_szReqPxn.empty() && EqualNoCase(m_szReqPxn, m_szLoadedPxn);
}

bool CPxnScanner::IsLoadedDiruroScanner() const {
  return m_szLoadedScanner.find("DIRURO") != std::string::npos;
}

bool CPxnScanner::IsLoadedSpecialScanner() const {
  // Likewise, no loaded scanner must not match a special scanner that was never set.
  return !m_szLoadedScanner.empty() && EqualNoCase(m_szLoadedScanner, m_szSpecialScanner);
}

CPxnScanner& GetPxnScanner() {
  static CPxnScanner scanner;
  return scanner;
}

}  // namespace vorta3
