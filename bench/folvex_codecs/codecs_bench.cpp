// Decoding speed on a 300 dpi A4 page (2480 x 3508): the JPEG decoder at full
// size and at 1/8 against libjpeg-turbo in the same run (whose SIMD can be
// switched off with JSIMD_FORCENONE=1 for its scalar path), and the Group 4
// decoder against libtiff.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/common/paired_runs.h"
#include "folvex/codecs/ccitt.h"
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

// A G4 page: text-like strokes over white, coded by libtiff in a private file.
struct FaxPage {
  std::string path;
  std::vector<uint8_t> strip;
  FaxPage() {
    char dir[] = "/tmp/vd-bench-XXXXXX";
    path = std::string(mkdtemp(dir)) + "/page.tif";
    const size_t rowBytes = (kWidth + 7) / 8;
    std::vector<uint8_t> row(rowBytes);
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(kHeight));
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    for (int y = 0; y < kHeight; ++y) {
      std::fill(row.begin(), row.end(), 0);
      const bool textLine = (y / 40) % 2 == 0 && y > 150 && y < kHeight - 150;
      for (int x = 150; textLine && x < kWidth - 150; ++x)
        if (((x * 7 + y * 3) / 5) % 9 < 3 || ((x / 23 + y / 11) % 5 == 0)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
      TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
    }
    TIFFClose(t);
    t = TIFFOpen(path.c_str(), "r");
    strip.resize(TIFFRawStripSize(t, 0));
    TIFFReadRawStrip(t, 0, strip.data(), tmsize_t(strip.size()));
    TIFFClose(t);
  }
  ~FaxPage() { std::filesystem::remove_all(std::filesystem::path(path).parent_path()); }
};

const FaxPage& Page() {
  static const FaxPage page;
  return page;
}

void OursG4(benchmark::State& state) {
  const auto& p = Page();
  std::vector<uint8_t> out(size_t((kWidth + 7) / 8) * kHeight);
  for (auto _ : state) {
    if (folvex::PdfCcittDecodeG4(p.strip.data(), kWidth, kHeight, int64_t(p.strip.size()), out.data(),
                                 int64_t(out.size())) != 0)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
}

void LibtiffG4(benchmark::State& state) {
  const auto& p = Page();
  std::vector<uint8_t> out(size_t((kWidth + 7) / 8) * kHeight);
  TIFF* t = TIFFOpen(p.path.c_str(), "r");
  for (auto _ : state) {
    TIFFReadEncodedStrip(t, 0, out.data(), tmsize_t(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
  TIFFClose(t);
}

BENCHMARK(OursG4)->Unit(benchmark::kMillisecond);
BENCHMARK(LibtiffG4)->Unit(benchmark::kMillisecond);

}  // namespace
