// What the viewer asks of the windowing system it runs under: frames that
// show documents, the Save and Print dialogs, and print jobs. The library
// installs the host of its window system when it loads; without one the
// viewer cannot show anything.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "folvex/com/doc_record.h"
#include "platform/gdi/gdi_types.h"

namespace folvex::com {

// One print job on a printer the user chose.
class PdfViewerPrintJob {
 public:
  virtual ~PdfViewerPrintJob() = default;
  // Starts the job under a document name; false when the printer refuses.
  virtual bool Start(const std::string& documentName) = 0;
  // A new printer page: a raster printer context over its printable area
  // at the printer's resolution, or kNoHandle when no page can be started.
  // The context stays the job's.
  virtual vd::gdi::HDC StartPage() = 0;
  // Hands the page to the printer; false when it fails.
  virtual bool EndPage() = 0;
  // Ends the job; false when the printer did not take it. Abort drops it.
  virtual bool End() = 0;
  virtual void Abort() = 0;
};

class PdfViewerHost {
 public:
  virtual ~PdfViewerHost() = default;
  // Shows a frame for an open document at path, or restores and focuses
  // the one showing that path already. 0, or -1 when no window can be made.
  virtual int ShowFrame(const std::string& path, const std::shared_ptr<SharedDocument>& document) = 0;
  // Closes the frame showing path, when there is one.
  virtual void CloseFrame(const std::string& path) = 0;
  // The Save dialog starting from a file name: the name chosen, or nothing
  // when the user cancelled.
  virtual std::optional<std::string> AskSaveName(const std::string& start) = 0;
  // The Print dialog: a job on the printer chosen, or null when cancelled.
  virtual std::unique_ptr<PdfViewerPrintJob> AskPrinter() = 0;
};

void PdfSetViewerHost(std::shared_ptr<PdfViewerHost> host);
std::shared_ptr<PdfViewerHost> PdfViewerHostInstalled();

}  // namespace folvex::com
