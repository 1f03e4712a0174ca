#include "vorta3/services/scanner/scan_load.h"

#include <vector>

#include "platform/ini_file.h"
#include "vorta3/services/kit/kit_facade.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/scanner/driver_tags.h"
#include "vorta3/services/scanner/pxn_scanner.h"
#include "vorta3/services/scanner/scan_settings.h"
#include "vorta3/services/scanner/scanner_limits.h"

namespace vorta3 {

using vorta3::services::DriverLoaded;
using vorta3::services::ScannerDriverHandle;

namespace {

ScannerCapabilities& Capabilities() {
  static ScannerCapabilities caps;
  return caps;
}

ScannerChoice& Choice() {
  static ScannerChoice choice;
  return choice;
}

BarcodeSupportNotice& Notice() {
  static BarcodeSupportNotice notice;
  return notice;
}

void ShowText(const std::string& text) { AppMessageBox(nullptr, text, false); }

void ShowTextId(int id) {
  const char* text = GetLocalize().GetMessageText(id);
  ShowText(text ? text : "");
}

}  // namespace

const ScannerCapabilities& LoadedScannerCapabilities() { return Capabilities(); }
void SetScannerChoice(ScannerChoice choice) { Choice() = std::move(choice); }
void SetBarcodeSupportNotice(BarcodeSupportNotice notice) { Notice() = std::move(notice); }

std::filesystem::path DefaultScannerTagFile() {
  const auto folder = vd::platform::UserDataFolder();
  return folder ? *folder / "SetScanFile.dat" : std::filesystem::path();
}

bool IniSectionExists(const std::filesystem::path& file, const char* section) {
  if (file.empty() || !section) return false;
  std::vector<char> buffer(vorta3::services::kIniSectionProbeBytes, '\0');
  return vd::platform::GetPrivateProfileSection(section, buffer.data(),
                                                static_cast<uint32_t>(buffer.size()), file) > 0;
}

pix_status LoadScannerTags(const std::filesystem::path& file, bool check_section) {
  const PixDrvHandle& d = ScannerDriverHandle();
  const std::filesystem::path path = file.empty() ? DefaultScannerTagFile() : file;
  std::string section = GetPxnScanner().GetReqPxnWOExt();
  if (check_section && !IniSectionExists(path, section.c_str())) {
    section = "Common";
    vorta3::services::TagSetDefault(d, 0);
  }
  std::error_code ec;
  if (!path.empty() && std::filesystem::is_regular_file(path, ec))
    return vorta3::services::TagRestoreFile(d, section, path.string());
  return vorta3::services::TagSetDefault(d, 0);
}

pix_status SaveScannerTags(const std::filesystem::path& file) {
  const std::filesystem::path path = file.empty() ? DefaultScannerTagFile() : file;
  if (path.empty()) return PIX_ERR_OPEN;
  // The tags are the loaded driver's: on a switch the request names the
  // next scanner already, whose section they must not take.
  const CPxnScanner& pxn = GetPxnScanner();
  const char* section = *pxn.GetLoadedPxn() != '\0' ? pxn.GetLoadedPxn() : pxn.GetReqPxnWOExt();
  return vorta3::services::TagSaveFile(ScannerDriverHandle(), section, path.string());
}

int ScanMaybeUnload() {
  WriteAppLog("ScanMaybeUnload in");
  PixDrvHandle& d = ScannerDriverHandle();
  if (DriverLoaded(d)) {
    SaveScannerTags({});
    VorPixDrvLink(&d, nullptr);
    // A driver still at work (its own dialog is open, a page is under way)
    // cannot go: it stays loaded and in hand, and the caller learns why.
    if (const pix_status s = VorPixDrvUnload(&d); s < 0) {
      WriteAppLogD("ScanMaybeUnload out: the driver stays (%ld)", static_cast<long>(s));
      return s;
    }
    d.entry = nullptr;
    GetPxnScanner().Unload();
  }
  WriteAppLog("ScanMaybeUnload out");
  return 0;
}

int ScanMaybeLoad() {
  WriteAppLog("ScanMaybeLoad in");
  CPxnScanner& pxn = GetPxnScanner();
  // A driver named before the scanner list was made is checked now.
  pxn.ResolvePendingRequest();
  std::string name = pxn.GetReqPxn();
  if (name.empty()) {
    const std::string selected = vd::platform::GetProfileString("General", "SelectPxn", "");
    // A profile entry that no longer names a scanner of the catalogue is
    // treated as no entry: the user chooses again.
    if (!selected.empty() && pxn.SetReqPxn(selected.c_str())) {
      name = pxn.GetReqPxn();
    } else {
      if (IsAPIMode()) return kScanLoadNoDriverInClientMode;
      std::string chosen;
      if (!Choice() || !Choice()(chosen)) return kScanLoadCancelled;
      pxn.SetReqScanner(chosen.c_str());
      name = pxn.GetReqPxn();
      if (name.empty()) {
        ShowTextId(kTextDriverNotLoaded);
        return PIX_ERR_NOTFOUND;
      }
    }
  }
  if (pxn.IsLoadedReqSamePxn() && DriverLoaded(ScannerDriverHandle())) {
    WriteAppLog("ScanMaybeLoad out Already");
    return 0;
  }

  // Another driver is loaded only once the one in hand is gone.
  if (const int s = ScanMaybeUnload(); s < 0) {
    ShowText(KitFailureMessage(kTextDriverNotLoaded, &ScannerDriverHandle(), s));
    return s;
  }
  pxn.Unload();
  PixDrvHandle& d = ScannerDriverHandle();
  // The kit's gate for the maker's own tags asks the catalogue.
  SetDiruroScannerQuery([] { return GetPxnScanner().IsLoadedDiruroScanner(); });
  if (const pix_status s = VorPixDrvLoad(0, name.c_str(), &d, 0); s < 0) {
    d = PixDrvHandle{};
    ShowTextId(kTextDriverNotLoaded);
    return s;
  }
  if (const pix_status s = VorPixDrvInitialize(&d, name.c_str(), nullptr); s < 0) {
    const std::string text = KitFailureMessage(kTextDriverNotLoaded, &d, s);
    VorPixDrvUnload(&d);
    d = PixDrvHandle{};
    ShowText(text);
    return s;
  }
  pxn.Loaded();
  std::string id;
  vorta3::services::TagGetText(d, TAG_SCANNERID, id, vorta3::services::kTagTextBytes);
  pxn.SetLoadedPxn(name.c_str());
  pxn.SetLoadedScanner(id.c_str());

  vd::platform::WriteProfileString("General", "SelectScanner", std::string(pxn.GetReqScanner()));
  vd::platform::WriteProfileString("General", "SelectPxn", std::string(pxn.GetReqPxn()));

  ScannerCapabilities& caps = Capabilities();
  caps.multi_stream = IsSupportedMultiStream();
  caps.barcode = IsSupportedBarcode();
  caps.imprinter = IsSupportedImprinter();
  caps.deskew = IsSupportedDeskew();
  SetRunZoneActive(0);
  if (Notice()) Notice()(caps.barcode);

  // The kit needs no separate language library here: its texts come with it.
  LoadScannerTags({}, false);
  WriteAppLog("ScanMaybeLoad out");
  return 0;
}

}  // namespace vorta3
