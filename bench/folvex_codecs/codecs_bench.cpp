// Decoding speed: the JPEG decoder on a 300 dpi A4 page (2480 x 3508) at
// full size and at 1/8 against libjpeg-turbo in the same run (whose SIMD
// can be switched off with JSIMD_FORCENONE=1 for its scalar path), and the
// Group 4 decoder on real scanned pages against libtiff, process against
// process.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/paired_runs.h"
#include "bench/common/real_inputs.h"
#include "folvex/codecs/jpeg_fixtures.h"
#include "folvex/codecs/tarn_jpeg.h"
#include "platform/jpeg/libjpeg.h"

namespace {

constexpr int kWidth = 2480, kHeight = 3508;

const std::vector<uint8_t>& PageJpeg() {
  static const std::vector<uint8_t> jpeg = [] {
    folvex::testing::EncodeOptions o;
    o.h0 = o.v0 = 2;
    o.quality = 85;
    return folvex::testing::Encode(folvex::testing::TestPicture(kWidth, kHeight, 3, 1), kWidth, kHeight, o);
  }();
  return jpeg;
}

// One decode of the page at scale 1/2^(3-scale) into `out`.
bool DecodeOurs(int scale, std::vector<uint8_t>& out) {
  const auto& jpeg = PageJpeg();
  folvex::TarnJpegHandle* h = nullptr;
  if (folvex::TarnJpegOpen(jpeg.data(), int64_t(jpeg.size()), 0, &h)) return false;
  int32_t w = 0, ht = 0;
  folvex::TarnJpegGetScaledSize(h, &w, &ht, scale);
  folvex::TarnJpegImage image;
  image.width = w;
  image.stride = 3 * w;
  image.bitsPerPixel = 24;
  image.components = 3;
  image.data = out.data();
  const bool ok = folvex::TarnJpegDecodeScaled(h, &image, ht, scale) == 0;
  folvex::TarnJpegClose(h);
  benchmark::DoNotOptimize(out.data());
  return ok;
}

// The same with libjpeg-turbo at scale 1/denom (its integer transform, plain
// upsampling, as ours).
bool DecodeLibjpeg(unsigned denom, std::vector<uint8_t>& out) {
  const auto& jpeg = PageJpeg();
  vd::platform::JpegDecompressor decoder;
  const bool ok = decoder.Run([&](jpeg_decompress_struct& d) {
    decoder.ReadFrom(jpeg);
    jpeg_read_header(&d, TRUE);
    folvex::testing::UseReferenceDecoding(d, denom);
    jpeg_start_decompress(&d);
    const size_t stride = size_t(d.output_width) * 3;
    while (d.output_scanline < d.output_height) {
      JSAMPROW rows[16];
      for (int i = 0; i < 16; ++i) rows[i] = out.data() + stride * (d.output_scanline + i < d.output_height ? d.output_scanline + i : 0);
      jpeg_read_scanlines(&d, rows, 16);
    }
    jpeg_finish_decompress(&d);
  });
  benchmark::DoNotOptimize(out.data());
  return ok;
}

void Ours(benchmark::State& state) {
  std::vector<uint8_t> out(size_t(kWidth) * 3 * kHeight);
  for (auto _ : state)
    if (!DecodeOurs(static_cast<int>(state.range(0)), out)) state.SkipWithError("decode failed");
}

void Libjpeg(benchmark::State& state) {
  std::vector<uint8_t> out(size_t(kWidth) * 3 * kHeight);
  for (auto _ : state) DecodeLibjpeg(8u >> state.range(0), out);
}

// Ours and libjpeg-turbo alternately in this process. Run once as is (its
// SIMD) and once with JSIMD_FORCENONE=1 (its scalar code); scripts/bench.sh
// does both.
void Paired(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  std::vector<uint8_t> out(size_t(kWidth) * 3 * kHeight);
  const bool scalar = std::getenv("JSIMD_FORCENONE") != nullptr;
  const std::string peer = std::string("libjpeg-turbo ") + std::to_string(LIBJPEG_TURBO_VERSION_NUMBER) +
                           (scalar ? " scalar" : " SIMD");
  for (auto _ : state) {
    const auto r = vd::bench::RunPairs(21, [&] { return DecodeOurs(scale, out); },
                                       [&] { return DecodeLibjpeg(8u >> scale, out); });
    vd::bench::Report(state, std::string("JPEG A4 decode ") + (scale == 0 ? "1/8" : "full size") +
                                 (scalar ? " vs scalar" : " vs SIMD"),
                      peer, r);
  }
}
BENCHMARK(Paired)->Arg(0)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(Ours)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Libjpeg)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond);

// Group 4 pages as a whole process each: the manual's 16 pages scanned
// bilevel at 300 dpi into one G4 TIFF, decoded page by page and written
// uncompressed by our decoder (bench/tools/g4_decode_tiff) and by
// `tiffcp -c none`, nine interleaved pairs.
void PairedG4(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "folvex_codecs_bench";
  const std::string tiff = vd::bench::BilevelScanTiff(dir, 16);
  if (tiff.empty()) {
    state.SkipWithError("no G4 scan (gs and a TeX Live manual are needed)");
    return;
  }
  const std::string ours = (dir / "ours.tif").string(), peer = (dir / "tiffcp.tif").string();
  const std::string tool = vd::bench::ProgramFolder() + "/tools/g4_decode_tiff";
  for (auto _ : state) {
    const auto r = vd::bench::RunPairs(
        9, [&] { return vd::bench::RunProcess({tool, tiff, ours}); },
        [&] { return vd::bench::RunProcess({"tiffcp", "-c", "none", tiff, peer}); });
    vd::bench::Report(state, "G4 decode, 16 scanned pages (process)",
                      vd::bench::FirstLine({"dpkg-query", "-W", "-f", "tiffcp -c none (libtiff-tools ${Version})\n",
                                            "libtiff-tools"}),
                      r);
  }
}
BENCHMARK(PairedG4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
