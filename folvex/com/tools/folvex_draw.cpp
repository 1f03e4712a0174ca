// folvex_draw: one page of a PDF file, or every page, drawn into an image
// file through CPDFPage::DrawEx as the program's own viewer draws it: the
// visible box (crop box within the media box) turned by /Rotate, the
// document's font registry and the page's annotations, onto a DIB section
// of a memory DC like the screen's.
//
//   folvex_draw [-r dpi] [-p page|all] [-b 1|24|32] file.pdf out
//
// out ending in ".png" is written as PNG, anything else as binary PPM; with
// "-p all" out is a prefix and page n goes to out-n.ppm (or .png when the
// prefix ends in ".png", which is then left off). The exit status is 0 when
// every page drew, 1 when a page failed (its status is printed), 2 for a
// wrong command line.
#include <cairo.h>
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/com/cpdf_doc.h"
#include "folvex/com/cpdf_page.h"
#include "folvex/cos/document/document.h"
#include "folvex/com/folvex_ids.h"
#include "folvex/com/folvex_interfaces.h"
#include "folvex/render/render_setup.h"
#include "platform/decimal_text.h"
#include "platform/com/com_types.h"
#include "platform/gdi/gdi.h"

namespace {

namespace gdi = vd::gdi;
namespace com = vd::com;
using folvex::com::ICPDFDoc;
using folvex::com::ICPDFPage;

constexpr int kMaxDpi = 2400;
// Pixels on a side the tool draws at most: larger pages are refused.
constexpr double kMaxSide = 30000;

struct Options {
  int dpi = 100;
  int page = 1;  // 1-based; 0 for every page
  int bits = 24;
  std::string file, out;
};

bool ParseInt(std::string_view text, int* value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc{} && end == text.data() + text.size();
}

bool ParseArgs(int argc, char** argv, Options* o) {
  std::vector<std::string_view> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if ((a == "-r" || a == "-p" || a == "-b") && i + 1 < argc) {
      const std::string_view v = argv[++i];
      if (a == "-r" && !(ParseInt(v, &o->dpi) && o->dpi > 0 && o->dpi <= kMaxDpi)) return false;
      if (a == "-p" && v == "all") {
        o->page = 0;
      } else if (a == "-p" && !(ParseInt(v, &o->page) && o->page > 0)) {
        return false;
      }
      if (a == "-b" && !(ParseInt(v, &o->bits) && (o->bits == 1 || o->bits == 24 || o->bits == 32))) return false;
    } else {
      rest.push_back(a);
    }
  }
  if (rest.size() != 2) return false;
  o->file = rest[0];
  o->out = rest[1];
  return true;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Pixels as 0xRRGGBB, row by row from the top.
struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;
};

bool WritePng(const Image& img, const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, img.w, img.h);
  bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
  if (ok) {
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < img.h; ++y) {
      std::memcpy(data + static_cast<size_t>(y) * stride, &img.rgb[static_cast<size_t>(y) * img.w],
                  static_cast<size_t>(img.w) * 4);
    }
    cairo_surface_mark_dirty(s);
    ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  }
  cairo_surface_destroy(s);
  return ok;
}

// Pixel x on, one by one: blue, green, red (and a fourth byte when Step is
// 4) as red, green, blue.
template <size_t Step>
void SwapToRgbFrom(int x, const uint8_t* from, unsigned char* to, int n) {
  for (; x < n; ++x, to += 3, from += Step) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen bytes are turned at a time with one byte shuffle (five pixels of
// three bytes, or four of four): what the compiler makes of the plain loop
// took three times as long, and this pass runs over every pixel of every
// page written. Each step reads and stores sixteen bytes, reaching into
// pixel x + 5 (stored again by the steps after), so the steps stop while
// that pixel is in the row and the rest go one by one.
template <size_t Step>
__attribute__((target("ssse3"))) void SwapToRgbShuffled(const uint8_t* from, unsigned char* to, int n) {
  static_assert(Step == 3 || Step == 4);
  constexpr int kPixels = Step == 3 ? 5 : 4;
  const __m128i order = Step == 3 ? _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15)
                                  : _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, 15, 15, 15, 15);
  int x = 0;
  for (; x + 6 <= n; x += kPixels, from += kPixels * Step, to += kPixels * 3) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(v, order));
  }
  SwapToRgbFrom<Step>(x, from, to, n);
}
#endif

// n pixels of blue, green, red (and a fourth byte when Step is 4) as red,
// green, blue, with the byte shuffle where the processor has one.
template <size_t Step>
void SwapToRgb(const uint8_t* from, unsigned char* to, int n) {
#if defined(__x86_64__) || defined(__i386__)
  static const bool shuffles = __builtin_cpu_supports("ssse3");
  if (shuffles) {
    SwapToRgbShuffled<Step>(from, to, n);
    return;
  }
#endif
  SwapToRgbFrom<Step>(0, from, to, n);
}

// The red, green and blue bytes of the eight pixels of each byte of a
// 1-bit row (its high bit first; 1 white).
const std::array<std::array<uint8_t, 24>, 256>& MonoToRgb() {
  static const auto table = [] {
    std::array<std::array<uint8_t, 24>, 256> t{};
    for (size_t byte = 0; byte < t.size(); ++byte) {
      for (size_t bit = 0; bit < 8; ++bit) {
        const uint8_t v = (byte >> (7 - bit) & 1) != 0 ? 0xFF : 0;
        t[byte][bit * 3] = t[byte][bit * 3 + 1] = t[byte][bit * 3 + 2] = v;
      }
    }
    return t;
  }();
  return table;
}

// A memory DC like the screen's with a white DIB section of the given depth
// selected, mapped as the program's viewer maps it (twentieths of a point
// to pixels at dpi). The section is made once and serves page after page of
// its size, each on a fresh DC, as a viewer keeps its offscreen bitmap.
class PageSurface {
 public:
  PageSurface(int w, int h, int bits) : w_(w), h_(h), bits_(bits) {
    dc_ = gdi::CreateCompatibleDC(gdi::kNoHandle);
    gdi::BITMAPINFO info{};
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down: rows are read out in the order they lie
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<uint16_t>(bits);
    info.bmiColors[1] = {0xFF, 0xFF, 0xFF, 0};  // 1 bit: 0 black, 1 white
    bitmap_ = gdi::CreateDIBSection(dc_, &info, gdi::DIB_RGB_COLORS, &pixels_, gdi::kNoHandle, 0);
  }
  ~PageSurface() {
    Release();
    if (bitmap_ != gdi::kNoHandle) gdi::DeleteObject(bitmap_);
  }
  PageSurface(const PageSurface&) = delete;
  PageSurface& operator=(const PageSurface&) = delete;

  bool Fits(int w, int h, int bits) const { return w == w_ && h == h_ && bits == bits_; }
  // A fresh DC on the section, all white, mapped for dpi.
  void Start(int dpi) {
    Release();
    dc_ = gdi::CreateCompatibleDC(gdi::kNoHandle);
    if (!ok()) return;
    previous_ = gdi::SelectObject(dc_, bitmap_);
    if (!white_) {
      const gdi::RECT all{0, 0, w_, h_};
      gdi::FillRect(dc_, &all, gdi::GetStockObject(gdi::WHITE_BRUSH));
    }
    white_ = false;
    gdi::SetMapMode(dc_, gdi::MM_ANISOTROPIC);
    gdi::SetWindowExtEx(dc_, 72 * 20, 72 * 20, nullptr);
    gdi::SetViewportExtEx(dc_, dpi, dpi, nullptr);
  }

  bool ok() const { return pixels_ != nullptr; }
  gdi::HDC dc() const { return dc_; }

  // Row y (from the top) as red, green and blue bytes.
  void RgbRow(int y, unsigned char* to) const {
    const uint8_t* row = Row(y);
    if (bits_ == 1) {
      // Eight pixels a byte of the row, their 24 bytes looked up at once:
      // a bit at a time, this pass took a third of a black-and-white run.
      const auto& eight = MonoToRgb();
      int x = 0;
      for (; x + 8 <= w_; x += 8, to += 24) std::memcpy(to, eight[row[x / 8]].data(), 24);
      for (; x < w_; ++x, to += 3) to[0] = to[1] = to[2] = (row[x / 8] >> (7 - x % 8) & 1) != 0 ? 0xFF : 0;
    } else if (bits_ == 24) {
      SwapToRgb<3>(row, to, w_);
    } else {
      SwapToRgb<4>(row, to, w_);
    }
  }

  // The pixels as a binary PPM. A colour section's rows are made white
  // again as they are read, while they are at hand, so that the next page
  // starts on white without another pass over them.
  bool WritePpm(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w_, h_);
    // Rows are converted into about a megabyte at a time and written at
    // once: a page is megabytes, a row a few kilobytes.
    const size_t line = static_cast<size_t>(w_) * 3, stride = RowBytes();
    const int rowsAtOnce = static_cast<int>(std::max<size_t>(1, (size_t{1} << 20) / line));
    std::vector<unsigned char> out(line * static_cast<size_t>(std::min(rowsAtOnce, h_)));
    bool ok = true;
    for (int y0 = 0; y0 < h_ && ok; y0 += rowsAtOnce) {
      const int rows = std::min(rowsAtOnce, h_ - y0);
      for (int y = y0; y < y0 + rows; ++y) {
        // The rows ahead are asked for while this one is turned.
        if (y + 3 < h_) {
          const uint8_t* ahead = Row(y + 3);
          for (size_t at = 0; at < stride; at += 64) __builtin_prefetch(ahead + at);
        }
        RgbRow(y, out.data() + static_cast<size_t>(y - y0) * line);
        if (bits_ != 1) std::memset(Row(y), 0xFF, static_cast<size_t>(w_) * static_cast<size_t>(bits_ / 8));
      }
      const size_t bytes = line * static_cast<size_t>(rows);
      ok = std::fwrite(out.data(), 1, bytes, f) == bytes;
    }
    white_ = bits_ != 1 && ok;
    return std::fclose(f) == 0 && ok;
  }

  Image Pixels() const {
    Image img{w_, h_, std::vector<uint32_t>(static_cast<size_t>(w_) * h_)};
    std::vector<unsigned char> row(static_cast<size_t>(w_) * 3);
    for (int y = 0; y < h_; ++y) {
      RgbRow(y, row.data());
      uint32_t* to = &img.rgb[static_cast<size_t>(y) * w_];
      for (int x = 0; x < w_; ++x) to[x] = uint32_t{row[3 * x]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x + 2];
    }
    return img;
  }

 private:
  void Release() {
    if (previous_ != gdi::kNoHandle) gdi::SelectObject(dc_, previous_);
    previous_ = gdi::kNoHandle;
    if (dc_ != gdi::kNoHandle) gdi::DeleteDC(dc_);
    dc_ = gdi::kNoHandle;
  }
  // Row y from the top.
  uint8_t* Row(int y) const { return static_cast<uint8_t*>(pixels_) + static_cast<size_t>(y) * RowBytes(); }
  size_t RowBytes() const { return (static_cast<size_t>(w_) * bits_ + 31) / 32 * 4; }

  int w_, h_, bits_;
  gdi::HDC dc_ = gdi::kNoHandle;
  gdi::HBITMAP bitmap_ = gdi::kNoHandle;
  gdi::HGDIOBJ previous_ = gdi::kNoHandle;
  void* pixels_ = nullptr;
  bool white_ = false;  // every pixel is white already
};

// Draws the page (0-based) and writes it; prints why when it fails. The
// page object is attached to the page record through its PageObject
// property, as a client holding the document's record does, so the tool
// needs no class registration.
bool DrawPage(const folvex::PdfDocument& record, int index, const Options& o, const std::string& out,
              std::unique_ptr<PageSurface>* surface) {
  com::ComPtr<ICPDFPage> page;
  com::VARIANT handle{};
  handle.vt = com::VT_BYREF;
  handle.byref = record.catalog->pages.items[static_cast<size_t>(index)].get();
  if (folvex::com::CPDFPage::Create(nullptr, folvex::com::IID_ICPDFPage, page.receive_void()) != com::S_OK ||
      page->put_PageObject(handle) != com::S_OK) {
    std::fprintf(stderr, "page %d: no page object\n", index + 1);
    return false;
  }
  const auto* pdfPage = static_cast<const folvex::PdfPage*>(handle.byref);
  folvex::PdfBox box;
  if (pdfPage == nullptr || folvex::PdfRenderPageBox(*pdfPage, &box) != 0) {
    std::fprintf(stderr, "page %d: no visible box\n", index + 1);
    return false;
  }
  double wPt = box.urx - box.llx, hPt = box.ury - box.lly;
  if (pdfPage->rotate == 90 || pdfPage->rotate == 270) std::swap(wPt, hPt);
  // Whole pixels covering the box, as other PDF rasterisers size pages.
  const double wPx = std::ceil(wPt * o.dpi / 72 - 0.001), hPx = std::ceil(hPt * o.dpi / 72 - 0.001);
  if (!(wPx >= 1 && hPx >= 1 && wPx <= kMaxSide && hPx <= kMaxSide)) {
    std::fprintf(stderr, "page %d: %s x %s pixels is no drawable size\n", index + 1,
                 vd::platform::FormatGeneral(wPx).c_str(), vd::platform::FormatGeneral(hPx).c_str());
    return false;
  }
  const int w = static_cast<int>(wPx), h = static_cast<int>(hPx);
  if (!*surface || !(*surface)->Fits(w, h, o.bits)) {
    surface->reset();  // the last page's section goes before the next is made
    *surface = std::make_unique<PageSurface>(w, h, o.bits);
  }
  PageSurface& s = **surface;
  s.Start(o.dpi);
  if (!s.ok()) {
    std::fprintf(stderr, "page %d: no surface\n", index + 1);
    return false;
  }
  const int zoom = static_cast<int>(std::lround(o.dpi * 100.0 / 72));
  const bool drawn = page->DrawEx(0, static_cast<com::LONG>(s.dc()), nullptr, 0, 0,
                                  static_cast<com::SHORT>(std::min(zoom, 0x7FFF))) != 0;
  if (!drawn) {
    com::SHORT status = 0;
    page->GetLastError(&status);
    std::fprintf(stderr, "page %d: drawing failed (status %d)\n", index + 1, status);
  }
  if (!(EndsWith(out, ".png") ? WritePng(s.Pixels(), out) : s.WritePpm(out))) {
    std::fprintf(stderr, "%s: not written\n", out.c_str());
    return false;
  }
  return drawn;
}

int Run(const Options& o) {
  com::ComPtr<ICPDFDoc> doc;
  if (folvex::com::CPDFDoc::Create(nullptr, folvex::com::IID_ICPDFDoc, doc.receive_void()) != com::S_OK) return 1;
  const com::ScopedBstr path(com::BstrFromUtf8(o.file));
  if (doc->Open(path.get()) == 0) {
    com::SHORT status = 0;
    doc->GetLastError(&status);
    std::fprintf(stderr, "%s: not opened (status %d)\n", o.file.c_str(), status);
    return 1;
  }
  com::VARIANT handle{};
  if (doc->get_DocumentObject(&handle) != com::S_OK || handle.vt != com::VT_BYREF || handle.byref == nullptr) {
    doc->Close();
    return 1;
  }
  const auto& record = *static_cast<const folvex::PdfDocument*>(handle.byref);
  const int count = doc->GetNumPages();
  if (o.page > count) {
    std::fprintf(stderr, "%s has %d pages\n", o.file.c_str(), count);
    doc->Close();
    return 1;
  }
  bool ok = true;
  std::unique_ptr<PageSurface> surface;
  if (o.page > 0) {
    ok = DrawPage(record, o.page - 1, o, o.out, &surface);
  } else {
    const bool png = EndsWith(o.out, ".png");
    const std::string prefix = png ? o.out.substr(0, o.out.size() - 4) : o.out;
    for (int i = 0; i < count; ++i) {
      ok = DrawPage(record, i, o, prefix + "-" + std::to_string(i + 1) + (png ? ".png" : ".ppm"), &surface) && ok;
    }
  }
  doc->Close();
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, &o)) {
    std::fprintf(stderr, "usage: folvex_draw [-r dpi] [-p page|all] [-b 1|24|32] file.pdf out(.png|.ppm)\n");
    return 2;
  }
  return Run(o);
}
