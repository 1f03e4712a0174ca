// The viewer's dialogs over Qt: the Save dialog, the Print dialog and the
// error box. The library's module shows the system's; a test module links
// scripted ones in their place (PdfMakeViewerDialogs is defined once per
// module).
#pragma once

#include <QString>

#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace folvex::com {

class PdfViewerDialogs {
 public:
  virtual ~PdfViewerDialogs() = default;
  // The file name chosen to save under, starting from start; nothing when
  // cancelled.
  virtual std::optional<QString> AskSaveName(QWidget* owner, const QString& start) = 0;
  // The printer chosen, or null when cancelled.
  virtual std::unique_ptr<QPrinter> AskPrinter(QWidget* owner) = 0;
  virtual void ShowError(QWidget* owner, const QString& title, const QString& text) = 0;
};

std::unique_ptr<PdfViewerDialogs> PdfMakeViewerDialogs();

}  // namespace folvex::com
