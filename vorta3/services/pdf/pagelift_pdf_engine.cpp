/*
 * Counts pages and hands out page images through five functions looked up in a library loaded at
 * run time. Both constructors load it and then call Bind, which sets ready_; every count or render
 * checks that flag first. Each call opens the file, asks its question and closes it again through
 * OpenFile, so no handle lives between calls. RenderPage checks the sizes the library reports
 * before it allocates, then turns the rows over into the engine's bottom-up record.
 */
#include "vorta3/services/pdf/pagelift_pdf_engine.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/pdf/pdf_limits.h"

namespace vorta3 {

namespace {

constexpr std::string_view kPageliftName = "Pagelift.dll";

// Closes the one file Pagelift holds open when the call ends.
class OpenFile {
 public:
  // A handle of 0 means the file did not open; the callers test for it, and the destructor then
  // skips the close.
  OpenFile(decltype(&::OpenPDF) open, decltype(&::ClosePDF) close, const std::string& path)
      : close_(close), handle_(open(path.c_str())) {}
  ~OpenFile() {
    if (handle_ != 0) close_(handle_);
  }
  // A copy would close the same handle a second time, so copying is barred.
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int handle() const { return handle_; }

 private:
  decltype(&::ClosePDF) close_;
  int handle_;
};

}  // namespace

CPageliftPdfEngine::CPageliftPdfEngine() {
  std::string error;
  library_ = vd::platform::Library::Load(kPageliftName, &error);
  if (!library_) WriteAppLogS("CPageliftPdfEngine: %s", error.c_str());
  Bind();
}

CPageliftPdfEngine::CPageliftPdfEngine(const std::filesystem::path& folder) {
  library_ = vd::platform::Library::LoadFrom(folder, kPageliftName);
  Bind();
}

// ready_ becomes true only when all five functions are found, so the calls below need no null
// checks of their own. Without a library the pointers stay null and ready_ stays false.
void CPageliftPdfEngine::Bind() {
  capabilities_ = kPdfCanRead;
  lastError_ = kPdfStatusPagelift;
  if (!library_) return;
  openPdf_ = library_->Function<decltype(&::OpenPDF)>("OpenPDF");
  pageNumber_ = library_->Function<decltype(&::GetPDF_PageNumber)>("GetPDF_PageNumber");
  pageInfo_ = library_->Function<decltype(&::GetPDF_PageInfo)>("GetPDF_PageInfo");
  image_ = library_->Function<decltype(&::GetPDF_Image)>("GetPDF_Image");
  closePdf_ = library_->Function<decltype(&::ClosePDF)>("ClosePDF");
  ready_ = openPdf_ && pageNumber_ && pageInfo_ && image_ && closePdf_;
}

int CPageliftPdfEngine::GetPageCount(std::string_view file, std::string_view, std::string_view) {
  if (!ready_ || file.empty()) return 0;
  const OpenFile pdf(openPdf_, closePdf_, std::string(file));
  if (pdf.handle() == 0) return 0;
  const int count = pageNumber_(pdf.handle());
  // Zero and negative answers both become 0, the same result as a file that did not open.
  return count > 0 ? count : 0;
}

int CPageliftPdfEngine::RenderPage(std::string_view file, std::string_view, std::string_view, int page,
                                   PdfPageImage& image, int) {
  if (!ready_ || file.empty()) return 0;
  const OpenFile pdf(openPdf_, closePdf_, std::string(file));
  if (pdf.handle() == 0) return 0;
  pageNumber_(pdf.handle());  // Pagelift answers for pages only after this call
  PageliftPageInfo info{};
  // For page info and image data 0 means success, the reverse of the open call, where 0 means
  // failure.
  if (pageInfo_(pdf.handle(), page, &info) != 0) return 0;
  const int bpp = info.bits_per_pixel;
  if (bpp != 1 && bpp != 8 && bpp != 24) return 0;
  if (info.width <= 0 || info.height <= 0 || info.width > pdf::kMaxPageSidePixels ||
      info.height > pdf::kMaxPageSidePixels)
    return 0;
  // The library's own rows: trusted only where they agree with the size.
  const int line = PaddedLineBytes(info.width, bpp);
  // image_ gets no buffer length, so the reported size must be exactly rows times row bytes: 50
  // rows of 100 bytes must report 5000. The products are taken in 64 bits so that they cannot
  // wrap.
  if (line == 0 || info.bytes_per_row < line || info.image_bytes <= 0 ||
      static_cast<std::uint64_t>(info.bytes_per_row) * static_cast<std::uint64_t>(info.height) !=
          static_cast<std::uint64_t>(info.image_bytes))
    return 0;
  std::vector<std::uint8_t> buffer;
  // The page is built in a local record and moved out at the end, so a failure leaves the caller's
  // image untouched.
  PdfPageImage out;
  try {
    buffer.resize(static_cast<std::size_t>(info.image_bytes));
    out.pixels.resize(static_cast<std::size_t>(line) * static_cast<std::size_t>(info.height));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (image_(pdf.handle(), page, buffer.data()) != 0) return 0;
  out.size = sizeof(PdfPageImage);
  out.file = std::string(file.substr(0, pdf::kMaxRecordFileBytes));
  out.width = info.width;
  out.height = info.height;
  out.resolution = info.resolution;
  out.samples = bpp == 24 ? 3 : 1;
  out.bits = bpp == 1 ? 1 : 8;
  out.bytesPerLine = line;
  // Pagelift's rows run top-down; the record's bottom-up.
  for (int i = 0; i < info.height; ++i) {
    // With 3 rows, output row 0 comes from source row 2. Only line bytes are copied, which drops
    // extra padding at the end of the library's rows.
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(i) * line,
                buffer.data() + static_cast<std::size_t>(info.height - 1 - i) * info.bytes_per_row,
                static_cast<std::size_t>(line));
  }
  image = std::move(out);
  return 1;
}

int CPageliftPdfEngine::RenderPageRetry(std::string_view file, std::string_view user, std::string_view owner,
                                        int page, PdfPageImage& image, int) {
  return RenderPage(file, user, owner, page, image, 300);
}

}  // namespace vorta3
