// Where pages scanned into an open file go (before or after the current
// page, or after the last page) and whether each scanned page is rotated or
// split. The choices reach the scan commands through General's "AddPage",
// "Rotate" and "Bunkatsu", written only when the user accepts; the scanner's
// own settings can be opened from here, and a JPEG quality changed there is
// kept whatever the dialog ends with.
#pragma once

#include <functional>
#include <string>

#include "imagingkit/pixm.h"

namespace vorta3 {

// A page file's page loaded for a preview and freed with the holder; none
// for an empty or unreadable reference.
class LoadedPage {
 public:
  explicit LoadedPage(const std::string& reference);
  ~LoadedPage();
  LoadedPage(const LoadedPage&) = delete;
  LoadedPage& operator=(const LoadedPage&) = delete;
  PIXM_PAGE get() const { return page_; }

 private:
  PIXM_PAGE page_ = nullptr;
};

// The scanner driver's settings dialog with `page` (may be null) for its
// preview; `jpegQuality` goes in and comes back as the driver left it.
using ScannerSettingsRun = std::function<void(const void* owner, PIXM_PAGE page, int& jpegQuality)>;
// The driver's dialog of the loaded scanner, the quality through its tag.
void RunLoadedScannerSettings(const void* owner, PIXM_PAGE page, int& jpegQuality);
// The scanner's settings over the page at `reference` (none when empty or
// unreadable) with General's JPEG quality, which is stored afterwards
// whatever the driver's dialog ended with.
void RunScannerSettings(const void* owner, const std::string& reference,
                        const ScannerSettingsRun& run = RunLoadedScannerSettings);
// The same with a JPEG quality of the caller's own, given and taken back;
// the profile's is not touched.
void RunScannerSettings(const void* owner, const std::string& reference, int& jpegQuality,
                        const ScannerSettingsRun& run);

// The rotate and split choices both dialogs share.
class CScanPageOptions {
 public:
  static constexpr int kScannerLabel = 1297, kScannerButton = 1298, kRotateCheck = 1299, kRotateOptions = 1306,
                       kSplitCheck = 1300, kSplitOptions = 1304, kOkButton = 1316, kCancelButton = 1317;
  static constexpr int kScannerLabelText = 366, kScannerButtonText = 9, kRotateText = 215, kRotateOptionsText = 482,
                       kSplitOptionsText = 457, kOkText = 83, kCancelText = 82;

  CScanPageOptions();  // reads "Bunkatsu" and "Rotate"

  bool RotateOptionsEnabled() const { return m_nRotate != 0; }
  bool SplitOptionsEnabled() const { return m_nBunkatsu != 0; }
  // The scanner's settings over the page at `currentReference` (none when
  // empty or unreadable); the JPEG quality is stored afterwards.
  void OnScannerSettings(const void* owner, const std::string& currentReference,
                         const ScannerSettingsRun& run = RunLoadedScannerSettings) const;

  int m_nBunkatsu = 0;
  int m_nRotate = 0;

 protected:
  // Writes "Bunkatsu" and "Rotate"; false when the profile refused one.
  bool WriteOptions() const;
};

class CAddPageDialog : public CScanPageOptions {
 public:
  static constexpr int kBefore = 0, kAfter = 1, kAtEnd = 2;
  static constexpr int kPositionRadios[] = {1387, 1388, 1389};
  static constexpr int kPositionTexts[] = {535, 536, 537};
  static constexpr int kCaptionText = 762, kSplitText = 761;

  CAddPageDialog();  // also reads "AddPage" (a value outside 0..2 shows 0)
  // OK: writes the three values; false (the dialog stays) when the profile refused one.
  bool OnAccept() const;

  int m_nAddPage = 0;
};

class CReplacePageDialog : public CScanPageOptions {
 public:
  static constexpr int kCaptionText = 598, kSplitText = 456;
  bool OnAccept() const { return WriteOptions(); }
};

}  // namespace vorta3
