// Bilevel A4 300 dpi sheets through the whole batch pipeline: a SimScanner
// feeder, the standard pipeline with its page step (working name, final
// name, page list), into one Group 4 TIFF file per page and into one compact
// PDF file per page (no text layer). The peers pack the same raw pages:
// libtiff's tiffcp -c g4 and img2pdf, each as a whole process, alternating
// with ours; and all pages into one multi-page PDF file (the PDF writer
// collecting them, then the merge into the target). Pages per minute of
// ours are reported beside the ratios. The
// SimScanner computes every line of its pictures while it scans, which is
// most of its time; the same pages also come from a feeder of ready pages,
// which shows the pipeline's own cost.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/page_source.h"
#include "bench/common/bench_folder.h"
#include "bench/common/paired_runs.h"
#include "bench/common/raw_tiff_pages.h"
#include "imagingkit/scanner/scanner_catalogue.h"
#include "imagingkit/scanner_device.h"
#include "platform/profile.h"
#include "vorta3/app/scan/commands/scan_commands.h"
#include "vorta3/app/scan/pipeline/batch_pipeline.h"
#include "vorta3/app/scan/pipeline/pdf_merge.h"
#include "vorta3/app/shell/kit_startup.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pages/safe_file_replace.h"
#include "vorta3/services/scanner/pxn_scanner.h"
#include "vorta3/services/scanner/scan_load.h"

namespace {

namespace fs = std::filesystem;
using namespace vorta3;

constexpr int kSheets = 100;
constexpr int32_t kA4Width = 2480, kA4Length = 3508;

fs::path Root() { return vd::bench::BenchFolder("vd-scan-pipeline-bench"); }

// The SimScanner's pages in memory, 1 black.
const std::vector<std::vector<uint8_t>>& PageBits() {
  static const auto pages = vd::bench::SimBilevelSheets(kSheets, kA4Width, kA4Length);
  return pages;
}

// The same pages as raw 1-bit TIFF files, the peers' input.
const std::vector<std::string>& RawPages() {
  static const auto pages = vd::bench::WriteRawTiffPages(PageBits(), kA4Width, kA4Length, Root() / "raw");
  return pages;
}

// The program's kit, scanner catalogue and scan objects, once.
struct Program {
  KitAppObjects kit;
  std::unique_ptr<CVorta3App> app;
  std::unique_ptr<CScanRun> run;
  std::unique_ptr<CScanSession> session;
  std::unique_ptr<CScanCommands> commands;
  vd::bench::PageListSource* pageList = nullptr;
  bool ok = false;

  Program() {
    Root();
    StartImagingKit(kit, {});
    vd::scanner::RegisterScannerDrivers();
    vd::pixkit::RegisterScannerDeviceFactory("PAGELIST", [this](std::string_view,
                                                                std::unique_ptr<vd::pixkit::ScannerDevice>& device) {
      const PixPageInfo format = vd::bench::BilevelFormat(kA4Width, kA4Length, 300);
      auto made = std::make_unique<vd::bench::PageListSource>(format, &PageBits());
      pageList = made.get();
      device = std::move(made);
      return PIX_OK;
    });
    GetPxnScanner().SetEnumerator(
        [] { return std::vector<PxnEntry>{{"DIRURO Bench S-1", "SIMBENCH"}, {"Ready pages", "PAGELIST"}}; });
    app = std::make_unique<CVorta3App>();
    run = std::make_unique<CScanRun>();
    session = std::make_unique<CScanSession>(*app, *run);
    commands = std::make_unique<CScanCommands>(*app, *run, *session);
    vd::platform::WriteProfileInt("General", "TIFFCOMP_B", 4);
    ok = true;
  }
  ~Program() {
    commands.reset();
    session.reset();
    run.reset();
    app.reset();
    g_PageManager.RemoveAll();
    ScanMaybeUnload();
    StopImagingKit(kit, {}, false);
  }

  // A batch of kSheets A4 sheets into `out` as `ext` files, one per page,
  // or (`onePdf`) all into one multi-page PDF file, merged as the scan
  // command merges it after the batch.
  bool Batch(const fs::path& out, const char* ext, bool simScanner, bool onePdf = false) {
    fs::remove_all(out);
    fs::create_directories(out);
    if (vd::scanner::RegisterSimScannerScript(
            "SIMBENCH", "name \"DIRURO Bench S-1\"\nsheets " + std::to_string(kSheets) + " kind=bw\n") < 0)
      return false;
    ScanMaybeUnload();
    if (GetPxnScanner().SetReqPxn(simScanner ? "SIMBENCH" : "PAGELIST") != 1 || ScanMaybeLoad() != 0) {
      std::fprintf(stderr, "batch: the scanner did not load\n");
      return false;
    }
    if (!simScanner) {
      if (pageList == nullptr) return false;
      pageList->Refill(kSheets);
    }
    VorPixTagSetLong(&g_ScannerDriver, TAG_PAGESIZE, 0, 1);  // A4
    VorPixTagSetLong(&g_ScannerDriver, TAG_XRESOLUTION, 0, 300);
    VorPixTagSetLong(&g_ScannerDriver, TAG_SAMPLESPERPIXEL, 0, 1);
    VorPixTagSetLong(&g_ScannerDriver, TAG_BITSPERSAMPLE, 0, 1);
    run->m_csOutputFolder = out.string();
    run->m_csFileTitle = "page";
    run->m_csExt = ext;
    run->m_nMultiPage = onePdf ? 1 : 0;
    run->m_NamingSchema.Load(0);
    run->m_NamingSchema.SetOptions(run->m_nMultiPage, 0, 0);
    if (commands->BeginScanBatch(kScanBatchToFiles) != 1) return false;
    g_SafeFileReplace1.Reset();
    run->m_nPageCounterAtStart = run->m_nPageCounter;
    ScanBatch(*session);
    if (onePdf && MergePdfPages(run->m_szPdfTarget, run->m_szPdfPages) < 0) return false;
    ReleaseScanChain();
    commands->EndScanBatch();
    DeleteTempFiles();
    const bool whole = run->m_nLastScanError == 0 && run->m_nDocPageCount == kSheets;
    if (!whole)
      std::fprintf(stderr, "batch: error %d, %d of %d pages\n", run->m_nLastScanError, run->m_nDocPageCount, kSheets);
    return whole;
  }
};

Program& TheProgram() {
  static Program program;
  return program;
}

bool Peer(const std::string& tool, const fs::path& out) {
  std::vector<std::string> argv;
  if (tool == "tiffcp") {
    argv = {"tiffcp", "-c", "g4"};
    for (const auto& p : RawPages()) argv.push_back(p);
    argv.push_back(out.string());
  } else {
    argv = {"img2pdf"};
    for (const auto& p : RawPages()) argv.push_back(p);
    argv.push_back("-o");
    argv.push_back(out.string());
  }
  fs::remove(out);
  return vd::bench::RunProcess(argv);
}

void ScanPipeline(benchmark::State& state, const char* ext, const std::string& peer, bool simScanner,
                  bool onePdf = false) {
  Program& program = TheProgram();
  if (!program.ok || RawPages().size() != static_cast<size_t>(kSheets)) {
    state.SkipWithError("set-up failed");
    return;
  }
  const fs::path ours = Root() / (std::string("out-") + ext);
  const fs::path theirs = Root() / (peer == "tiffcp" ? "peer.tif" : "peer.pdf");
  for (auto _ : state) {
    const auto r = vd::bench::RunPairs(static_cast<int>(state.range(0)), [&] { return program.Batch(ours, ext, simScanner, onePdf); },
                                       [&] { return Peer(peer, theirs); });
    const std::string what = std::string(onePdf ? "ScanBatch4PDF A4 1-bit one " : "ScanBatch A4 1-bit ") +
                             (peer == "tiffcp" ? "G4 TIFF" : "PDF") +
                             (simScanner ? " SimScanner" : " ready pages");
    vd::bench::Report(state, what, peer == "tiffcp" ? "tiffcp -c g4" : "img2pdf", r);
    if (r.ok) state.counters["pages_per_min"] = kSheets * 60.0 / r.ours;
  }
}

void BM_SimScannerToG4Tiff(benchmark::State& state) { ScanPipeline(state, "tif", "tiffcp", true); }
void BM_SimScannerToPdf(benchmark::State& state) { ScanPipeline(state, "pdf", "img2pdf", true); }
void BM_ReadyPagesToG4Tiff(benchmark::State& state) { ScanPipeline(state, "tif", "tiffcp", false); }
void BM_ReadyPagesToPdf(benchmark::State& state) { ScanPipeline(state, "pdf", "img2pdf", false); }
void BM_SimScannerToOnePdf(benchmark::State& state) { ScanPipeline(state, "pdf", "img2pdf", true, true); }
void BM_ReadyPagesToOnePdf(benchmark::State& state) { ScanPipeline(state, "pdf", "img2pdf", false, true); }
BENCHMARK(BM_SimScannerToOnePdf)->Arg(7)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadyPagesToOnePdf)->Arg(7)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimScannerToG4Tiff)->Arg(7)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimScannerToPdf)->Arg(7)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadyPagesToG4Tiff)->Arg(7)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadyPagesToPdf)->Arg(7)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
