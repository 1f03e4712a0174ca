/*
 * Serves a client's calls on one page of an open document: rotation, size and boxes, font saving,
 * drawing on a device context and copying to the clipboard. put_PageObject binds the object to a
 * page record; Page() then locks the weakly held document and finds that record before a method
 * works on it. Work that needs the page's content borrows it from the document's page cache
 * between Acquire and Release, using the index Page() has just confirmed. Engine statuses end up
 * in lastError_, and geometry goes back to the client as small value objects.
 */
#include "folvex/com/cpdf_page.h"

#include <algorithm>
#include <cmath>

#include "folvex/com/annot_drawing.h"
#include "folvex/com/ansi_strings.h"
#include "folvex/com/com_frame.h"
#include "folvex/com/com_limits.h"
#include "folvex/com/doc_security.h"
#include "folvex/com/folvex_typelib.h"
#include "folvex/com/page_geometry.h"
#include "folvex/com/page_thumbs.h"
#include "folvex/com/viewer_host.h"
#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/security/sec_permissions.h"
#include "folvex/render/render_clipboard.h"
#include "folvex/render/render_dc_gdi.h"
#include "folvex/render/render_page.h"
#include "folvex/resources/res_font_save.h"
#include "platform/gdi/gdi.h"
#include "platform/named_event.h"

namespace folvex::com {

using vd::com::S_FALSE;
using vd::com::S_OK;

namespace {


// Which permission words forbid which page edits.
constexpr int32_t kRotateDenied128 = ENCRYPTION_128_DENY_EDIT | ENCRYPTION_128_FORMFILL | ENCRYPTION_128_NOTES;
// DrawEx2's statuses and the control bit that asks for a cancel event.
constexpr int16_t kNoDeviceContext = -708;
constexpr int16_t kNoCancelEvent = -10001;
// Tested as a bit, so flags of 3 ask for the event as well. The flags also go to the renderer
// whole, with this bit still in them.
constexpr vd::com::ULONG kDrawWithCancelEvent = 2;

// The event name a DrawEx2 caller hands over in place of the update
// rectangle: a string whose length prefix and terminator agree, of at most
// the bound's characters. A null pointer, or an object of this module
// handed where the name belongs, is no name. (A pointer to any other
// object cannot be told from a string: the contract passes both there.)
std::optional<std::string> CancelEventName(IDispatch* updateRect) {
  // This test must come first: an object of this module has no string length in front of it, and
  // reading one there would give a meaningless number.
  if (updateRect == nullptr || vd::com::IsLiveObject(updateRect)) return std::nullopt;
  const auto text = reinterpret_cast<vd::com::BSTR>(updateRect);
  const vd::com::UINT bytes = vd::com::SysStringByteLen(text);
  // A name of 4 characters has 8 bytes, so its terminator is at index 4. An odd byte count cannot
  // be UTF-16. The bound is checked before the terminator is read, so a wild length cannot send
  // that read far beyond the pointer.
  if (bytes == 0 || bytes % 2 != 0 || bytes / 2 > limits::kMaxCancelEventNameChars) return std::nullopt;
  if (text[bytes / 2] != 0) return std::nullopt;
  return AnsiFromBstr(text);
}

// The settings a drawing changes on the caller's DC, put back when it ends,
// whether it drew or failed.
class DcSettings {
 public:
  // Must be built before the first change to the DC, because it records whatever is set at that
  // moment.
  explicit DcSettings(vd::gdi::HDC hdc) : hdc_(hdc) {
    namespace gdi = vd::gdi;
    graphicsMode_ = gdi::GetGraphicsMode(hdc);
    bkMode_ = gdi::GetBkMode(hdc);
    mapMode_ = gdi::GetMapMode(hdc);
    gdi::GetWindowExtEx(hdc, &windowExt_);
    gdi::GetViewportExtEx(hdc, &viewportExt_);
    gdi::GetWindowOrgEx(hdc, &windowOrg_);
    gdi::GetViewportOrgEx(hdc, &viewportOrg_);
  }
  ~DcSettings() {
    namespace gdi = vd::gdi;
    gdi::SetGraphicsMode(hdc_, graphicsMode_);
    gdi::SetBkMode(hdc_, bkMode_);
    // The mapping mode first: setting it resets the extents of fixed modes.
    gdi::SetMapMode(hdc_, mapMode_);
    // The window extent goes before the viewport extent because MM_ISOTROPIC fits the viewport to
    // the window extent already set. In the fixed mapping modes GDI ignores both calls.
    gdi::SetWindowExtEx(hdc_, windowExt_.cx, windowExt_.cy, nullptr);
    gdi::SetViewportExtEx(hdc_, viewportExt_.cx, viewportExt_.cy, nullptr);
    gdi::SetWindowOrgEx(hdc_, windowOrg_.x, windowOrg_.y, nullptr);
    gdi::SetViewportOrgEx(hdc_, viewportOrg_.x, viewportOrg_.y, nullptr);
  }
  // A copy would put the settings back a second time, at the end of its own scope.
  DcSettings(const DcSettings&) = delete;
  DcSettings& operator=(const DcSettings&) = delete;

 private:
  vd::gdi::HDC hdc_;
  int graphicsMode_ = 0;
  int bkMode_ = 0;
  int mapMode_ = 0;
  vd::gdi::SIZE windowExt_{};
  vd::gdi::SIZE viewportExt_{};
  vd::gdi::POINT windowOrg_{};
  vd::gdi::POINT viewportOrg_{};
};

// Same words as for rotation plus the assembly word, so a document may allow one of the two edits
// and refuse the other.
constexpr int32_t kCropDenied128 =
    ENCRYPTION_128_DENY_EDIT | ENCRYPTION_128_ASSEMBLY | ENCRYPTION_128_FORMFILL | ENCRYPTION_128_NOTES;

}  // namespace

const vd::com::InterfaceInfo& CPDFPage::Interface() {
  using vd::com::Member;
  using K = vd::com::MemberKind;
  // The mask on DrawEx2 has bit 2 set, which marks the third parameter, updateRect, counting from
  // 0. Each property's getter and putter share an id, and ids must stay as they are for clients
  // that bind by number.
  static const vd::com::MemberInfo members[] = {
      Member<&ICPDFPage::SetRotate>(2, "SetRotate").Params("sAngle"),
      Member<&ICPDFPage::GetSize>(3, "GetSize"),
      Member<&ICPDFPage::get_PageObject>(4, "PageObject", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFPage::put_PageObject>(4, "PageObject", K::kPropertyPut).Params("newVal"),
      Member<&ICPDFPage::DrawEx>(5, "DrawEx").Params("nHWND nHDC updateRect nXOrigin nYOrigin nZoom"),
      Member<&ICPDFPage::CopyToClipboard>(6, "CopyToClipboard").Params("boundRect nXOrigin nYOrogin nZoom"),
      Member<&ICPDFPage::GetBBox>(7, "GetBBox"),
      Member<&ICPDFPage::GetEMRRecord>(8, "GetEMRRecord").Params("emfStream"),
      Member<&ICPDFPage::GetEmbeddedFont>(9, "GetEmbeddedFont").Params("bstrFolderPath bstrPrefixString"),
      Member<&ICPDFPage::FreeEMRRecord>(10, "FreeEMRRecord").Params("bstrEMFAddress"),
      Member<&ICPDFPage::GetRotate>(11, "GetRotate"),
      Member<&ICPDFPage::GetLastError>(12, "GetLastError").Params("psVal"),
      Member<&ICPDFPage::GetCropBox>(13, "GetCropBox"),
      Member<&ICPDFPage::SetCropBox>(14, "SetCropBox").Params("pIRect"),
      // The update rectangle's place carries the cancel event's name.
      Member<&ICPDFPage::DrawEx2, uint64_t{1} << 2>(15, "DrawEx2", K::kMethod, "method DrawEx with Smoothing")
          .Params("nHWND nHDC updateRect nXOrigin nYOrigin nZoom uControlFlags"),
      Member<&ICPDFPage::get_DocObject>(16, "DocObject", K::kPropertyGet).Params("pVal"),
      Member<&ICPDFPage::put_DocObject>(16, "DocObject", K::kPropertyPut).Params("newVal"),
  };
  static const vd::com::InterfaceInfo info{"ICPDFPage", IID_ICPDFPage, "IICPDFPage Interface", members,
                                                &FolvexTypeLib};
  return info;
}

// Finds the bound record in the document's page list, or gives null. The record's address is what
// identifies the page; index_ is only a remembered position. Methods that use index_ must call
// this first, since it is corrected here.
PdfPage* CPDFPage::Page(std::shared_ptr<SharedDocument>* out) {
  auto document = document_.lock();
  if (!document || !document->IsOpen()) return nullptr;
  auto& items = document->get()->catalog->pages.items;
  if (record_ == nullptr) return nullptr;
  // The bounds are tested before the entry is compared. If the page was at index 5 and page index
  // 2 is removed, entry 5 is another page or past the end; the search then finds the record at 4
  // and stores that.
  if (index_ < 0 || static_cast<std::size_t>(index_) >= items.size() || items[index_].get() != record_) {
    const auto it = std::find_if(items.begin(), items.end(), [&](const auto& p) { return p.get() == record_; });
    // Tells a page that has left an open document from a document that is closed, which returned
    // earlier.
    detached_ = it == items.end();
    if (detached_) return nullptr;
    index_ = static_cast<int32_t>(it - items.begin());
  }
  PdfPage* page = items[index_].get();
  // Handing over the strong reference keeps the document, and the page in it, alive while the
  // caller works.
  if (out) *out = std::move(document);
  return page;
}

VARIANT_BOOL CPDFPage::SetRotate(SHORT sAngle) {
  lastError_ = 0;
  return Guarded(lastError_, kFalse, [&] {
    std::shared_ptr<SharedDocument> document;
    PdfPage* page = Page(&document);
    // document is set only when a page was found, so the page test has to stay in front of the
    // permission test.
    if (page && PermissionDenied(document->get(), ENCRYPTION_40_DENY_EDIT, kRotateDenied128)) {
      lastError_ = Status16(kPdfNotPermitted);
      return kFalse;
    }
    const int status = PdfPageSetRotate(page, sAngle);
    // The thumbnail shows the page at its former angle, so it is dropped once the new one is in
    // place. After a failure it still fits and is kept.
    if (status == 0) PdfPageDropThumb(document->get(), page);
    lastError_ = PageStatus(status);
    return Result(status == 0);
  });
}

// Returns -1 on failure, because 0 is a valid angle.
SHORT CPDFPage::GetRotate() {
  lastError_ = 0;
  int32_t angle = 0;
  const int status = PdfPageGetRotate(Page(), &angle);
  if (status != 0) {
    lastError_ = PageStatus(status);
    return -1;
  }
  return static_cast<SHORT>(angle);
}

// Common frame of the geometry getters: makes a value object, lets fill copy the page's numbers
// into it and returns it. notCreated is the code for an object that could not be made, and differs
// by caller. fill gets the page as found, which may be null, and its status decides the outcome.
template <typename I, typename Fill>
IDispatch* CPDFPage::Geometry(const vd::com::CLSID& clsid, const vd::com::IID& iid, SHORT notCreated, Fill&& fill) {
  lastError_ = 0;
  return Guarded(lastError_, static_cast<IDispatch*>(nullptr), [&]() -> IDispatch* {
    const PdfPage* page = Page();
    IDispatch* child =
        MakeGeometryChild<I>(lastError_, clsid, iid, notCreated, [&](I* made) { return fill(page, made); });
    // The code left by the helper is put through PageStatus, as the other methods do with theirs;
    // 0 is left alone.
    if (lastError_ != 0) lastError_ = PageStatus(lastError_);
    return child;
  });
}

// The point carries a size here and not a position: the first number goes in x, the second in y.
// The array starts as zeros, so the putters do not copy unset values if the read fails.
IDispatch* CPDFPage::GetSize() {
  return Geometry<ICPDFPoint>(CLSID_CPDFPoint, IID_ICPDFPoint, -707, [](const PdfPage* page, ICPDFPoint* point) {
    std::array<float, 2> size{};
    const int status = PdfPageGetSize(page, &size);
    point->put_x(Truncate16(size[0]));
    point->put_y(Truncate16(size[1]));
    return status;
  });
}

IDispatch* CPDFPage::GetBBox() {
  return Geometry<ICPDFRect>(CLSID_CPDFRect, IID_ICPDFRect, -704, [](const PdfPage* page, ICPDFRect* rect) {
    // The box comes in PDF order: left, bottom, right, top. For 0 0 612 792 the client sees Left
    // 0, bottom 0, right 612 and Top 792, so Top is the larger number, with y growing upwards.
    std::array<float, 4> box{};
    const int status = PdfPageGetVisibleBox(page, &box);
    rect->put_Left(Truncate16(box[0]));
    rect->put_bottom(Truncate16(box[1]));
    rect->put_right(Truncate16(box[2]));
    rect->put_Top(Truncate16(box[3]));
    return status;
  });
}

IDispatch* CPDFPage::GetCropBox() {
  return Geometry<ICPDFFloatRect>(CLSID_CPDFFloatRect, IID_ICPDFFloatRect, -709,
                                  [](const PdfPage* page, ICPDFFloatRect* rect) {
                                    // Same order as the visible box, but the floats are passed on
                                    // without narrowing, so SetCropBox can take the object back
                                    // with its exact values.
                                    std::array<float, 4> box{};
                                    const int status = PdfPageGetCropBox(page, &box);
                                    rect->put_fLeft(box[0]);
                                    rect->put_fBottom(box[1]);
                                    rect->put_fRight(box[2]);
                                    rect->put_fTop(box[3]);
                                    return status;
                                  });
}

HRESULT CPDFPage::SetCropBox(IDispatch* pIRect) {
  std::shared_ptr<SharedDocument> document;
  PdfPage* page = Page(&document);
  if (page && PermissionDenied(document->get(), ENCRYPTION_40_DENY_EDIT, kCropDenied128)) {
    lastError_ = Status16(kPdfNotPermitted);
    return S_FALSE;
  }
  lastError_ = 0;
  // Any object that offers ICPDFFloatRect is accepted, not just one from GetCropBox. A null
  // argument or another kind of object gives kFault before the page is changed.
  vd::com::ComPtr<ICPDFFloatRect> rect;
  if (pIRect == nullptr || vd::com::Failed(pIRect->QueryInterface(IID_ICPDFFloatRect, rect.receive_void()))) {
    lastError_ = kFault;
    return S_FALSE;
  }
  // Filled in the order GetCropBox unpacks; mixing the two up would swap sides without any error.
  std::array<float, 4> box{};
  rect->get_fLeft(&box[0]);
  rect->get_fBottom(&box[1]);
  rect->get_fRight(&box[2]);
  rect->get_fTop(&box[3]);
  const int status = PdfPageSetCropBox(page, box);
  lastError_ = PageStatus(status);
  return status == 0 ? S_OK : S_FALSE;
}

// Keeps the contract's 0, but never leaves the caller's out argument unset.
HRESULT CPDFPage::GetEMRRecord(BSTR* emfStream) {
  if (emfStream) *emfStream = nullptr;
  return S_OK;
}

// GetEMRRecord allocates nothing, so there is nothing to free; clearing the caller's pointer is
// all that is left to do.
HRESULT CPDFPage::FreeEMRRecord(BSTR* bstrEMFAddress) {
  if (bstrEMFAddress) *bstrEMFAddress = nullptr;
  return S_OK;
}

// Writes the page's embedded fonts to a folder, with file names built from the prefix. A negative
// result is an error and is also stored in lastError_; other results go back as the engine gave
// them.
LONG CPDFPage::GetEmbeddedFont(BSTR bstrFolderPath, BSTR bstrPrefixString) {
  lastError_ = 0;
  return Guarded(lastError_, LONG{-1}, [&]() -> LONG {
    std::shared_ptr<SharedDocument> document;
    if (!Page(&document)) {
      lastError_ = PageStatus(kPdfFontSaveNoPage);
      return kPdfFontSaveNoPage;
    }
    const auto folder = AnsiFromBstr(bstrFolderPath);
    const auto prefix = AnsiFromBstr(bstrPrefixString);
    int result = 0;
    // The folder is judged first, so a call with both strings missing reports the folder. An empty
    // string counts as missing, as does one that does not convert.
    if (!folder || folder->empty()) result = kPdfFontSaveNoFolder;
    else if (!prefix || prefix->empty()) result = kPdfFontSaveNoPrefix;
    else {
      // Its own use of the page for the call: the fonts are read from the
      // page's resources.
      PdfPageCache& pages = document->pages();
      const PdfPageContent* content = nullptr;
      // The content is borrowed and valid only up to Release. Release is paired with a successful
      // Acquire only, so the cache's bookkeeping stays balanced.
      result = pages.Acquire(index_, &content);
      if (result == 0) {
        result = PdfFontSaveEmbedded(content, document->get()->file.get(), *folder, *prefix);
        pages.Release(index_);
      }
    }
    if (result < 0) lastError_ = Status16(result);
    return result;
  });
}

HRESULT CPDFPage::GetLastError(SHORT* psVal) { return ReportLastError(lastError_, psVal); }

// With flags of 0 no cancel event is asked for, and updateRect is then not looked at.
VARIANT_BOOL CPDFPage::DrawEx(LONG nHWND, LONG nHDC, IDispatch* updateRect, SHORT nXOrigin, SHORT nYOrigin,
                              SHORT nZoom) {
  return DrawEx2(nHWND, nHDC, updateRect, nXOrigin, nYOrigin, nZoom, 0);
}

// Draws the page on the caller's device context. The window handle and the origins are unnamed
// since the drawing does not depend on them; the DC, zoom and flags decide it. Nothing is drawn
// until permission, DC and cancel event have all been checked.
VARIANT_BOOL CPDFPage::DrawEx2(LONG, LONG nHDC, IDispatch* updateRect, SHORT, SHORT, SHORT nZoom,
                               vd::com::ULONG uControlFlags) {
  return Guarded(lastError_, kFalse, [&]() -> VARIANT_BOOL {
    namespace gdi = vd::gdi;
    const auto hdc = static_cast<gdi::HDC>(nHDC);
    std::shared_ptr<SharedDocument> document;
    PdfPage* page = Page(&document);
    // Printing rights bind printers only; a screen shows any page.
    if (page != nullptr && gdi::GetDeviceCaps(hdc, gdi::TECHNOLOGY) == gdi::DT_RASPRINTER) {
      // Either axis above 150 dpi counts as high resolution: 150 by 150 does not, 300 by 150 does.
      // Such a printer must also pass the low-quality print test, which has only a 128-bit word;
      // the 40-bit argument is therefore 0.
      const bool highResolution =
          gdi::GetDeviceCaps(hdc, gdi::LOGPIXELSX) > 150 || gdi::GetDeviceCaps(hdc, gdi::LOGPIXELSY) > 150;
      if (PermissionDenied(document->get(), ENCRYPTION_40_DENY_PRINT, ENCRYPTION_128_DENY_PRINT) ||
          (highResolution && PermissionDenied(document->get(), 0, ENCRYPTION_128_LQPRINT))) {
        lastError_ = Status16(kPdfNotPermitted);
        return kFalse;
      }
    }
    lastError_ = 0;
    const gdi::DWORD type = gdi::GetObjectType(hdc);
    // Screen, printer and memory DCs pass. A metafile DC has another object type and is refused,
    // as is a handle that names no GDI object.
    if (hdc == gdi::kNoHandle || (type != gdi::OBJ_DC && type != gdi::OBJ_MEMDC)) {
      lastError_ = kNoDeviceContext;
      return kFalse;
    }
    // A named event lets another thread or process stop the drawing: it
    // goes on while the event stays set.
    std::optional<vd::platform::NamedEvent> event;
    if ((uControlFlags & kDrawWithCancelEvent) != 0) {
      // The event must already exist under this name. A bad name or a failed open ends the call
      // with -10001, since the caller asked for a drawing it could stop.
      if (const auto name = CancelEventName(updateRect)) event = vd::platform::NamedEvent::Open(*name);
      if (!event) {
        lastError_ = kNoCancelEvent;
        return kFalse;
      }
    }
    // The function refers to the local event, which is declared earlier and so outlives the token.
    // Without an event the token is empty and the renderer gets a null pointer in its place.
    const PdfCancelToken cancel(event ? std::function<bool()>([&event] { return event->IsSet(); })
                                      : std::function<bool()>());
    // This status stands when there is no page, so a call without one still ends in an error.
    int status = kPdfBadArgument;
    {
      // The braces matter: leaving them restores the caller's settings before the method returns,
      // on success and on failure alike.
      const DcSettings saved(hdc);
      // GDI accepts world transforms only in advanced graphics mode.
      gdi::SetGraphicsMode(hdc, gdi::GM_ADVANCED);
      gdi::SetBkMode(hdc, gdi::TRANSPARENT);
      if (page != nullptr) {
        PdfPageCache& pages = document->pages();
        const PdfPageContent* content = nullptr;
        status = pages.Acquire(index_, &content);
        if (status == 0) {
          auto dc = PdfGdiRenderDc::Borrow(hdc);
          // The annotation drawing is built from the borrowed content and the cache's store, so it
          // has to be made after Acquire and used before Release.
          const PageAnnotDrawing annots(document->get(), *content, &pages.store());
          status = PdfRenderPage(page, content, dc.get(), nullptr, nZoom, static_cast<int32_t>(uControlFlags),
                                 event ? &cancel : nullptr, &document->fonts(), annots.annots());
          pages.Release(index_);
        }
      }
    }
    if (status != 0) {
      lastError_ = PageStatus(status);
      return kFalse;
    }
    return Result(true);
  });
}
// Renders the given area of the page to the clipboard. Unlike the drawing methods, this one does
// pass the origins on to the engine.
VARIANT_BOOL CPDFPage::CopyToClipboard(IDispatch* boundRect, SHORT nXOrigin, SHORT nYOrogin, SHORT nZoom) {
  lastError_ = 0;
  return Guarded(lastError_, kFalse, [&]() -> VARIANT_BOOL {
    std::shared_ptr<SharedDocument> document;
    PdfPage* page = Page(&document);
    if (page != nullptr && PermissionDenied(document->get(), ENCRYPTION_40_DENY_COPY, ENCRYPTION_128_DENY_COPY)) {
      lastError_ = Status16(kPdfNotPermitted);
      return kFalse;
    }
    vd::com::ComPtr<ICPDFRect> rect;
    // The rectangle must offer ICPDFRect, the 16-bit kind; the float rectangle of GetCropBox
    // implements a different interface.
    if (boundRect == nullptr || vd::com::Failed(boundRect->QueryInterface(IID_ICPDFRect, rect.receive_void()))) {
      lastError_ = kFault;
      return kFalse;
    }
    PdfClipArea area;
    rect->get_Left(&area.left);
    rect->get_Top(&area.top);
    rect->get_right(&area.right);
    rect->get_bottom(&area.bottom);
    // Tested after the rectangle, so a call that lacks both reports kFault.
    if (page == nullptr) {
      lastError_ = PageStatus(kPdfPageNone);
      return kFalse;
    }
    PdfPageCache& pages = document->pages();
    const PdfPageContent* content = nullptr;
    int status = pages.Acquire(index_, &content);
    if (status == 0) {
      const PageAnnotDrawing annots(document->get(), *content, &pages.store());
      PdfLoadWindowModule();  // the clipboard's sink lives there
      status = PdfRenderToClipboard(page, content, area, nXOrigin, nYOrogin, nZoom, annots.annots());
      // Gives back the content taken above, after a failed rendering too. A failed Acquire skips
      // it.
      pages.Release(index_);
    }
    lastError_ = PageStatus(status);
    return Result(status == 0);
  });
}

HRESULT CPDFPage::get_PageObject(VARIANT* pVal) {
  // Looking the page up again means a record that has left the document is not handed out. The
  // address is only lent: the document still owns the page.
  PdfPage* page = Page();
  if (pVal == nullptr || page == nullptr) {
    lastError_ = -1007;
    return S_FALSE;
  }
  pVal->vt = vd::com::VT_BYREF;
  pVal->byref = page;
  return S_OK;
}

HRESULT CPDFPage::put_PageObject(VARIANT newVal) {
  // Only the address of a page of a live document is taken.
  int32_t index = -1;
  auto document = newVal.vt == vd::com::VT_BYREF ? SharedDocument::FindPage(newVal.byref, &index) : nullptr;
  if (!document) {
    lastError_ = -1007;
    return S_FALSE;
  }
  // The three members belong together and are set only after the lookup succeeds, so a refused put
  // keeps the former page. record_ serves for comparing addresses; Page() returns the pointer it
  // finds in the document's own list.
  document_ = document;
  index_ = index;
  record_ = static_cast<const PdfPage*>(newVal.byref);
  return S_OK;
}

HRESULT CPDFPage::get_DocObject(VARIANT* pVal) {
  auto document = document_.lock();
  // Needs only an open document, so it also answers when no page is bound.
  if (pVal == nullptr || !document || !document->IsOpen()) {
    lastError_ = kNoDocumentRecord;
    return S_FALSE;
  }
  pVal->vt = vd::com::VT_BYREF;
  pVal->byref = document->get();
  return S_OK;
}

HRESULT CPDFPage::put_DocObject(VARIANT newVal) {
  auto document = newVal.vt == vd::com::VT_BYREF ? SharedDocument::Find(newVal.byref) : nullptr;
  if (!document) {
    lastError_ = kNoDocumentRecord;
    return S_FALSE;
  }
  // Only the document changes, not the page binding. If the bound record is not in the new
  // document, Page() finds nothing until put_PageObject names a page there.
  document_ = document;
  return S_OK;
}

}  // namespace folvex::com
