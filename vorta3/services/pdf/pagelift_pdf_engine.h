// The read-only engine over Pagelift: counts the pages of the suite's own
// PDF files and hands out their images, without the PDF library. Pagelift
// is loaded from the program's library folder by absolute path only.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/library_loader.h"
#include "pdfread/pagelift/pagelift.h"
#include "vorta3/services/pdf/pdf_engine.h"

namespace vorta3 {

class CPageliftPdfEngine : public CPdfEngine {
 public:
  // From the library folder; tests name their own folder.
  CPageliftPdfEngine();
  explicit CPageliftPdfEngine(const std::filesystem::path& folder);

  bool IsReady() const { return ready_; }
  int GetPageCount(std::string_view file, std::string_view user, std::string_view owner) override;
  // Passwords and the resolution are not used: Pagelift renders at the
  // page image's own resolution.
  int RenderPage(std::string_view file, std::string_view user, std::string_view owner, int page,
                 PdfPageImage& image, int dpi) override;
  int RenderPageRetry(std::string_view file, std::string_view user, std::string_view owner, int page,
                      PdfPageImage& image, int dpi) override;

 private:
  void Bind();

  std::optional<vd::platform::Library> library_;
  bool ready_ = false;
  decltype(&::OpenPDF) openPdf_ = nullptr;
  decltype(&::ClosePDF) closePdf_ = nullptr;
  decltype(&::GetPDF_PageNumber) pageNumber_ = nullptr;
  decltype(&::GetPDF_PageInfo) pageInfo_ = nullptr;
  decltype(&::GetPDF_Image) image_ = nullptr;
};

}  // namespace vorta3
