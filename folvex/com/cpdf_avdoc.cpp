/*
 * Opens a document in the installed host's viewer window, prints it, and closes it with or without
 * saving. Open sets document_ and path_ only once the window is shown, and the other methods work
 * from them; path_ is what the host gets to close the frame and suggest a save name, and what a
 * print job starts with. SharedOf leads from the COM object to the shared document, whose page
 * cache and fonts printing uses. Every method but GetLastError resets lastError_ first, so
 * GetLastError reports on the latest of those calls.
 */
#include "folvex/com/cpdf_avdoc.h"

#include <algorithm>

#include "folvex/com/annot_drawing.h"
#include "folvex/com/ansi_strings.h"
#include "folvex/com/com_frame.h"
#include "folvex/com/doc_security.h"
#include "folvex/com/folvex_typelib.h"
#include "folvex/com/viewer_host.h"
#include "folvex/cos/security/sec_permissions.h"
#include "folvex/cos/status.h"
#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/render_page.h"
#include "platform/gdi/gdi.h"

namespace folvex::com {
namespace {

// Statuses of the viewer.
constexpr int16_t kPrintLastAboveCount = -500;
constexpr int16_t kPrintJobNotStarted = -501;
constexpr int16_t kPrintPageNotStarted = -502;
// Also given when no viewer host is installed to ask.
constexpr int16_t kPrintDialogCancelled = -503;
constexpr int16_t kPrintNoDocument = -504;
constexpr int16_t kPrintLastBelowFirst = -505;
constexpr int16_t kSaveDialogCancelled = -601;
constexpr int16_t kNoDocument = -602;
constexpr int16_t kFirstPageNotAcquired = -604;
constexpr int16_t kDocumentNotCreated = -605;
constexpr int16_t kPrintingDenied = -9007;

// The document is saved whole.
constexpr SHORT kSaveFull = 1;

using vd::com::S_FALSE;
using vd::com::S_OK;

SHORT LastErrorOf(ICPDFDoc* doc) {
  SHORT status = kFault;
  doc->GetLastError(&status);
  return status;
}

}  // namespace

const vd::com::InterfaceInfo& CPDFAVDoc::Interface() {
  using vd::com::Member;
  // Built once, on the first call. Automation clients may bind to the numeric ids, so an existing
  // member must keep its own.
  static const vd::com::MemberInfo members[] = {
      Member<&ICPDFAVDoc::Open>(1, "Open").Params("szFullPath szTempTitle"),
      Member<&ICPDFAVDoc::Close>(2, "Close").Params("bNoSave"),
      Member<&ICPDFAVDoc::PrintPages>(3, "PrintPages").Params("nFirstPage nLastPage nPSLevel bBinaryOk bShrinkToFit"),
      Member<&ICPDFAVDoc::GetPDDoc>(4, "GetPDDoc"),
      Member<&ICPDFAVDoc::GetAcroForm>(5, "GetAcroForm"),
      Member<&ICPDFAVDoc::GetLastError>(6, "GetLastError").Params("psVal"),
  };
  static const vd::com::InterfaceInfo info{"ICPDFAVDoc", IID_ICPDFAVDoc, "ICPDFAVDoc Interface", members,
                                                &FolvexTypeLib};
  return info;
}

// Asks the COM object for its handle and looks it up with SharedDocument::Find rather than casting
// it. The shared_ptr keeps the document alive while the caller uses it.
std::shared_ptr<SharedDocument> CPDFAVDoc::SharedOf(ICPDFDoc* document) {
  VARIANT handle;
  if (document == nullptr || document->get_DocumentObject(&handle) != S_OK || handle.vt != vd::com::VT_BYREF)
    return nullptr;
  return SharedDocument::Find(handle.byref);
}

VARIANT_BOOL CPDFAVDoc::Open(BSTR szFullPath, BSTR) {
  lastError_ = 0;
  if (szFullPath == nullptr) {
    lastError_ = kNullPath;
    return kFalse;
  }
  return Guarded(lastError_, kFalse, [&] {
    const auto path = AnsiFromBstr(szFullPath);
    if (!path) {
      lastError_ = kNullPath;
      return kFalse;
    }
    // A second Open lets go of the document opened before (its frame, which
    // other objects may show too, stays until it is closed).
    if (document_) {
      document_->Close();
      document_ = nullptr;
    }
    // The new document stays in a local pointer until everything has worked, so a failed return
    // lets go of it. The earlier one is already closed by then: after a failed second Open,
    // document_ is null.
    auto document = CreateChild<ICPDFDoc>(CLSID_CPDFDoc, IID_ICPDFDoc);
    if (!document) {
      lastError_ = kDocumentNotCreated;
      return kFalse;
    }
    if (!document->Open(szFullPath)) {
      lastError_ = LastErrorOf(document.get());
      return kFalse;
    }
    const std::shared_ptr<SharedDocument> shared = SharedOf(document.get());
    const PdfPageContent* first = nullptr;
    // Page 0 must load before a window appears. Only the check matters, so its use is given back
    // at once.
    if (!shared || shared->pages().Acquire(0, &first) != 0) {
      lastError_ = kFirstPageNotAcquired;
      return kFalse;
    }
    shared->pages().Release(0);
    // Without a window system to show it in, the viewer has failed.
    const auto host = PdfViewerHostInstalled();
    if (!host || host->ShowFrame(*path, shared) != 0) {
      lastError_ = kFault;
      return kFalse;
    }
    document_ = std::move(document);
    path_ = *path;
    return kTrue;
  });
}

VARIANT_BOOL CPDFAVDoc::Close(VARIANT_BOOL bNoSave) {
  lastError_ = 0;
  const auto host = PdfViewerHostInstalled();
  if (document_ && host) host->CloseFrame(path_);
  if (!document_) {
    lastError_ = kNoDocument;
    return kFalse;
  }
  return Guarded(lastError_, kFalse, [&] {
    // Any non-zero bNoSave asks for a name and saves there before closing; 0 closes without
    // asking.
    if (bNoSave != 0) {
      const auto name = host ? host->AskSaveName(path_) : std::nullopt;
      // A cancelled dialog or a failed save keeps the document open, so
      // nothing of it is lost.
      if (!name) {
        lastError_ = kSaveDialogCancelled;
        return kFalse;
      }
      BSTR target = BstrFromAnsi(*name);
      const VARIANT_BOOL saved = document_->Save(kSaveFull, target);
      vd::com::SysFreeString(target);
      if (!saved) {
        lastError_ = LastErrorOf(document_.get());
        return kFalse;
      }
    }
    document_->Close();
    document_ = nullptr;
    path_.clear();
    return kTrue;
  });
}

int CPDFAVDoc::PrintPage(SharedDocument& document, int32_t index, PdfViewerPrintJob& job) {
  namespace gdi = vd::gdi;
  PdfPageCache& pages = document.pages();
  const PdfPageContent* content = nullptr;
  // From here on errors go into status instead of returning early, so that the Release at the end
  // matches this Acquire.
  if (const int status = pages.Acquire(index, &content); status != 0) return status;
  int status = 0;
  const gdi::HDC hdc = job.StartPage();
  if (hdc == gdi::kNoHandle) {
    status = kPrintPageNotStarted;
  } else {
    const int saved = gdi::SaveDC(hdc);
    gdi::SetGraphicsMode(hdc, gdi::GM_ADVANCED);
    gdi::SetBkMode(hdc, gdi::TRANSPARENT);
    // The window and viewport extents take effect only in a scalable mapping mode, so the mode is
    // set before them.
    gdi::SetMapMode(hdc, gdi::MM_ANISOTROPIC);
    // The sheet in 1/20 points onto the printable area in printer dots.
    const int dpiX = std::max(gdi::GetDeviceCaps(hdc, gdi::LOGPIXELSX), 1);
    const int dpiY = std::max(gdi::GetDeviceCaps(hdc, gdi::LOGPIXELSY), 1);
    // A sheet 5100 dots wide at 600 dpi gives 5100 * 1440 / 600 = 12240 units, or 8.5 inches. The
    // product is taken in 64 bits because it can pass the int range, and the divisors are at least
    // 1.
    const int64_t sheetX = int64_t{gdi::GetDeviceCaps(hdc, gdi::PHYSICALWIDTH)} * 1440 / dpiX;
    const int64_t sheetY = int64_t{gdi::GetDeviceCaps(hdc, gdi::PHYSICALHEIGHT)} * 1440 / dpiY;
    gdi::SetWindowExtEx(hdc, static_cast<int>(std::min<int64_t>(sheetX, INT32_MAX)),
                        static_cast<int>(std::min<int64_t>(sheetY, INT32_MAX)), nullptr);
    gdi::SetViewportExtEx(hdc, gdi::GetDeviceCaps(hdc, gdi::HORZRES), gdi::GetDeviceCaps(hdc, gdi::VERTRES), nullptr);
    {
      // The block ends the borrowed drawing context before RestoreDC puts the printer's state
      // back.
      auto dc = PdfGdiRenderDc::Borrow(hdc);
      const PageAnnotDrawing annots(document.get(), *content, &pages.store());
      // The resolution goes in as a percentage of 72 dpi, multiplied first to keep precision: 600
      // * 100 / 72 = 833, where 600 / 72 * 100 would give 800.
      status = PdfRenderPage(document.get()->catalog->pages.items[index].get(), content, dc.get(), nullptr,
                             dpiX * 100 / 72, 0, nullptr, &document.fonts(), annots.annots());
    }
    gdi::RestoreDC(hdc, saved);
    // A page printed without an image it had no decoder for is still a
    // printed page: the job goes on.
    if (status == kPdfFilterUnknown) status = 0;
    // EndPage is called only for a page that rendered; its failure shares the status of a page
    // that did not start.
    if (status == 0 && !job.EndPage()) status = kPrintPageNotStarted;
  }
  pages.Release(index);
  return status;
}

VARIANT_BOOL CPDFAVDoc::PrintPages(LONG nFirstPage, LONG nLastPage, LONG, VARIANT_BOOL, VARIANT_BOOL) {
  lastError_ = 0;
  return Guarded(lastError_, kFalse, [&] {
    const auto document = SharedOf(document_.get());
    if (!document) {
      lastError_ = kPrintNoDocument;
      return kFalse;
    }
    // Checked before the range and the dialog, so a denied document gives -9007 whatever pages are
    // asked for.
    if (PermissionDenied(document->get(), ENCRYPTION_40_DENY_PRINT, ENCRYPTION_128_DENY_PRINT)) {
      lastError_ = kPrintingDenied;
      return kFalse;
    }
    // Pages count from 0. A last page equal to the count is taken as "to the
    // end" (callers pass the count itself): every page up to count - 1 is
    // printed; a last page past the count, or a range holding no page, is
    // refused.
    const LONG count = document_->GetNumPages();
    // With 3 pages, 0 to 3 prints pages 0, 1 and 2, while 0 to 4 gives -500. So does a first page
    // that is negative or not below the count, which also refuses a document without pages.
    if (nLastPage > count || nFirstPage < 0 || nFirstPage >= count) {
      lastError_ = kPrintLastAboveCount;
      return kFalse;
    }
    if (nLastPage < nFirstPage) {
      lastError_ = kPrintLastBelowFirst;
      return kFalse;
    }
    const auto host = PdfViewerHostInstalled();
    std::unique_ptr<PdfViewerPrintJob> job = host ? host->AskPrinter() : nullptr;
    if (!job) {
      lastError_ = kPrintDialogCancelled;
      return kFalse;
    }
    if (!job->Start(path_)) {
      lastError_ = kPrintJobNotStarted;
      return kFalse;
    }
    // A page that cannot be printed ends the job as failed: a print with
    // pages missing is not reported as done.
    for (LONG index = nFirstPage; index <= std::min<LONG>(nLastPage, count - 1); ++index) {
      if (const int status = PrintPage(*document, index, *job); status != 0) {
        job->Abort();
        lastError_ = Status16(status);
        return kFalse;
      }
      document_->UnRegisterFonts(index, index);
    }
    if (!job->End()) {
      lastError_ = kPrintJobNotStarted;
      return kFalse;
    }
    return kTrue;
  });
}

IDispatch* CPDFAVDoc::GetPDDoc() {
  lastError_ = 0;
  if (!document_) {
    lastError_ = kNoDocument;
    return nullptr;
  }
  // The caller gets a reference of its own to release; without this its Release would use up the
  // one document_ holds.
  document_->AddRef();
  return document_.get();
}

IDispatch* CPDFAVDoc::GetAcroForm() {
  lastError_ = 0;
  return Guarded(lastError_, static_cast<IDispatch*>(nullptr), [&]() -> IDispatch* {
    VARIANT handle;
    auto form = document_ ? CreateChild<ICPDFAcroForm>(CLSID_CPDFAcroForm, IID_ICPDFAcroForm) : nullptr;
    // The form is tied to the open document by its handle. Without a document form is null, so the
    // test stops before document_ is used; a form that cannot be created or refuses the handle
    // gives the same -602.
    if (!form || document_->get_DocumentObject(&handle) != S_OK || form->put_DocumentObject(handle) != S_OK) {
      lastError_ = kNoDocument;
      return nullptr;
    }
    // detach hands the reference to the caller; otherwise the local pointer would release the form
    // on return.
    return form.detach();
  });
}

HRESULT CPDFAVDoc::GetLastError(SHORT* psVal) { return ReportLastError(lastError_, psVal); }

}  // namespace folvex::com
