// The costs of page editing against the plain tools: the undo copy taken
// before an edit of a 500-page TIFF and of a 1,000-page PDF against `cp` of
// the same file, and Delete Page on page 1 of a 1,000-page TIFF (the whole
// command: undo copy, rewrite, page list) against `tiffcp` copying pages 2
// to 1,000. Files live under VD_BENCH_FOLDER (default /var/tmp).
#include <tiffio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/common/bench_folder.h"
#include "bench/common/paired_runs.h"
#include "imagingkit/pixkit.h"
#include "testing/pdf_builder.h"
#include "vorta3/app/edit/do_manager.h"
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/settings/datalog/data_log_file.h"

namespace {

namespace fs = std::filesystem;
using namespace vorta3;

constexpr int kPairs = 7;

fs::path Root() { return vd::bench::BenchFolder("vd-edit-bench"); }

// An A4 300-dpi 1-bit page like a typed letter (bands of short black runs),
// Group 4 compressed.
std::string OnePage() {
  static const std::string name = [] {
    const std::string n = (Root() / "one.tif").string();
    constexpr int w = 2480, h = 3508;
    TIFF* t = TIFFOpen(n.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0);
    std::mt19937 random(7);
    std::vector<uint8_t> line((w + 7) / 8);
    // Lines of "letters": short black runs between white gaps, 25 lines of
    // text 40 pixels apart, as a page of a typed letter compresses.
    std::vector<std::vector<uint8_t>> textLines;
    for (int k = 0; k < 16; ++k) {
      std::vector<uint8_t> l(line.size(), 0);
      for (int x = 150; x < w - 150;) {
        x += 8 + static_cast<int>(random() % 40);
        const int run = 2 + static_cast<int>(random() % 6);
        for (int i = 0; i < run && x < w - 150; ++i, ++x) l[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      textLines.push_back(std::move(l));
    }
    for (int y = 0; y < h; ++y) {
      const bool ink = y > 250 && y < h - 250 && y % 70 < 22;
      const std::vector<uint8_t>& l = ink ? textLines[static_cast<std::size_t>(random() % textLines.size())] : line;
      TIFFWriteScanline(t, const_cast<uint8_t*>(l.data()), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(t);
    return n;
  }();
  return name;
}

std::string MultiPageTiff(int pages) {
  const std::string name = (Root() / ("pages" + std::to_string(pages) + ".tif")).string();
  if (fs::exists(name)) return name;
  std::vector<std::string> args = {"tiffcp"};
  for (int i = 0; i < pages; ++i) args.push_back(OnePage());
  args.push_back(name);
  return vd::bench::RunProcess(args) ? name : std::string();
}

// A 1,000-page PDF, each page with an image of its own (a 60 KB JPEG).
std::string ThousandPagePdf() {
  static const std::string name = [] {
    const std::string jpeg = (Root() / "page.jpg").string();
    if (!vd::bench::RunProcess({"convert", "-size", "620x877", "plasma:", "-quality", "75", jpeg})) return std::string();
    std::ifstream in(jpeg, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr int kPages = 1000;
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int p = 0; p < kPages; ++p) kids += std::to_string(3 + 3 * p) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    const std::string content = "q 620 0 0 877 0 0 cm /Im0 Do Q";
    for (int p = 0; p < kPages; ++p) {
      const int page = 3 + 3 * p;
      objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 620 877] /Resources << /XObject << /Im0 " +
                        std::to_string(page + 1) + " 0 R >> >> /Contents " + std::to_string(page + 2) + " 0 R >>");
      objects.push_back(vd::test::PdfStream(
          "/Type /XObject /Subtype /Image /Width 620 /Height 877 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
          "/Filter /DCTDecode",
          data));
      objects.push_back(vd::test::PdfStream("", content));
    }
    const std::string pdf = vd::test::MakePdfFile(objects);
    const std::string n = (Root() / "pages1000.pdf").string();
    std::ofstream(n, std::ios::binary) << pdf;
    return n;
  }();
  return name;
}

// The undo copy (CDoManager::Add: a private backup, flushed and renamed into
// place) against cp of the same file.
void UndoCopy(benchmark::State& state, const std::string& file, const std::string& what) {
  if (file.empty()) return state.SkipWithError("no input");
  const std::string copy = (Root() / "cp-copy").string();
  std::vector<double> ours, peer;
  for (int i = 0; i <= kPairs; ++i) {
    CDoManager undo;
    const double x = vd::bench::Seconds([&] { return undo.Add(kOpDeletePages, file) == 0; });
    undo.Reset();
    const double y = vd::bench::Seconds([&] { return vd::bench::RunProcess({"cp", file, copy}); });
    fs::remove(copy);
    if (x < 0 || y < 0) return state.SkipWithError("a copy failed");
    if (i == 0) continue;  // warms the page cache
    ours.push_back(x);
    peer.push_back(y);
  }
  for (auto _ : state) {
  }
  vd::bench::Report(state, what, vd::bench::FirstLine({"cp", "--version"}), vd::bench::ComparePairs(ours, peer));
  state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}

void BM_UndoCopyTiff500(benchmark::State& state) {
  UndoCopy(state, MultiPageTiff(500), "undo copy, 500-page TIFF vs cp");
}
BENCHMARK(BM_UndoCopyTiff500)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UndoCopyPdf1000(benchmark::State& state) {
  UndoCopy(state, ThousandPagePdf(), "undo copy, 1000-page PDF vs cp");
}
BENCHMARK(BM_UndoCopyPdf1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

class YesBoxes final : public MessageBoxPort {
 public:
  int Show(WindowRef, std::string_view, std::string_view, unsigned) override { return IDYES; }
  std::string BrowseForFolder(WindowRef, std::string_view, std::string_view, std::string_view) override { return {}; }
};

// Delete Page on page 1 (the command: undo copy, the file rewritten, the
// list renumbered, page shown) and the bare rewrite, against tiffcp of
// pages 2 to 1,000.
void DeleteFirstPage(benchmark::State& state, bool wholeCommand) {
  const std::string fixture = MultiPageTiff(1000);
  if (fixture.empty() || PixdfltInit() != PIX_OK) return state.SkipWithError("no input");
  YesBoxes boxes;
  SetMessageBoxPort(&boxes);
  const std::string work = (Root() / "work.tif").string(), peerOut = (Root() / "tiffcp-out.tif").string();
  std::string pages = fixture;
  for (int d = 1; d < 1000; ++d) pages += "," + std::to_string(d);
  std::vector<double> ours, peer;
  for (int i = 0; i <= kPairs; ++i) {
    fs::copy_file(fixture, work, fs::copy_options::overwrite_existing);
    g_PageManager.RemoveAll();
    for (int p = 1; p <= 1000; ++p) g_PageManager.AddPath((work + "(" + std::to_string(p) + ")").c_str());
    CVorta3App app;
    app.RefreshPageListState();
    CDataLogFile barcode, ocr;
    CEditCommands commands(app, barcode, ocr);
    const double x = vd::bench::Seconds([&] {
      if (!wholeCommand) return DeleteTiffPage(work, 1) >= 0;
      commands.OnDeletePage();
      return g_PageManager.GetCount() == 999;
    });
    commands.Undo().imageFile.Reset();
    commands.Undo().orgImageFile.Reset();
    const double y = vd::bench::Seconds([&] { return vd::bench::RunProcess({"tiffcp", pages, peerOut}); });
    fs::remove(peerOut);
    if (x < 0 || y < 0) return state.SkipWithError("a run failed");
    if (i == 0) continue;
    ours.push_back(x);
    peer.push_back(y);
  }
  g_PageManager.RemoveAll();
  SetMessageBoxPort(nullptr);
  PixdfltDone();
  for (auto _ : state) {
  }
  vd::bench::Report(state, wholeCommand ? "Delete Page 1 of 1000 (command) vs tiffcp" : "page 1 of 1000 rewritten vs tiffcp",
                    vd::bench::FirstLine({"tiffcp", "-h"}), vd::bench::ComparePairs(ours, peer));
}

void BM_DeletePageCommand(benchmark::State& state) { DeleteFirstPage(state, true); }
BENCHMARK(BM_DeletePageCommand)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DeleteTiffPage(benchmark::State& state) { DeleteFirstPage(state, false); }
BENCHMARK(BM_DeleteTiffPage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
