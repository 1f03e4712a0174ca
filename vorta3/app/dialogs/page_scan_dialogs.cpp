/*
 * Keeps the scan choices in step with General's profile: constructors read them, accept methods
 * write them back. For the scanner's settings, one overload loads the JPEG quality and hands it by
 * reference to the other, which loads the preview page and calls `run`. The quality is saved once
 * that call returns. The page is freed when the inner overload ends, so a `run` must not keep the
 * handle.
 */
#include "vorta3/app/dialogs/page_scan_dialogs.h"

#include "platform/profile.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scanner_dialog.h"

namespace vorta3 {

LoadedPage::LoadedPage(const std::string& reference) {
  // A failed load resets page_ to null, so the destructor has nothing to free and get() reports no
  // page.
  if (!reference.empty() && GetPixmPagefromFile(reference, page_) != 0) page_ = nullptr;
}

LoadedPage::~LoadedPage() {
  if (page_) VorPixmPageFree(page_);
}

namespace {

using vd::platform::GetProfileInt;
using vd::platform::WriteProfileInt;

}  // namespace

void RunLoadedScannerSettings(const void* owner, PIXM_PAGE page, int& jpegQuality) {
  SetJpegQualityTag(jpegQuality);
  ShowScannerDialog(owner, page);
  intptr_t value = jpegQuality;
  // A negative result means no quality came back, and the caller's value then stays as it was.
  if (GetJpegQualityTag(value) >= 0) jpegQuality = static_cast<int>(value);
}

CScanPageOptions::CScanPageOptions()
    : m_nBunkatsu(GetProfileInt("General", "Bunkatsu", 0)), m_nRotate(GetProfileInt("General", "Rotate", 0)) {}

void RunScannerSettings(const void* owner, const std::string& reference, int& jpegQuality,
                        const ScannerSettingsRun& run) {
  const LoadedPage page(reference);
  run(owner, page.get(), jpegQuality);
}

void RunScannerSettings(const void* owner, const std::string& reference, const ScannerSettingsRun& run) {
  int quality = 0;
  LoadJpegQuality(quality);
  RunScannerSettings(owner, reference, quality, run);
  SaveJpegQuality(quality);
}

void CScanPageOptions::OnScannerSettings(const void* owner, const std::string& currentReference,
                                         const ScannerSettingsRun& run) const {
  RunScannerSettings(owner, currentReference, run);
}

bool CScanPageOptions::WriteOptions() const {
  // The first result is held in `split` so that a refused "Bunkatsu" does not short-circuit the
  // write of "Rotate".
  const bool split = WriteProfileInt("General", "Bunkatsu", m_nBunkatsu);
  return WriteProfileInt("General", "Rotate", m_nRotate) && split;
}

CAddPageDialog::CAddPageDialog() {
  const int position = GetProfileInt("General", "AddPage", kBefore);
  // A stored 3 or -1 becomes kBefore, so one of the three radios always matches.
  m_nAddPage = position >= kBefore && position <= kAtEnd ? position : kBefore;
}

bool CAddPageDialog::OnAccept() const {
  const bool options = WriteOptions();
  return WriteProfileInt("General", "AddPage", m_nAddPage) && options;
}

}  // namespace vorta3
