// The review scan: pages scanned in full-screen mode into temporary colour
// JPEG-compressed TIFF files and shown as they arrive; after each pass the
// user saves them (Save As), throws them away or scans on behind them. The
// pages are temporary files and go when the review scan ends, whatever the
// user answered.
#pragma once

#include <string>

#include "vorta3/app/scan/commands/scan_commands.h"
#include "vorta3/app/shell/page_window_host.h"

namespace vorta3 {

inline constexpr int ID_REVIEW_SCAN_COMMAND = 32832;

// What the review scan needs of the windows and of the page edits.
class IReviewScanHost {
 public:
  virtual ~IReviewScanHost() = default;
  virtual bool IsFullScreen() const = 0;
  virtual void SetFullScreen(bool on) = 0;
  // The page-window layout command (one, two or four windows).
  virtual void Layout(int command) = 0;
  virtual void HideBrightness() = 0;
  // The status window: false when it could not be made.
  virtual bool OpenStatus(const std::string& text) = 0;
  virtual void StatusText(const std::string& text) = 0;
  virtual void StatusToLowerRight() = 0;
  virtual void StatusToCenter() = 0;
  virtual void CloseStatus() = 0;
  // Save As over the listed pages: 0 saved, -8000 cancelled, else failed.
  virtual int SaveAs() = 0;
  virtual void CloseAll() = 0;
};

class CReviewScan {
 public:
  CReviewScan(CVorta3App& app, CScanRun& run, CScanSession& session, CScanCommands& commands,
              IReviewScanHost& host)
      : app_(app), run_(run), session_(session), commands_(commands), host_(host) {}
  void SetPageHost(IPageWindowHost* pages) {
    pages_ = pages;
    busy_.SetHost(pages);
  }

  bool IsCommandEnabled() const { return app_.m_nScanState == kScanIdle; }
  void OnReviewScan();
  // Esc while the review scan runs: the pages so far may be saved, then the
  // review scan ends after the pass that runs.
  void OnEscape();
  // Next at the end of the pages while the review scan runs: the next page
  // scanned is the one shown, and the status window comes to the middle of
  // the screen, where the user who waits for it looks.
  void OnScanContinue();
  // Previous while the review scan runs: the status window goes back to the
  // corner, out of the way of the pages the user looks back at.
  void OnPageBack();

 private:
  // One pass: 0 after a normal end or a cancel, -1 when the user gave up
  // waiting for paper, or the kit's negative status.
  int ScanReviewPass();
  // The pages listed so far: saved or thrown away (true, the list is
  // closed), or kept to scan on (false).
  bool AskSaveOrContinue();
  void ListPage(const std::string& name);
  std::string PageName() const;
  // The kit's text for a failed status, shown with the usual pointer.
  void ShowKitText(pix_status status);

  CVorta3App& app_;
  CScanRun& run_;
  CScanSession& session_;
  CScanCommands& commands_;
  IReviewScanHost& host_;
  IPageWindowHost* pages_ = nullptr;
  // The scanning pointer: shown while a pass scans, taken back for every
  // question and when the review scan ends.
  CBusyPointer busy_;
  bool endReview_ = false;
  bool statusOpen_ = false;
  int counter_ = 0;
};

}  // namespace vorta3
