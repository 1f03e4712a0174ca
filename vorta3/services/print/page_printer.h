// What scanning and the print command need of a printer: the four steps of
// a print. The Qt printer (print_job.h) is the one the program uses; code
// that prints stays free of the GUI library.
#pragma once

#include <optional>
#include <string>

#include "imagingkit/pixm.h"
#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3::print {

class IPagePrinter {
 public:
  virtual ~IPagePrinter() = default;
  virtual void PrintPrePare(std::optional<int> printFormat) = 0;
  // The name the print queue shows for the next document.
  virtual void SetDocumentName(std::string name) = 0;
  virtual int PrintStartDoc(const PrinterBlob& devMode, const PrinterBlob& devNames, bool scanning) = 0;
  virtual int PrintPage(PIXM_PAGE page) = 0;
  virtual int PrintEndDoc() = 0;
  // Whether the user stopped the print (a stopped print is no failure).
  virtual bool Cancelled() const = 0;
};

}  // namespace vorta3::print
