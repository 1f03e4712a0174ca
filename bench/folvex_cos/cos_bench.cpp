// Throughput of the syntax toolkit against zlib where zlib does the same job:
// lexing a content stream, inflating, our compressor against zlib levels 1
// and 6 (speed, and size as a counter), and RC4.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/common/paired_runs.h"
#include "folvex/cos/filters/crypt.h"
#include "folvex/cos/filters/deflate.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/syntax/lexer.h"

namespace {

using namespace folvex;

// Times the lexer, the inflater, the compressor and RC4 inside this process, on data made in
// memory. ContentStream and ImageSamples each build their bytes on first use and keep them in a
// static, so the benchmarks that share them work on identical input. Functions with one codec in
// their loop give separate throughput figures, while DeflatePaired hands both compressors to
// RunPairs and reports time and size together. The inflate benchmarks first pack the content
// stream with zlib, outside the timed loop.
const std::vector<uint8_t>& ContentStream() {
  static const std::vector<uint8_t> data = [] {
    // A fixed seed gives the same stream on each run of a build, so timings and size ratios can be
    // compared between runs.
    std::mt19937 rng(1);
    std::string s;
    // Whole lines are added until the text reaches 8 MiB, so it ends a little above that and never
    // in the middle of an operator.
    while (s.size() < (8u << 20)) {
      s += "q 0.5 0 0 0.5 " + std::to_string(rng() % 600) + " " + std::to_string(rng() % 800) +
           " cm BT /F" + std::to_string(rng() % 6) + " 10.5 Tf [(Word) -250 (" + std::to_string(rng() % 99999) +
           ")] TJ ET 0 0 1 rg " + std::to_string(rng() % 500) + " 20 m 300.25 40 l S Q\n";
    }
    return std::vector<uint8_t>(s.begin(), s.end());
  }();
  return data;
}

void BM_LexContentStream(benchmark::State& state) {
  const auto& data = ContentStream();
  const char* begin = reinterpret_cast<const char*>(data.data());
  const char* end = begin + data.size();
  for (auto _ : state) {
    // The lexer moves p itself, so each iteration needs a fresh copy of begin; with p left at end,
    // later iterations would lex nothing.
    const char* p = begin;
    int operators = 0;
    while (p < end) {
      const char* start = nullptr;
      size_t n = 0;
      PdfLexNextToken(&p, end, &start, &n);
      // Adds 1 for each token whose hash is not kPdfOpOther. Using the sum afterwards keeps the
      // compiler from dropping the lexing.
      operators += PdfLexOperatorCodeHash(start, n) != kPdfOpOther;
    }
    benchmark::DoNotOptimize(operators);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_LexContentStream)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> ZlibPacked(int level) {
  const auto& data = ContentStream();
  // n goes in as the buffer's capacity and comes back as the packed size. compressBound gives
  // zlib's worst case, so the output fits at whichever level is asked for.
  uLongf n = compressBound(data.size());
  std::vector<uint8_t> out(n);
  compress2(out.data(), &n, data.data(), data.size(), level);
  out.resize(n);
  return out;
}

void BM_InflateOurs(benchmark::State& state) {
  const std::vector<uint8_t> packed = ZlibPacked(6);
  std::vector<uint8_t> out;
  for (auto _ : state) {
    PdfInflate(packed, true, &out);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts the inflated bytes, not the packed ones, as the zlib benchmark below does, so the two
  // rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ContentStream().size()));
}
BENCHMARK(BM_InflateOurs)->Unit(benchmark::kMillisecond);

void BM_InflateZlibUncompress(benchmark::State& state) {
  const std::vector<uint8_t> packed = ZlibPacked(6);
  std::vector<uint8_t> out(ContentStream().size());
  for (auto _ : state) {
    // uncompress overwrites n with the size it wrote, so the capacity is set again before each
    // call.
    uLongf n = out.size();
    uncompress(out.data(), &n, packed.data(), packed.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ContentStream().size()));
}
BENCHMARK(BM_InflateZlibUncompress)->Unit(benchmark::kMillisecond);

// Photo-like raw RGB samples: smooth shading with grain, 1600 x 1200.
const std::vector<uint8_t>& ImageSamples() {
  static const std::vector<uint8_t> data = [] {
    const int w = 1600, h = 1200;
    std::vector<uint8_t> d(size_t(w) * h * 3);
    uint32_t s = 12345;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        s = s * 1664525u + 1013904223u;
        // The top three bits give 0 to 7, so grain runs from -4 to 3. One value serves all three
        // channels of a pixel, which makes the noise change brightness rather than hue.
        const int grain = int(s >> 29) - 4;
        uint8_t* p = d.data() + (size_t(y) * w + x) * 3;
        // Red stays between 34 (128 - 90 - 4) and 221 (128 + 90 + 3), and the other two channels
        // lie inside 0 to 255 as well; the clamp matters once an amplitude is raised.
        p[0] = uint8_t(std::clamp(int(128 + 90 * std::sin(x * 0.004) * std::cos(y * 0.003)) + grain, 0, 255));
        p[1] = uint8_t(std::clamp(int(120 + 70 * std::sin((x + y) * 0.002)) + grain, 0, 255));
        p[2] = uint8_t(std::clamp(int(100 + 60 * std::cos(x * 0.001 - y * 0.004)) + grain, 0, 255));
      }
    return d;
  }();
  return data;
}

// Argument 0: the content stream; 1: the photo-like samples.
void BM_DeflateOurs(benchmark::State& state) {
  // Both branches are const references to the same type, so the choice binds to the static data
  // without copying it.
  const auto& data = state.range(0) != 0 ? ImageSamples() : ContentStream();
  std::vector<uint8_t> out;
  for (auto _ : state) {
    PdfDeflateCompressVector(data.data(), data.size(), &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  // out still holds the last iteration's result, so this is packed size over plain size: 0.25
  // means a quarter of the input.
  state.counters["ratio"] = static_cast<double>(out.size()) / static_cast<double>(data.size());
}
BENCHMARK(BM_DeflateOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DeflateZlib(benchmark::State& state) {
  const auto& data = ContentStream();
  std::vector<uint8_t> out(compressBound(data.size()));
  uLongf n = 0;
  for (auto _ : state) {
    // compress2 replaces the capacity in n with the packed size; after the loop n is the size the
    // ratio needs.
    n = out.size();
    compress2(out.data(), &n, data.data(), data.size(), static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(n) / static_cast<double>(data.size());
}
BENCHMARK(BM_DeflateZlib)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

// Ours against zlib level 1 alternately on the same data; the size ratio
// is a counter beside the time ratio.
void DeflatePaired(benchmark::State& state) {
  const bool image = state.range(0) != 0;
  const auto& data = image ? ImageSamples() : ContentStream();
  std::vector<uint8_t> ours, zout(compressBound(data.size()));
  uLongf zn = 0;
  for (auto _ : state) {
    // Each callable returns whether its compression succeeded and leaves its packed size behind in
    // ours or zn.
    const auto r = vd::bench::RunPairs(
        11, [&] { return PdfDeflateCompressVector(data.data(), data.size(), &ours) == 0; },
        [&] {
          zn = zout.size();
          return compress2(zout.data(), &zn, data.data(), data.size(), 1) == Z_OK;
        });
    // Read after the pairs have run, when both sizes are set. Above 1 our output is the larger:
    // 1.1 means 10 percent more bytes than zlib level 1.
    const double sizeRatio = static_cast<double>(ours.size()) / static_cast<double>(zn);
    char size[32];
    std::snprintf(size, sizeof size, ", size %.3f", sizeRatio);
    vd::bench::Report(state, std::string(image ? "deflate photo-like RGB" : "deflate text-like content") + size,
                      std::string("zlib ") + zlibVersion() + " level 1", r);
    state.counters["size_ratio"] = sizeRatio;
  }
}
BENCHMARK(DeflatePaired)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Rc4(benchmark::State& state) {
  std::vector<uint8_t> data(1 << 20, 0x5A);
  const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (auto _ : state) {
    // Source and destination are the same buffer, so each iteration encrypts what the last one
    // left. RC4 does the same work whatever the bytes are, so the timing is unaffected.
    PdfCryptRc4Encrypt({data.data(), static_cast<uint32_t>(data.size()), key, 16, data.data()});
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Rc4)->Unit(benchmark::kMillisecond);

}  // namespace
