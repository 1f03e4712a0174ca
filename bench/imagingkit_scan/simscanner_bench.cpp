// A 50-sheet batch of 300 dpi A4 pages from the virtual scanner through the
// kit's converters into a writer that keeps nothing: pages per second of the
// scan road without a file system or a real device in the way.
#include <benchmark/benchmark.h>

#include <string>

#include "imagingkit/pixkit.h"
#include "imagingkit/scanner/scanner_catalogue.h"

namespace {

// Each round registers a scripted scanner, loads it with a converter pipe behind it, sets the page
// format by tags and then runs zones until the feeder is empty. Only the zone loop is timed;
// loading and unloading happen with the clock paused. The kit, the writer and the scanner drivers
// are set up once, before the first round, and the kit is closed after the last.
constexpr int kSheets = 50;

pix_status NullWriter(PixFilter* filter, uint32_t message, intptr_t wParam, intptr_t lParam) {
  PixTagHandle tags = nullptr;
  PixEnter(filter, message, wParam, lParam, &tags, 0);
  // Only the low 16 bits are compared, so whatever the upper half holds does not hide a data
  // block. Its length comes in wParam and its address in lParam.
  if ((message & 0xFFFF) == PIXMSG_DRVDATA) {
    benchmark::DoNotOptimize(reinterpret_cast<const uint8_t*>(lParam)[wParam > 0 ? wParam - 1 : 0]);
    PixDataCall(tags, message, wParam, lParam);
  }
  PixLeave(filter, tags);
  return PixPassOn(filter, message, wParam, lParam);
}

// Samples come before bits here: grey is 1, 8 and colour is 3, 8.
void RunBatch(benchmark::State& state, const char* pipe_string, intptr_t samples, intptr_t bits) {
  PixdfltInit();
  PixDrvRegister("NULLWRITER", &NullWriter);
  vd::scanner::RegisterScannerDrivers();
  const std::string script = "sheets " + std::to_string(kSheets) + "\n";
  int64_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A full feeder for every round.
    vd::scanner::RegisterSimScannerScript("SIMBENCH", script);
    PixDrvHandle scanner{}, pipe{};
    if (PixDrvLoad(0, "SIMBENCH", &scanner) < 0 ||
        PixDrvLoadInitPipe(nullptr, pipe_string, &pipe, nullptr) < 0 ||
        PixDrvAppend(&scanner, &pipe) < 0) {
      state.SkipWithError("the pipe did not load");
      break;
    }
    // The tags go out before the first zone runs, so that the first page already has the wanted
    // size and depth.
    PixDrvSend(&scanner, PIXMSG_TAGSETLONG, TAG_PAGESIZE, 1);  // A4
    PixDrvSend(&scanner, PIXMSG_TAGSETLONG, TAG_XRESOLUTION, 300);
    PixDrvSend(&scanner, PIXMSG_TAGSETLONG, TAG_SAMPLESPERPIXEL, samples);
    PixDrvSend(&scanner, PIXMSG_TAGSETLONG, TAG_BITSPERSAMPLE, bits);
    state.ResumeTiming();
    for (;;) {
      const pix_status s = PixRunZone(&scanner, nullptr, 8192);
      if (s == PIX_ERR_FEEDER_EMPTY) break;
      if (s < 0) {
        state.SkipWithError("zone run failed");
        break;
      }
      ++pages;
    }
    state.PauseTiming();
    PixDrvTailChop(&scanner);
    PixDrvUnloadPipe(&pipe);
    PixDrvUnload(&scanner);
    state.ResumeTiming();
  }
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  PixdfltDone();
}

void BM_SimGreyRas2Jpg(benchmark::State& state) { RunBatch(state, "RAS2JPG|NULLWRITER", 1, 8); }
void BM_SimColourBgr2RgbRas2Jpg(benchmark::State& state) {
  RunBatch(state, "BGR2RGB|RAS2JPG|NULLWRITER", 3, 8);
}
void BM_SimBilevelRas2RunRun2G4(benchmark::State& state) {
  RunBatch(state, "RAS2RUN|RUN2G4|NULLWRITER", 1, 1);
}

// With real time chosen, pages per second is a rate over wall time, not over this thread's CPU
// time.
BENCHMARK(BM_SimGreyRas2Jpg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SimColourBgr2RgbRas2Jpg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SimBilevelRas2RunRun2G4)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
