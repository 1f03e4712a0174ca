// The viewer host over Qt Widgets: frames on the thread that runs the Qt
// application (one made when the process has none and this is the main
// thread), found again by the path they show; the dialogs of the module;
// print jobs that draw each page at the printer's resolution and hand it
// to Qt's printer.
#pragma once

#include <QPointer>

#include <memory>
#include <vector>

#include "folvex/com/viewer_host.h"

namespace folvex::com {

class PdfViewerDialogs;
class PdfViewerFrame;

class PdfQtViewerHost final : public PdfViewerHost {
 public:
  explicit PdfQtViewerHost(std::unique_ptr<PdfViewerDialogs> dialogs);
  ~PdfQtViewerHost() override;

  int ShowFrame(const std::string& path, const std::shared_ptr<SharedDocument>& document) override;
  void CloseFrame(const std::string& path) override;
  std::optional<std::string> AskSaveName(const std::string& start) override;
  std::unique_ptr<PdfViewerPrintJob> AskPrinter() override;

 private:
  PdfViewerFrame* FrameOf(const std::string& path);

  std::unique_ptr<PdfViewerDialogs> dialogs_;
  std::vector<QPointer<PdfViewerFrame>> frames_;
};

}  // namespace folvex::com
