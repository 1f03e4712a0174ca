// Dialogs that answer as the test running the module asks through its
// environment, for the module the viewer's tests load:
//   FOLVEX_VIEWER_SAVE_AS   the name the Save dialog gives (unset: cancelled)
//   FOLVEX_VIEWER_PRINT_TO  a PDF file the Print dialog's printer writes (unset: cancelled)
//   FOLVEX_VIEWER_MESSAGES  a file each error box appends "title|text" to
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <cstdlib>

#include "folvex/com/viewer_qt/viewer_dialogs_qt.h"

namespace folvex::com {
namespace {

// The test printer's resolution: enough to compare pages, small enough to
// keep the test fast.
constexpr int kTestPrinterDpi = 72;

std::optional<QString> Setting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return QString::fromUtf8(value);
}

class ScriptedDialogs final : public PdfViewerDialogs {
 public:
  std::optional<QString> AskSaveName(QWidget*, const QString&) override { return Setting("FOLVEX_VIEWER_SAVE_AS"); }

  std::unique_ptr<QPrinter> AskPrinter(QWidget*) override {
    const auto file = Setting("FOLVEX_VIEWER_PRINT_TO");
    if (!file) return nullptr;
    auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(*file);
    printer->setResolution(kTestPrinterDpi);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    printer->setFullPage(true);
    return printer;
  }

  void ShowError(QWidget*, const QString& title, const QString& text) override {
    const auto log = Setting("FOLVEX_VIEWER_MESSAGES");
    if (!log) return;
    QFile file(*log);
    if (file.open(QIODevice::Append)) file.write((title + "|" + text + "\n").toUtf8());
  }
};

}  // namespace

std::unique_ptr<PdfViewerDialogs> PdfMakeViewerDialogs() { return std::make_unique<ScriptedDialogs>(); }

}  // namespace folvex::com
