// Whole process against whole process on real files at 150 dpi, each side
// opening the file, drawing every page and writing each as a PPM file:
// - a mixed 20-page file (a pdfTeX manual's pages taking turns with the
//   same pages scanned bilevel, grey and in colour) against pdftoppm
//   without antialiasing and against mutool;
// - scanned pages of each kind (G4, grey, colour JPEG; wrapped by tiff2pdf
//   and img2pdf) against mutool and pdftoppm, which both average what they
//   reduce, as we do.
// Nine interleaved pairs each; the peak memory of both sides is reported.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/paired_runs.h"
#include "bench/common/real_inputs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPairs = 9;

fs::path Dir() {
  const fs::path dir = fs::temp_directory_path() / "folvex_render_mixed_bench";
  fs::create_directories(dir);
  return dir;
}

// The product's page drawing tool, which draws as the viewer does.
std::string Tool() { return VD_FOLVEX_DRAW; }

bool Ours(const std::string& pdf) {
  return vd::bench::RunProcess({Tool(), "-r", "150", "-p", "all", pdf, (Dir() / "ours").string()});
}

enum class Peer { kPdftoppm, kMutool };

bool RunPeer(Peer peer, const std::string& pdf) {
  if (peer == Peer::kMutool) {
    return vd::bench::RunProcess({"mutool", "draw", "-q", "-r", "150", "-o", (Dir() / "mutool-%d.ppm").string(), pdf});
  }
  return vd::bench::RunProcess({"pdftoppm", "-r", "150", "-aa", "no", "-aaVector", "no", pdf,
                                (Dir() / "pdftoppm").string()});
}

std::string PeerName(Peer peer) {
  if (peer == Peer::kMutool) {
    return vd::bench::FirstLine({"dpkg-query", "-W", "-f", "mutool draw -r 150 (mupdf-tools ${Version})\n",
                                 "mupdf-tools"});
  }
  return vd::bench::FirstLine({"dpkg-query", "-W", "-f",
                               "pdftoppm -r 150 -aa no -aaVector no (poppler-utils ${Version})\n", "poppler-utils"});
}

void Compare(benchmark::State& state, const std::string& what, const std::string& pdf, Peer peer) {
  if (pdf.empty()) {
    state.SkipWithError("the real inputs could not be made (gs, tiff2pdf, img2pdf, qpdf, a TeX Live manual)");
    return;
  }
  for (auto _ : state) {
    const auto result = vd::bench::RunPairs(kPairs, [&] { return Ours(pdf); }, [&] { return RunPeer(peer, pdf); });
    vd::bench::Report(state, what, PeerName(peer), result);
  }
}

void BM_MixedRealPages(benchmark::State& state) {
  const auto peer = static_cast<Peer>(state.range(0));
  const std::string versus = peer == Peer::kMutool ? "mutool" : "pdftoppm";
  Compare(state, "render: mixed 20 real pages 150 dpi vs " + versus, vd::bench::MixedRealFile(Dir()), peer);
}
BENCHMARK(BM_MixedRealPages)
    ->Arg(static_cast<int>(Peer::kPdftoppm))
    ->Arg(static_cast<int>(Peer::kMutool))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Four scanned pages of one kind (range 0: the index in ScanFiles).
void BM_ScannedPages(benchmark::State& state) {
  const std::vector<vd::bench::ScanFile> scans = vd::bench::ScanFiles(Dir(), 4);
  const auto kind = static_cast<size_t>(state.range(0));
  const auto peer = static_cast<Peer>(state.range(1));
  const std::string what = kind < scans.size() ? scans[kind].what : std::string("scans");
  Compare(state, "render: 4 scans (" + what + ") vs " + (peer == Peer::kMutool ? "mutool" : "pdftoppm"),
          kind < scans.size() ? scans[kind].path : std::string(), peer);
}
BENCHMARK(BM_ScannedPages)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {static_cast<int>(Peer::kMutool), static_cast<int>(Peer::kPdftoppm)}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
