// CPDFDoc: one PDF document opened, inspected, edited and saved by a client.
// The document is shared with every CPDFDoc it is handed to through
// DocumentObject; the last holder to close or release it closes it.
#pragma once

#include <functional>
#include <memory>

#include "folvex/com/doc_record.h"
#include "folvex/com/folvex_interfaces.h"
#include "platform/com/com_object.h"

namespace folvex::com {

class CPDFDoc final : public vd::com::DispatchObject<CPDFDoc, ICPDFDoc> {
 public:
  static const vd::com::InterfaceInfo& Interface();

  VARIANT_BOOL Open(BSTR szFullPath) override;
  VARIANT_BOOL Close() override;
  LONG GetNumPages() override;
  IDispatch* AcquirePage(LONG nPageNumber) override;
  VARIANT_BOOL Save(SHORT nType, BSTR szFullPath) override;
  VARIANT_BOOL InsertPages(LONG, IDispatch*, LONG, LONG, VARIANT_BOOL) override;
  VARIANT_BOOL ReplacePages(LONG, IDispatch*, LONG, LONG, VARIANT_BOOL) override;
  HRESULT get_DocumentObject(VARIANT* pVal) override;
  HRESULT put_DocumentObject(VARIANT newVal) override;
  BSTR GetInfo(BSTR szInfoKey) override;
  VARIANT_BOOL SetInfo(BSTR szInfoKey, BSTR szBuffer) override;
  HRESULT GetLastError(SHORT* psVal) override;
  VARIANT_BOOL InsertWhitePage(LONG, LONG, LONG) override;
  VARIANT_BOOL DeletePages(LONG, LONG) override;
  VARIANT_BOOL GetColorPage(VARIANT*, LONG, LONG) override;
  IDispatch* GetAcroForm() override;
  VARIANT_BOOL CreateThumbs(LONG, LONG) override;
  VARIANT_BOOL GetText(BSTR, LONG, LONG) override;
  VARIANT_BOOL GetImage(BSTR, BSTR, LONG, LONG) override;
  VARIANT_BOOL CheckPDF(LONG, LONG, float) override;
  IDispatch* GetPageSize(LONG nPageNumber) override;
  VARIANT_BOOL ReleasePage(LONG) override;
  VARIANT_BOOL UnRegisterFonts(LONG, LONG) override;
  IDispatch* GetMediaBox(LONG nPageNumber) override;
  VARIANT_BOOL OverlayPages(LONG, LONG, IDispatch*, LONG, LONG) override;
  VARIANT_BOOL OpenSecure(BSTR bstrFullPath, BSTR bstrPassword) override;
  IDispatch* GetEncryption() override;
  IDispatch* CreateEncryption(SHORT, BSTR, BSTR, LONG) override;
  VARIANT_BOOL RemoveEncryption() override;

  // On this class the question also clears the last error.
  HRESULT InterfaceSupportsErrorInfo(vd::com::REFIID iid) override;

 private:
  bool IsOpen() const { return document_ && document_->IsOpen(); }
  VARIANT_BOOL OpenWith(BSTR path, BSTR password, bool emptyPasswordOnly);
  // The page at a 0-based index of an open document, or null with the
  // status stored.
  const PdfPage* PageAt(LONG index);
  template <typename I, typename Fill>
  IDispatch* PageGeometry(LONG index, const vd::com::CLSID& clsid, const vd::com::IID& iid, SHORT notCreated,
                          Fill&& fill);
  VARIANT_BOOL NotAvailable();
  // The open document of a source CPDFDoc handed in, or null.
  static std::shared_ptr<SharedDocument> SourceDocument(IDispatch* source);
  // Runs a page operation, its status kept as the last error.
  VARIANT_BOOL PageOperation(const std::function<int()>& operation);
  // A CPDFEncryption over this document, or null with -9014 stored.
  IDispatch* EncryptionChild();

  std::shared_ptr<SharedDocument> document_;
  SHORT lastError_ = 0;
};

}  // namespace folvex::com
