/*
 * Runs the settings commands of the scan menu: each command id is checked against the scan state
 * and the scanner's abilities, then handed to a dialog behind ISettingsDialogs. OnCommand is the
 * entry and goes through IsCommandEnabled, which in turn relies on Handles. Handlers that need the
 * driver load it first, since its tags and supported features are asked for around the dialog.
 * Choices are kept in the profile's General section, in driver tags or in the session, and the
 * status texts are refreshed after a scanner is chosen or set up.
 */
#include "vorta3/app/scan/commands/settings_commands.h"

#include "platform/profile.h"
#include "vorta3/app/scan/commands/scan_command_ids.h"
#include "vorta3/app/scan/step/status_texts.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/ocr/textlift_library.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/scanner/pxn_scanner.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

namespace {

// Requested scanner names are kept to their first 64 characters.
constexpr size_t kScannerNameChars = 64;

// These three ids share one dialog call, which receives the id to tell them apart.
bool IsOutputSettings(int command) {
  return command == ID_TIFF_SETTINGS || command == ID_PDF_SETTINGS || command == ID_JPEG_SETTINGS;
}

}  // namespace

CSettingsCommands::CSettingsCommands(CVorta3App& app, CScanSession& session, ISettingsDialogs& dialogs)
    : app_(app), session_(session), dialogs_(dialogs) {}

// An id missing here counts as disabled, so OnCommand drops it before its switch; a new command
// has to be added in both places.
bool CSettingsCommands::Handles(int command) const {
  return command == ID_SELECT_SCANNER || command == ID_SCAN_SETTINGS || IsOutputSettings(command) ||
         command == ID_DATALOG_SETTINGS || command == ID_FOLDER_LIMITS || command == ID_MULTISTREAM_SETTINGS ||
         command == ID_OCR_SETTINGS;
}

// Nothing is loaded here: multistream support is asked of the scanner as it stands, and
// OnMultiStreamSettings loads it and asks again.
bool CSettingsCommands::IsCommandEnabled(int command) const {
  if (!Handles(command) || !IsEnabledWhenIdle(app_.m_nScanState)) return false;
  if (command == ID_OCR_SETTINGS) return OcrLibrary().IsLoaded();
  return command != ID_MULTISTREAM_SETTINGS || IsSupportedMultiStream();
}

void CSettingsCommands::OnCommand(int command) {
  if (!IsCommandEnabled(command)) return;
  if (IsOutputSettings(command)) return dialogs_.OutputSettings(command);
  switch (command) {
    case ID_SELECT_SCANNER: OnSelectScanner(); break;
    case ID_SCAN_SETTINGS: OnScansettings(); break;
    case ID_DATALOG_SETTINGS: OnDataLogSettings(); break;
    case ID_FOLDER_LIMITS: dialogs_.FolderCapacitySettings(); break;
    case ID_MULTISTREAM_SETTINGS: OnMultiStreamSettings(); break;
    case ID_OCR_SETTINGS: OnOcrSettings(); break;
    default: break;
  }
}

void CSettingsCommands::OnSelectScanner() {
  if (app_.m_nScanState != kScanIdle) return;
  WriteAppLog("OnSelectScanner in");
  CPxnScanner& scanners = GetPxnScanner();
  // A scanner asked for before the list was made (the command line) is the
  // current one now: nothing may load it behind the dialog, whose choice
  // replaces it.
  scanners.ResolvePendingRequest();
  // The driver is unloaded before the dialog opens, and a cancelled dialog returns without loading
  // it again or storing anything. OnScansettings and the other handlers that need a driver load it
  // on demand.
  ScanMaybeUnload();
  std::string requested = std::string(scanners.GetReqScanner()).substr(0, kScannerNameChars);
  if (requested.empty()) requested = vd::platform::GetProfileString("General", "SelectScanner", "");
  const std::optional<std::string> chosen = dialogs_.SelectScanner(requested);
  if (!chosen) return;
  scanners.SetReqScanner(chosen->c_str());
  // Both names are read back from the scanner object rather than taken from the dialog, so
  // SetReqScanner has to come first for the stored pair to belong to the new choice.
  vd::platform::WriteProfileString("General", "SelectScanner", std::string(scanners.GetReqScanner()));
  vd::platform::WriteProfileString("General", "SelectPxn", std::string(scanners.GetReqPxn()));
  ScanMaybeLoad();
  RefreshScannerStatus(session_.m_StatusTexts);
  WriteAppLog("OnSelectScanner out");
}

void CSettingsCommands::OnScansettings() {
  if (app_.m_nScanState != kScanIdle) return;
  WriteAppLog("OnScansettings in");
  if (ScanMaybeLoad() < 0) {
    WriteAppLog("OnScansettings out");
    return;
  }
  // The page shown first is the driver's preview.
  PIXM_PAGE preview = nullptr;
  const std::string reference = ShownPageReference();
  // With no listed page, or one that cannot be read, the dialog gets a null preview and still
  // opens.
  if (!reference.empty() && GetPixmPagefromFile(reference, preview) < 0) preview = nullptr;
  int quality = 75;
  LoadJpegQuality(quality);
  // The JPEG quality travels through the driver's tag: loaded from the settings, set on the
  // driver, possibly changed in the dialog, then read back and saved. If the tag cannot be read
  // afterwards, the saved quality stays as it was.
  SetJpegQualityTag(quality);
  dialogs_.ScannerSettings(preview);
  intptr_t after = quality;
  if (GetJpegQualityTag(after) >= 0) SaveJpegQuality(static_cast<int>(after));
  // The preview page is owned here and freed once the dialog returns, so the dialog must not hold
  // on to it.
  if (preview != nullptr) VorPixmPageFree(preview);
  RefreshScannerStatus(session_.m_StatusTexts);
  WriteAppLog("OnScansettings out");
}

void CSettingsCommands::OnMultiStreamSettings() {
  constexpr int kTextNotSupported = 461;
  if (ScanMaybeLoad() < 0) return;
  if (!IsSupportedMultiStream()) {
    AppMessageBox(nullptr, GetLocalize().GetMessageText(kTextNotSupported), false);
    return;
  }
  dialogs_.MultiStreamSettings();
}

void CSettingsCommands::OnOcrSettings() {
  if (app_.m_nScanState != kScanIdle) return;
  // A language chosen in the dialog is taken back when it is not confirmed.
  const int language = vd::platform::GetProfileInt("General", "OCRLanguage", 2);
  // With 5 stored, picking 7 and cancelling writes 5 back. If nothing was stored, the default 2 is
  // written.
  if (!dialogs_.OcrSettings(ShownPageReference())) vd::platform::WriteProfileInt("General", "OCRLanguage", language);
}

// Gives an empty string when the list is empty or the page has no name; a negative first page
// counts as page 0.
std::string CSettingsCommands::ShownPageReference() const {
  if (g_PageManager.GetCount() <= 0) return {};
  const char* reference = g_PageManager.GetFileName(std::max(app_.m_nFirstPage, 0));
  return reference ? reference : "";
}

void CSettingsCommands::OnDataLogSettings() {
  // Barcode support is asked of the driver, so it must be loaded before the dialog is told whether
  // to expect it.
  if (ScanMaybeLoad() < 0) return;
  dialogs_.DataLogSettings(IsSupportedBarcode());
  // The scan's logs follow what the dialog stored.
  session_.ReloadLogSettings();
}

}  // namespace vorta3
