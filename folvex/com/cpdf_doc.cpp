/*
 * Serves a client's calls on one PDF document: a call checks its arguments and the open state,
 * hands the work to an engine function and turns the int status into a return value plus the
 * 16-bit lastError_. The document lives in a SharedDocument that several objects can hold at once.
 * It travels between them as a raw address in a VT_BYREF VARIANT, which SharedDocument::Find turns
 * back into a counted reference. A document must be opened or handed over before page, text, form
 * and encryption calls can work on it. Page edits go through PageOperation and, on success, report
 * the changed range to the SharedDocument.
 */
#include "folvex/com/cpdf_doc.h"

#include <algorithm>
#include <cmath>

#include "folvex/com/ansi_strings.h"
#include "folvex/com/com_frame.h"
#include "folvex/com/cpdf_encryption.h"
#include "folvex/com/cpdf_form.h"
#include "folvex/com/cpdf_geometry.h"
#include "folvex/com/cpdf_page.h"
#include "folvex/com/color_page.h"
#include "folvex/com/doc_security.h"
#include "folvex/com/folvex_typelib.h"
#include "folvex/com/image_export.h"
#include "folvex/com/text_export.h"
#include "folvex/com/pdf_check.h"
#include "folvex/com/page_geometry.h"
#include "folvex/com/page_ops.h"
#include "folvex/com/page_thumbs.h"
#include "folvex/cos/document/info.h"
#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/resources/res_font_registry.h"
#include "folvex/resources/res_readers.h"

namespace folvex::com {
namespace {

// The list of colour pages could not be handed out as an array.
constexpr int kColorArrayFailed = -2002;

}  // namespace

using vd::com::S_FALSE;
using vd::com::S_OK;

// Both tables are function statics: they are built once, on the first call, and the returned
// reference stays valid for the rest of the process.
const vd::com::InterfaceInfo& CPDFDoc::Interface() {
  using vd::com::Member;
  using K = vd::com::MemberKind;
  // The number is the id late-bound clients call by, so an existing one must keep its meaning. The
  // two DocumentObject accessors share id 8 and are told apart by their kind, and 24 is not taken.
  // Params holds the argument names separated by spaces, in the order of the method's own
  // parameters.
  static const vd::com::MemberInfo members[] = {
      Member<&ICPDFDoc::Open>(1, "Open").Params("szFullPath"),
      Member<&ICPDFDoc::Close>(2, "Close"),
      Member<&ICPDFDoc::GetNumPages>(3, "GetNumPages"),
      Member<&ICPDFDoc::AcquirePage>(4, "AcquirePage").Params("nPageNumber"),
      Member<&ICPDFDoc::Save>(5, "Save").Params("nType szFullPath"),
      Member<&ICPDFDoc::InsertPages>(6, "InsertPages")
          .Params("nInsertPageAfter iPDDocSource nStartPage nNumPages bBookmarks"),
      Member<&ICPDFDoc::ReplacePages>(7, "ReplacePages")
          .Params("nStartPage iPDDocSource nStartSourcePage nNumPages bMergeTextAnnotations"),
      Member<&ICPDFDoc::get_DocumentObject>(8, "DocumentObject", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFDoc::put_DocumentObject>(8, "DocumentObject", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFDoc::GetInfo>(9, "GetInfo").Params("szInfoKey"),
      Member<&ICPDFDoc::SetInfo>(10, "SetInfo").Params("szInfoKey szBuffer"),
      Member<&ICPDFDoc::GetLastError>(11, "GetLastError").Params("psVal"),
      Member<&ICPDFDoc::InsertWhitePage>(12, "InsertWhitePage").Params("lPage lWidth lHeight"),
      Member<&ICPDFDoc::DeletePages>(13, "DeletePages").Params("lStartPage lEndPage"),
      Member<&ICPDFDoc::GetColorPage>(14, "GetColorPage").Params("pvtPages lStartPage lNumPages"),
      Member<&ICPDFDoc::GetAcroForm>(15, "GetAcroForm"),
      Member<&ICPDFDoc::CreateThumbs>(16, "CreateThumbs").Params("nFirstPage nLastPage"),
      Member<&ICPDFDoc::GetText>(17, "GetText").Params("DestinationFilePath nStartPage nPage"),
      Member<&ICPDFDoc::GetImage>(18, "GetImage").Params("DestinationFolerPath PrefixString nStartPage nPage"),
      Member<&ICPDFDoc::CheckPDF>(19, "CheckPDF").Params("nStartPage nTotalPages fUnSupportedPDFVersion"),
      Member<&ICPDFDoc::GetPageSize>(20, "GetPageSize").Params("nPageNumber"),
      Member<&ICPDFDoc::ReleasePage>(21, "ReleasePage").Params("nPageNumber"),
      Member<&ICPDFDoc::UnRegisterFonts>(22, "UnRegisterFonts", K::kMethod,
                                         "This will unregister the fonts registered during printing")
                                             .Params("lStartPage lEndPage"),
      Member<&ICPDFDoc::GetMediaBox>(23, "GetMediaBox", K::kMethod,
                                     "method GetMediaBox: Get the media box of a pdf page").Params("nPageNumber"),
      Member<&ICPDFDoc::OverlayPages>(25, "OverlayPages")
          .Params("nStartDestPage nEndDestPage iPDDocSource nStartSrcPage nEndSrcPage"),
      Member<&ICPDFDoc::OpenSecure>(26, "OpenSecure").Params("bstrFullPath bstrPassword"),
      Member<&ICPDFDoc::GetEncryption>(27, "GetEncryption"),
      Member<&ICPDFDoc::CreateEncryption>(28, "CreateEncryption")
          .Params("sEncryptionLevel bstrUserPassword bstrOwnerPassword lPermissionFlag"),
      Member<&ICPDFDoc::RemoveEncryption>(29, "RemoveEncryption"),
  };
  static const vd::com::InterfaceInfo info{"ICPDFDoc", IID_ICPDFDoc, "ICPDFDoc Interface", members,
                                                &FolvexTypeLib};
  return info;
}

// Common path of Open and OpenSecure. A null path or a string that does not convert fails before
// the current document is touched, so the object keeps what it had. Once the strings are good the
// old document is let go first, and a failed open then leaves the object with no document at all.
VARIANT_BOOL CPDFDoc::OpenWith(BSTR path, BSTR password, bool emptyPasswordOnly) {
  lastError_ = 0;
  if (path == nullptr) {
    lastError_ = kNullPath;
    return kFalse;
  }
  return Guarded(lastError_, kFalse, [&] {
    const auto ansiPath = AnsiFromBstr(path);
    const auto ansiPassword = AnsiFromBstr(password);
    if (!ansiPath || !ansiPassword) {
      lastError_ = kNullPath;
      return kFalse;
    }
    // A second open on an open object lets go of the first document rather
    // than overwriting it.
    document_.reset();
    int status = 0;
    auto document = SharedDocument::Open(*ansiPath, *ansiPassword, emptyPasswordOnly, &status);
    // Stored before the null test, so a nonzero status that arrives together with a usable
    // document still reaches the caller as the last error.
    lastError_ = Status16(status);
    if (!document) return kFalse;
    document_ = std::move(document);
    return kTrue;
  });
}

// Differs from OpenSecure in the arguments alone: no password and emptyPasswordOnly set, against
// the caller's password with the flag clear.
VARIANT_BOOL CPDFDoc::Open(BSTR szFullPath) { return OpenWith(szFullPath, nullptr, true); }

VARIANT_BOOL CPDFDoc::OpenSecure(BSTR bstrFullPath, BSTR bstrPassword) {
  return OpenWith(bstrFullPath, bstrPassword, false);
}

// Gives up this object's share and nothing more: other objects that were handed the same document
// go on using it. Closing twice returns false the second time, with last error 0, because nothing
// is open by then.
VARIANT_BOOL CPDFDoc::Close() {
  lastError_ = 0;
  if (!IsOpen()) return kFalse;
  return Guarded(lastError_, kFalse, [&] {
    document_.reset();  // the last holder closes the document
    return kTrue;
  });
}

LONG CPDFDoc::GetNumPages() {
  lastError_ = 0;
  return Guarded(lastError_, LONG{0}, [&] {
    int32_t count = 0;
    // A closed object passes null on, so the engine's own status becomes the last error. The
    // catalog is read further down only when that status is 0, which makes a nonzero status for a
    // null document a precondition of this method.
    const PdfDocument* doc = IsOpen() ? document_->get() : nullptr;
    const int status = PdfDocGetPageCount(doc, &count);
    lastError_ = Status16(status);
    // A damaged file: the pages found are counted, and the status says that
    // the file names more.
    if (status == 0 && (doc->catalog->pages.pagesMissing || (doc->file && doc->file->cutShort)))
      lastError_ = Status16(kPdfPagesMissing);
    // A nonzero last error does not mean a zero count. If three pages were found in a file that
    // names more, the call returns 3 with kPdfPagesMissing as the last error; 0 comes back when
    // the count itself failed.
    return status == 0 ? count : 0;
  });
}

VARIANT_BOOL CPDFDoc::Save(SHORT nType, BSTR szFullPath) {
  lastError_ = 0;
  if (!IsOpen()) {
    lastError_ = Status16(kPdfSaveNoCatalog);
    return kFalse;
  }
  return Guarded(lastError_, kFalse, [&] {
    const auto path = AnsiFromBstr(szFullPath);
    if (!path) {
      lastError_ = kNullPath;
      return kFalse;
    }
    // nType goes through unchecked by this method, so it is the engine's status that decides
    // whether a save type is accepted.
    const int status = PdfDocSave(document_->get(), *path, nType);
    lastError_ = Status16(status);
    return Result(status == 0);
  });
}

// Hands out the bare address of the document without adding a holder. The receiver has to turn it
// into a counted reference with SharedDocument::Find while some holder still keeps the document
// alive, as put_DocumentObject and SourceDocument do.
HRESULT CPDFDoc::get_DocumentObject(VARIANT* pVal) {
  lastError_ = 0;
  if (!IsOpen() || pVal == nullptr) {
    lastError_ = kNoDocumentRecord;
    return S_FALSE;
  }
  pVal->vt = vd::com::VT_BYREF;
  pVal->byref = document_->get();
  return S_OK;
}

HRESULT CPDFDoc::put_DocumentObject(VARIANT newVal) {
  lastError_ = 0;
  // Only a hand-over value naming a live document is taken; any other
  // address is refused, whatever it points at.
  auto shared = newVal.vt == vd::com::VT_BYREF ? SharedDocument::Find(newVal.byref) : nullptr;
  if (!shared) {
    lastError_ = kNoDocumentRecord;
    return S_FALSE;
  }
  // Reached only once the new document is found, so a refused value leaves the current one in
  // place. The local reference already counts as a holder, which means that handing an object its
  // own document back cannot close it on the way.
  document_ = std::move(shared);
  return S_OK;
}

BSTR CPDFDoc::GetInfo(BSTR szInfoKey) {
  lastError_ = 0;
  return Guarded(lastError_, BSTR{nullptr}, [&]() -> BSTR {
    const auto key = AnsiFromBstr(szInfoKey);
    std::u16string value;
    // A key that does not convert and a closed document both end as kPdfInfoBadKey, without a call
    // to the engine.
    const int status = key && IsOpen() ? PdfInfoGet(document_->get(), *key, &value) : kPdfInfoBadKey;
    // The status is tested first because document_ may be null when it is nonzero. A lookup that
    // succeeds on a document with no info record still counts as a failure, so the caller gets
    // null and kPdfInfoBadKey instead of a string.
    if (status != 0 || !document_->get()->info) {
      lastError_ = Status16(status != 0 ? status : kPdfInfoBadKey);
      return nullptr;
    }
    return vd::com::BstrFromUtf16(value);
  });
}

VARIANT_BOOL CPDFDoc::SetInfo(BSTR szInfoKey, BSTR szBuffer) {
  lastError_ = 0;
  return Guarded(lastError_, kFalse, [&] {
    const auto key = AnsiFromBstr(szInfoKey);
    // An empty key is turned away here, before anything is written. GetInfo has no such test and
    // leaves an empty key to the engine.
    if (!key || key->empty() || !IsOpen()) {
      lastError_ = Status16(kPdfInfoBadKey);
      return kFalse;
    }
    // The value reaches the engine as UTF-16, unconverted.
    const int status = PdfInfoSet(document_->get(), *key, vd::com::BstrView(szBuffer));
    lastError_ = Status16(status);
    return Result(status == 0);
  });
}

// Does not zero lastError_ first as the other calls do, since that would wipe the very status
// being asked for.
HRESULT CPDFDoc::GetLastError(SHORT* psVal) { return ReportLastError(lastError_, psVal); }

HRESULT CPDFDoc::InterfaceSupportsErrorInfo(vd::com::REFIID iid) {
  lastError_ = 0;
  return iid == IID_ICPDFDoc ? S_OK : S_FALSE;
}

// Three failures are kept apart for the caller: no open document, a page tree without a root
// object number, and an index that names no page. The pointer returned is borrowed from the page
// list and must not be kept across a call that edits pages.
const PdfPage* CPDFDoc::PageAt(LONG index) {
  if (!IsOpen()) {
    lastError_ = kNoPageTree;
    return nullptr;
  }
  const PdfPageList& pages = document_->get()->catalog->pages;
  if (pages.root.number <= 0) {
    lastError_ = kNoPageList;
    return nullptr;
  }
  // The sign is tested before the cast, because -1 as a size_t would be a huge number. With 10
  // pages, 0 to 9 pass and 10 is refused; a slot that exists but holds no page is refused with the
  // same status.
  if (index < 0 || static_cast<std::size_t>(index) >= pages.items.size() || !pages.items[index]) {
    lastError_ = kPageIndexOutOfRange;
    return nullptr;
  }
  return pages.items[index].get();
}

// The geometry child of a page, filled by `fill` from the page record read
// in place (no page is loaded). `notCreated` is the status when the child
// cannot be made.
template <typename I, typename Fill>
IDispatch* CPDFDoc::PageGeometry(LONG index, const vd::com::CLSID& clsid, const vd::com::IID& iid,
                                 SHORT notCreated, Fill&& fill) {
  lastError_ = 0;
  return Guarded(lastError_, static_cast<IDispatch*>(nullptr), [&]() -> IDispatch* {
    const PdfPage* page = PageAt(index);
    if (!page) return nullptr;
    // The child is made and filled in one step, and the status that fill returns travels through
    // MakeGeometryChild, which also has lastError_ to write to. PageAt has already stored its own
    // status when the page was null.
    return MakeGeometryChild<I>(lastError_, clsid, iid, notCreated, [&](I* child) { return fill(page, child); });
  });
}

IDispatch* CPDFDoc::GetPageSize(LONG nPageNumber) {
  return PageGeometry<ICPDFPoint>(nPageNumber, CLSID_CPDFPoint, IID_ICPDFPoint, kPointChildNotCreated,
                                  [](const PdfPage* page, ICPDFPoint* point) {
                                    // Zeroed at the start, because the two setters run before the
                                    // status is looked at and must have defined values even when
                                    // the read fails. The sizes pass through Truncate16 on the
                                    // way, while GetMediaBox hands its floats over as they are.
                                    std::array<float, 2> size{};
                                    const int status = PdfPageGetSize(page, &size);
                                    point->put_x(Truncate16(size[0]));
                                    point->put_y(Truncate16(size[1]));
                                    return status;
                                  });
}

IDispatch* CPDFDoc::GetMediaBox(LONG nPageNumber) {
  return PageGeometry<ICPDFFloatRect>(nPageNumber, CLSID_CPDFFloatRect, IID_ICPDFFloatRect,
                                      kFloatRectChildNotCreated, [](const PdfPage* page, ICPDFFloatRect* rect) {
                                        // The array follows the PDF rectangle order of left,
                                        // bottom, right, top, not the order of a screen rectangle.
                                        // A box of 0, 0, 612, 792 gives fLeft 0, fBottom 0, fRight
                                        // 612 and fTop 792, so the top is the larger vertical
                                        // value.
                                        std::array<float, 4> box{};
                                        const int status = PdfPageGetMediaBox(page, &box);
                                        rect->put_fLeft(box[0]);
                                        rect->put_fBottom(box[1]);
                                        rect->put_fRight(box[2]);
                                        rect->put_fTop(box[3]);
                                        return status;
                                      });
}

// The page, form, encryption and page-editing operations are not part of
// this build yet: they fail (never report success) with last error -1.
VARIANT_BOOL CPDFDoc::NotAvailable() {
  lastError_ = kNotAvailable;
  return kFalse;
}

IDispatch* CPDFDoc::AcquirePage(LONG nPageNumber) {
  lastError_ = 0;
  return Guarded(lastError_, static_cast<IDispatch*>(nullptr), [&]() -> IDispatch* {
    // The child comes before the page checks, so a failure to create it is reported ahead of a bad
    // page number. On the later error returns the smart pointer releases it again.
    auto page = CreateChild<ICPDFPage>(CLSID_CPDFPage, IID_ICPDFPage);
    if (!page) {
      lastError_ = kPageChildNotCreated;
      return nullptr;
    }
    int status = 0;
    // The order of the tests fixes which status wins: page -1 on a closed object reports
    // kPageAcquireBadIndex, not the missing document. It also keeps the later tests from reading a
    // null document or casting a negative number.
    if (nPageNumber < 0) status = kPageAcquireBadIndex;
    else if (!IsOpen()) status = kPageAcquireNoPageTree;
    else if (document_->get()->catalog->pages.root.number <= 0) status = kPageAcquireNoPageList;
    else if (static_cast<std::size_t>(nPageNumber) >= document_->get()->catalog->pages.items.size())
      status = kPageAcquireBadIndex;
    const PdfPageContent* content = nullptr;
    // The use stays counted until ReleasePage or the document closes.
    if (status == 0) status = document_->pages().Acquire(nPageNumber, &content);
    if (status != 0) {
      lastError_ = Status16(status);
      return nullptr;
    }
    VARIANT handle;
    handle.vt = vd::com::VT_BYREF;
    // The child receives the address of the page record in the document's own list, not a copy, so
    // it depends on that record staying where it is.
    handle.byref = document_->get()->catalog->pages.items[nPageNumber].get();
    page->put_PageObject(handle);
    // Detaching passes the one reference to the caller, who has to release the object. That
    // release is separate from ReleasePage, which gives back the counted use taken above.
    return page.detach();
  });
}
// Reaches the source through its COM interface, not by a cast, and then looks the address up among
// the live documents. The counted reference it returns keeps the source open for the whole page
// operation, even if the client's object lets go of it meanwhile.
std::shared_ptr<SharedDocument> CPDFDoc::SourceDocument(IDispatch* source) {
  vd::com::ComPtr<ICPDFDoc> doc;
  if (source == nullptr || vd::com::Failed(source->QueryInterface(IID_ICPDFDoc, doc.receive_void()))) return nullptr;
  VARIANT handle{};
  if (doc->get_DocumentObject(&handle) != S_OK || handle.vt != vd::com::VT_BYREF) return nullptr;
  auto shared = SharedDocument::Find(handle.byref);
  return shared && shared->IsOpen() ? shared : nullptr;
}

// Zeroes the last error after SourceDocument has run. This matters when a document is its own
// source, because get_DocumentObject then writes to the same lastError_.
VARIANT_BOOL CPDFDoc::PageOperation(const std::function<int()>& operation) {
  lastError_ = 0;
  return Guarded(lastError_, kFalse, [&] {
    const int status = operation();
    lastError_ = Status16(status);
    return Result(status == 0);
  });
}

VARIANT_BOOL CPDFDoc::InsertPages(LONG nInsertPageAfter, IDispatch* iPDDocSource, LONG nStartPage, LONG nNumPages,
                                  VARIANT_BOOL bBookmarks) {
  const auto source = SourceDocument(iPDDocSource);
  if (!IsOpen() || !source) return NotAvailable();
  return PageOperation([&] {
    const int status = PdfDocInsertPages(document_->get(), nInsertPageAfter, source->get(), nStartPage, nNumPages,
                                         bBookmarks != 0);
    // Reported only after success, or the shared document would shift pages that never moved. New
    // pages start one after the given page: inserting 3 after page 2 reports start 3 and count 3,
    // so the old page 3 becomes page 6. With -1 the start is 0, the front of the document.
    if (status == 0) document_->PagesInserted(nInsertPageAfter + 1, nNumPages);
    return status;
  });
}

VARIANT_BOOL CPDFDoc::ReplacePages(LONG nStartPage, IDispatch* iPDDocSource, LONG nStartSourcePage, LONG nNumPages,
                                   VARIANT_BOOL bMergeTextAnnotations) {
  const auto source = SourceDocument(iPDDocSource);
  if (!IsOpen() || !source) return NotAvailable();
  return PageOperation([&] {
    PdfPageOpResult result;
    const int status = PdfDocReplacePages(document_->get(), nStartPage, source->get(), nStartSourcePage, nNumPages,
                                          bMergeTextAnnotations != 0, &result);
    // The page count stays the same, so the shared document is told which range has new content
    // and not of a shift. The detached pages move into it, as they would otherwise be destroyed
    // with the local result.
    if (status == 0) document_->PagesReplaced(nStartPage, nNumPages, std::move(result.detached));
    return status;
  });
}

VARIANT_BOOL CPDFDoc::InsertWhitePage(LONG lPage, LONG lWidth, LONG lHeight) {
  return PageOperation([&] {
    // -1 is the lowest value allowed and puts the page at the front, since the new index is lPage
    // + 1. This test comes before the open check, so -2 gives kPdfInsertBadNumbers even on a
    // closed object.
    if (lPage < -1) return kPdfInsertBadNumbers;
    if (!IsOpen()) return kPdfDeleteNoCatalog;
    const int status = PdfDocInsertWhitePage(document_->get(), lPage, lWidth, lHeight);
    if (status == 0) document_->PagesInserted(lPage + 1, 1);
    return status;
  });
}

VARIANT_BOOL CPDFDoc::DeletePages(LONG lStartPage, LONG lEndPage) {
  return PageOperation([&] {
    PdfPageOpResult result;
    const int status = PdfDocDeletePages(IsOpen() ? document_->get() : nullptr, lStartPage, lEndPage, &result);
    // Both ends belong to the range, hence the + 1: deleting 4 to 6 removes 3 pages. As in
    // ReplacePages, the detached pages outlive this call in the shared document.
    if (status == 0) document_->PagesRemoved(lStartPage, lEndPage - lStartPage + 1, std::move(result.detached));
    return status;
  });
}
// The answer has three forms. A list of pages arrives as an array of VT_I4, a search that finds
// none returns true with VT_NULL, and a document with no pages returns false with last error 0 and
// leaves the caller's VARIANT alone.
VARIANT_BOOL CPDFDoc::GetColorPage(VARIANT* pvtPages, LONG lStartPage, LONG lNumPages) {
  lastError_ = 0;
  if (pvtPages == nullptr || lStartPage < 0) {
    lastError_ = Status16(kPdfColorBadArgument);
    return kFalse;
  }
  return Guarded(lastError_, kFalse, [&] {
    PdfDocument* doc = IsOpen() ? document_->get() : nullptr;
    int32_t total = 0;
    int status = PdfDocGetPageCount(doc, &total);
    if (status == 0 && total == 0) return kFalse;  // nothing to look at: no result, no error
    std::vector<int32_t> found;
    if (status == 0) status = PdfDocGetColorPages(doc, &document_->pages(), lStartPage, lNumPages, &found);
    if (status != 0) {
      lastError_ = Status16(status);
      return kFalse;
    }
    // Waits until the search has succeeded, so an earlier failure does not cost the caller the old
    // contents. Whatever the VARIANT held is released here, which means it must be initialised
    // before the call.
    vd::com::VariantClear(pvtPages);
    if (found.empty()) {
      pvtPages->vt = vd::com::VT_NULL;
      return kTrue;
    }
    vd::com::SAFEARRAY* array =
        vd::com::SafeArrayCreateVector(vd::com::VT_I4, 0, static_cast<vd::com::ULONG>(found.size()));
    void* data = nullptr;
    if (array == nullptr || vd::com::SafeArrayAccessData(array, &data) != S_OK) {
      // The array belongs to this method until it is stored in the VARIANT, so a failed access has
      // to destroy it here. The VARIANT was already cleared and stays so.
      if (array != nullptr) vd::com::SafeArrayDestroy(array);
      lastError_ = Status16(kColorArrayFailed);
      return kFalse;
    }
    std::copy(found.begin(), found.end(), static_cast<LONG*>(data));
    // Undoes the lock taken by SafeArrayAccessData. A SAFEARRAY that is still locked cannot be
    // destroyed, so the client could not free the result.
    vd::com::SafeArrayUnaccessData(array);
    pvtPages->vt = static_cast<vd::com::VARTYPE>(vd::com::VT_ARRAY | vd::com::VT_I4);
    // From here the VARIANT owns the array, and the client frees both with VariantClear.
    pvtPages->parray = array;
    return kTrue;
  });
}
IDispatch* CPDFDoc::GetAcroForm() {
  lastError_ = 0;
  if (!IsOpen()) {
    lastError_ = kNoPageTree;
    return nullptr;
  }
  return Guarded(lastError_, static_cast<IDispatch*>(nullptr), [&]() -> IDispatch* {
    auto form = CreateChild<ICPDFAcroForm>(CLSID_CPDFAcroForm, IID_ICPDFAcroForm);
    VARIANT handle;
    handle.vt = vd::com::VT_BYREF;
    handle.byref = document_->get();
    // The form is attached to the document through the same address hand-over that CPDFDoc objects
    // use. A form that was created but refuses the document is released on return, so the client
    // never receives one without a document.
    if (!form || form->put_DocumentObject(handle) != S_OK) {
      lastError_ = kFormChildNotCreated;
      return nullptr;
    }
    return form.detach();
  });
}
VARIANT_BOOL CPDFDoc::CreateThumbs(LONG nFirstPage, LONG nLastPage) {
  return PageOperation([&] {
    // The page cache of the shared document goes along with the document, so this call works on
    // the same pages() object that AcquirePage and ReleasePage count their uses in.
    return IsOpen() ? PdfRenderCreateThumbs(document_->get(), &document_->pages(), nFirstPage, nLastPage)
                    : kPdfThumbsNoDocument;
  });
}
VARIANT_BOOL CPDFDoc::GetText(BSTR DestinationFilePath, LONG nStartPage, LONG nPage) {
  lastError_ = 0;
  return Guarded(lastError_, kFalse, [&] {
    const auto path = AnsiFromBstr(DestinationFilePath);
    // Starting from the failure value means a missing or unconvertible path needs no branch of its
    // own. A closed document is tested first and so outranks a missing path.
    int status = 5;  // no path
    if (!IsOpen()) status = -112;
    else if (DestinationFilePath != nullptr && path) status = PdfDocGetText(document_->get(), &document_->pages(), *path, nStartPage, nPage);
    lastError_ = Status16(status);
    // Pages left out for their search flag leave the file written and the
    // call reports it (-5000).
    return Result(status == 0);
  });
}
VARIANT_BOOL CPDFDoc::GetImage(BSTR DestinationFolerPath, BSTR PrefixString, LONG nStartPage, LONG nPage) {
  lastError_ = 0;
  return Guarded(lastError_, kFalse, [&] {
    const auto folder = AnsiFromBstr(DestinationFolerPath);
    const auto prefix = AnsiFromBstr(PrefixString);
    int status = 5;  // folder or prefix missing
    if (!IsOpen()) status = -112;
    else if (DestinationFolerPath != nullptr && PrefixString != nullptr && folder && prefix)
      status = PdfDocGetImages(document_->get(), &document_->pages(), *folder, *prefix, nStartPage, nPage);
    lastError_ = Status16(status);
    return Result(status == 0);
  });
}
VARIANT_BOOL CPDFDoc::CheckPDF(LONG nStartPage, LONG nTotalPages, float fUnSupportedPDFVersion) {
  lastError_ = 0;
  return Guarded(lastError_, kFalse, [&] {
    const int status = IsOpen() ? PdfDocCheckSupport(document_->get(), &document_->pages(), nStartPage, nTotalPages,
                                                     fUnSupportedPDFVersion)
                                : -112;
    lastError_ = Status16(status);
    return Result(status == 0);
  });
}
VARIANT_BOOL CPDFDoc::ReleasePage(LONG nPageNumber) {
  lastError_ = 0;
  if (!IsOpen()) {
    lastError_ = kNoPageTree;
    return kFalse;
  }
  return Guarded(lastError_, kFalse, [&] {
    // Gives back a use that AcquirePage counted. Each successful AcquirePage needs its own call
    // here with the same page number, and releasing the page object does not take its place.
    const int status = document_->pages().Release(nPageNumber);
    lastError_ = Status16(status);
    return Result(status == 0);
  });
}
VARIANT_BOOL CPDFDoc::UnRegisterFonts(LONG lStartPage, LONG lEndPage) {
  return PageOperation([&] {
    // Gives back the fonts that drawing the pages on a printer pinned.
    if (!IsOpen()) return PdfFontUnregisterPages(nullptr, nullptr, nullptr, lStartPage, lEndPage);
    return PdfFontUnregisterPages(&document_->fonts(), document_->get(), &document_->pages(), lStartPage, lEndPage);
  });
}
VARIANT_BOOL CPDFDoc::OverlayPages(LONG nStartDestPage, LONG nEndDestPage, IDispatch* iPDDocSource, LONG nStartSrcPage,
                                   LONG nEndSrcPage) {
  const auto source = SourceDocument(iPDDocSource);
  if (!IsOpen() || !source) return NotAvailable();
  return PageOperation([&] {
    const int status = PdfDocOverlayPages(document_->get(), nStartDestPage, nEndDestPage, source->get(), nStartSrcPage,
                                          nEndSrcPage);
    // The pages keep their place and number, so this is reported as a replacement with nothing
    // detached. Destination pages 3 to 5 give a count of 3.
    if (status == 0) document_->PagesReplaced(nStartDestPage, nEndDestPage - nStartDestPage + 1, {});
    return status;
  });
}
// Creates the child and gives it this document's address. CPDFEncryption keeps only a weak
// reference, so the child does not hold the document open and stops working once the last holder
// closes it. The caller must have checked that a document is open.
IDispatch* CPDFDoc::EncryptionChild() {
  auto child = CreateChild<ICPDFEncryption>(CLSID_CPDFEncryption, IID_ICPDFEncryption);
  VARIANT handle;
  handle.vt = vd::com::VT_BYREF;
  handle.byref = document_->get();
  if (!child || child->put_DocObject(handle) != S_OK) {
    lastError_ = Status16(kPdfSecNoEncryptionObject);
    return nullptr;
  }
  return child.detach();
}

IDispatch* CPDFDoc::GetEncryption() {
  lastError_ = 0;
  if (!IsOpen()) {
    lastError_ = kNoPageTree;
    return nullptr;
  }
  // A document without encryption is no failure: null with last error 0.
  if (!EncryptionSet(document_->get())) return nullptr;
  return Guarded(lastError_, static_cast<IDispatch*>(nullptr), [&] { return EncryptionChild(); });
}

IDispatch* CPDFDoc::CreateEncryption(SHORT sEncryptionLevel, BSTR bstrUserPassword, BSTR bstrOwnerPassword,
                                     LONG lPermissionFlag) {
  lastError_ = 0;
  if (!IsOpen()) {
    lastError_ = kNoPageTree;
    return nullptr;
  }
  return Guarded(lastError_, static_cast<IDispatch*>(nullptr), [&]() -> IDispatch* {
    PdfDocument* doc = document_->get();
    int32_t p = 0;
    // Existing encryption is refused before anything else is looked at, so this call cannot
    // replace it. Otherwise the level and flags are translated into the permission word p, and a
    // bad pair stops the work before the document changes.
    int status = EncryptionSet(doc) ? kPdfSecAlreadyEncrypted : SecurityPFor(sEncryptionLevel, lPermissionFlag, &p);
    const auto user = AnsiFromBstr(bstrUserPassword);
    const auto owner = AnsiFromBstr(bstrOwnerPassword);
    if (status == 0 && (!user || !owner)) status = kPdfSecWrongPassword;
    // SecuritySetup takes the owner password before the user password, the reverse of this
    // method's parameters. Its last argument is a bit mask of the parts to set, built from
    // kPdfSecSet flags in CPDFEncryption; 15 turns on the four lowest bits.
    if (status == 0) status = SecuritySetup(doc, sEncryptionLevel, *owner, *user, p, 15);
    lastError_ = Status16(status);
    if (status != 0) return nullptr;
    IDispatch* child = EncryptionChild();
    // Rolls the new security back when no object can be returned, so a null result does not leave
    // the document encrypted. The status of the removal is dropped, and the last error still tells
    // that the child failed.
    if (child == nullptr) PdfSecRemove(doc->security.get());
    return child;
  });
}

VARIANT_BOOL CPDFDoc::RemoveEncryption() {
  lastError_ = 0;
  if (!IsOpen()) {
    lastError_ = kNoPageTree;
    return kFalse;
  }
  return Guarded(lastError_, kFalse, [&] {
    // Acts on the shared document, so other objects holding it see the change too, including
    // encryption objects handed out earlier.
    const int status = PdfSecRemove(document_->get()->security.get());
    lastError_ = Status16(status);
    return Result(status == 0);
  });
}

}  // namespace folvex::com
