// Printing 100 bilevel A4 pages into a PDF file: our print path (each page
// loaded from the TIFF file as a kit page, placed at actual size and
// painted through the kit's print job onto Qt's PDF printer) against
// libtiff's tiff2pdf converting the same file, as a whole process.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPageSize>
#include <QPrinter>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/bench_folder.h"
#include "bench/common/paired_runs.h"
#include "vorta3/app/shell/kit_startup.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/print/print_job.h"

namespace {

namespace fs = std::filesystem;
using namespace vorta3;

// Sets both the length of the fixture and the last page number PrintOurs asks for.
constexpr int kPages = 100;

fs::path Folder() { return vd::bench::BenchFolder("vd-print-bench"); }

// A 300 dpi A4 page of text-like blocks, 100 times in one G4 TIFF, made with
// ImageMagick and tiffcp.
std::string Pages() {
  // Built on the first call and kept for the process. A failure is kept too, as an empty string,
  // which the caller tests for.
  static const std::string file = [] {
    const fs::path page = Folder() / "page.tif";
    const fs::path all = Folder() / "pages.tif";
    std::vector<std::string> draw = {"convert", "-size", "2480x3508", "xc:white", "-fill", "black"};
    // Sixty bars, each 25 pixels longer than the one above: the first spans y 250 to 278 and x 200
    // to 600, the last y 3200 to 3228 and x 200 to 2075, inside the 2480 x 3508 page.
    for (int line = 0; line < 60; ++line) {
      const int y = 250 + line * 50;
      draw.insert(draw.end(), {"-draw", "rectangle 200," + std::to_string(y) + " " + std::to_string(600 + line * 25) + "," +
                                            std::to_string(y + 28)});
    }
    draw.insert(draw.end(), {"-monochrome", "-compress", "Group4", page.string()});
    if (!vd::bench::RunProcess(draw)) return std::string();
    std::vector<std::string> copy = {"tiffcp", "-c", "g4"};
    for (int i = 0; i < kPages; ++i) copy.push_back(page.string());
    copy.push_back(all.string());
    return vd::bench::RunProcess(copy) ? all.string() : std::string();
  }();
  return file;
}

// Prints the whole fixture as one document and returns true only if the start, every page and the
// end succeed.
bool PrintOurs(const std::string& file, const fs::path& out) {
  // The print state gets its printer from this callback, which ignores the record and always gives
  // a PDF printer writing to out.
  print::CPrintState state([&out](const print::PrinterRecord&) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(out.string()));
    // Replaces the resolution HighResolution chose. A4 at 300 dpi is about 2480 x 3508 dots, the
    // pixel size of the fixture.
    printer->setResolution(300);
    printer->setPageSize(QPageSize(QPageSize::A4));
    // Puts the origin at the corner of the paper instead of the printable area.
    printer->setFullPage(true);
    return printer;
  });
  print::PrinterRecord record;
  record.device = "PDF";
  const auto mode = std::make_shared<const std::vector<uint8_t>>(print::MakeDevMode(record));
  const auto names = std::make_shared<const std::vector<uint8_t>>(print::MakeDevNames(record));
  state.PrintPrePare(std::nullopt);
  if (state.PrintStartDoc(mode, names, true) < 0) return false;
  bool ok = true;
  for (int n = 1; n <= kPages && ok; ++n) {
    // Null again for each page, so the free below runs once per loaded page, also when printing it
    // failed.
    PIXM_PAGE page = nullptr;
    // Pages are named by a 1-based suffix, "pages.tif(1)" to "pages.tif(100)".
    ok = GetPixmPagefromFile(file + "(" + std::to_string(n) + ")", page) >= 0 && page != nullptr &&
         state.PrintPage(page) == 0;
    if (page != nullptr) VorPixmPageFree(page);
  }
  // PrintEndDoc stands first so that the document is ended even after a page failed.
  return state.PrintEndDoc() == 0 && ok;
}

void BM_PrintBilevelPagesAgainstTiff2pdf(benchmark::State& state) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QGuiApplication keeps references to argc and argv, so they must live as long as the static
  // application does.
  static int argc = 1;
  static char name[] = "vorta3_print_bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  KitAppObjects objects;
  KitStartupServices services;
  StartImagingKit(objects, services);
  const std::string file = Pages();
  vd::bench::PairedResult result;
  if (!file.empty()) {
    result = vd::bench::RunPairs(
        5, [&] { return PrintOurs(file, Folder() / "ours.pdf"); },
        [&] { return vd::bench::RunProcess({"tiff2pdf", "-o", (Folder() / "peer.pdf").string(), file}); });
  }
  for (auto _ : state) vd::bench::Report(state, "print 100 bilevel A4 pages into PDF", "tiff2pdf", result);
  StopImagingKit(objects, services, false);
}

// The pairs run before the state loop, which only reports them, so one iteration is enough.
BENCHMARK(BM_PrintBilevelPagesAgainstTiff2pdf)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
