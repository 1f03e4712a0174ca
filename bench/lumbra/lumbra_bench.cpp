// 50 bilevel and 50 colour A4 pages at 300 dpi into one compact PDF by the
// page engine, against img2pdf on the same pages: once handed to it already
// coded (Group 4 TIFF and JPEG files, so its time is packing alone), once
// with the coding of those files counted too. The counters give the file
// sizes; compare the times and sizes as ratios.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "filters/pageengine/page_engine.h"
#include "bench/common/paired_runs.h"
#include "filters/pageengine/page_images.h"

namespace {

using vd::pageengine::LineBytesFor;
using vd::pageengine::PageEngine;
using vd::pageengine::QefcPageRecord;

// Raw pages are made from seeds, so each run sees the same pixels, and are kept for the whole
// process with their coded files in one temporary folder. The engine benchmark feeds the raw pages
// straight in; the img2pdf ones start a child process on the coded files, after coding them anew
// if asked. A further benchmark makes its own set of photo-like JPEG files and runs two packing
// processes on them in pairs. TestPages must come first in each road, as it creates the folder the
// others write to.
constexpr std::uint32_t kWidth = 2480, kLength = 3508, kDpi = 300;
constexpr int kPagesEach = 50;
// Each variant stands for 50 / 5 = 10 pages of its kind. RunImg2pdf relies on this dividing evenly
// to code as many pages as are packed.
constexpr int kVariants = 5;

// A text-like bilevel page: lines of "words" with gaps, 1 black.
std::vector<std::uint8_t> BilevelPage(std::uint32_t seed) {
  const std::size_t row = LineBytesFor(1, kWidth);
  std::vector<std::uint8_t> page(row * kLength, 0);
  std::uint32_t s = seed * 2654435761u + 7;
  // Words are 36 rows high on a pitch of 60, leaving 24 blank rows between lines. The last line
  // starts at row 3260, well inside the page.
  for (std::uint32_t y = 200; y + 40 < kLength - 200; y += 60) {
    std::uint32_t x = 200;
    // A word starts at column 2179 at the latest and is at most 239 wide, so it ends by column
    // 2418 and cannot spill into the next row.
    while (x < kWidth - 300) {
      s = s * 1103515245u + 12345u;
      const std::uint32_t word = 40 + (s >> 20) % 200;
      for (std::uint32_t yy = y; yy < y + 36; ++yy) {
        for (std::uint32_t xx = x; xx < x + word; ++xx) {
          // Five of any eleven neighbouring columns in a word are black, shifted by row and word
          // so that the coder meets many short runs. The leftmost pixel is the byte's highest bit.
          if (((xx * 7 + yy * 3 + (s >> 8)) % 11) < 5) page[yy * row + xx / 8] |= static_cast<std::uint8_t>(0x80 >> (xx % 8));
        }
      }
      x += word + 30;
    }
  }
  return page;
}

// A photo-like colour page, blue-green-red.
std::vector<std::uint8_t> ColourPage(std::uint32_t seed) {
  std::vector<std::uint8_t> page(static_cast<std::size_t>(kWidth) * kLength * 3);
  for (std::uint32_t y = 0; y < kLength; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      std::uint8_t* p = page.data() + (static_cast<std::size_t>(y) * kWidth + x) * 3;
      p[0] = static_cast<std::uint8_t>((x / 4 + seed * 40) & 0xFF);
      p[1] = static_cast<std::uint8_t>((y / 6 + x / 13) & 0xFF);
      p[2] = static_cast<std::uint8_t>(((x ^ y) >> 3) + seed);
    }
  }
  return page;
}

// Owns the temporary folder and removes it when destroyed. A copy would carry the same folder name
// and delete the files under the other, so users take the one instance by reference.
struct Pages {
  std::vector<std::vector<std::uint8_t>> bilevel, colour;
  std::string folder;
  std::vector<std::string> files;  // img2pdf's inputs, in page order
  ~Pages() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};

void WriteG4Tiff(const std::string& path, const std::vector<std::uint8_t>& page) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) return;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kLength);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  // Matches BilevelPage, where a set bit is black.
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  // One strip for the whole page keeps it a single Group 4 stream.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kLength);
  // TIFFSetField is variadic and reads resolutions as floating point, so passing the integer
  // unconverted would be misread.
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(kDpi));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(kDpi));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  const std::size_t row = LineBytesFor(1, kWidth);
  for (std::uint32_t y = 0; y < kLength; ++y) {
    TIFFWriteScanline(tif, const_cast<std::uint8_t*>(page.data() + y * row), y, 0);
  }
  TIFFClose(tif);
}

Pages& TestPages() {
  static Pages pages = [] {
    Pages p;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = std::string(run ? run : "/tmp") + "/lumbra-bench-XXXXXX";
    // mkdtemp replaces the six X's in place, so the folder name is only valid to copy after this
    // call.
    if (::mkdtemp(folder.data()) == nullptr) std::abort();
    p.folder = folder;
    for (int v = 0; v < kVariants; ++v) {
      p.bilevel.push_back(BilevelPage(static_cast<std::uint32_t>(v)));
      p.colour.push_back(ColourPage(static_cast<std::uint32_t>(v)));
      const std::string tif = folder + "/b" + std::to_string(v) + ".tif";
      WriteG4Tiff(tif, p.bilevel.back());
      std::vector<std::uint8_t> jpeg;
      vd::pageengine::EncodePageJpeg({p.colour.back(), kWidth, kLength, kWidth * 3, 3}, kDpi, 85, jpeg);
      const std::string jpg = folder + "/c" + std::to_string(v) + ".jpg";
      std::ofstream(jpg, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                 static_cast<std::streamsize>(jpeg.size()));
    }
    // Bilevel and colour files alternate, b0, c0, b1, c1 and so on, starting again at b0 when i is
    // 5. EngineFromRawPages adds its pages in the same order, so both PDFs hold the same 100
    // pages.
    for (int i = 0; i < kPagesEach; ++i) {
      p.files.push_back(folder + "/b" + std::to_string(i % kVariants) + ".tif");
      p.files.push_back(folder + "/c" + std::to_string(i % kVariants) + ".jpg");
    }
    return p;
  }();
  return pages;
}

void EngineFromRawPages(benchmark::State& state) {
  Pages& pages = TestPages();
  const std::string out = pages.folder + "/engine.pdf";
  for (auto _ : state) {
    PageEngine engine;
    // The cast is needed because the value has its top bit set and is too large for a positive
    // 32-bit integer.
    engine.SetMode(2, static_cast<std::int32_t>(0x80000002u));  // full resolution, no text layer
    if (engine.Open(out) != 0) state.SkipWithError("open");
    for (int i = 0; i < kPagesEach; ++i) {
      const auto& b = pages.bilevel[i % kVariants];
      const auto& c = pages.colour[i % kVariants];
      // The record points at the page bytes held by TestPages, which outlive the engine.
      const QefcPageRecord rb{b.data(), static_cast<std::int32_t>(LineBytesFor(1, kWidth)), kWidth, kLength, kDpi, 1, b.size()};
      const QefcPageRecord rc{c.data(), static_cast<std::int32_t>(kWidth * 3), kWidth, kLength, kDpi, 3, c.size()};
      if (engine.AddPage(rb) != 0 || engine.AddPage(rc) != 0) state.SkipWithError("page");
    }
    // Closing is inside the timed loop, so finishing the file counts, and the size is read only
    // after it.
    if (engine.Close() != 0) state.SkipWithError("close");
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(out));
}

// The same pages coded to files first (Group 4 TIFF by libtiff, JPEG at
// the engine's quality), then packed by img2pdf: the whole road from raw
// pages, as the engine goes it.
void CodeAllPages(Pages& pages) {
  for (int v = 0; v < kVariants; ++v) {
    WriteG4Tiff(pages.folder + "/b" + std::to_string(v) + ".tif", pages.bilevel[v]);
    std::vector<std::uint8_t> jpeg;
    vd::pageengine::EncodePageJpeg({pages.colour[v], kWidth, kLength, kWidth * 3, 3}, kDpi, 85, jpeg);
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // img2pdf opens it.
    std::ofstream(pages.folder + "/c" + std::to_string(v) + ".jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  }
}

void RunImg2pdf(benchmark::State& state, bool with_coding) {
  Pages& pages = TestPages();
  const std::string out = pages.folder + "/img2pdf.pdf";
  for (auto _ : state) {
    // Each coded file stands for kPagesEach / kVariants pages.
    if (with_coding) {
      // Ten rounds over five variants of two kinds make 100 codings, one for each page packed.
      // Later rounds overwrite the same files.
      for (int i = 0; i < kPagesEach / kVariants; ++i) CodeAllPages(pages);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::vector<char*> argv{const_cast<char*>("img2pdf"), const_cast<char*>("-o"), const_cast<char*>(out.c_str())};
      for (auto& f : pages.files) argv.push_back(f.data());
      // execvp needs a null pointer to end the list.
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An img2pdf that could not be started ends the child with 127 and so is caught here too. The
    // exit code means something only if the child ended normally, hence the order of the tests.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("img2pdf failed");
  }
  std::error_code ec;
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(out, ec));
}

void Img2pdfFromCodedPages(benchmark::State& state) { RunImg2pdf(state, false); }
void Img2pdfWithCoding(benchmark::State& state) { RunImg2pdf(state, true); }

// Photo-like colour pages, each its own: smooth shapes under grain, coded
// once at quality 85 and kept as files.
std::vector<std::uint8_t> PhotoPage(std::uint32_t seed) {
  std::vector<std::uint8_t> page(static_cast<std::size_t>(kWidth) * kLength * 3);
  std::uint32_t s = seed * 747796405u + 2891336453u;
  const double fx = 0.002 + 0.0007 * (seed % 7), fy = 0.003 + 0.0005 * (seed % 5);
  for (std::uint32_t y = 0; y < kLength; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      s = s * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, so grain runs from -8 to 7. It is added alike to all three
      // channels.
      const int grain = static_cast<int>(s >> 28) - 8;
      const double a = std::sin(x * fx + seed) * std::cos(y * fy) * 90;
      const double b = std::sin((x + y) * 0.0011 * (1 + seed % 3)) * 70;
      std::uint8_t* p = page.data() + (static_cast<std::size_t>(y) * kWidth + x) * 3;
      // With these amplitudes the channels stay within 22 to 225, so the clamps only start to act
      // if the waves or the grain are made stronger.
      p[0] = static_cast<std::uint8_t>(std::clamp(128 + a + grain, 0.0, 255.0));
      p[1] = static_cast<std::uint8_t>(std::clamp(120 + b + grain, 0.0, 255.0));
      p[2] = static_cast<std::uint8_t>(std::clamp(110 + a * 0.5 - b * 0.5 + grain, 0.0, 255.0));
    }
  }
  return page;
}

// The report title in JpegPagesIntoPdf spells out this number and has to change with it.
constexpr int kJpegPages = 24;

const std::vector<std::string>& JpegPageFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> f;
    for (int i = 0; i < kJpegPages; ++i) {
      std::vector<std::uint8_t> jpeg;
      // The raw page is a temporary that lives just for this call, so only one page of about 26 MB
      // is held at a time.
      vd::pageengine::EncodePageJpeg({PhotoPage(static_cast<std::uint32_t>(i)), kWidth, kLength, kWidth * 3, 3},
                                     kDpi, 85, jpeg);
      f.push_back(TestPages().folder + "/photo" + std::to_string(i) + ".jpg");
      std::ofstream(f.back(), std::ios::binary)
          .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }
    return f;
  }();
  return files;
}

std::string ToolPath(const char* name) {
  // Found beside the running executable through /proc, so the working directory does not matter,
  // but the tool must sit in a tools folder there.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/tools/" + name;
}

// Ready-made JPEG pages into one PDF: our page engine's process against
// img2pdf's, alternately, on the same files.
void JpegPagesIntoPdf(benchmark::State& state) {
  // Made before the loop, so coding the photos is not part of the compared times.
  const auto& files = JpegPageFiles();
  std::vector<std::string> ours{ToolPath("pack_jpeg_pages"), TestPages().folder + "/ours.pdf"};
  std::vector<std::string> peer{"img2pdf", "-o", TestPages().folder + "/peer.pdf"};
  ours.insert(ours.end(), files.begin(), files.end());
  peer.insert(peer.end(), files.begin(), files.end());
  const std::string version = vd::bench::FirstLine({"img2pdf", "--version"});
  for (auto _ : state) {
    const auto r = vd::bench::RunPairs(static_cast<int>(state.range(0)), [&] { return vd::bench::RunProcess(ours); },
                                       [&] { return vd::bench::RunProcess(peer); });
    vd::bench::Report(state, "JPEG pages into PDF (24 A4, processes)", version, r);
  }
}
// The argument 9 is the number of pairs run inside the single iteration.
BENCHMARK(JpegPagesIntoPdf)->Arg(9)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Wall time is used for these three because img2pdf works in a child process, whose CPU time would
// not show in this one's.
BENCHMARK(EngineFromRawPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Img2pdfFromCodedPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Img2pdfWithCoding)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
