// Throughput of the kit's converters: a 50-page batch of 300 dpi A4 pages from
// a synthetic source through "RAS2JPG" and "RAS2RUN|RUN2G4" into a writer that
// keeps nothing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/common/page_source.h"
#include "imagingkit/pixkit.h"
#include "imagingkit/scanner_device.h"

namespace {

using vd::bench::PageListSource;
using vd::pixkit::ScannerDevice;

// Pages are made once in memory, and a factory registered under a driver name hands them to the
// kit as if a scanner had fed them. RunBatch loads that driver, appends a converter pipe to it and
// runs zones until the source reports an empty feeder, while NullWriter at the pipe's end touches
// the data so that the work cannot be optimised away. Registration has to come before loading, and
// scanner and pipe are chopped apart before each is unloaded.
constexpr int kPages = 50;
constexpr int32_t kWidth = 2550;   // 8.5 in at 300 dpi
constexpr int32_t kLength = 3300;  // 11 in

// Pages of text-like content: dark strokes on a light ground, so the coders
// see realistic runs and detail rather than a flat page.
std::vector<std::vector<uint8_t>> SyntheticPage(int bits, int samples) {
  // Rows round up to whole bytes: 2550 bilevel pixels take 319 bytes, grey takes 2550 and colour
  // 7650.
  const size_t line = (static_cast<size_t>(kWidth) * bits * samples + 7) / 8;
  std::vector<uint8_t> page(line * kLength);
  for (int32_t y = 0; y < kLength; ++y) {
    uint8_t* row = page.data() + line * static_cast<size_t>(y);
    const bool text_row = (y / 12) % 3 != 2;
    for (size_t i = 0; i < line; ++i) {
      // 7 and 23 share no factor, so any 23 neighbouring bytes of a text row hold exactly four ink
      // bytes, and the y term shifts them from row to row.
      const bool ink = text_row && ((i * 7 + static_cast<size_t>(y) * 3) % 23) < 4;
      if (bits == 1) row[i] = ink ? static_cast<uint8_t>(0x3C >> (y % 3)) : 0x00;
      else row[i] = ink ? static_cast<uint8_t>(40 + (i % 30)) : static_cast<uint8_t>(230 - (y % 9));
    }
  }
  return {page};
}

PixPageInfo Format(int bits, int samples) {
  PixPageInfo p{};
  p.width = kWidth;
  p.length = kLength;
  p.bits_per_sample = bits == 1 ? 1 : 8;
  p.samples_per_pixel = samples;
  // This must agree with SyntheticPage: a set bit is ink in bilevel pages, while a high byte is
  // light in grey and colour ones.
  p.photometric = bits == 1 ? PIX_PHOTOMETRIC_WHITE_IS_ZERO
                  : samples == 3 ? PIX_PHOTOMETRIC_RGB
                                 : PIX_PHOTOMETRIC_BLACK_IS_ZERO;
  p.compression = PIX_COMPRESSION_NONE;
  p.x_resolution = p.y_resolution = PixRational{300, 1};
  return p;
}

pix_status NullWriter(PixFilter* filter, uint32_t message, intptr_t wParam, intptr_t lParam) {
  PixTagHandle tags = nullptr;
  PixEnter(filter, message, wParam, lParam, &tags, 0);
  if ((message & 0xFFFF) == PIXMSG_DRVDATA) {
    benchmark::DoNotOptimize(reinterpret_cast<const uint8_t*>(lParam)[wParam > 0 ? wParam - 1 : 0]);
    PixDataCall(tags, message, wParam, lParam);
  }
  PixLeave(filter, tags);
  return PixPassOn(filter, message, wParam, lParam);
}

void RunBatch(benchmark::State& state, const char* pipe_string, int bits, int samples) {
  PixdfltInit();
  PixDrvRegister("NULLWRITER", &NullWriter);
  const auto pages_of_kind = SyntheticPage(bits, samples);
  // The factory moves the device out to its caller, so this borrowed pointer is kept only to
  // refill the feeder and must not outlive the loaded scanner.
  PageListSource* source = nullptr;
  vd::pixkit::RegisterScannerDeviceFactory(
      "SYNTHETIC", [&](std::string_view, std::unique_ptr<ScannerDevice>& device) {
        auto made = std::make_unique<PageListSource>(Format(bits, samples), &pages_of_kind);
        source = made.get();
        device = std::move(made);
        return PIX_OK;
      });
  PixDrvHandle scanner{}, pipe{};
  if (PixDrvLoad(0, "SYNTHETIC", &scanner) < 0 ||
      PixDrvLoadInitPipe(nullptr, pipe_string, &pipe, nullptr) < 0 || PixDrvAppend(&scanner, &pipe) < 0) {
    state.SkipWithError("the pipe did not load");
    return;
  }
  int64_t pages = 0;
  for (auto _ : state) {
    source->Refill(kPages);
    for (;;) {
      const pix_status s = PixRunZone(&scanner, nullptr, 8192);
      // An empty feeder is the normal end of a batch, so it is tested before the general error
      // check.
      if (s == PIX_ERR_FEEDER_EMPTY) break;
      if (s < 0) {
        state.SkipWithError("zone run failed");
        break;
      }
      ++pages;
    }
  }
  state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  PixDrvTailChop(&scanner);
  PixDrvUnloadPipe(&pipe);
  PixDrvUnload(&scanner);
  vd::pixkit::UnregisterScannerDeviceFactory("SYNTHETIC");
  PixdfltDone();
}

void BM_Ras2JpgGrey(benchmark::State& state) { RunBatch(state, "RAS2JPG|NULLWRITER", 8, 1); }
void BM_Ras2JpgColour(benchmark::State& state) { RunBatch(state, "RAS2JPG|NULLWRITER", 8, 3); }
void BM_Ras2RunRun2G4(benchmark::State& state) { RunBatch(state, "RAS2RUN|RUN2G4|NULLWRITER", 1, 1); }

BENCHMARK(BM_Ras2JpgGrey)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Ras2JpgColour)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Ras2RunRun2G4)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
