// The page step's windows: the application's page windows and thumbnail
// strip, printing, and the existing-file question of the scan dialogs.
#pragma once

#include <functional>
#include <utility>

#include "vorta3/app/scan/pipeline/scan_dialogs.h"
#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/app/shell/vorta3_app.h"

namespace vorta3 {

class CHostStepPort final : public IScanStepPort {
 public:
  CHostStepPort(CVorta3App& app, CScanRun& run) : app_(app), run_(run) {}
  void SetHost(IPageWindowHost* host) { host_ = host; }
  void SetDialogs(IScanDialogs* dialogs) { dialogs_ = dialogs; }
  using PrintProc = std::function<void(PIXM_PAGE)>;
  void SetPrinter(PrintProc print) { print_ = std::move(print); }

  // Whether the page step gave the last page to a window, which then owns
  // it; cleared by the call.
  bool TakeHandedOver() { return std::exchange(handedOver_, false); }

  int GetPageWindowCount() const override;
  void ActivatePageWindow(int window) override;
  void ReleasePage(int window) override;
  void SetDocImageInfo(int window, const std::string& reference, const DocImageInfo& info) override;
  void AddThumbnail(const std::string& reference, PIXM_PAGE page) override;
  void AddThumbnailPages(const std::string& file, int count) override;
  void SelectThumbnail(int index) override;
  void SetMainTitle(const std::string& title) override;
  void PrintPage(PIXM_PAGE page) override;
  FileExistsReply AskFileExists(const FileExistsQuestion& question) override;

 private:
  CVorta3App& app_;
  CScanRun& run_;
  IPageWindowHost* host_ = nullptr;
  IScanDialogs* dialogs_ = nullptr;
  PrintProc print_;
  bool handedOver_ = false;
};

}  // namespace vorta3
