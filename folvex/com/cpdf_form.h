// CPDFAcroForm and CPDFAcroField: the interactive form of an open document
// and one of its fields. Both hold their document weakly; a field object
// names a field record of that document's form, checked when handed over.
// The form is read again after every edit, so a field object names its
// field by object number and finds it anew in each call.
#pragma once

#include <memory>

#include "folvex/com/doc_record.h"
#include "folvex/com/folvex_interfaces.h"
#include "platform/com/com_object.h"

namespace folvex::com {

class CPDFAcroForm final : public vd::com::DispatchObject<CPDFAcroForm, ICPDFAcroForm> {
 public:
  static const vd::com::InterfaceInfo& Interface();
  HRESULT Remove(BSTR bstrFieldName) override;
  IDispatch* Add(BSTR bstrFieldName, BSTR bstrFieldType, vd::com::USHORT usPageNumber, float fLeft, float fTop,
                 float fRight, float fBottom) override;
  HRESULT get_DocumentObject(VARIANT* pVal) override;
  HRESULT put_DocumentObject(VARIANT newVal) override;
  HRESULT GetLastError(SHORT* psVal) override;
  IDispatch* GetAcroField(BSTR bstrFieldName) override;

 private:
  IDispatch* FieldObject(const std::shared_ptr<SharedDocument>& document, int32_t source);

  std::weak_ptr<SharedDocument> document_;
  SHORT lastError_ = 0;
};

class CPDFAcroField final : public vd::com::DispatchObject<CPDFAcroField, ICPDFAcroField> {
 public:
  static const vd::com::InterfaceInfo& Interface();
  HRESULT get_Value(BSTR* pVal) override;
  HRESULT put_Value(BSTR newVal) override;
  HRESULT get_Alignment(BSTR* pVal) override;
  HRESULT put_Alignment(BSTR newVal) override;
  HRESULT get_Annotes(VARIANT* pVal) override;
  HRESULT put_Annotes(VARIANT newVal) override;
  HRESULT get_Size(SHORT* pVal) override;
  HRESULT put_Size(SHORT newVal) override;
  HRESULT GetLastError(SHORT* psVal) override;
  HRESULT get_Doc(VARIANT* pVal) override;
  HRESULT put_Doc(VARIANT newVal) override;
  HRESULT SetForegroundColor(BSTR bstrColorSpace, float fGorRorC, float GorM, float borY, float K) override;
  HRESULT get_FontName(BSTR* pVal) override;
  HRESULT put_FontName(BSTR newVal) override;
  HRESULT get_IsReadOnly(LONG* pVal) override;
  HRESULT put_IsReadOnly(LONG newVal) override;

 private:
  // The field and its form while the document is held open, else null with
  // -814 stored.
  const PdfFormField* Field(std::shared_ptr<const PdfForm>* form,
                           std::shared_ptr<SharedDocument>* document = nullptr);
  // A setter's frame: the field checked, the form-change test, `edit`
  // giving the engine status; the form is read again after it.
  template <typename Edit>
  HRESULT Setter(Edit&& edit);
  // A getter's frame: the field checked, `read` giving the engine status.
  template <typename T, typename Read>
  HRESULT Getter(T* out, Read&& read);
  HRESULT TextGetter(BSTR* out, int (*get)(const PdfForm&, const PdfFormField&, std::string*));

  std::weak_ptr<SharedDocument> document_;
  int32_t fieldSource_ = 0;  // the field's object number; 0: none
  SHORT lastError_ = 0;
};

}  // namespace folvex::com
