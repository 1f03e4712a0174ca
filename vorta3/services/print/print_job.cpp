/*
 * Converts stored printer records to Qt printers and back, and carries a print through its steps.
 * PrintPrePare picks the scaling mode, PrintStartDoc builds the settings, printer, kit job and
 * painter, PrintPage draws one page with them, and PrintEndDoc finishes or abandons the document
 * and releases them. Failures gather in m_error and the user's stop in m_cancel. Once either is
 * set, pages are no longer painted and PrintEndDoc discards the print; a PrintStartDoc that gets a
 * valid printer clears both.
 */
#include "vorta3/services/print/print_job.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/kit/kit_facade_print.h"

namespace vorta3::print {

namespace {

constexpr uint32_t kTagPrintJobAcceleration = 4139;
constexpr uint32_t kTagPrintSettings = 4099;

// Localised texts of the cancel window.
constexpr int kTextPrintTitle = 599;
constexpr int kTextCancelPrinting = 106;
constexpr int kTextCancel = 82;

// A file the PDF writer finished ends with its end-of-file marker; the
// writer does not report a write that failed (a full disk), so the file is
// read back. Only a regular file counts (never a device such as /dev/full).
bool WrittenWhole(const QString& file) {
  QFile written(file);
  if (!QFileInfo(file).isFile() || !written.open(QIODevice::ReadOnly)) return false;
  constexpr qint64 kTail = 64;
  // Only the tail is searched: a file of 1000 bytes is read from offset 936, one of 64 bytes or
  // less from its start.
  if (written.size() > kTail) written.seek(written.size() - kTail);
  return written.readAll().contains("%%EOF");
}

// The old paper numbers a stored printer may name.
std::optional<QPageSize::PageSizeId> PaperId(int paper) {
  switch (paper) {
    case 1: return QPageSize::Letter;
    case 3: return QPageSize::Tabloid;
    case 5: return QPageSize::Legal;
    case 7: return QPageSize::Executive;
    case 8: return QPageSize::A3;
    case 9: return QPageSize::A4;
    case 11: return QPageSize::A5;
    case 12: return QPageSize::B4;
    case 13: return QPageSize::B5;
    default: return std::nullopt;
  }
}

// The old paper number of a page size, 0 for one without.
int PaperNumber(QPageSize::PageSizeId id) {
  // Inverts PaperId by trying its numbers in turn, so a case added there must be added to this
  // list too. The 0 makes RecordOfPrinter store the measured width and length instead.
  for (int paper : {1, 3, 5, 7, 8, 9, 11, 12, 13})
    if (PaperId(paper) == id) return paper;
  return 0;
}

QString Text(int id) { return QString::fromUtf8(GetLocalize().GetMessageText(id)); }

intptr_t PageTag(PIXM_PAGE page, uint32_t tag) {
  intptr_t value = 0;
  // A tag that cannot be read looks the same as one that holds 0.
  return VorPixmPageGet(page, tag, &value) < 0 ? 0 : value;
}

}  // namespace

// A field missing from the record leaves Qt's own setting alone. For the file printer, `port`
// holds the path of the output file.
std::unique_ptr<QPrinter> MakeSystemPrinter(const PrinterRecord& record) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (record.device == kFilePrinterName) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(record.port));
  } else {
    printer->setPrinterName(QString::fromStdString(record.device));
  }
  // Measured paper wins over a paper number. The record counts tenths of a millimetre, so width
  // 2100 and length 2970 give 210 x 297 mm.
  if (record.paperLength && record.paperWidth) {
    printer->setPageSize(QPageSize(QSizeF(*record.paperWidth / 10.0, *record.paperLength / 10.0),
                                   QPageSize::Millimeter));
  } else if (record.paperSize) {
    // A number PaperId does not know leaves the page size as it was.
    if (auto id = PaperId(*record.paperSize)) printer->setPageSize(QPageSize(*id));
  }
  if (record.orientation)
    printer->setPageOrientation(*record.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  if (record.copies) printer->setCopyCount(*record.copies);
  if (record.resolution) printer->setResolution(*record.resolution);
  if (record.duplex)
    printer->setDuplex(*record.duplex == 2   ? QPrinter::DuplexLongSide
                       : *record.duplex == 3 ? QPrinter::DuplexShortSide
                                             : QPrinter::DuplexNone);
  if (record.colour) printer->setColorMode(*record.colour == 2 ? QPrinter::Color : QPrinter::GrayScale);
  return printer;
}

// The reverse of MakeSystemPrinter: the codes for orientation, duplex and colour must stay the
// same in both, or a stored printer comes back with other settings.
PrinterRecord RecordOfPrinter(const QPrinter& printer) {
  PrinterRecord record;
  // Qt's file printer has no queue name: the record names it and its file.
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    record.device = std::string(kFilePrinterName);
    record.port = printer.outputFileName().toStdString();
  } else {
    record.device = printer.printerName().toStdString();
  }
  record.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
  const QPageSize size = printer.pageLayout().pageSize();
  if (int paper = PaperNumber(size.id())) {
    record.paperSize = paper;
  } else {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    // Adding 0.5 rounds to the nearest tenth: 105 mm becomes 1050 even if the floating-point
    // product falls just below it.
    record.paperWidth = static_cast<int>(mm.width() * 10 + 0.5);
    record.paperLength = static_cast<int>(mm.height() * 10 + 0.5);
  }
  record.copies = printer.copyCount();
  record.resolution = printer.resolution();
  switch (printer.duplex()) {
    case QPrinter::DuplexLongSide: record.duplex = 2; break;
    case QPrinter::DuplexShortSide: record.duplex = 3; break;
    case QPrinter::DuplexNone: record.duplex = 1; break;
    default: break;  // the printer's own choice
  }
  record.colour = printer.colorMode() == QPrinter::Color ? 2 : 1;
  return record;
}

std::optional<PrinterRecord> DefaultPrinterRecord() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return std::nullopt;
  // Built only to read the default printer's settings; nothing is printed with it.
  QPrinter printer(info, QPrinter::HighResolution);
  return RecordOfPrinter(printer);
}

CPrintState::CPrintState(PrinterFactory factory) : m_factory(std::move(factory)) {}

CPrintState::~CPrintState() {
  // A print still open is ended here, and without an error or a cancel it is completed, not thrown
  // away.
  if (m_printer || m_job || m_settings) PrintEndDoc();
}

void CPrintState::PrintPrePare(std::optional<int> printFormat) {
  WriteAppLog(" PrintPrePare in ");
  m_printMode = PrintModeFromFormat(printFormat);
  // Overwrites any earlier name, so another one must be set after this call and before
  // PrintStartDoc, which hands it to the printer.
  m_documentName = "Vortadesk3 ScanPrint";
  WriteAppLog(" PrintPrePare out ");
}

int CPrintState::PrintStartDoc(const PrinterBlob& devMode, const PrinterBlob& devNames, bool scanning) {
  WriteAppLog(" PrintStartDoc in ");
  if (!devNames) {
    WriteAppLog(" PrintStartDoc hDevNames == NULL ");
    return -1;
  }
  std::optional<PrinterRecord> record = ReadDevNames(*devNames);
  if (!record) {
    WriteAppLog(" PrintStartDoc lpDevNames == NULL ");
    return -1;
  }
  VorPixmPrintGetAccel(PrinterString(*record).c_str(), &m_acceleration);

  // Settings can remain from an earlier start, even one that returned -1 further down; they are
  // freed before new ones are made.
  if (m_settings) VorPixmSettingsFree(std::exchange(m_settings, nullptr));
  if (pix_status s = VorPixmSettingsNew(&m_settings, 0); s < 0) return s;
  VorPixmSettingsSet(m_settings, kTagPrintSettings, 0, 1, 0);
  // PrintPage replaces this scale for the actual-size and fit modes; in other modes the value set
  // here stays.
  VorPixmSettingsSet(m_settings, TAG_SCALE_X, 0, m_printMode, 0);

  if (!devMode) {
    WriteAppLog(" PrintStartDoc hDevMode == NULL ");
    return -1;
  }
  // Works on the record that ReadDevNames produced, so the names have to be read first.
  if (!ReadDevMode(*devMode, *record)) {
    WriteAppLog(" PrintStartDoc lpDevMode == NULL ");
    return -1;
  }

  // A painter must go before the device it paints on, and the next line replaces that device.
  m_painter.reset();
  m_printer = m_factory(*record);
  if (!m_printer || !m_printer->isValid()) {
    WriteAppLog(" Error ***** CreateDC == NULL *****");
    m_printer.reset();
    m_error = true;
    WriteAppLog(" PrintStartDoc out ");
    return -1;
  }
  m_printer->setDocName(QString::fromStdString(m_documentName));
  m_error = false;
  m_cancel = false;
  // From here on a failure sets m_error but the return value is still 0. It shows later: PrintPage
  // returns -1 and PrintEndDoc abandons the document.
  if (VorPixmPrintJobNew(&m_job) < 0) m_error = true;
  if (m_job) VorPixmPrintJobSet(m_job, kTagPrintJobAcceleration, m_acceleration);

  if (!scanning) {
    // The range 0 to 0 gives a busy indicator without a percentage. When scanning there is no
    // window, and KeepEventsFlowing returns at once.
    m_cancelDialog = new QProgressDialog(Text(kTextCancelPrinting), Text(kTextCancel), 0, 0);
    m_cancelDialog->setWindowTitle(Text(kTextPrintTitle));
    // Closing the window must not delete it, because PrintEndDoc does that.
    m_cancelDialog->setAttribute(Qt::WA_DeleteOnClose, false);
    m_cancelDialog->setMinimumDuration(0);
    QObject::connect(m_cancelDialog, &QProgressDialog::canceled, [this] { Cancel(); });
    m_cancelDialog->show();
  }
  m_painter = std::make_unique<QPainter>();
  if (!m_painter->begin(m_printer.get())) {
    m_error = true;
  } else if (m_job && VorPixmPrintJobSetPainter(m_job, m_painter.get()) < 0) {
    m_error = true;
  }
  WriteAppLog(" PrintStartDoc out ");
  return 0;
}

void CPrintState::KeepEventsFlowing() {
  if (!m_cancelDialog) return;
  QCoreApplication::processEvents();
  // The pointer is tested again because processEvents can run other code that removes the window.
  if (m_cancelDialog && m_cancelDialog->wasCanceled()) Cancel();
}

// Needs m_pageWidth and m_pageHeight, which PrintPage sets just before the call. A zero zoom means
// no placement, and PrintPage turns the -1 into m_error.
int CPrintState::PlaceActualSizePage(PIXM_PAGE page) {
  PrinterGeometry printer{m_printer->resolution(), m_printer->resolution(), m_pageWidth, m_pageHeight};
  PageGeometry geometry{PageTag(page, TAG_IMAGEWIDTH), PageTag(page, TAG_IMAGELENGTH),
                        static_cast<uint32_t>(PageTag(page, TAG_XRESOLUTION)),
                        static_cast<uint32_t>(PageTag(page, TAG_YRESOLUTION))};
  ActualSizePlacement placement = PlaceActualSize(printer, geometry);
  if (placement.zoomX == 0) return -1;
  // The kit takes where the page starts as a point of the page.
  const int64_t numerator = placement.zoomX & 0xFFFF;
  // The zoom packs a fraction, numerator in the low 16 bits and denominator in the high 16. With
  // 0x00020003 (3/2), an offset of 300 becomes 300 * 2 / 3 = 200 on the unscaled page.
  const int64_t denominator = (placement.zoomX >> 16) & 0xFFFF;
  VorPixmSettingsSet(m_settings, TAG_XPOSITION, 0, static_cast<intptr_t>(placement.offsetX * denominator / numerator), 0);
  VorPixmSettingsSet(m_settings, TAG_YPOSITION, 0, static_cast<intptr_t>(placement.offsetY * denominator / numerator), 0);
  VorPixmSettingsSet(m_settings, TAG_SCALE_X, 0, placement.zoomX, 0);
  return 0;
}

// Returns 0 only when the page was painted without error and closed. A cancelled page gives -1 as
// well, so callers need Cancelled() to tell the two apart. An error on one page also fails the
// pages after it.
int CPrintState::PrintPage(PIXM_PAGE page) {
  WriteAppLog("PrintPage() in");
  if (!m_printer || !m_painter) {
    WriteAppLog("PrintPage() out");
    return -1;
  }
  KeepEventsFlowing();
  // The print job starts each sheet after the first itself.
  if (m_job && VorPixmPrintJobPageStart(m_job) < 0) m_error = true;

  // The printable area in pixels at the printer's resolution, the same unit PlaceActualSizePage
  // passes on for the printer.
  const QRect area = m_printer->pageLayout().paintRectPixels(m_printer->resolution());
  m_pageWidth = area.width();
  m_pageHeight = area.height();
  if (m_printMode == kPrintActualSize) {
    if (PlaceActualSizePage(page) < 0) m_error = true;
  } else if (m_printMode == kPrintFit) {
    VorPixmSettingsSet(m_settings, TAG_SCALE_X, 0, PIXM_SCALE_FIT, 0);
    VorPixmSettingsSet(m_settings, TAG_SCALE_Y, 0, PIXM_FIT_PAGE, 0);
  }

  if (!m_error && !m_cancel && m_job) {
    // The whole printable area is painted as a single band.
    const PixRect band{0, 0, m_pageWidth, m_pageHeight};
    int32_t paint = 0;
    if (VorPixmPrintJobBandStart(m_job, &band, &paint) < 0) m_error = true;
    // A `paint` of 0 means there is nothing to draw in this band, which is no error.
    if (!m_error && paint != 0 && VorPixmPrintJobPaint(m_job, page, m_settings, &band) != 0) m_error = true;
    if (VorPixmPrintJobBandDone(m_job) < 0) m_error = true;
    // Lets in a cancel clicked while the page was painted, so that the test below aborts the page
    // instead of finishing it.
    KeepEventsFlowing();
  }
  int result = -1;
  if (!m_error && !m_cancel && m_job && VorPixmPrintJobPageDone(m_job) >= 0) {
    result = 0;
  } else {
    if (m_job) VorPixmPrintJobPageAbort(m_job);
  }
  WriteAppLog("PrintPage() out");
  return result;
}

int CPrintState::PrintEndDoc() {
  int result = 0;
  // Decided once at the start, so the job, the printer and the file are all treated the same way.
  const bool abandon = m_error || m_cancel;
  if (m_job) {
    if (abandon) {
      VorPixmPrintJobAbort(m_job);
    } else if (VorPixmPrintJobDone(m_job) < 0) {
      result = -1;
    }
    m_job = nullptr;
  }
  if (m_printer) {
    const QString file = m_printer->outputFileName();
    // Must come before the painter ends, since ending it would otherwise complete the document.
    if (abandon) m_printer->abort();
    if (m_painter && m_painter->isActive() && !m_painter->end()) result = -1;
    // Checked only after end(), when the file has its final content. A printer with a queue has no
    // output file name and skips the check.
    const bool cutShort = !abandon && !file.isEmpty() && !WrittenWhole(file);
    if (cutShort) {
      WriteAppLogS(" PrintEndDoc: %s was not written whole ", file.toStdString().c_str());
      result = -1;
    }
    // A file printer writes what it was given when the painter ends; an
    // abandoned print, or one cut short, must not leave a document that
    // looks finished.
    if ((abandon || cutShort) && QFileInfo(file).isFile()) QFile::remove(file);
  }
  if (abandon) result = -1;
  if (m_cancelDialog) {
    m_cancelDialog->hide();
    delete m_cancelDialog.data();
  }
  m_painter.reset();
  m_printer.reset();
  if (m_settings) VorPixmSettingsFree(std::exchange(m_settings, nullptr));
  return result;
}

// Only sets a flag, so the cancel window can call it in the middle of a page; PrintPage and
// PrintEndDoc act on it at their next test.
void CPrintState::Cancel() { m_cancel = true; }

// Null while scanning, before the first start and after PrintEndDoc.
QProgressDialog* CPrintState::CancelDialog() const { return m_cancelDialog.data(); }

}  // namespace vorta3::print
