// Image decoding of a Flate image under a PNG predictor, and the two kinds of
// function evaluation the colour palettes repeat per entry.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "folvex/cos/image/color_convert.h"
#include "folvex/cos/image/function_eval.h"
#include "folvex/cos/image/image_decode.h"

namespace {

using namespace folvex;

// Times decoding of a predicted Flate image, filling of a DeviceN palette and evaluation of a
// sampled function, all on objects built by hand instead of parsed from a PDF. Stream copies raw
// bytes into a PdfStream; the image benchmark uses it for its packed rows and the palette
// benchmark for its calculator program. Each benchmark finishes its setup before the loop, so the
// loop covers the decoding or evaluation alone.
std::unique_ptr<PdfStream> Stream(const std::vector<uint8_t>& data, const std::string& codes) {
  auto s = std::make_unique<PdfStream>();
  s->length = static_cast<int32_t>(data.size());
  // Allocates one byte more than length reports. make_unique zeroes the array, so the data is
  // followed by a 0 and empty data still gets a buffer.
  s->data = std::make_unique<uint8_t[]>(data.size() + 1);
  std::memcpy(s->data.get(), data.data(), data.size());
  s->filterCodes = codes;
  return s;
}

void BM_DecodeFlatePngRgb(benchmark::State& state) {
  const int32_t w = 1500, h = 1000;
  const size_t row = static_cast<size_t>(w) * 3;
  std::vector<uint8_t> tagged;
  for (int32_t y = 0; y < h; ++y) {
    // A PNG-predicted row starts with its filter type, so tagged holds 1 + 4500 bytes a row. The
    // bytes that follow are already differences from 0 to 4, which the decoder adds to the left or
    // upper neighbour.
    tagged.push_back(y % 2 ? 2 : 1);  // Up and Sub rows over a soft gradient
    for (size_t i = 0; i < row; ++i) tagged.push_back(static_cast<uint8_t>((i * 7 + static_cast<size_t>(y)) % 5));
  }
  uLongf size = compressBound(static_cast<uLong>(tagged.size()));
  std::vector<uint8_t> z(size);
  compress(z.data(), &size, tagged.data(), static_cast<uLong>(tagged.size()));
  z.resize(size);
  PdfImage image;
  image.width = w;
  image.height = h;
  image.bitsPerComponent = 8;
  image.colorSpace = std::make_shared<PdfColorSpace>();
  image.colorSpace->family = kPdfCsDeviceRGB;
  image.stream = Stream(z, " 64");
  auto parms = std::make_unique<PdfFilterParms>();
  parms->kind = PdfFilterParms::kFlate;
  // 3, 8 and w repeat the channels, depth and width the rows above were built with, so they must
  // change together.
  parms->flate = {15, 3, 8, w, -1};
  image.stream->parameters.push_back(std::move(parms));
  // Rounds the row up to a multiple of 4. Here 4500 stays 4500; a width of 1501 would turn 4503
  // into 4504.
  const uint64_t stride = (row + 3) / 4 * 4;
  for (auto _ : state) {
    // A fresh object for each iteration, so no pass starts with rows left by the one before.
    PdfImageRows rows;
    benchmark::DoNotOptimize(PdfImageDecodeData(&image, stride * h, stride, row, &rows));
    benchmark::DoNotOptimize(rows.bits.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stride) * h);
}
BENCHMARK(BM_DecodeFlatePngRgb)->Unit(benchmark::kMillisecond);

// A 256-entry DeviceN palette through a calculator tint transform: an
// ordinary program (0); one that runs copies of itself (1), and the same
// padded to 256 KiB so that each evaluation may take that many steps (2).
void BM_DeviceNPaletteCalculator(benchmark::State& state) {
  const std::string programs[] = {
      "{ 2 copy add 0.5 mul 3 1 roll dup 0.3 gt { 0.2 sub } { 0.1 add } ifelse exch 2 div }",
      "{ dup } dup",
      "{ dup } dup" + std::string(256 * 1024, ' '),
  };
  const std::string& program = programs[state.range(0)];
  PdfColorSpace dn;
  dn.family = kPdfCsDeviceN;
  dn.deviceN = std::make_unique<PdfDeviceN>();
  dn.deviceN->names = "/Orange /Green";
  dn.deviceN->alternate = std::make_shared<PdfColorSpace>();
  dn.deviceN->alternate->family = kPdfCsDeviceRGB;
  dn.deviceN->function.kind = kPdfFuncPostScript;
  // Domain and range hold a minimum and maximum per value: two inputs for the two names, three
  // outputs for the RGB alternate.
  dn.deviceN->function.domain = {0, 1, 0, 1};
  dn.deviceN->function.range = {0, 1, 0, 1, 0, 1};
  dn.deviceN->function.stream = Stream({program.begin(), program.end()}, "");
  // 256 entries of two components each make 512 bytes; the 255 passed below is the highest index,
  // not the count. The cast wraps the fill, so i = 7 gives 259 - 256 = 3.
  std::vector<uint8_t> lookup(512);
  for (size_t i = 0; i < lookup.size(); ++i) lookup[i] = static_cast<uint8_t>(i * 37);
  std::vector<vd::dib::RGBQUAD> palette(256);
  for (auto _ : state) {
    benchmark::DoNotOptimize(PdfColorDeviceNPalette(dn, lookup, 255, palette));
    benchmark::DoNotOptimize(palette.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_DeviceNPaletteCalculator)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A sampled function of two inputs and three outputs, 33 x 33 points.
void BM_SampledTwoInputs(benchmark::State& state) {
  PdfFunction f;
  f.kind = kPdfFuncSampled;
  f.size = {33, 33};
  f.domain = {0, 1, 0, 1};
  f.range = {0, 1, 0, 1, 0, 1};
  f.bitsPerSample = 8;
  // One byte per sample at 8 bits, with three outputs for each of the 33 x 33 points: 3267 bytes.
  // Changing size, range or bitsPerSample changes this length too.
  std::vector<uint8_t> samples(33 * 33 * 3);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 13);
  std::vector<float> out;
  float x = 0.0f;
  for (auto _ : state) {
    // Small steps move the inputs through the grid in opposite directions instead of repeating one
    // point. A cell is 1/32 wide, so x spends about 31 calls in each.
    x = x > 1.0f ? 0.0f : x + 0.001f;
    benchmark::DoNotOptimize(PdfFuncEvalSampled2(x, 1.0f - x, &out, f, samples));
  }
}
BENCHMARK(BM_SampledTwoInputs);

}  // namespace
