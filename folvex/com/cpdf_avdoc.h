// CPDFAVDoc: a document shown in the library's own viewer window, printed
// page by page, and saved under a new name when it is closed. The windows
// and dialogs are the installed viewer host's (viewer_host.h).
#pragma once

#include <string>

#include "folvex/com/doc_record.h"
#include "folvex/com/folvex_interfaces.h"
#include "platform/com/com_object.h"

namespace folvex::com {

class CPDFAVDoc final : public vd::com::DispatchObject<CPDFAVDoc, ICPDFAVDoc> {
 public:
  static const vd::com::InterfaceInfo& Interface();

  VARIANT_BOOL Open(BSTR szFullPath, BSTR szTempTitle) override;
  VARIANT_BOOL Close(VARIANT_BOOL bNoSave) override;
  VARIANT_BOOL PrintPages(LONG nFirstPage, LONG nLastPage, LONG nPSLevel, VARIANT_BOOL bBinaryOk,
                          VARIANT_BOOL bShrinkToFit) override;
  IDispatch* GetPDDoc() override;
  IDispatch* GetAcroForm() override;
  HRESULT GetLastError(SHORT* psVal) override;

 private:
  // The document a CPDFDoc holds, or null.
  static std::shared_ptr<SharedDocument> SharedOf(ICPDFDoc* document);
  // Prints one page on the job; an engine status.
  int PrintPage(SharedDocument& document, int32_t index, class PdfViewerPrintJob& job);

  vd::com::ComPtr<ICPDFDoc> document_;
  std::string path_;
  SHORT lastError_ = 0;
};

}  // namespace folvex::com
