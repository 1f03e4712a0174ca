// The system's dialogs, as the library's module shows them.
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include "folvex/com/viewer_qt/viewer_dialogs_qt.h"

namespace folvex::com {
namespace {

class SystemDialogs final : public PdfViewerDialogs {
 public:
  // Accepting an empty selection counts as cancelling.
  std::optional<QString> AskSaveName(QWidget* owner, const QString& start) override {
    QFileDialog dialog(owner, QString(), start, QStringLiteral("Acrobat(*.pdf) (*.*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added to a name typed without an extension: "report" comes back as "report.pdf".
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
  }

  std::unique_ptr<QPrinter> AskPrinter(QWidget* owner) override {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The dialog writes the user's choices into the printer but does not own it. Declared after
    // the printer, it is destroyed first, and the printer that is returned carries the choices.
    QPrintDialog dialog(printer.get(), owner);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    return printer;
  }

  void ShowError(QWidget* owner, const QString& title, const QString& text) override {
    QMessageBox::critical(owner, title, text);
  }
};

}  // namespace

std::unique_ptr<PdfViewerDialogs> PdfMakeViewerDialogs() { return std::make_unique<SystemDialogs>(); }

}  // namespace folvex::com
