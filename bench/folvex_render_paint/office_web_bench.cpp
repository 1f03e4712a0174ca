// Pages made by the programs most users have, at 150 dpi as a whole process
// (open, draw on the platform's drawing context, write PPM files) against
// pdftoppm drawing the same pages with the same smoothing: black and white
// (a 1-bit surface) against pdftoppm without antialiasing, grey (a 24-bit
// surface) against pdftoppm's antialiasing.
// - a manual of running text, headings, notes, tables and code converted by
//   LibreOffice Writer (one clip a page, text in embedded TrueType subsets);
// - the same manual printed by Chromium with its code blocks as a web page
//   shows them, rounded and scrolled (two clip paths with curves each, thirty
//   to forty-five a page).
// Both are made here from text this benchmark writes, with the tools
// scripts/bench.sh installs; without them the benchmarks report an error.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/bench_folder.h"
#include "bench/common/paired_runs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPairs = 9;

fs::path Dir() { return vd::bench::BenchFolder("vd-render-office-web-bench"); }

// Words in varying lengths, the same every run.
std::string Words(unsigned& seed, int count) {
  static const char* const kWords[] = {"the", "drawing", "of", "glyphs", "page", "every", "text", "with",
                                       "characters", "rasterised", "a", "cache", "document", "thumbnail",
                                       "line", "font", "size", "clip", "path", "curve", "region", "scanner"};
  std::string out;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    if (i > 0) out += ' ';
    out += kWords[(seed >> 16) % std::size(kWords)];
  }
  return out;
}

// A manual of `sections` sections as one HTML page: each a heading, a
// paragraph, a note, a table and `codeBlocks` code blocks.
std::string ManualHtml(int sections, int codeBlocks) {
  unsigned seed = 7;
  std::string html =
      "<!doctype html><html><head><meta charset=\"utf-8\"><style>"
      "body{font-family:sans-serif;margin:2em}"
      ".note{border:1px solid #888;border-radius:8px;padding:8px;margin:8px 0;background:#eef}"
      "pre{background:#f4f4f4;border-radius:6px;padding:6px;margin:4px 0;overflow:auto}"
      "table{border-collapse:collapse}td{border:1px solid #aaa;padding:3px}"
      "</style></head><body>\n";
  for (int s = 1; s <= sections; ++s) {
    html += "<h2>" + std::to_string(s) + ". " + Words(seed, 4) + "</h2>\n<p>" + Words(seed, 90) + ".</p>\n";
    html += "<div class=\"note\"><b>Note</b> " + Words(seed, 30) + ".</div>\n<table>";
    for (int row = 0; row < 4; ++row) {
      html += "<tr>";
      for (int column = 0; column < 5; ++column) html += "<td>" + Words(seed, 1) + "</td>";
      html += "</tr>";
    }
    html += "</table>\n";
    for (int c = 0; c < codeBlocks; ++c) html += "<pre>" + Words(seed, 8) + "</pre>\n";
  }
  return html + "</body></html>\n";
}

std::string Write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
  return file.string();
}

// The manual converted by LibreOffice Writer, made once a run; empty when
// soffice fails.
const std::string& OfficeFile() {
  static const std::string file = [] {
    const fs::path dir = Dir() / "office";
    fs::create_directories(dir);
    const std::string html = Write(dir / "manual.html", ManualHtml(24, 2));
    const std::string profile = "-env:UserInstallation=file://" + (Dir() / "office-profile").string();
    const bool ok = vd::bench::RunProcess({"soffice", "--headless", "--norestore", profile,
                                           "--infilter=HTML (StarWriter)", "--convert-to", "pdf:writer_pdf_Export",
                                           "--outdir", dir.string(), html});
    const fs::path pdf = dir / "manual.pdf";
    return ok && fs::exists(pdf) ? pdf.string() : std::string();
  }();
  return file;
}

// The manual printed by Chromium, made once a run; empty when it fails.
const std::string& BrowserFile() {
  static const std::string file = [] {
    const fs::path dir = Dir() / "browser";
    fs::create_directories(dir);
    const std::string html = Write(dir / "manual.html", ManualHtml(12, 14));
    const fs::path pdf = dir / "manual.pdf";
    std::vector<std::string> args = {"chromium", "--headless", "--disable-gpu", "--no-first-run",
                                     "--disable-background-networking", "--disable-component-update",
                                     "--disable-sync", "--user-data-dir=" + (Dir() / "browser-profile").string(),
                                     "--no-pdf-header-footer", "--print-to-pdf=" + pdf.string()};
    // Its sandbox cannot start as root; run as anyone else, it stays on.
    if (::geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
    args.push_back("file://" + html);
    const bool ok = vd::bench::RunProcess(args);
    return ok && fs::exists(pdf) ? pdf.string() : std::string();
  }();
  return file;
}

// The product's page drawing tool, which draws as the viewer does.
std::string Tool() { return VD_FOLVEX_DRAW; }

enum class Smoothing { kBlackAndWhite, kGrey };

void Paired(benchmark::State& state, const std::string& file, const std::string& what, Smoothing smoothing) {
  if (file.empty()) {
    state.SkipWithError("the document could not be made (LibreOffice Writer, Chromium)");
    return;
  }
  const bool grey = smoothing == Smoothing::kGrey;
  const std::vector<std::string> ours = {Tool(), "-r", "150", "-p", "all", "-b", grey ? "24" : "1", file,
                                         (Dir() / "ours").string()};
  std::vector<std::string> theirs = {"pdftoppm", "-r", "150"};
  if (!grey) theirs.insert(theirs.end(), {"-aa", "no", "-aaVector", "no"});
  theirs.insert(theirs.end(), {file, (Dir() / "peer").string()});
  const std::string label = grey ? "pdftoppm -r 150" : "pdftoppm -r 150 -aa no -aaVector no";
  for (auto _ : state) {
    const auto result = vd::bench::RunPairs(
        kPairs, [&] { return vd::bench::RunProcess(ours); }, [&] { return vd::bench::RunProcess(theirs); });
    vd::bench::Report(state, what + (grey ? ", grey" : ", B/W"), label, result);
  }
}

void BM_OfficeManualVsPdftoppm(benchmark::State& state) {
  Paired(state, OfficeFile(), "render: LibreOffice manual 150 dpi", static_cast<Smoothing>(state.range(0)));
}
BENCHMARK(BM_OfficeManualVsPdftoppm)
    ->Arg(static_cast<int>(Smoothing::kBlackAndWhite))
    ->Arg(static_cast<int>(Smoothing::kGrey))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_BrowserManualVsPdftoppm(benchmark::State& state) {
  Paired(state, BrowserFile(), "render: Chromium manual 150 dpi", static_cast<Smoothing>(state.range(0)));
}
BENCHMARK(BM_BrowserManualVsPdftoppm)
    ->Arg(static_cast<int>(Smoothing::kBlackAndWhite))
    ->Arg(static_cast<int>(Smoothing::kGrey))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
