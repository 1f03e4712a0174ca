/*
 * Binds a scan run to the program's global page list, replacements and scanner, lets callers swap
 * them, and holds its small shared steps.
 */
#include "vorta3/app/scan/step/scan_run.h"

#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/pages/safe_file_replace.h"
#include "vorta3/settings/datalog/result_log.h"

namespace vorta3 {

CScanRun::CScanRun()
    : m_pPages(&g_PageManager), m_pReplace{&g_SafeFileReplace1, &g_SafeFileReplace2}, m_pScanner(&g_ScannerDriver) {
  m_SeparationNaming.SetPageList(m_pPages);
}

void CScanRun::SetPageList(CPageManager* pages) {
  m_pPages = pages;
  // The naming object keeps a page list of its own, so both must change together.
  m_SeparationNaming.SetPageList(pages);
}

void CScanRun::SetSafeReplacements(CSafeFileReplace* first, CSafeFileReplace* second) {
  m_pReplace = {first, second};
}

void CScanRun::SetDataLogs(CBarcode* barcode, CImprint* imprint) {
  m_pBarcode = barcode;
  m_pImprint = imprint;
}

void CScanRun::SetLastScanError(int code) {
  // After -8003, a later -8011 is dropped; only a 0 lets the next code in.
  if (m_nLastScanError == 0 || code == 0) m_nLastScanError = code;
}

std::string CScanRun::BarcodeText() {
  if (m_pBarcode == nullptr) return {};
  // A missing text becomes an empty one, as with no barcode object.
  return m_pBarcode->GetText().value_or(std::string());
}

std::string CScanRun::ImprintText() {
  if (m_pImprint == nullptr) return {};
  return m_pImprint->GetText().value_or(std::string());
}

void CScanRun::CheckFolderSize() { m_FolderCapacity.CheckFolderSize(m_csOutputFolder, m_nStopRequest); }

}  // namespace vorta3
