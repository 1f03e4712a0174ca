// The 1-bit capture path at line rate: A4 300 dpi text pages from a source
// that hands them over in scanner-sized strips, through
// "RAS2RUN|RUN2G4|ZERORURI" into one Group 4 TIFF file per page (each file
// synced, as the writer always does), on tmpfs and on the disk's file system.
// The same pages written by the writer alone (packed lines straight into a
// TiffWriter) run alternately with the pipe in one process, so the ratio
// pipe / writer-alone shows what the pipe costs on top of the G4 coding and
// the file. 400 pages into one multi-page file show whether a page's cost
// grows with the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/common/page_source.h"
#include "bench/common/paired_runs.h"
#include "filters/common/kit_services.h"
#include "filters/zelfpack/tiff_writer.h"
#include "filters/zelfpack/zel_fpack.h"
#include "imagingkit/pixkit.h"
#include "imagingkit/scanner_device.h"

namespace {

using vd::bench::PageListSource;
using vd::pixkit::ScannerDevice;

constexpr int32_t kWidth = 2480;
constexpr int32_t kLength = 3508;
constexpr size_t kLineBytes = (kWidth + 7) / 8;
constexpr int kVariants = 8;  // distinct pages, cycled
constexpr int kPages = 40;    // per timed batch

// Text-like pages as a scanner sees them at 300 dpi: lines of glyphs made of
// 3-pixel strokes (stems, bars, diagonals) with slightly ragged edges, word
// gaps, margins and line spacing, 1 black. Each variant has its own text.
std::vector<uint8_t> TextPage(uint32_t seed) {
  std::vector<uint8_t> p(kLineBytes * kLength, 0);
  std::mt19937 rng(seed);
  auto set = [&](int32_t x, int32_t y) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kLength)
      p[static_cast<size_t>(y) * kLineBytes + static_cast<size_t>(x) / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  };
  // A stroke from (x0, y0) to (x1, y1), 3 pixels wide, an edge pixel now and
  // then one wider.
  auto stroke = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int32_t i = 0; i <= steps; ++i) {
      const int32_t x = x0 + (x1 - x0) * i / std::max(steps, 1);
      const int32_t y = y0 + (y1 - y0) * i / std::max(steps, 1);
      const int32_t grow = (rng() % 5 == 0) ? 2 : 1;
      for (int32_t dy = -1; dy <= grow; ++dy)
        for (int32_t dx = -1; dx <= grow; ++dx) set(x + dx, y + dy);
    }
  };
  for (int32_t base = 260; base + 60 < kLength - 200; base += 56) {
    for (int32_t x = 220; x + 40 < kWidth - 220;) {
      const int32_t w = 12 + static_cast<int32_t>(rng() % 10);
      const int32_t top = base - 28 - static_cast<int32_t>(rng() % 2) * 10;
      const int strokes = 2 + static_cast<int>(rng() % 3);
      for (int k = 0; k < strokes; ++k) {
        switch (rng() % 4) {
          case 0: stroke(x + static_cast<int32_t>(rng() % w), top, x + static_cast<int32_t>(rng() % w), base); break;
          case 1: { const int32_t y = top + static_cast<int32_t>(rng() % (base - top)); stroke(x, y, x + w, y); break; }
          case 2: stroke(x, base, x + w, top); break;
          default: stroke(x, top + 6, x + w / 2, base); break;
        }
      }
      x += w + 5 + (rng() % 6 == 0 ? 18 : 0);  // letter gap, now and then a word gap
    }
  }
  return p;
}

const std::vector<std::vector<uint8_t>>& Pages() {
  static const auto pages = [] {
    std::vector<std::vector<uint8_t>> v;
    for (int i = 0; i < kVariants; ++i) v.push_back(TextPage(static_cast<uint32_t>(i + 1)));
    return v;
  }();
  return pages;
}

pix_status ZelFPackEntry(PixFilter* filter, uint32_t message, intptr_t wParam, intptr_t lParam) {
  return vd::zelfpack::ZelFPackMain(vd::filters::PixkitServices(), filter, message, wParam, lParam);
}

std::string Folder(bool on_tmpfs) {
  std::string dir = on_tmpfs ? "/dev/shm" : "/var/tmp";
  dir += "/vd-scan-bench-" + std::to_string(::getpid()) + (on_tmpfs ? "-tmpfs" : "-disk");
  std::filesystem::create_directories(dir);
  return dir;
}

struct Pipe {
  PageListSource* source = nullptr;
  PixDrvHandle scanner{}, pipe{}, writer{};
  bool ok = false;

  Pipe() {
    // A desktop session's runtime folder is in memory; the writer's
    // temporary page files go there, as they would for a user.
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
      const std::string run = "/dev/shm/vd-bench-run-" + std::to_string(::getpid());
      std::filesystem::create_directories(run);
      std::filesystem::permissions(run, std::filesystem::perms::owner_all);
      ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
      static const struct Cleanup {
        std::string dir;
        ~Cleanup() { std::filesystem::remove_all(dir); }
      } cleanup{run};
    }
    PixdfltInit();
    PixDrvRegister("ZERORURI", &ZelFPackEntry);
    vd::pixkit::RegisterScannerDeviceFactory(
        "TEXTPAGES", [this](std::string_view, std::unique_ptr<ScannerDevice>& device) {
          const PixPageInfo format = vd::bench::BilevelFormat(kWidth, kLength, 300);
          auto made = std::make_unique<PageListSource>(format, &Pages());
          source = made.get();
          device = std::move(made);
          return PIX_OK;
        });
    ok = PixDrvLoad(0, "TEXTPAGES", &scanner) >= 0 &&
         PixDrvLoadInitPipe(nullptr, "RAS2RUN|RUN2G4", &pipe, nullptr) >= 0 &&
         PixDrvLoad(0, "ZERORURI", &writer) >= 0 && PixDrvAppend(&scanner, &pipe) >= 0 &&
         PixDrvAppend(&scanner, &writer) >= 0;
    ok = ok && PixDrvSend(&writer, PIXMSG_TAGSETLONG, TAG_FILETYPE, 0x30000) >= 0 &&
         PixDrvSend(&writer, PIXMSG_TAGSETLONG, 0x700, 4) >= 0;
  }
  ~Pipe() {
    PixDrvTailChop(&scanner);
    PixDrvUnloadPipe(&pipe);
    PixDrvUnload(&writer);
    PixDrvUnload(&scanner);
    vd::pixkit::UnregisterScannerDeviceFactory("TEXTPAGES");
    PixdfltDone();
  }

  bool Scan(const std::string& folder) {
    source->Refill(kPages);
    for (int i = 0; i < kPages; ++i) {
      const std::string name = folder + "/p" + std::to_string(i) + ".tif";
      PixDrvSend(&writer, PIXMSG_TAGSETASCII, TAG_OUTPUTNAME, reinterpret_cast<intptr_t>(name.c_str()));
      intptr_t status = -1;
      if (PixRunZone(&scanner, nullptr, 0) < 0 ||
          PixDrvSend(&writer, PIXMSG_TAGGETLONG, vd::zelfpack::TAG_ZELFPACK_STATUS,
                     reinterpret_cast<intptr_t>(&status)) < 0 ||
          status != 0) {
        return false;
      }
      PixDrvSend(&writer, PIXMSG_DRVCLOSE, 0, 0);
    }
    return true;
  }

  // One page into `file`: a new file (insert mode 0) or appended (1).
  bool ScanPage(const std::string& file, int insert_mode) {
    source->Refill(1);
    PixDrvSend(&writer, PIXMSG_TAGSETASCII, TAG_OUTPUTNAME, reinterpret_cast<intptr_t>(file.c_str()));
    PixDrvSend(&writer, PIXMSG_TAGSETLONG, TAG_INSERTMODE, insert_mode);
    intptr_t status = -1;
    const bool ok = PixRunZone(&scanner, nullptr, 0) >= 0 &&
                    PixDrvSend(&writer, PIXMSG_TAGGETLONG, vd::zelfpack::TAG_ZELFPACK_STATUS,
                               reinterpret_cast<intptr_t>(&status)) >= 0 &&
                    status == 0;
    PixDrvSend(&writer, PIXMSG_DRVCLOSE, 0, 0);
    PixDrvSend(&writer, PIXMSG_TAGSETLONG, TAG_INSERTMODE, 0);
    return ok;
  }

  // Pages into one multi-page file, the first making it.
  bool ScanIntoOneFile(const std::string& file, int pages) {
    for (int i = 0; i < pages; ++i)
      if (!ScanPage(file, i == 0 ? 0 : 1)) return false;
    return true;
  }
};

bool WriteAlone(const std::string& folder) {
  for (int i = 0; i < kPages; ++i) {
    vd::zelfpack::TiffWriter w;
    if (w.Open(folder + "/w" + std::to_string(i) + ".tif") != 0) return false;
    w.SetField(256, kWidth);
    w.SetField(257, kLength);
    w.SetField(282, 300);
    w.SetField(283, 300);
    w.SetField(258, 1);
    w.SetField(277, 1);
    w.SetField(259, 4);
    const auto& page = Pages()[static_cast<size_t>(i) % kVariants];
    for (int32_t y = 0; y < kLength; ++y) {
      if (w.WriteScanLines(std::span(page).subspan(static_cast<size_t>(y) * kLineBytes, kLineBytes), 1) != 0)
        return false;
    }
    if (w.Close() != 0) return false;
  }
  return true;
}

// Runs `body` with a loaded pipe and a folder of its own on the chosen file
// system.
template <typename Body>
void WithPipe(benchmark::State& state, bool on_tmpfs, Body body) {
  Pipe pipe;
  if (!pipe.ok) {
    state.SkipWithError("the pipe did not load");
    return;
  }
  const std::string folder = Folder(on_tmpfs);
  body(pipe, folder);
  std::filesystem::remove_all(folder);
}

// Pairs: the pipe and the writer alone, alternately, on the same pages.
void ScanToG4(benchmark::State& state, bool on_tmpfs) {
  WithPipe(state, on_tmpfs, [&](Pipe& pipe, const std::string& folder) {
    for (auto _ : state) {
      const auto r = vd::bench::RunPairs(static_cast<int>(state.range(0)), [&] { return pipe.Scan(folder); },
                                         [&] { return WriteAlone(folder); });
      vd::bench::Report(state,
                        on_tmpfs ? "RAS2RUN|RUN2G4|ZERORURI pages (tmpfs)" : "RAS2RUN|RUN2G4|ZERORURI pages (disk)",
                        "the writer alone", r);
      state.counters["pages_per_min"] = kPages * 60.0 / r.ours;
    }
  });
}

// The cost of a page scanned into a multi-page file of about 400 pages
// against one of about 10: both files are made first, then a page goes to
// each in turn, so that both meet the same machine.
void MultiPageFile(benchmark::State& state, bool on_tmpfs) {
  WithPipe(state, on_tmpfs, [&](Pipe& pipe, const std::string& folder) {
    for (auto _ : state) {
      const std::string small = folder + "/small.tif", large = folder + "/large.tif";
      std::filesystem::remove(small);
      std::filesystem::remove(large);
      if (!pipe.ScanIntoOneFile(small, 10) || !pipe.ScanIntoOneFile(large, 400)) {
        state.SkipWithError("a page was not written");
        break;
      }
      const auto r = vd::bench::RunPairs(21, [&] { return pipe.ScanPage(large, 1); },
                                         [&] { return pipe.ScanPage(small, 1); });
      vd::bench::Report(state,
                        on_tmpfs ? "G4 page into 400-page TIFF / 10-page (tmpfs)"
                                 : "G4 page into 400-page TIFF / 10-page (disk)",
                        "a page into a 10-page file", r);
    }
  });
}

void BM_MultiPageTmpfs(benchmark::State& state) { MultiPageFile(state, true); }
void BM_MultiPageDisk(benchmark::State& state) { MultiPageFile(state, false); }
BENCHMARK(BM_MultiPageTmpfs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiPageDisk)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScanToG4Tmpfs(benchmark::State& state) { ScanToG4(state, true); }
void BM_ScanToG4Disk(benchmark::State& state) { ScanToG4(state, false); }

BENCHMARK(BM_ScanToG4Tmpfs)->Arg(9)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ScanToG4Disk)->Arg(7)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
