// The page writers on a 300 dpi A4 page (2480 x 3508 pixels) of text-like
// content: the own Group 4 coder against libtiff's, and a 50-page
// multi-page TIFF file grown one page at a time.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/common/paired_runs.h"
#include "filters/zelfpack/g4_encoder.h"
#include "filters/zelfpack/tiff_concat.h"
#include "filters/zelfpack/tiff_writer.h"

namespace {

using namespace vd::zelfpack;

constexpr std::uint32_t kWidth = 2480;
constexpr std::uint32_t kLength = 3508;
// Bytes in one packed row, rounded up to whole bytes: (2480 + 7) / 8 = 310.
constexpr std::size_t kLineBytes = (kWidth + 7) / 8;

// Lines of "text": glyph-sized black blocks with gaps, margins and blank
// lines between text lines.
const std::vector<std::uint8_t>& TextPage() {
  // Built on the first call and then shared, so each benchmark here codes identical pixels and the
  // byte counts can be compared.
  static const std::vector<std::uint8_t> page = [] {
    std::vector<std::uint8_t> p(kLineBytes * kLength, 0);
    // The fixed seed and the bare generator, with no distribution object, give the same page in
    // every run.
    std::mt19937 rng(42);
    // The leftmost pixel is the top bit of its byte: x = 10 sets mask 0x20 in byte 1. There is no
    // range check, so the loop limits below must keep x and y on the page.
    auto set = [&](std::uint32_t x, std::uint32_t y) { p[y * kLineBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8)); };
    for (std::uint32_t top = 200; top + 40 < kLength - 200; top += 50) {
      // A block starts at x = 2249 at the latest and is at most 25 pixels wide, so ink ends by x =
      // 2273, inside the right margin.
      for (std::uint32_t x = 200; x + 30 < kWidth - 200;) {
        const std::uint32_t w = 8 + rng() % 18;
        // About one block in six is left white but still advances x, which makes a word gap.
        if (rng() % 6 != 0) {
          for (std::uint32_t y = top; y < top + 30; ++y) {
            for (std::uint32_t i = 0; i < w; ++i) {
              // About one pixel in eight stays white, which breaks the blocks into short runs and
              // gives the coder more to do than solid rectangles would.
              if ((rng() & 7) != 0) set(x + i, y);
            }
          }
        }
        x += w + 4 + rng() % 6;
      }
    }
    return p;
  }();
  return page;
}

std::string Scratch(const char* name) {
  const char* tmp = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = std::string(tmp ? tmp : "/tmp") + "/zelfpack-bench";
  std::filesystem::create_directories(dir);
  return dir + "/" + name;
}

void BM_G4EncodeOwn(benchmark::State& state) {
  const auto& page = TextPage();
  std::vector<std::uint8_t> out;
  // clear() keeps the capacity, so passes after the first do not pay for growing the buffer again.
  out.reserve(1 << 20);
  for (auto _ : state) {
    out.clear();
    // Group 4 codes each line against the one above it, so every page gets a fresh coder and its
    // lines go in from top to bottom.
    G4Encoder coder(kWidth);
    for (std::uint32_t y = 0; y < kLength; ++y) {
      coder.EncodeLine(std::span(page).subspan(y * kLineBytes, kLineBytes), out);
    }
    coder.Finish(out);
    benchmark::DoNotOptimize(out.data());
  }
  // The buffer is cleared at the start of a pass, not at its end, so it still holds the last coded
  // page here.
  state.counters["coded_bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_G4EncodeOwn)->Unit(benchmark::kMillisecond);

void BM_G4TiffFileOwn(benchmark::State& state) {
  const auto& page = TextPage();
  const std::string path = Scratch("own.tif");
  for (auto _ : state) {
    TiffWriter w;
    w.Open(path);
    w.SetField(256, kWidth);
    w.SetField(257, kLength);
    w.SetField(259, 4);
    w.WriteScanLines(page, kLength);
    w.Close();
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_G4TiffFileOwn)->Unit(benchmark::kMillisecond);

void BM_G4TiffFileLibtiff(benchmark::State& state) {
  const auto& page = TextPage();
  const std::string path = Scratch("libtiff.tif");
  std::vector<std::uint8_t> line(kLineBytes);
  for (auto _ : state) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kLength);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    // Zero bits are white, which matches the page, where set bits are ink.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // One strip for the whole page: Group 4 starts again from a white reference line in each
    // strip, so more strips would change the coded size.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kLength);
    for (std::uint32_t y = 0; y < kLength; ++y) {
      // TIFFWriteScanline takes a non-const buffer, so it gets a copy and the shared page stays
      // untouched.
      std::copy_n(page.begin() + y * kLineBytes, kLineBytes, line.begin());
      TIFFWriteScanline(tif, line.data(), y, 0);
    }
    TIFFClose(tif);
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_G4TiffFileLibtiff)->Unit(benchmark::kMillisecond);

// The text page as a one-page Group 4 file.
void WriteOnePage(const std::string& path) {
  TiffWriter w;
  w.Open(path);
  w.SetField(256, kWidth);
  w.SetField(257, kLength);
  w.SetField(259, 4);
  w.WriteScanLines(TextPage(), kLength);
  w.Close();
}

// 50 pages: a one-page file, then 49 appends of a one-page file.
void BM_Append50Pages(benchmark::State& state) {
  const std::string one = Scratch("one.tif");
  const std::string multi = Scratch("multi.tif");
  WriteOnePage(one);
  for (auto _ : state) {
    // Puts the file back to one page; without this each pass would append to the previous pass's
    // 50 pages.
    std::filesystem::copy_file(one, multi, std::filesystem::copy_options::overwrite_existing);
    for (int i = 1; i < 50; ++i) {
      if (ConcatTiff(multi, one) != 0) state.SkipWithError("append failed");
    }
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(multi));
}
BENCHMARK(BM_Append50Pages)->Unit(benchmark::kMillisecond);

// An append to a multi-page file of about 400 pages against one to a file of
// about 10, on tmpfs and on the disk's file system: both files are made
// first, then a page goes to each in turn.
void AppendFlat(benchmark::State& state, bool on_tmpfs) {
  // Scratch creates only the parent folder, so the folder named here still has to be made.
  const std::string dir = on_tmpfs ? std::string("/dev/shm/vd-append-bench") : Scratch("append");
  std::filesystem::create_directories(dir);
  const std::string one = dir + "/one.tif", small = dir + "/small.tif", large = dir + "/large.tif";
  WriteOnePage(one);
  for (auto _ : state) {
    bool made = true;
    for (const auto& [file, pages] : {std::pair{small, 10}, std::pair{large, 400}}) {
      std::filesystem::copy_file(one, file, std::filesystem::copy_options::overwrite_existing);
      // The copy is page one, so 10 pages take 9 appends. After a failure the && skips the
      // remaining appends.
      for (int i = 1; i < pages; ++i) made = made && ConcatTiff(file, one) == 0;
    }
    if (!made) {
      state.SkipWithError("append failed");
      // Leaves by break rather than return so that the folder is still removed below.
      break;
    }
    // Each append leaves its file a page longer, so 400 and 10 are starting sizes. A ratio near 1
    // means that the cost of an append does not grow with the file.
    const auto r = vd::bench::RunPairs(21, [&] { return ConcatTiff(large, one) == 0; },
                                       [&] { return ConcatTiff(small, one) == 0; });
    vd::bench::Report(state, on_tmpfs ? "TIFF append 400-page / 10-page (tmpfs)" : "TIFF append 400-page / 10-page (disk)",
                      "an append to a 10-page file", r);
  }
  std::filesystem::remove_all(dir);
}
void BM_AppendFlatTmpfs(benchmark::State& state) { AppendFlat(state, true); }
void BM_AppendFlatDisk(benchmark::State& state) { AppendFlat(state, false); }
// One iteration is enough because RunPairs repeats the appends itself. With manual time the loop's
// own clock, which would also count building both files, is not used.
BENCHMARK(BM_AppendFlatTmpfs)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendFlatDisk)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
