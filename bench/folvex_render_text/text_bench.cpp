// Text drawing at 150 dpi as a whole process (open, draw on the platform's
// drawing context, write PPM files) against pdftoppm and mutool drawing the
// same pages with the same smoothing: black and white (a 1-bit surface)
// against pdftoppm without antialiasing, grey (a 24-bit surface) against
// pdftoppm's and mutool's antialiasing. Real documents (pdfTeX manuals
// Debian ships) and two pages made here: a letter page of 60 lines in
// three standard fonts with kerning, spacing and scaling, and a page of 60
// lines of Japanese in a Type 0 font through UniJIS-UCS2-H.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/common/bench_folder.h"
#include "bench/common/paired_runs.h"
#include "bench/common/text_documents.h"
#include "testing/pdf_builder.h"

namespace {

namespace fs = std::filesystem;

// Repeats the measurement inside a benchmark: each one is registered with a single iteration, so
// the spread of the result comes from these nine pairs.
constexpr int kPairs = 9;

fs::path Dir() { return vd::bench::BenchFolder("vd-render-text-bench"); }

// Objects are numbered from 1 in vector order: catalog, page tree, page, content stream, then the
// fonts from 5 on. The references are written as literal numbers, so an object added before the
// fonts means changing the 5 below as well.
std::string Page(const std::string& content, const std::vector<std::string>& fonts) {
  std::string table;
  // Three fonts give "/F1 5 0 R /F2 6 0 R /F3 7 0 R ", so the caller's font order decides which /F
  // name its content must use.
  for (size_t i = 0; i < fonts.size(); ++i) table += "/F" + std::to_string(i + 1) + " " + std::to_string(5 + i) + " 0 R ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + table +
          ">> >> /Contents 4 0 R >>",
      vd::test::PdfStream("", content),
  };
  objects.insert(objects.end(), fonts.begin(), fonts.end());
  return vd::test::MakePdfFile(objects);
}

// The static is filled by the first call, so the file is written once per process and the returned
// reference stays valid until exit.
const fs::path& LatinFile() {
  static const fs::path file = [] {
    // With 12 points of leading from a baseline of 760, the 60th line sits at 760 - 59 * 12 = 52,
    // still on the 792-point page.
    std::string content = "BT 12 TL 36 760 Td\n";
    const char* fonts[] = {"/F1 10 Tf", "/F2 10 Tf", "/F3 9 Tf"};
    for (int line = 0; line < 60; ++line) {
      // Tz and Tc persist in the text state, so the other lines must set 100 and 0 again. As 3 and
      // 7 share no factor, each font gets stretched lines: 0, 7 and 14 use F1, F2 and F3. In TJ,
      // -60 widens the gap by 0.06 of the font size and 120 narrows it by 0.12, before scaling.
      content += std::string(fonts[line % 3]) + (line % 7 == 0 ? " 110 Tz 0.5 Tc" : " 100 Tz 0 Tc") +
                 " [(The quick brown fox jumps over the lazy dog, line ) -60 (" + std::to_string(line) +
                 ") 120 ( with kerning and \\(escapes\\) in it.)] TJ T*\n";
    }
    content += "ET";
    // No font program or widths are given, so each renderer has to supply its own for these names.
    const auto std14 = [](const char* name) {
      return std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + name + " /Encoding /WinAnsiEncoding >>";
    };
    const fs::path f = Dir() / "latin.pdf";
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // child process opens it.
    std::ofstream(f, std::ios::binary) << Page(content, {std14("Helvetica"), std14("Times-Roman"), std14("Courier")});
    return f;
  }();
  return file;
}

const fs::path& JapaneseFile() {
  static const fs::path file = [] {
    std::string content = "BT /F1 9 Tf 12 TL 36 760 Td\n";
    for (int line = 0; line < 60; ++line) {
      // The encoding takes two bytes per code, thus four hex digits per character. T* then moves
      // down by the TL set at the start.
      content += "<65e5672c8a9e306e65875b5730923044304f3064304b4e26307930663044307e3059> Tj T*\n";
    }
    content += "ET";
    const fs::path f = Dir() / "japanese.pdf";
    // Without a /W array every glyph takes the /DW width of 1000, one full em, or 9 points at this
    // size. The font is not embedded here either.
    std::ofstream(f, std::ios::binary) << Page(
        content, {"<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiKakuGo-W5 /Encoding /UniJIS-UCS2-H "
                  "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiKakuGo-W5 "
                  "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /DW 1000 >>] >>"});
    return f;
  }();
  return file;
}

// The product's page drawing tool, which draws as the viewer does.
std::string Tool() { return VD_FOLVEX_DRAW; }

enum class Smoothing { kBlackAndWhite, kGrey };
enum class Peer { kPdftoppm, kMutool };

// Every page of file at 150 dpi, ours against the peer with the same
// smoothing, in pairs.
void Paired(benchmark::State& state, const fs::path& file, const std::string& what, Smoothing smoothing, Peer peer) {
  // SkipWithError only marks the state, so the return is needed to keep the runs below from
  // starting.
  if (file.empty()) {
    state.SkipWithError("the document is not installed");
    return;
  }
  const bool grey = smoothing == Smoothing::kGrey;
  const std::vector<std::string> ours = {Tool(), "-r", "150", "-p", "all", "-b", grey ? "24" : "1", file.string(),
                                         (Dir() / "ours").string()};
  std::vector<std::string> theirs;
  std::string label;
  if (peer == Peer::kMutool) {
    // A trial run before any measurement turns a missing tool into a skip with a reason.
    if (!vd::bench::RunProcess({"mutool", "-v"})) {
      state.SkipWithError("mutool is not installed (Debian's mupdf-tools)");
      return;
    }
    // mutool replaces %d with the page number, giving each page its own file. Nothing here
    // switches its antialiasing off, so pair this peer only with kGrey.
    theirs = {"mutool", "draw", "-q", "-r", "150", "-o", (Dir() / "mutool-%d.ppm").string(), file.string()};
    label = "mutool draw -r 150";
  } else {
    theirs = {"pdftoppm", "-r", "150"};
    // pdftoppm smooths text and vector shapes by default, so both need turning off to match the
    // 1-bit surface. Options have to come before the file name, hence the two-step insert.
    if (!grey) theirs.insert(theirs.end(), {"-aa", "no", "-aaVector", "no"});
    theirs.insert(theirs.end(), {file.string(), (Dir() / "peer").string()});
    label = grey ? "pdftoppm -r 150" : "pdftoppm -r 150 -aa no -aaVector no";
  }
  for (auto _ : state) {
    const auto result = vd::bench::RunPairs(
        kPairs, [&] { return vd::bench::RunProcess(ours); }, [&] { return vd::bench::RunProcess(theirs); });
    vd::bench::Report(state, what, label, result);
  }
}

fs::path Manual(const std::string& path) { return vd::bench::InstalledManual({path}); }

// Registration only records the functions, and their bodies run later from main, after these
// strings have been constructed.
const std::string kMicrotype = "/usr/share/doc/texlive-doc/latex/microtype/microtype.pdf";
const std::string kBtxdoc = "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf";

void BM_LatinTextPageVsPdftoppm(benchmark::State& state) {
  Paired(state, LatinFile(), "text: 60 lines of standard-14 text, B/W", Smoothing::kBlackAndWhite, Peer::kPdftoppm);
}
BENCHMARK(BM_LatinTextPageVsPdftoppm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_JapaneseTextPageVsPdftoppm(benchmark::State& state) {
  Paired(state, JapaneseFile(), "text: 60 lines of Japanese, B/W", Smoothing::kBlackAndWhite,
         Peer::kPdftoppm);
}
BENCHMARK(BM_JapaneseTextPageVsPdftoppm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ManualBlackAndWhiteVsPdftoppm(benchmark::State& state) {
  // The page count is fixed label text, not read from the installed file.
  Paired(state, Manual(kMicrotype), "text: pdfTeX manual (37 pages), B/W", Smoothing::kBlackAndWhite, Peer::kPdftoppm);
}
BENCHMARK(BM_ManualBlackAndWhiteVsPdftoppm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ManualGreyVsPdftoppm(benchmark::State& state) {
  Paired(state, Manual(kMicrotype), "text: pdfTeX manual (37 pages), grey", Smoothing::kGrey, Peer::kPdftoppm);
}
BENCHMARK(BM_ManualGreyVsPdftoppm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ManualGreyVsMutool(benchmark::State& state) {
  // Our command is the same as in the grey run against pdftoppm, so only the peer's label tells
  // the two results apart.
  Paired(state, Manual(kMicrotype), "text: pdfTeX manual (37 pages), grey", Smoothing::kGrey, Peer::kMutool);
}
BENCHMARK(BM_ManualGreyVsMutool)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OlderManualBlackAndWhiteVsPdftoppm(benchmark::State& state) {
  Paired(state, Manual(kBtxdoc), "text: older pdfTeX manual (16 pages), B/W", Smoothing::kBlackAndWhite,
         Peer::kPdftoppm);
}
BENCHMARK(BM_OlderManualBlackAndWhiteVsPdftoppm)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OlderManualGreyVsMutool(benchmark::State& state) {
  Paired(state, Manual(kBtxdoc), "text: older pdfTeX manual (16 pages), grey", Smoothing::kGrey, Peer::kMutool);
}
BENCHMARK(BM_OlderManualGreyVsMutool)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
