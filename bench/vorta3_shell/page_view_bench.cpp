// The page view and the thumbnail strip against Qt and libtiff doing the same
// work: fitting a 300 dpi A4 page (1-bit and 24-bit) into a 1280 x 800
// window against QImage::scaled with smoothing (our view also averages when
// it shrinks), and the first screen of thumbnails of a 500-page G4 TIFF file
// against libtiff reading those pages and QImage::scaled making the
// thumbnails; and the thumbnail pane itself as a whole process (counting,
// listing and drawing the items in view of an 800-pixel pane) against
// ImageMagick's convert -thumbnail 80x100 of the same pages.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/paired_runs.h"
#include "vorta3/app/shell/kit_startup.h"
#include "vorta3/app/shell/page_zoom.h"
#include "vorta3/app/views/page_painter.h"
#include "vorta3/app/views/thumbnail_model.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pages/output_files.h"

namespace {

using namespace vorta3;

constexpr int kWidth = 2480, kLength = 3508;  // A4 at 300 dpi
constexpr int kThumbPages = 500;
constexpr int kFirstScreen = 7;               // thumbnails an 800-pixel strip shows
const QSize kWindow(1280, 800);

struct Kit {
  Kit() { StartImagingKit(objects, services); }
  ~Kit() { StopImagingKit(objects, services, false); }
  KitAppObjects objects;
  KitStartupServices services;
};

// Text-like content: lines of letter-sized outlines inside the margins, with
// words and paragraph gaps, so G4 compresses it as it compresses a letter.
bool Ink(int x, int y) {
  if (x < 200 || x >= 2280 || y < 250 || y >= 3250) return false;
  const int line = y / 50, row = y % 50, cell = x / 24, column = x % 24;
  if (row >= 30 || column >= 16 || line % 12 == 11) return false;
  if ((cell * 7 + line * 13) % 9 == 0) return false;  // a space between words
  return column < 3 || column >= 13 || row < 3 || row >= 27;
}

QImage SourceImage(bool colour) {
  QImage image(kWidth, kLength, colour ? QImage::Format_RGB888 : QImage::Format_Mono);
  if (!colour) {
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
  }
  for (int y = 0; y < kLength; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (colour)
        image.setPixel(x, y, Ink(x, y) ? qRgb(20 + x % 40, 30, 90) : qRgb(250, 248, 240 - y % 8));
      else
        image.setPixel(x, y, Ink(x, y) ? 1 : 0);
    }
  return image;
}

// The same pixels as a kit page.
PIXM_PAGE PageOf(const QImage& image, bool colour) {
  PIXM_PAGE page = nullptr;
  VorPixmPageNew(&page);
  const std::pair<uint32_t, intptr_t> tags[] = {
      {TAG_SAMPLESPERPIXEL, colour ? 3 : 1}, {TAG_BITSPERSAMPLE, colour ? 8 : 1},
      {TAG_PHOTOMETRICINTERPRETATION, colour ? 2 : 0}, {TAG_COMPRESSION, PIX_COMPRESSION_RAW},
      {TAG_PLANARCONFIGURATION, 1}, {TAG_ORIENTATION, 1}, {TAG_IMAGELENGTH, kLength}, {TAG_IMAGEWIDTH, kWidth},
      {TAG_XRESOLUTION, PixmPackRational(300, 1)}, {TAG_YRESOLUTION, PixmPackRational(300, 1)}};
  for (const auto& [tag, value] : tags) VorPixmPageSet(page, tag, value);
  const size_t line = colour ? kWidth * 3 : (kWidth + 7) / 8;
  for (int y = 0; y < kLength; ++y) VorPixmPageStore(page, image.constScanLine(y), line);
  VorPixmPageEnd(page);
  return page;
}

void FitPage(benchmark::State& state, bool colour) {
  Kit kit;
  const QImage source = SourceImage(colour);
  PIXM_PAGE page = PageOf(source, colour);
  PIXM_SETTINGS settings = nullptr;
  VorPixmSettingsNew(&settings, 1);
  ApplyPageZoom(settings, kZoomFitPage);
  VorPixmSettingsSet(settings, 4148, 0, 0x808080, 0);
  VorPixmSettingsSet(settings, colour ? 4100 : 4098, 0, colour ? 80 : 4, 0);
  vd::bench::PairedResult result;
  for (auto _ : state) {
    result = vd::bench::RunPairs(
        9, [&] { return !PaintPageWindow(page, settings, kWindow, 0, 0).isNull(); },
        [&] { return !source.scaled(kWindow, Qt::KeepAspectRatio, Qt::SmoothTransformation).isNull(); });
  }
  vd::bench::Report(state, colour ? "view: fit A4 24-bit into 1280x800" : "view: fit A4 1-bit into 1280x800",
                    "QImage::scaled (Qt " + std::string(qVersion()) + ")", result);
  VorPixmSettingsFree(settings);
  VorPixmPageFree(page);
}

void BM_FitPage1Bit(benchmark::State& state) { FitPage(state, false); }
void BM_FitPage24Bit(benchmark::State& state) { FitPage(state, true); }

// A 500-page G4 file of A4 pages, written once with libtiff.
std::string BigTiff() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() /
                           ("vd-bench-500-" + std::to_string(::getpid()) + ".tif")).string();
    TIFF* tif = TIFFOpen(p.c_str(), "w");
    const QImage page = SourceImage(false);
    for (int n = 0; n < kThumbPages; ++n) {
      TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
      TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kLength);
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kLength);
      TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(tif, TIFFTAG_PAGENUMBER, n, kThumbPages);
      for (int y = 0; y < kLength; ++y) TIFFWriteScanline(tif, const_cast<uchar*>(page.constScanLine(y)), y, 0);
      TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    std::atexit([] { std::filesystem::remove(BigTiff()); });
    return p;
  }();
  return path;
}

std::string LibtiffVersion() {
  const std::string text = TIFFGetVersion();
  return text.substr(0, text.find('\n'));
}

void BM_FirstScreenOfThumbnails(benchmark::State& state) {
  Kit kit;
  const std::string file = BigTiff();
  const auto ours = [&] {
    // What the strip does: count the pages, then draw the ones in view.
    const int pages = GetFilePageCount(file, nullptr);
    for (int n = 1; n <= kFirstScreen; ++n)
      if (DrawThumbnail(file + "(" + std::to_string(n) + ")").isNull()) return false;
    return pages == kThumbPages;
  };
  const auto peer = [&] {
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    if (!tif) return false;
    const int pages = TIFFNumberOfDirectories(tif);
    QImage rgba(kWidth, kLength, QImage::Format_RGBA8888);
    for (int n = 0; n < kFirstScreen; ++n) {
      TIFFSetDirectory(tif, static_cast<tdir_t>(n));
      TIFFReadRGBAImageOriented(tif, kWidth, kLength, reinterpret_cast<uint32_t*>(rgba.bits()),
                                ORIENTATION_TOPLEFT, 0);
      if (rgba.scaled(kThumbWidth, kThumbHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation).isNull())
        return false;
    }
    TIFFClose(tif);
    return pages == kThumbPages;
  };
  vd::bench::PairedResult result;
  for (auto _ : state) result = vd::bench::RunPairs(5, ours, peer);
  vd::bench::Report(state, "strip: first 7 thumbnails of 500-page TIFF",
                    LibtiffVersion() + " + QImage::scaled", result);
}

std::string ToolPath(const char* name) {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/tools/" + name;
}

// The pages the pane shows on its first screen, as the pane itself tells.
int PaneFirstScreen(const std::string& file) {
  const std::string out = (std::filesystem::temp_directory_path() / ("vd-bench-pane-" + std::to_string(::getpid()))).string();
  if (!vd::bench::RunProcess({ToolPath("thumbnail_screen"), file}, out.c_str())) return -1;
  std::FILE* f = std::fopen(out.c_str(), "r");
  int drawn = -1;
  if (f && std::fscanf(f, "%d", &drawn) != 1) drawn = -1;
  if (f) std::fclose(f);
  std::filesystem::remove(out);
  return drawn;
}

void BM_ThumbnailPaneAgainstConvert(benchmark::State& state) {
  const std::string file = BigTiff();
  const int shown = PaneFirstScreen(file);
  if (shown <= 0) {
    state.SkipWithError("the pane tool did not run");
    return;
  }
  const std::string pages = file + "[0-" + std::to_string(shown - 1) + "]";
  vd::bench::PairedResult result;
  for (auto _ : state) {
    result = vd::bench::RunPairs(
        5, [&] { return vd::bench::RunProcess({ToolPath("thumbnail_screen"), file}); },
        [&] { return vd::bench::RunProcess({"convert", pages, "-thumbnail", "80x100", "null:"}); });
  }
  vd::bench::Report(state, "pane: first screen (" + std::to_string(shown) + " thumbnails) of 500 A4 pages, whole process",
                    vd::bench::FirstLine({"convert", "-version"}) + " -thumbnail 80x100", result);
}

}  // namespace

BENCHMARK(BM_FitPage1Bit)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitPage24Bit)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScreenOfThumbnails)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailPaneAgainstConvert)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
