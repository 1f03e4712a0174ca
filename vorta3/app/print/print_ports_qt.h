// The print commands' windows: Qt's print and printer setup dialogs, the
// clipboard, and the page views' pointers (the program's own drawings).
#pragma once

#include <QCursor>

#include <functional>

#include "vorta3/app/print/print_commands.h"

class QWidget;

namespace vorta3 {

class CQtPrintPorts final : public IPrintPorts {
 public:
  // `owner` parents the dialogs; `setCursor` gives the page views a pointer.
  CQtPrintPorts(QWidget* owner, std::function<void(const QCursor&)> setCursor);

  bool AskPrint(int pageCount, PrintChoice& choice) override;
  bool AskPrinterSetup(PrinterBlob& devMode, PrinterBlob& devNames) override;
  Copy CopyToClipboard(const std::string& reference, const std::optional<PixRect>& area, int orientation) override;
  void SetViewCursor(int cursor) override;

 private:
  QWidget* owner_;
  std::function<void(const QCursor&)> setCursor_;
};

// The system's print dialog over a printer selection (the default printer
// without one); on OK the blocks hold the printer chosen.
bool ChoosePrinterInDialog(QWidget* owner, PrinterBlob& devMode, PrinterBlob& devNames);

// The pointer of a cursor number (135 pan, 162 mark, 198 review).
QCursor ViewCursorPicture(int cursor);

// The printer selection at start-up: the system's default printer, or
// nothing when it has none.
void LoadDefaultPrinterSelection(CVorta3App& app);

}  // namespace vorta3
