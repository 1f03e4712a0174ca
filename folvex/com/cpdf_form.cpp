/*
 * Gives COM clients the form of an open document and single fields in it. A client binds a
 * CPDFAcroForm to a document, then gets field objects from Add or GetAcroField; FieldObject makes
 * them and binds them through put_Annotes. A field object keeps a weak document reference and an
 * object number, and its value accessors go through Getter or Setter, which call Field to look the
 * number up in the current form. Edits pass the form-change test, run in the engine and end with
 * FormChanged, so records found before an edit must not be used after it. Failures leave a code in
 * lastError_.
 */
#include "folvex/com/cpdf_form.h"

#include <span>

#include "folvex/com/ansi_strings.h"
#include "folvex/com/com_frame.h"
#include "folvex/com/doc_security.h"
#include "folvex/com/folvex_typelib.h"
#include "folvex/cos/document/info.h"
#include "folvex/cos/security/sec_permissions.h"
#include "folvex/cos/status.h"
#include "folvex/formfill/form_fill.h"
#include "platform/text_codec.h"

namespace folvex::com {

using vd::com::S_FALSE;
using vd::com::S_OK;

namespace {

constexpr int16_t kNoFieldRecord = -814;
constexpr int16_t kFieldNotCreated = -815;
constexpr int16_t kFormNoDocument = -602;
constexpr int16_t kPageAboveCount = -802;
constexpr int16_t kBadAlignment = -813;
// The position is the value handed to the engine, so the order must stay: left is 0, center 1,
// right 2.
constexpr const char* kAlignments[] = {"left", "center", "right"};

// The form-change test. It applies the 40-bit words (no changes, no form
// changes) as well as the 128-bit ones: a 40-bit document that forbids
// changes is not edited either.
bool FormChangeDenied(PdfDocument* doc) {
  return PermissionDenied(doc, ENCRYPTION_40_DENY_EDIT | ENCRYPTION_40_DENY_EDIT_ANNOT_FORM,
                          ENCRYPTION_128_DENY_EDIT | ENCRYPTION_128_ASSEMBLY | ENCRYPTION_128_FORMFILL |
                              ENCRYPTION_128_NOTES);
}

// A field value's bytes as UTF-16: a text string with its byte-order mark is
// UTF-16BE, any other PDFDocEncoding, so no character is lost on the way.
vd::com::BSTR ValueAsBstr(const std::string& bytes) {
  // The decoder takes a PDF string token, so the bytes are wrapped as a hex string: "Hi" becomes
  // <4869>. Written this way, parentheses and backslashes in the value need no escaping.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string token = "<";
  // The loop variable is unsigned so that c >> 4 stays within 0 to 15. With a signed char, a byte
  // such as 0xE9 would be negative and index before the start of kHex.
  for (unsigned char c : bytes) {
    token += kHex[c >> 4];
    token += kHex[c & 15];
  }
  token += ">";
  std::u16string text;
  // A value that does not decode gives a null BSTR, which COM clients treat as an empty string.
  if (PdfTextStringDecode(token, &text) != 0) return nullptr;
  return vd::com::BstrFromUtf16(text);
}

// Lends the address of an engine record without passing ownership. The client gives it back to a
// putter, which looks it up among live records before using it, so the number alone grants no
// lasting hold on the record.
HRESULT HandOut(VARIANT* out, void* record) {
  out->vt = vd::com::VT_BYREF;
  out->byref = record;
  return S_OK;
}

}  // namespace

// ---- CPDFAcroForm

const vd::com::InterfaceInfo& CPDFAcroForm::Interface() {
  using vd::com::Member;
  using K = vd::com::MemberKind;
  // A getter and its putter share one dispatch id and differ only in the member kind. Clients may
  // bind by number, so an id must not be reused or moved when members are added. The array is
  // static because the info object below refers to it after this function returns.
  static const vd::com::MemberInfo members[] = {
      Member<&ICPDFAcroForm::Remove>(1, "Remove").Params("bstrFieldName"),
      Member<&ICPDFAcroForm::Add>(2, "Add")
          .Params("bstrFieldName bstrFieldType usPageNumber fLeft fTop fRight fBottom"),
      Member<&ICPDFAcroForm::get_DocumentObject>(5, "DocumentObject", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFAcroForm::put_DocumentObject>(5, "DocumentObject", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFAcroForm::GetLastError>(6, "GetLastError").Params("psVal"),
      Member<&ICPDFAcroForm::GetAcroField>(7, "GetAcroField").Params("bstrFieldName"),
  };
  static const vd::com::InterfaceInfo info{"ICPDFAcroForm", IID_ICPDFAcroForm, "ICPDFAcroForm Interface", members,
                                                &FolvexTypeLib};
  return info;
}

// Takes the named field out of the form. A failure returns S_FALSE, which COM counts as a success
// code, so a client learns of it from the return value or from GetLastError and not from an
// exception.
HRESULT CPDFAcroForm::Remove(BSTR bstrFieldName) {
  lastError_ = 0;
  auto document = document_.lock();
  int status = 0;
  // The open check must come before the permission test, since that test reads the document
  // record.
  if (!document || !document->IsOpen()) status = kFormNoDocument;
  else if (FormChangeDenied(document->get())) status = kPdfNotPermitted;
  else {
    auto form = document->Form(&status);
    const auto name = AnsiFromBstr(bstrFieldName);
    // When the form cannot be read, status already holds the reason from Form. A name that does
    // not convert to the ANSI code page is reported as a field that was not found.
    if (form) status = name ? PdfFormRemoveField(document->get(), *form, *name) : kPdfFormFieldNotFound;
    // Called after a failed removal too, so a later call reads the form from the document and not
    // from a copy taken before the attempt.
    document->FormChanged();
  }
  lastError_ = Status16(status);
  return status == 0 ? S_OK : S_FALSE;
}

// Creates a field on a page and returns a field object for it. The caller owns the returned
// reference; null means failure, with the code in lastError_.
IDispatch* CPDFAcroForm::Add(BSTR bstrFieldName, BSTR bstrFieldType, vd::com::USHORT usPageNumber, float fLeft,
                             float fTop, float fRight, float fBottom) {
  lastError_ = 0;
  auto document = document_.lock();
  int status = 0;
  int32_t count = 0;
  // The first failing test decides the code. The page count is read inside the condition, so an
  // error from that read stays in status and the comparison is skipped. In a document of 4 pages,
  // page 4 passes and page 5 gives -802.
  if (!document || !document->IsOpen()) status = kFormNoDocument;
  else if (FormChangeDenied(document->get())) status = kPdfNotPermitted;
  else if ((status = PdfDocGetPageCount(document->get(), &count)) == 0 && usPageNumber > count)
    status = kPageAboveCount;
  const auto name = AnsiFromBstr(bstrFieldName);
  const auto type = AnsiFromBstr(bstrFieldType);
  int32_t number = 0;
  if (status == 0) {
    // A name or type that does not convert is passed as an empty string, leaving the engine to
    // judge it. On success number receives the new field's object number.
    status = PdfFormAddField(document->get(), name.value_or(""), type.value_or(""), usPageNumber, fLeft, fTop, fRight,
                             fBottom, &number);
    // This must come before FieldObject: the new field can be found by number only in a form read
    // after the edit.
    document->FormChanged();
  }
  if (status != 0) {
    lastError_ = Status16(status);
    return nullptr;
  }
  return FieldObject(document, number);
}

// A CPDFAcroField for the field with object number `source` of the
// document's form, or null with the status stored.
IDispatch* CPDFAcroForm::FieldObject(const std::shared_ptr<SharedDocument>& document, int32_t source) {
  int status = 0;
  auto form = document->Form(&status);
  const PdfFormField* field = nullptr;
  if (form) {
    // The map is keyed by object number, which stays the same when the form is read again, while
    // the record addresses do not.
    const auto it = form->bySource.find(source);
    if (it != form->bySource.end()) field = it->second;
  }
  if (field == nullptr) {
    // A nonzero status means the form itself could not be read; zero means it was read but holds
    // no field with this number.
    lastError_ = status != 0 ? Status16(status) : kPdfFormNoField;
    return nullptr;
  }
  auto child = CreateChild<ICPDFAcroField>(CLSID_CPDFAcroField, IID_ICPDFAcroField);
  VARIANT handle;
  handle.vt = vd::com::VT_BYREF;
  // The cast only fits the record into the VARIANT's untyped pointer; nothing is written through
  // it. The local form reference keeps the record alive while put_Annotes looks it up and copies
  // its number.
  handle.byref = const_cast<PdfFormField*>(field);
  if (!child || child->put_Annotes(handle) != S_OK) {
    lastError_ = kFieldNotCreated;
    return nullptr;
  }
  // Passes the reference on to the caller. On the failure path above it is released with the local
  // pointer instead.
  return child.detach();
}

HRESULT CPDFAcroForm::get_DocumentObject(VARIANT* pVal) {
  lastError_ = 0;
  auto document = document_.lock();
  // A null out pointer and a closed document share one code, and the out value is left untouched
  // in both cases.
  if (pVal == nullptr || !document || !document->IsOpen()) {
    lastError_ = kNoDocumentRecord;
    return S_FALSE;
  }
  return HandOut(pVal, document->get());
}

// Only a VT_BYREF value naming a live document is taken (any other VARIANT
// type, or an address of no open document, is refused).
HRESULT CPDFAcroForm::put_DocumentObject(VARIANT newVal) {
  lastError_ = 0;
  auto document = newVal.vt == vd::com::VT_BYREF ? SharedDocument::Find(newVal.byref) : nullptr;
  if (!document) {
    lastError_ = kNoDocumentRecord;
    return S_FALSE;
  }
  // Reached only with a live document, so a refused put leaves the earlier binding in force. Only
  // a weak reference is kept: this object does not hold the document open.
  document_ = document;
  return S_OK;
}

HRESULT CPDFAcroForm::GetLastError(SHORT* psVal) { return ReportLastError(lastError_, psVal); }

// Finds a field by name and returns a new object for it, owned by the caller. Nothing is changed,
// so there is no permission test.
IDispatch* CPDFAcroForm::GetAcroField(BSTR bstrFieldName) {
  lastError_ = 0;
  auto document = document_.lock();
  if (!document || !document->IsOpen()) {
    lastError_ = kFormNoDocument;
    return nullptr;
  }
  int status = 0;
  auto form = document->Form(&status);
  const auto name = AnsiFromBstr(bstrFieldName);
  const PdfFormField* field = nullptr;
  if (form) status = name ? PdfFormFindField(*form, *name, &field) : kPdfFormFieldNotFound;
  // A search that reports success but sets no field is turned into an error, so the dereference at
  // the end cannot meet null.
  if (status == 0 && field == nullptr) status = kPdfFormNoField;
  if (status != 0) {
    lastError_ = Status16(status);
    return nullptr;
  }
  // Only the number is passed on. FieldObject looks the field up again by it, which gives found
  // and newly added fields the same path.
  return FieldObject(document, field->source);
}

// ---- CPDFAcroField

const vd::com::InterfaceInfo& CPDFAcroField::Interface() {
  using vd::com::Member;
  using K = vd::com::MemberKind;
  // Ids 1 and 8 are not assigned. The numbers are what late-bound clients call, so the gaps must
  // not be closed by renumbering.
  static const vd::com::MemberInfo members[] = {
      Member<&ICPDFAcroField::get_Value>(2, "Value", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFAcroField::put_Value>(2, "Value", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFAcroField::get_Alignment>(3, "Alignment", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFAcroField::put_Alignment>(3, "Alignment", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFAcroField::get_Annotes>(4, "Annotes", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFAcroField::put_Annotes>(4, "Annotes", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFAcroField::get_Size>(5, "Size", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFAcroField::put_Size>(5, "Size", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFAcroField::GetLastError>(6, "GetLastError").Params("psVal"),
      Member<&ICPDFAcroField::get_Doc>(7, "Doc", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFAcroField::put_Doc>(7, "Doc", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFAcroField::SetForegroundColor>(9, "SetForegroundColor", K::kMethod, "method SetForgroundColor")
          .Params("bstrColorSpace fGorRorC GorM borY K"),
      Member<&ICPDFAcroField::get_FontName>(10, "FontName", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFAcroField::put_FontName>(10, "FontName", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFAcroField::get_IsReadOnly>(11, "IsReadOnly", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFAcroField::put_IsReadOnly>(11, "IsReadOnly", K::kPropertyPut).Params("newVal"),
  };
  static const vd::com::InterfaceInfo info{"ICPDFAcroField", IID_ICPDFAcroField, "ICPDFAcroField Interface",
                                           members,
                                                &FolvexTypeLib};
  return info;
}

// Turns the stored object number into a record of the current form. The record lives inside the
// form, so the caller must keep the form reference it gets here for as long as it uses the field.
// The form pointer must come in empty, because an empty one is how a failure is recognised.
const PdfFormField* CPDFAcroField::Field(std::shared_ptr<const PdfForm>* form,
                                         std::shared_ptr<SharedDocument>* out) {
  auto document = document_.lock();
  int status = 0;
  // With no field bound or no open document the form stays null and the call ends in -814. A form
  // that cannot be read ends the same way; its own status is not passed on.
  if (document && document->IsOpen() && fieldSource_ != 0) *form = document->Form(&status);
  const PdfFormField* field = nullptr;
  if (*form) {
    const auto it = (*form)->bySource.find(fieldSource_);
    if (it != (*form)->bySource.end()) field = it->second;
  }
  if (field == nullptr) {
    lastError_ = kNoFieldRecord;
    return nullptr;
  }
  // Setters ask for the document since they edit it and must keep it from being freed meanwhile.
  // Getters leave this out and hold only the form.
  if (out) *out = std::move(document);
  return field;
}

// The edit runs at once, inside this call, so the lambdas may capture the putters' locals by
// reference.
template <typename Edit>
HRESULT CPDFAcroField::Setter(Edit&& edit) {
  lastError_ = 0;
  std::shared_ptr<const PdfForm> form;
  std::shared_ptr<SharedDocument> document;
  const PdfFormField* field = Field(&form, &document);
  if (!field) return S_FALSE;
  // The field is checked before permission, so an unbound object reports -814 even when the
  // document also forbids changes.
  int status = FormChangeDenied(document->get()) ? kPdfNotPermitted : 0;
  if (status == 0) {
    status = edit(document->get(), *form, *field);
    // Runs after a failed edit too, but not after a refused one, where nothing was attempted. The
    // local form still holds the old records until this function returns.
    document->FormChanged();
  }
  lastError_ = Status16(status);
  return status == 0 ? S_OK : S_FALSE;
}

// Reading needs no permission test. The record passed to read belongs to the local form reference
// and must not be kept after the call.
template <typename T, typename Read>
HRESULT CPDFAcroField::Getter(T* out, Read&& read) {
  lastError_ = 0;
  std::shared_ptr<const PdfForm> form;
  const PdfFormField* field = Field(&form);
  // A null out pointer with a valid field returns S_FALSE while the last error stays 0.
  if (!field || out == nullptr) return S_FALSE;
  const int status = read(*form, *field, out);
  lastError_ = Status16(status);
  return status == 0 ? S_OK : S_FALSE;
}

// The new string belongs to the caller, who frees it. It is written only on success, so after a
// failure the caller's variable keeps what it held.
HRESULT CPDFAcroField::get_Value(BSTR* pVal) {
  return Getter(pVal, [](const PdfForm&, const PdfFormField& field, BSTR* out) {
    std::string bytes;
    const int status = PdfFormGetFieldValue(field, &bytes);
    if (status == 0) *out = ValueAsBstr(bytes);
    return status;
  });
}

// Alignment and font name: engine text in the ANSI code page.
HRESULT CPDFAcroField::TextGetter(BSTR* pVal, int (*get)(const PdfForm&, const PdfFormField&, std::string*)) {
  // The engine's alignment and font name readers have the same signature, so one function pointer
  // selects between them. The out string is set only on success.
  return Getter(pVal, [get](const PdfForm& form, const PdfFormField& field, BSTR* out) {
    std::string text;
    const int status = get(form, field, &text);
    if (status == 0) *out = BstrFromAnsi(text);
    return status;
  });
}

HRESULT CPDFAcroField::get_Alignment(BSTR* pVal) { return TextGetter(pVal, &PdfFormGetFieldAlignment); }
HRESULT CPDFAcroField::get_FontName(BSTR* pVal) { return TextGetter(pVal, &PdfFormGetFieldFontName); }

HRESULT CPDFAcroField::get_Size(SHORT* pVal) {
  return Getter(pVal, [](const PdfForm& form, const PdfFormField& field, SHORT* out) {
    // The engine works in 32 bits and the property in 16. The local starts at 0 and is copied out
    // whatever the status, so the caller's variable is set once the field is found.
    int32_t size = 0;
    const int status = PdfFormGetFieldSize(form, field, &size);
    *out = static_cast<SHORT>(size);
    return status;
  });
}

HRESULT CPDFAcroField::get_IsReadOnly(LONG* pVal) {
  return Getter(pVal, [](const PdfForm&, const PdfFormField& field, LONG* out) {
    // The client gets 1 or 0 here, not the -1 that VARIANT_TRUE would be.
    bool readOnly = false;
    const int status = PdfFormGetFieldReadOnly(field, &readOnly);
    *out = readOnly ? 1 : 0;
    return status;
  });
}

// The value reaches the engine from UTF-16 unconverted by the code page.
HRESULT CPDFAcroField::put_Value(BSTR newVal) {
  const std::string value = vd::com::BstrToUtf8(newVal);
  return Setter([&](PdfDocument* doc, const PdfForm& form, const PdfFormField& field) {
    return PdfFormSetFieldValue(doc, form, field, value);
  });
}

HRESULT CPDFAcroField::put_Alignment(BSTR newVal) {
  const std::string text = vd::com::BstrToUtf8(newVal);
  // The matching index becomes the quadding: "Center" matches entry 1 whatever its case. No match
  // leaves -1.
  int32_t quadding = -1;
  for (int32_t q = 0; q < 3; ++q)
    if (vd::platform::EqualsIgnoreCase(text, kAlignments[q])) quadding = q;
  return Setter([&](PdfDocument* doc, const PdfForm& form, const PdfFormField& field) {
    // The text is judged inside the edit, so a missing field or a refused change is reported ahead
    // of -813.
    return quadding < 0 ? kBadAlignment : PdfFormSetFieldAlignment(doc, form, field, quadding);
  });
}

HRESULT CPDFAcroField::put_Size(SHORT newVal) {
  return Setter([&](PdfDocument* doc, const PdfForm& form, const PdfFormField& field) {
    return PdfFormSetFieldSize(doc, form, field, newVal);
  });
}

HRESULT CPDFAcroField::put_FontName(BSTR newVal) {
  const auto name = AnsiFromBstr(newVal);
  return Setter([&](PdfDocument* doc, const PdfForm& form, const PdfFormField& field) {
    // A name that does not convert to the ANSI code page cannot name a font and is reported as an
    // unknown one.
    return name ? PdfFormSetFieldFontName(doc, form, field, *name) : kPdfFormUnknownFont;
  });
}

HRESULT CPDFAcroField::put_IsReadOnly(LONG newVal) {
  return Setter([&](PdfDocument* doc, const PdfForm&, const PdfFormField& field) {
    // Any nonzero number sets the flag, so 1 and VARIANT_TRUE's -1 mean the same.
    return PdfFormSetFieldReadOnly(doc, field, newVal != 0);
  });
}

HRESULT CPDFAcroField::SetForegroundColor(BSTR bstrColorSpace, float fGorRorC, float GorM, float borY, float K) {
  const std::string space = AnsiFromBstr(bstrColorSpace).value_or("");
  // For "RGB" the first three numbers are passed and K is ignored; for "G" only the first counts.
  // The comparison is case-sensitive, so "rgb" goes on with four components. The span may point at
  // this local array because the edit finishes before the method returns.
  const double all[4] = {fGorRorC, GorM, borY, K};
  // As many components as the space has (the engine refuses other spaces).
  const std::size_t count = space == "G" ? 1 : space == "RGB" ? 3 : 4;
  return Setter([&](PdfDocument* doc, const PdfForm& form, const PdfFormField& field) {
    return PdfFormSetFieldColor(doc, form, field, space, std::span<const double>(all, count));
  });
}

HRESULT CPDFAcroField::get_Annotes(VARIANT* pVal) {
  lastError_ = 0;
  std::shared_ptr<const PdfForm> form;
  const PdfFormField* field = Field(&form);
  if (pVal == nullptr) return S_FALSE;
  if (!field) {
    // The VARIANT is emptied so that a client does not go on using an address left in it from an
    // earlier call.
    pVal->vt = vd::com::VT_EMPTY;
    return S_FALSE;
  }
  // The address belongs to the form as it is now. After an edit the client has to ask for it
  // again, since the form is then read anew.
  return HandOut(pVal, const_cast<PdfFormField*>(field));
}

// Only the address of a field of a live document's form is taken; the
// field's document comes with it.
HRESULT CPDFAcroField::put_Annotes(VARIANT newVal) {
  lastError_ = 0;
  auto document = newVal.vt == vd::com::VT_BYREF ? SharedDocument::FindField(newVal.byref) : nullptr;
  if (!document) {
    lastError_ = kNoFieldRecord;
    return S_FALSE;
  }
  document_ = document;
  // The pointer is followed only after FindField has matched it to a live form. The number is
  // stored in place of the address, which lets the object outlast later edits.
  fieldSource_ = static_cast<const PdfFormField*>(newVal.byref)->source;
  return S_OK;
}

HRESULT CPDFAcroField::GetLastError(SHORT* psVal) { return ReportLastError(lastError_, psVal); }

HRESULT CPDFAcroField::get_Doc(VARIANT* pVal) {
  lastError_ = 0;
  auto document = document_.lock();
  if (pVal == nullptr || !document || !document->IsOpen()) {
    lastError_ = kNoDocumentRecord;
    return S_FALSE;
  }
  return HandOut(pVal, document->get());
}

// The document comes with the field (Annotes); a Doc put must name that same
// live document, so the field never points into another one.
HRESULT CPDFAcroField::put_Doc(VARIANT newVal) {
  lastError_ = 0;
  auto document = newVal.vt == vd::com::VT_BYREF ? SharedDocument::Find(newVal.byref) : nullptr;
  auto current = document_.lock();
  // An object with no field yet takes any live document. With a field bound, a document that has
  // since closed makes current null, so no put can match and the field has to be bound again
  // through put_Annotes.
  if (!document || (fieldSource_ != 0 && document != current)) {
    lastError_ = kNoDocumentRecord;
    return S_FALSE;
  }
  document_ = document;
  return S_OK;
}

}  // namespace folvex::com
