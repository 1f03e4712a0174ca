/*
 * Carries out PDF operations on whole files by driving a COM document library, and registers that
 * library's module when needed. An operation runs inside Guarded, makes its documents through
 * Documents, opens them with OpenDoc, works on them and, if it edits, ends with SaveDoc; the Retry
 * forms repeat a whole operation. Page numbers arrive counted from 1 and go to the library counted
 * from 0. Operations report failure as 0, and GetLastError hands out the status kept in
 * libStatus_, which a later success does not clear.
 */
#include "vorta3/services/pdf/com_pdf_engine.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <thread>
#include <vector>

#include "folvex/com/folvex_ids.h"
#include "platform/com/com_runtime.h"
#include "platform/gdi/gdi.h"
#include "platform/paths.h"
#include "platform/temp_file.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/pages/file_copy.h"
#include "vorta3/services/pdf/com_values.h"
#include "vorta3/services/pdf/pdf_limits.h"

namespace vorta3 {

using pdf::Bstr;
using pdf::IsTrue;

using folvex::com::ICPDFDoc;
using folvex::com::ICPDFPage;
using folvex::com::ICPDFPoint;
using vd::com::BstrToUtf8;
using vd::com::ScopedBstr;
namespace gdi = vd::gdi;

namespace {

constexpr vd::com::SHORT kSaveFull = 1;

// Whether a text taken from the file's Info dictionary begins with `prefix`.
bool BeginsWith(vd::com::BSTR text, std::string_view prefix) {
  if (text == nullptr) return false;
  return BstrToUtf8(text).starts_with(prefix);
}

// The file a page bitmap lies in when memory cannot hold it: a new file of
// the bitmap's size in the private temporary folder, removed when done with
// (after the bitmap mapped on it is deleted).
class BitmapFile {
 public:
  BitmapFile() = default;
  BitmapFile(const BitmapFile&) = delete;
  BitmapFile& operator=(const BitmapFile&) = delete;
  ~BitmapFile() {
    temp_.fd.Reset();
    if (!temp_.path.empty()) ::unlink(temp_.path.c_str());
  }
  // The file made with `bytes` bytes; false when it cannot be.
  bool Make(std::uint64_t bytes) {
    const auto folder = vd::platform::PrivateTempFolder();
    if (!folder) return false;
    auto temp = vd::platform::CreateTempFile(*folder, "DIB", ".tmp");
    if (!temp) return false;
    // Ownership passes to temp_ before the file is sized, so the destructor removes the file even
    // when ftruncate fails.
    temp_ = std::move(*temp);
    return ::ftruncate(temp_.fd.Get(), static_cast<off_t>(bytes)) == 0;
  }
  gdi::HANDLE32 Section() const { return static_cast<gdi::HANDLE32>(temp_.fd.Get()); }

 private:
  vd::platform::TempFile temp_;
};

}  // namespace

namespace {

std::filesystem::path FolvexModule() { return vd::platform::LibraryFolder() / "libFolvex.so"; }

// Whether the document class is registered with `module` as its server.
bool RegisteredTo(const std::filesystem::path& module) {
  vd::com::CLSID clsid{};
  if (vd::com::CLSIDFromProgID(u"Folvex.CPDFDoc", &clsid) != vd::com::S_OK) return false;
  const auto server = vd::com::KeyTree::ClassesRoot().GetString(
      vd::com::KeyPath(vd::com::KeyPath("CLSID", vd::com::GuidToString(clsid, true)), "InprocServer32"));
  std::error_code ec;
  // This compares the files themselves, so a link or another spelling of the path still matches.
  // With the error_code form, a server path that no longer exists gives false instead of throwing.
  return server && std::filesystem::equivalent(*server, module, ec);
}

}  // namespace

bool IsFolvexInstalled() {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FolvexModule(), ec)) return false;
  vd::com::CLSID clsid{};
  return vd::com::CLSIDFromProgID(u"Folvex.CPDFDoc", &clsid) == vd::com::S_OK;
}

bool RegisterFolvexWhenMissing() {
  const std::filesystem::path module = FolvexModule();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(module, ec)) return false;
  if (RegisteredTo(module)) return true;
  // The module stays loaded: the engine made next creates its classes.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    WriteAppLogS("Folvex: %s", ::dlerror());
    return false;
  }
  const auto reg = reinterpret_cast<vd::com::DllRegisterServerFn>(::dlsym(handle, "DllRegisterServer"));
  const vd::com::HRESULT done = reg != nullptr ? reg() : vd::com::E_FAIL;
  if (done != vd::com::S_OK) WriteAppLogD("Folvex: DllRegisterServer failed (0x%08x)", static_cast<int>(done));
  return done == vd::com::S_OK;
}

CComPdfEngine::CComPdfEngine()
    : sleep_([](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }),
      template_(vd::platform::ProgramFolder() / "empty.pdf") {
  capabilities_ = kPdfAllCapabilities;
  lastError_ = 0;
}

// Returns the HRESULT itself, so success is S_OK, which is 0, while an edit below answers 1 for
// success.
int CComPdfEngine::Initialize() {
  return static_cast<int>(vd::com::CoInitializeEx(nullptr, 0));
}

void CComPdfEngine::Uninitialize() { vd::com::CoUninitialize(); }

std::int16_t CComPdfEngine::GetLastError() {
  lastError_ = libStatus_;
  return lastError_;
}

// Gives a null pointer when a stage fails. Documents::Add stores it all the same and OpenDoc
// answers 0 for it, so the operations need no check of their own.
CComPdfEngine::Doc CComPdfEngine::NewDoc() {
  vd::com::ComPtr<vd::com::IUnknown> unknown;
  const vd::com::HRESULT made = vd::com::CoCreateInstance(folvex::com::CLSID_CPDFDoc, nullptr, vd::com::CLSCTX_ALL,
                                                          vd::com::IID_IUnknown, unknown.receive_void());
  if (made != vd::com::S_OK || !unknown) {
    WriteAppLogD("CComPdfEngine: CoCreateInstance failed (0x%08x)", static_cast<int>(made));
    return nullptr;
  }
  if (const vd::com::HRESULT ran = vd::com::OleRun(unknown.get()); ran != vd::com::S_OK) {
    WriteAppLogD("CComPdfEngine: OleRun failed (0x%08x)", static_cast<int>(ran));
    return nullptr;
  }
  Doc doc;
  if (unknown->QueryInterface(folvex::com::IID_ICPDFDoc, doc.receive_void()) != vd::com::S_OK) return nullptr;
  return doc;
}

void CComPdfEngine::ReadStatus(ICPDFDoc* doc) {
  vd::com::SHORT status = 0;
  if (doc != nullptr && doc->GetLastError(&status) == vd::com::S_OK) libStatus_ = status;
  else libStatus_ = kPdfStatusFailed;
}

void CComPdfEngine::ReadStatus(ICPDFPage* page) {
  vd::com::SHORT status = 0;
  if (page != nullptr && page->GetLastError(&status) == vd::com::S_OK) libStatus_ = status;
  else libStatus_ = kPdfStatusFailed;
}

int CComPdfEngine::Fail(std::int16_t status) {
  libStatus_ = status;
  return 0;
}

// Unwinding destroys the operation's Documents before a handler runs, so kPdfStatusFailed is
// stored after any status that closing them read, and stays the final one. Steps such as OpenDoc
// call Guarded too; an exception inside one becomes a 0 there, and the outer operation sees a
// plain failed step.
int CComPdfEngine::Guarded(const char* what, const std::function<int()>& steps) {
  try {
    return steps();
  } catch (const std::exception& e) {
    WriteAppLogSS("CComPdfEngine: %s: %s", what, e.what());
  } catch (...) {
    WriteAppLogS("CComPdfEngine: %s failed", what);
  }
  libStatus_ = kPdfStatusFailed;
  return 0;
}

// ---- steps -------------------------------------------------------------------

bool CComPdfEngine::PassesProducerGate(ICPDFDoc* doc) {
  // Either spelling in Creator is enough, and Producer is read only when Creator does not match.
  // The comparison is case-sensitive and looks at the start only, so whatever follows the prefix
  // does not matter.
  const ScopedBstr creatorKey = Bstr("Creator");
  const ScopedBstr creator(doc->GetInfo(creatorKey.get()));
  if (BeginsWith(creator.get(), "DIRURO") || BeginsWith(creator.get(), "Diruro")) return true;
  const ScopedBstr producerKey = Bstr("Producer");
  const ScopedBstr producer(doc->GetInfo(producerKey.get()));
  return BeginsWith(producer.get(), "Dozor Ezedirivuvor");
}

// Tries the file without a password first, so passwords given for an unprotected file go unused.
// Only kPdfStatusNeedsPassword leads to a second try, with one password: the owner's when given,
// otherwise the user's. A file the producer gate refuses is already open by then; the operation's
// Documents closes it.
int CComPdfEngine::OpenDoc(ICPDFDoc* doc, std::string_view file, std::string_view user, std::string_view owner) {
  if (doc == nullptr || file.empty()) return 0;
  return Guarded("OpenDoc", [&] {
    const ScopedBstr path = Bstr(file);
    if (!IsTrue(doc->Open(path.get()))) {
      ReadStatus(doc);
      if (libStatus_ != kPdfStatusNeedsPassword) return 0;
      const ScopedBstr password = Bstr(!owner.empty() ? owner : user);
      if (!IsTrue(doc->OpenSecure(path.get(), password.get()))) {
        ReadStatus(doc);
        return 0;
      }
    }
    if (!PassesProducerGate(doc)) return Fail(kPdfStatusNotOurs);
    return 1;
  });
}

// Runs from the destructor of Documents, after the operation's result is fixed: a failing close
// can change libStatus_ but not the value returned. Guarded matters here, because an exception
// leaving a destructor would end the program.
int CComPdfEngine::CloseDoc(ICPDFDoc* doc) {
  if (doc == nullptr) return 0;
  return Guarded("CloseDoc", [&] {
    if (IsTrue(doc->Close())) return 1;
    // A document that never opened fails to close with status 0; the
    // status of the open that failed stays the one the caller reads.
    vd::com::SHORT status = 0;
    if (doc->GetLastError(&status) == vd::com::S_OK && status == 0) return 0;
    ReadStatus(doc);
    return 0;
  });
}

int CComPdfEngine::SaveDoc(ICPDFDoc* doc, std::string_view file) {
  if (doc == nullptr || file.empty()) return 0;
  return Guarded("SaveDoc", [&] {
    const ScopedBstr path = Bstr(file);
    if (IsTrue(doc->Save(kSaveFull, path.get()))) return 1;
    ReadStatus(doc);
    return 0;
  });
}

// The page travels out through the captured variable, since Guarded returns only an int. Callers
// declare their page after their Documents, so it is released before its document is closed; keep
// that order.
CComPdfEngine::Page CComPdfEngine::AcquirePage(ICPDFDoc* doc, int index) {
  if (doc == nullptr) return nullptr;
  Page page;
  Guarded("AcquirePage", [&] {
    vd::com::ComPtr<vd::com::IDispatch> object =
        vd::com::ComPtr<vd::com::IDispatch>::Adopt(doc->AcquirePage(index));
    if (!object || object->QueryInterface(folvex::com::IID_ICPDFPage, page.receive_void()) != vd::com::S_OK) {
      page = nullptr;
      ReadStatus(doc);
      return 0;
    }
    return 1;
  });
  return page;
}

int CComPdfEngine::GetNumPages(ICPDFDoc* doc) {
  if (doc == nullptr) return 0;
  return Guarded("GetNumPages", [&] {
    const int count = doc->GetNumPages();
    if (count == 0) ReadStatus(doc);
    return count;
  });
}

int CComPdfEngine::DrawPageEx(gdi::HWND hwnd, gdi::HDC hdc, ICPDFPage* page, int x, int y, int zoom) {
  if (hdc == gdi::kNoHandle || page == nullptr) return 0;
  return Guarded("DrawPageEx", [&] {
    // 2000 logical units span `zoom` device pixels, so zoom 100 gives 20 units to a pixel and zoom
    // 200 gives 10. SetMapMode comes first because GDI ignores the extents in the fixed mapping
    // modes. The settings stay on hdc after the call.
    gdi::SetMapMode(hdc, gdi::MM_ANISOTROPIC);
    gdi::SetGraphicsMode(hdc, gdi::GM_ADVANCED);
    gdi::SetBkMode(hdc, gdi::TRANSPARENT);
    gdi::SetWindowExtEx(hdc, 2000, 2000, nullptr);
    const auto zoom16 = static_cast<std::int16_t>(zoom);
    gdi::SetViewportExtEx(hdc, zoom16, zoom16, nullptr);
    gdi::SetWindowOrgEx(hdc, 0, 0, nullptr);
    gdi::SetViewportOrgEx(hdc, 0, 0, nullptr);
    if (IsTrue(page->DrawEx(static_cast<vd::com::LONG>(hwnd), static_cast<vd::com::LONG>(hdc), nullptr,
                            static_cast<vd::com::SHORT>(x), static_cast<vd::com::SHORT>(y), zoom16)))
      return 1;
    ReadStatus(page);
    return 0;
  });
}

// 0 is an ordinary angle as well as the answer for a null page; the library's own failure value is
// -1, and that is what makes the status be read.
int CComPdfEngine::GetPageRotate(ICPDFPage* page) {
  if (page == nullptr) return 0;
  return Guarded("GetPageRotate", [&] {
    const int angle = page->GetRotate();
    if (angle == -1) ReadStatus(page);
    return angle;
  });
}

int CComPdfEngine::SetPageRotate(ICPDFPage* page, int angle) {
  if (page == nullptr) return 0;
  return Guarded("SetPageRotate", [&] {
    if (IsTrue(page->SetRotate(static_cast<vd::com::SHORT>(angle)))) return 1;
    ReadStatus(page);
    return 0;
  });
}

// Each attempt is a whole operation with fresh documents, so no open document carries over from a
// failed one. A result other than 1 counts as failure, and a pause follows each failure, the last
// included.
template <typename Attempt>
int CComPdfEngine::Retry(Attempt attempt) {
  for (int i = 0; i < pdf::kEditAttempts; ++i) {
    if (attempt() == 1) return 1;
    sleep_(pdf::kEditRetryPause);
  }
  return 0;
}

// ---- operations ------------------------------------------------------------------

int CComPdfEngine::GetPageCount(std::string_view file, std::string_view user, std::string_view owner) {
  pagesMissing_ = false;
  if (file.empty()) return Fail(kPdfStatusFailed);
  return Guarded("GetPageCount", [&] {
    Documents docs(*this);
    ICPDFDoc* doc = docs.Add();
    if (!OpenDoc(doc, file, user, owner)) return 0;
    const int count = GetNumPages(doc);
    vd::com::SHORT status = 0;
    // The library can return a positive count and still report missing pages. That status goes to
    // a local variable, so this check leaves libStatus_ alone. The flag holds until the next
    // GetPageCount resets it.
    pagesMissing_ = count > 0 && doc->GetLastError(&status) == vd::com::S_OK && status == kPdfStatusPagesMissing;
    return count;
  });
}

// Draws the page on a 24-bit bitmap and copies the bytes out. `image` is replaced only when
// everything worked; a failed call leaves it as it was.
int CComPdfEngine::RenderPage(std::string_view file, std::string_view user, std::string_view owner, int page,
                              PdfPageImage& image, int dpi) {
  if (file.empty()) return Fail(kPdfStatusFailed);
  return Guarded("RenderPage", [&] {
    Documents docs(*this);
    ICPDFDoc* doc = docs.Add();
    if (!OpenDoc(doc, file, user, owner)) return 0;
    const Page pdfPage = AcquirePage(doc, page - 1);
    if (!pdfPage) return 0;
    vd::com::SHORT x = 0, y = 0;
    {
      vd::com::ComPtr<vd::com::IDispatch> size = vd::com::ComPtr<vd::com::IDispatch>::Adopt(pdfPage->GetSize());
      vd::com::ComPtr<ICPDFPoint> point;
      if (!size || size->QueryInterface(folvex::com::IID_ICPDFPoint, point.receive_void()) != vd::com::S_OK) {
        ReadStatus(pdfPage.get());
        return 0;
      }
      point->get_x(&x);
      point->get_y(&y);
    }
    if (x <= 0 || y <= 0 || dpi <= 0) return Fail(kPdfStatusFailed);
    // The page size is in points, 72 to the inch, and the divisions truncate: 612 x 792 at 300 dpi
    // becomes 2550 x 3300 pixels with zoom 416. DIB lines are padded to four bytes, so 2550 * 3 =
    // 7650 becomes 7652.
    const int width = x * dpi / 72, height = y * dpi / 72, zoom = dpi * 100 / 72;
    const int line = PaddedLineBytes(width, 24);
    // Both factors are widened before multiplying, since the product may not fit an int.
    const std::uint64_t bytes = static_cast<std::uint64_t>(line) * static_cast<std::uint64_t>(height);
    if (line == 0 || height <= 0 || bytes > pdf::kMaxPageBitmapBytes) return Fail(kPdfStatusFailed);

    const gdi::HDC memory = gdi::CreateCompatibleDC(gdi::kNoHandle);
    if (memory == gdi::kNoHandle) return Fail(kPdfStatusFailed);
    gdi::BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up lines
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biSizeImage = static_cast<std::uint32_t>(bytes);
    void* bits = nullptr;
    BitmapFile backing;
    gdi::HBITMAP bitmap = gdi::CreateDIBSection(memory, &info, gdi::DIB_RGB_COLORS, &bits, gdi::kNoHandle, 0);
    // Memory cannot hold the bitmap: it is made on a file.
    if (bitmap == gdi::kNoHandle && backing.Make(bytes))
      bitmap = gdi::CreateDIBSection(memory, &info, gdi::DIB_RGB_COLORS, &bits, backing.Section(), 0);
    if (bitmap == gdi::kNoHandle || bits == nullptr) {
      gdi::DeleteDC(memory);
      return Fail(kPdfStatusFailed);
    }
    const gdi::HGDIOBJ previous = gdi::SelectObject(memory, bitmap);
    const gdi::RECT all{0, 0, width, height};
    // A page paints only its own marks; without this fill the bare parts would keep zero bytes,
    // which are black.
    gdi::FillRect(memory, &all, gdi::GetStockObject(gdi::WHITE_BRUSH));
    int result = DrawPageEx(gdi::kNoHandle, memory, pdfPage.get(), 0, 0, zoom);
    if (result == 1) {
      PdfPageImage out;
      out.size = sizeof(PdfPageImage);
      out.file = std::string(file.substr(0, pdf::kMaxRecordFileBytes));
      out.width = width;
      out.height = height;
      out.bytesPerLine = line;
      out.samples = 3;
      out.bits = 8;
      out.resolution = dpi;
      // Caught here and not left to Guarded, so that the bitmap and the device context are still
      // released when the copy does not fit in memory.
      try {
        const auto* from = static_cast<const std::uint8_t*>(bits);
        // The bytes are taken as the DIB holds them: bottom line first, blue before red in each
        // pixel, line padding included.
        out.pixels.assign(from, from + bytes);
        image = std::move(out);
      } catch (const std::bad_alloc&) {
        result = Fail(kPdfStatusFailed);
      }
    }
    // GDI does not delete a bitmap that is still selected into a device context, so the earlier
    // object goes back first.
    gdi::SelectObject(memory, previous);
    gdi::DeleteObject(bitmap);
    gdi::DeleteDC(memory);
    return result;
  });
}

// Halves the resolution after each failure while it stays above 72: a dpi of 300 tries 300, 150
// and 75, then stops. image.resolution tells which one succeeded. A dpi of 72 or less makes no
// attempt and returns 0.
int CComPdfEngine::RenderPageRetry(std::string_view file, std::string_view user, std::string_view owner, int page,
                                   PdfPageImage& image, int dpi) {
  int result = 0;
  for (int at = dpi; at > 72; at /= 2) {
    result = RenderPage(file, user, owner, page, image, at);
    if (result == 1) return 1;
  }
  return result;
}

// `after` and `first` count from 1, so an `after` of 3 reaches the library as 2. The source is not
// opened when the target fails to open, and SaveDoc is reached only when the insertion succeeded.
int CComPdfEngine::InsertPages(std::string_view target, std::string_view tUser, std::string_view tOwner, int after,
                               std::string_view source, std::string_view sUser, std::string_view sOwner, int first,
                               int count, int bookmarks) {
  if (target.empty() || source.empty()) return Fail(kPdfStatusFailed);
  return Guarded("InsertPages", [&] {
    Documents docs(*this);
    ICPDFDoc* doc = docs.Add();
    ICPDFDoc* from = docs.Add();
    if (!OpenDoc(doc, target, tUser, tOwner) || !OpenDoc(from, source, sUser, sOwner)) return 0;
    if (!IsTrue(doc->InsertPages(after - 1, from, first - 1, count, pdf::Flag(bookmarks)))) {
      ReadStatus(doc);
      return 0;
    }
    return SaveDoc(doc, target);
  });
}

int CComPdfEngine::InsertPagesRetry(std::string_view target, std::string_view tUser, std::string_view tOwner,
                                    int after, std::string_view source, std::string_view sUser,
                                    std::string_view sOwner, int first, int count, int bookmarks) {
  if (target.empty() || source.empty()) return 0;
  return Retry([&] { return InsertPages(target, tUser, tOwner, after, source, sUser, sOwner, first, count, bookmarks); });
}

// With first 2, firstSource 5 and count 3 the library gets 1, 4 and 3: pages 2 to 4 of the target
// give way to pages 5 to 7 of the source.
int CComPdfEngine::ReplacePages(std::string_view target, std::string_view tUser, std::string_view tOwner, int first,
                                std::string_view source, std::string_view sUser, std::string_view sOwner,
                                int firstSource, int count, int merge) {
  if (target.empty() || source.empty()) return Fail(kPdfStatusFailed);
  return Guarded("ReplacePages", [&] {
    Documents docs(*this);
    ICPDFDoc* doc = docs.Add();
    ICPDFDoc* from = docs.Add();
    if (!OpenDoc(doc, target, tUser, tOwner) || !OpenDoc(from, source, sUser, sOwner)) return 0;
    if (!IsTrue(doc->ReplacePages(first - 1, from, firstSource - 1, count,
                                  pdf::Flag(merge)))) {
      ReadStatus(doc);
      return 0;
    }
    return SaveDoc(doc, target);
  });
}

int CComPdfEngine::ReplacePagesRetry(std::string_view target, std::string_view tUser, std::string_view tOwner,
                                     int first, std::string_view source, std::string_view sUser,
                                     std::string_view sOwner, int firstSource, int count, int merge) {
  if (target.empty() || source.empty()) return 0;
  return Retry(
      [&] { return ReplacePages(target, tUser, tOwner, first, source, sUser, sOwner, firstSource, count, merge); });
}

int CComPdfEngine::DeletePages(std::string_view file, std::string_view user, std::string_view owner, int first,
                               int count) {
  if (file.empty()) return Fail(kPdfStatusFailed);
  return Guarded("DeletePages", [&] {
    Documents docs(*this);
    ICPDFDoc* doc = docs.Add();
    if (!OpenDoc(doc, file, user, owner)) return 0;
    // The library takes the first and last index, both included: first 3 and count 2 give 2 and 3,
    // which removes pages 3 and 4.
    if (!IsTrue(doc->DeletePages(first - 1, first - 1 + count - 1))) {
      ReadStatus(doc);
      return 0;
    }
    return SaveDoc(doc, file);
  });
}

// `rotation` replaces the page's own angle instead of adding to it, and a turn that fails does not
// stop the drawing.
int CComPdfEngine::DrawPage(std::string_view file, std::string_view user, std::string_view owner, int page,
                            gdi::HWND hwnd, gdi::HDC hdc, int x, int y, int zoom, int rotation) {
  if (file.empty()) return Fail(kPdfStatusFailed);
  return Guarded("DrawPage", [&] {
    Documents docs(*this);
    ICPDFDoc* doc = docs.Add();
    if (!OpenDoc(doc, file, user, owner)) return 0;
    const Page pdfPage = AcquirePage(doc, page - 1);
    if (!pdfPage) return 0;
    // The turn applies to this drawing only: nothing is saved.
    SetPageRotate(pdfPage.get(), rotation);
    return DrawPageEx(hwnd, hdc, pdfPage.get(), x, y, zoom);
  });
}

// Puts one source page into the target, saves, then turns that page and saves again. A new file
// starts as a copy of the template, whose page at index 0 is replaced. Otherwise the page goes in
// after index pagesInTarget - 1 and lands at index pagesInTarget, so that argument must be the
// target's page count for the new page to come last.
int CComPdfEngine::CreateFromPages(std::string_view target, int pagesInTarget, std::string_view source,
                                   std::string_view sUser, std::string_view sOwner, int sourcePage, int newFile,
                                   int angle) {
  // The names are compared as text. With equal names, a new file's template copy would overwrite
  // the source before it is read.
  if (target.empty() || source.empty() || target == source) return Fail(kPdfStatusFailed);
  return Guarded("CreateFromPages", [&] {
    if (newFile != 0 && !pages::CopyFileAtomically(template_, std::filesystem::path(target)))
      return Fail(kPdfStatusFailed);
    Documents docs(*this);
    ICPDFDoc* doc = docs.Add();
    ICPDFDoc* from = docs.Add();
    // Only the owning pointers change places; doc and from still point at the same objects.
    docs.Reverse();  // the source is closed first
    if (!OpenDoc(doc, target, "", "") || !OpenDoc(from, source, sUser, sOwner)) return 0;
    const int sourceIndex = sourcePage > 0 ? sourcePage - 1 : 0;
    const bool added = newFile != 0 ? IsTrue(doc->ReplacePages(0, from, sourceIndex, 1, vd::com::VARIANT_TRUE))
                                    : IsTrue(doc->InsertPages(pagesInTarget - 1, from, sourceIndex, 1,
                                                              vd::com::VARIANT_FALSE));
    if (!added) {
      ReadStatus(doc);
      return 0;
    }
    if (!SaveDoc(doc, target)) return 0;
    const Page page = AcquirePage(doc, newFile != 0 ? 0 : pagesInTarget);
    if (!page) return 0;
    auto turned = static_cast<std::int16_t>(GetPageRotate(page.get()) + angle);
    // `angle` adds to the angle the page brings along, and one full turn is taken off: 270 + 180 =
    // 450 becomes 90.
    if (turned >= 360) turned = static_cast<std::int16_t>(turned - 360);
    if (!SetPageRotate(page.get(), turned)) return 0;
    return SaveDoc(doc, target);
  });
}

}  // namespace vorta3
