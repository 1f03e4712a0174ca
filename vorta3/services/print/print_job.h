// Printing kit pages: one print at a time, each page painted in one band
// that covers the printable area, with a modeless window that cancels the
// print while events keep flowing.
#pragma once

#include <QPointer>
#include <QPrinter>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "imagingkit/pixm_print.h"
#include "vorta3/services/print/page_printer.h"
#include "vorta3/services/print/print_placement.h"
#include "vorta3/services/print/printer_record.h"
#include "vorta3/settings/jobfile/job_records.h"

class QPainter;

class QProgressDialog;

namespace vorta3::print {

// Makes the printer a record names; tests hand out printers that write PDF
// files.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>(const PrinterRecord&)>;
// A printer of the system's print queues, set up from the record.
std::unique_ptr<QPrinter> MakeSystemPrinter(const PrinterRecord& record);
// The record of a printer as a print dialog left it (the inverse of
// MakeSystemPrinter).
PrinterRecord RecordOfPrinter(const QPrinter& printer);
// The system's default print queue; nullopt when there is none.
std::optional<PrinterRecord> DefaultPrinterRecord();

class CPrintState final : public IPagePrinter {
 public:
  explicit CPrintState(PrinterFactory factory = MakeSystemPrinter);
  ~CPrintState() override;
  CPrintState(const CPrintState&) = delete;
  CPrintState& operator=(const CPrintState&) = delete;

  // The print mode from the stored print format and the document's name.
  void PrintPrePare(std::optional<int> printFormat) override;
  void SetPrintMode(std::intptr_t mode) { m_printMode = mode; }
  void SetDocumentName(std::string name) override { m_documentName = std::move(name); }

  // Opens the printer the blocks name and starts the document; without
  // `scanning` the cancel window is shown. 0, a negative kit status, or -1.
  int PrintStartDoc(const PrinterBlob& devMode, const PrinterBlob& devNames, bool scanning) override;
  // Prints one page on a sheet of its own; 0, or -1 when it failed or the
  // print was cancelled.
  int PrintPage(PIXM_PAGE page) override;
  // Ends the document, or aborts it after an error or a cancel: an aborted
  // print to a file leaves no file behind. 0, or -1 when the document
  // could not be finished.
  int PrintEndDoc() override;

  // What the cancel window does.
  void Cancel();
  bool Cancelled() const override { return m_cancel; }
  bool Failed() const { return m_error; }
  QProgressDialog* CancelDialog() const;

 private:
  void KeepEventsFlowing();
  int PlaceActualSizePage(PIXM_PAGE page);

  PrinterFactory m_factory;
  std::intptr_t m_acceleration = 0;
  PixmPrintJob* m_job = nullptr;
  int m_pageWidth = 0;
  int m_pageHeight = 0;
  bool m_error = false;
  bool m_cancel = false;
  PIXM_SETTINGS m_settings = nullptr;
  std::unique_ptr<QPrinter> m_printer;
  std::unique_ptr<QPainter> m_painter;
  QPointer<QProgressDialog> m_cancelDialog;
  std::string m_documentName = "Vortadesk3 ScanPrint";
  std::intptr_t m_printMode = kPrintActualSize;
};

}  // namespace vorta3::print
