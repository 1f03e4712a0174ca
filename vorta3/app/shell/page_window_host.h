// What the application object needs of its windows: the page windows'
// documents, the main window's title and the thumbnail strip. The main frame
// implements it; tests drive the application object through a recorder.
#pragma once

#include <string>

#include "imagingkit/pixm.h"

namespace vorta3 {

class IPageWindowHost {
 public:
  virtual ~IPageWindowHost() = default;
  // Hands the page to the document of the window, which owns it from then on.
  virtual void SetDocImageInfo(int window, const std::string& reference, PIXM_PAGE page, int index) = 0;
  // The document of the window frees its page and the window repaints.
  virtual void ReleasePage(int window) = 0;
  virtual void ActivatePageWindow(int window) = 0;
  virtual int GetActiveWindowIndex() const = 0;
  virtual void SetMainTitle(const std::string& title) = 0;
  // Opens and closes page windows for the layout (rows x columns).
  virtual void SetPageWindowLayout(int rows, int columns) = 0;
  virtual void SetThumbnailSelection(int item) = 0;
  virtual void RefreshThumbnails(int current) = 0;
  // The thumbnail of the page just scanned as `reference`, drawn from the
  // page in hand: until the scan ends the page's file may still be written
  // under another name, so it is not read back.
  virtual void SetThumbnailPage(const std::string& reference, PIXM_PAGE page) = 0;
  virtual void SetWaitCursor(bool on) = 0;
  // Next at the end of the pages during the review scan: the review scan
  // shows the next page it scans (posted to the main window, so that it
  // reaches the review scan from the event loop the scan yields to).
  virtual void PostScanContinue() = 0;
  // Previous during the review scan: the scan status window to its corner.
  virtual void ReviewPageBack() = 0;
  // The scan state left 0 or came back to it.
  virtual void OnScanStateChanged(int state) = 0;
};

// The busy pointer while a long task runs, taken back however the task
// ends. Hide lets the user answer a question with the usual pointer, Show
// brings the busy one back; both may repeat, the host sees each change once.
class CBusyPointer {
 public:
  CBusyPointer() = default;
  CBusyPointer(const CBusyPointer&) = delete;
  CBusyPointer& operator=(const CBusyPointer&) = delete;
  ~CBusyPointer() { Hide(); }

  // The host whose pointer this is; the pointer it shows is taken back first.
  void SetHost(IPageWindowHost* host) {
    Hide();
    host_ = host;
  }
  void Show() {
    if (host_ && !shown_) host_->SetWaitCursor(true);
    shown_ = host_ != nullptr;
  }
  void Hide() {
    if (host_ && shown_) host_->SetWaitCursor(false);
    shown_ = false;
  }

 private:
  IPageWindowHost* host_ = nullptr;
  bool shown_ = false;
};

}  // namespace vorta3
