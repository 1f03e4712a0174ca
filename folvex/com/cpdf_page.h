// CPDFPage: one page of an open document. The object names its page by
// document and page record and holds the document weakly, so a page object
// outliving its document's last holder fails with -1007 instead of
// reaching a freed record.
#pragma once

#include <cstdint>
#include <memory>

#include "folvex/com/doc_record.h"
#include "folvex/com/folvex_interfaces.h"
#include "platform/com/com_object.h"

namespace folvex::com {

class CPDFPage final : public vd::com::DispatchObject<CPDFPage, ICPDFPage> {
 public:
  static const vd::com::InterfaceInfo& Interface();

  VARIANT_BOOL SetRotate(SHORT sAngle) override;
  IDispatch* GetSize() override;
  HRESULT get_PageObject(VARIANT* pVal) override;
  HRESULT put_PageObject(VARIANT newVal) override;
  VARIANT_BOOL DrawEx(LONG nHWND, LONG nHDC, IDispatch* updateRect, SHORT nXOrigin, SHORT nYOrigin,
                      SHORT nZoom) override;
  VARIANT_BOOL CopyToClipboard(IDispatch* boundRect, SHORT nXOrigin, SHORT nYOrogin, SHORT nZoom) override;
  IDispatch* GetBBox() override;
  HRESULT GetEMRRecord(BSTR* emfStream) override;
  LONG GetEmbeddedFont(BSTR bstrFolderPath, BSTR bstrPrefixString) override;
  HRESULT FreeEMRRecord(BSTR* bstrEMFAddress) override;
  SHORT GetRotate() override;
  HRESULT GetLastError(SHORT* psVal) override;
  IDispatch* GetCropBox() override;
  HRESULT SetCropBox(IDispatch* pIRect) override;
  VARIANT_BOOL DrawEx2(LONG nHWND, LONG nHDC, IDispatch* updateRect, SHORT nXOrigin, SHORT nYOrigin, SHORT nZoom,
                       vd::com::ULONG uControlFlags) override;
  HRESULT get_DocObject(VARIANT* pVal) override;
  HRESULT put_DocObject(VARIANT newVal) override;

 private:
  // The page while its document is open, else null.
  PdfPage* Page(std::shared_ptr<SharedDocument>* document = nullptr);
  template <typename I, typename Fill>
  IDispatch* Geometry(const vd::com::CLSID& clsid, const vd::com::IID& iid, SHORT notCreated, Fill&& fill);

  // The status a page method reports: -1007 once the page was deleted or
  // replaced, else the engine's.
  SHORT PageStatus(int status) const { return detached_ ? SHORT{-1007} : static_cast<SHORT>(status); }

  std::weak_ptr<SharedDocument> document_;
  // The page record named, and where it stood when last looked up: pages
  // inserted or deleted before it move it; a page deleted or replaced is no
  // page of the document any more (its methods fail with -1007).
  const PdfPage* record_ = nullptr;
  bool detached_ = false;
  int32_t index_ = -1;
  SHORT lastError_ = 0;
};

}  // namespace folvex::com
