// PdfEdit adding the 100 pages of a pages file to a 1,000-page target
// through Folvex (open both, insert, save the whole target) against
// qpdf --empty --pages target pages -- out as a whole process, alternating.
// Ours runs in this process (the program calls it so); the peer's process
// start is part of its time.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/bench_folder.h"
#include "bench/common/paired_runs.h"
#include "filters/pageengine/page_engine.h"
#include "platform/com/com_interfaces.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pdf/com_pdf_engine.h"
#include "vorta3/services/pdf/pdf_access.h"

namespace {

namespace fs = std::filesystem;

// Writes a PDF whose pages all differ. Page p sets one byte in every 50th row, starting at row p %
// 50, in byte column p % kLine. With kLine at 213, page 60 marks rows 10, 60 and so on to 2160 in
// byte 60. The buffer is not cleared between pages, so a page also carries the marks of those
// before it.
bool MakePages(const fs::path& path, int pages) {
  vd::pageengine::PageEngine engine;
  engine.SetMode(2, static_cast<std::int32_t>(0x80000002u));
  if (engine.Open(path.string()) != 0) return false;
  constexpr std::int32_t kWidth = 1700, kLength = 2200, kLine = (kWidth + 7) / 8;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kLine) * kLength, 0);
  for (int p = 0; p < pages; ++p) {
    for (std::int32_t y = p % 50; y < kLength; y += 50) rows[static_cast<std::size_t>(y) * kLine + (p % kLine)] = 0xFF;
    const vd::pageengine::QefcPageRecord page{rows.data(), kLine, kWidth, kLength, 200, 1, rows.size()};
    if (engine.AddPage(page) != 0) return false;
  }
  return engine.Close() == 0;
}

void BM_PdfEditHundredIntoThousand(benchmark::State& state) {
  const fs::path dir = vd::bench::BenchFolder("vorta3-pdf-edit");
  void* module = ::dlopen(VD_FOLVEX_MODULE, RTLD_NOW | RTLD_LOCAL);
  // dlsym runs only on a real handle, since on Linux a null one means a search of the global
  // scope.
  auto reg = module ? reinterpret_cast<vd::com::DllRegisterServerFn>(::dlsym(module, "DllRegisterServer")) : nullptr;
  // The short circuit fixes the order: the module registers its COM classes before the two inputs
  // are written and before the engine below is constructed.
  if (reg == nullptr || reg() != vd::com::S_OK || !MakePages(dir / "target.pdf", 1000) ||
      !MakePages(dir / "pages.pdf", 100)) {
    state.SkipWithError("set-up failed");
    return;
  }
  vorta3::CPageManager list;
  vorta3::CPdfAccess access(std::make_unique<vorta3::CComPdfEngine>(), list);
  const fs::path ours = dir / "ours.pdf", theirs = dir / "theirs.pdf";
  for (auto _ : state) {
    const auto r = vd::bench::RunPairs(
        static_cast<int>(state.range(0)),
        [&] {
          // PdfEdit changes its target in place, so each run starts from a fresh copy. Without it
          // a second run would end at 1,200 pages and fail the check for 1,100.
          fs::copy_file(dir / "target.pdf", ours, fs::copy_options::overwrite_existing);
          return vorta3::PdfEdit(access, ours.string(), (dir / "pages.pdf").string(), 1, 0, nullptr) == 0 &&
                 access.GetPageCount(ours.string()) == 1100;
        },
        [&] {
          return vd::bench::RunProcess({"qpdf", "--empty", "--pages", (dir / "target.pdf").string(),
                                        (dir / "pages.pdf").string(), "--", theirs.string()});
        });
    vd::bench::Report(state, "PdfEdit 100 pages into a 1,000-page PDF", "qpdf --empty --pages", r);
  }
}
// Arg is the number of pairs. One iteration keeps the loop from repeating all five.
BENCHMARK(BM_PdfEditHundredIntoThousand)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
