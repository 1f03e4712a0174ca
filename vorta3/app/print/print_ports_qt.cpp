/*
 * Provides the print dialogs, the clipboard and the pointer pictures with Qt. A printer selection
 * travels as two byte blocks: they are read into a printer record, a QPrinter is made from it for
 * the dialog, and after acceptance the printer is turned back into a record and new blocks. A
 * cancelled dialog leaves the caller's blocks untouched. A copy loads the page, cuts the area to
 * it, paints the image, frees the page and only then fills the clipboard.
 */
#include "vorta3/app/print/print_ports_qt.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <utility>

#include "vorta3/app/views/page_painter.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/print/print_job.h"

namespace vorta3 {

namespace {

// The bytes are shared and constant, so a new selection replaces the pointer and other holders
// keep the old bytes.
PrinterBlob Blob(std::vector<uint8_t> bytes) { return std::make_shared<const std::vector<uint8_t>>(std::move(bytes)); }

// A printer set up from the selection, or the default one without it.
std::unique_ptr<QPrinter> SelectedPrinter(const PrinterBlob& devMode, const PrinterBlob& devNames) {
  if (devMode && devNames) {
    // Blocks that give no record fall through to the default printer, just as missing ones do.
    if (auto record = print::ReadPrinterRecord(*devMode, *devNames)) return print::MakeSystemPrinter(*record);
  }
  return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

void StoreSelection(const QPrinter& printer, PrinterBlob& devMode, PrinterBlob& devNames) {
  // Both blocks are made from one record, so they describe the same printer.
  const print::PrinterRecord record = print::RecordOfPrinter(printer);
  devMode = Blob(print::MakeDevMode(record));
  devNames = Blob(print::MakeDevNames(record));
}

}  // namespace

// An empty setCursor is allowed; SetViewCursor then does nothing.
CQtPrintPorts::CQtPrintPorts(QWidget* owner, std::function<void(const QCursor&)> setCursor)
    : owner_(owner), setCursor_(std::move(setCursor)) {}

bool CQtPrintPorts::AskPrint(int pageCount, PrintChoice& choice) {
  std::unique_ptr<QPrinter> printer = SelectedPrinter(choice.devMode, choice.devNames);
  printer->setFromTo(choice.from, choice.to);
  // The dialog works on this printer and writes the user's choices into it, so the printer must
  // outlive the dialog.
  QPrintDialog dialog(printer.get(), owner_);
  dialog.setMinMax(1, pageCount);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Page numbers are taken from the printer only for an explicit range; any other answer means 1
  // to pageCount.
  if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
    choice.from = printer->fromPage();
    choice.to = printer->toPage();
  } else {
    choice.from = 1;
    choice.to = pageCount;
  }
  StoreSelection(*printer, choice.devMode, choice.devNames);
  return true;
}

bool CQtPrintPorts::AskPrinterSetup(PrinterBlob& devMode, PrinterBlob& devNames) {
  return ChoosePrinterInDialog(owner_, devMode, devNames);
}

bool ChoosePrinterInDialog(QWidget* owner, PrinterBlob& devMode, PrinterBlob& devNames) {
  std::unique_ptr<QPrinter> printer = SelectedPrinter(devMode, devNames);
  QPrintDialog dialog(printer.get(), owner);
  // Only a printer is chosen here, so no page range is offered.
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  if (dialog.exec() != QDialog::Accepted) return false;
  StoreSelection(*printer, devMode, devNames);
  return true;
}

IPrintPorts::Copy CQtPrintPorts::CopyToClipboard(const std::string& reference, const std::optional<PixRect>& area,
                                                 int orientation) {
  PIXM_PAGE page = nullptr;
  if (GetPixmPagefromFile(reference, page) < 0 || page == nullptr) {
    WriteAppLog("PixmPageCopy() error ");
    return Copy::kPageFailed;
  }
  // Without an area this rectangle takes its place and is cut down to the page, so both cases
  // follow the same path.
  const PixRect whole{0, 0, INT32_MAX, INT32_MAX};
  // Tested apart from the painting because a null image alone could not tell an area beside the
  // page (kNothing) from a failed picture (kBitmapFailed).
  const bool onPage = CutToShownPage(page, area.value_or(whole), orientation).has_value();
  const QImage image = onPage ? PaintPageArea(page, area.value_or(whole), orientation) : QImage();
  // Freed ahead of the three returns below, so each outcome releases the page.
  VorPixmPageFree(page);
  if (!onPage) return Copy::kNothing;
  if (image.isNull()) {
    WriteAppLog("SetClipboard() Page2BitMap() error ");
    return Copy::kBitmapFailed;
  }
  QApplication::clipboard()->setImage(image);
  return Copy::kCopied;
}

void CQtPrintPorts::SetViewCursor(int cursor) {
  if (setCursor_) setCursor_(ViewCursorPicture(cursor));
}

QCursor ViewCursorPicture(int cursor) {
  QPixmap picture(32, 32);
  // A new pixmap has undefined content, so it is cleared before drawing.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::black, 1));
  if (cursor == kCursorReview) {
    // An hourglass: the review scan is waiting for the user.
    p.setBrush(Qt::white);
    // The centre (16,16) comes twice, which makes the outline two triangles meeting at the hot
    // spot.
    const QPoint glass[] = {{8, 4}, {24, 4}, {16, 16}, {24, 28}, {8, 28}, {16, 16}};
    p.drawPolygon(glass, 6);
    // Painting is finished before the pixmap is handed to the cursor.
    p.end();
    return QCursor(picture, 16, 16);
  }
  if (cursor == kCursorPan) {
    // Four arrows: the page moves with the pointer.
    p.setBrush(Qt::black);
    p.drawLine(16, 3, 16, 29);
    p.drawLine(3, 16, 29, 16);
    // The arrow tips at 1 and 31 reach past the lines, which run from 3 to 29.
    const QPoint up[] = {{16, 1}, {12, 6}, {20, 6}}, down[] = {{16, 31}, {12, 26}, {20, 26}};
    const QPoint left[] = {{1, 16}, {6, 12}, {6, 20}}, right[] = {{31, 16}, {26, 12}, {26, 20}};
    p.drawPolygon(up, 3);
    p.drawPolygon(down, 3);
    p.drawPolygon(left, 3);
    p.drawPolygon(right, 3);
    p.end();
    return QCursor(picture, 16, 16);
  }
  // A cross with a gap: the corner of the area being marked.
  p.drawLine(16, 2, 16, 12);
  // The strokes stop at 12 and go on at 20, so the hot spot at 16 stays clear. Any id other than
  // the review and pan pointers gets this picture.
  p.drawLine(16, 20, 16, 30);
  p.drawLine(2, 16, 12, 16);
  p.drawLine(20, 16, 30, 16);
  p.end();
  return QCursor(picture, 16, 16);
}

void LoadDefaultPrinterSelection(CVorta3App& app) {
  std::optional<print::PrinterRecord> record = print::DefaultPrinterRecord();
  // Without a default printer the application's selection stays as it is; otherwise both parts are
  // replaced.
  if (!record) return;
  app.m_hDevMode = Blob(print::MakeDevMode(*record));
  app.m_hDevNames = Blob(print::MakeDevNames(*record));
}

}  // namespace vorta3
