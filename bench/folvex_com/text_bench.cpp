// GetText of a 200-page text file, as a whole process, against
// `pdftotext -raw` extracting the same pages.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/bench_folder.h"
#include "bench/common/paired_runs.h"
#include "testing/pdf_builder.h"

namespace {

namespace fs = std::filesystem;

// Writes a PDF of plain text lines and compares our text tool with pdftotext on it, each run in
// its own process. TextFile builds the document once, before the timed loop, and both commands
// read that same file. Their outputs go to separate names in the folder that also holds the input.
fs::path Folder() { return vd::bench::BenchFolder("vd-text-bench"); }

// Letter pages of 60 lines of Helvetica text each, every page its own stream.
std::string TextFile(int pages) {
  std::string kids;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  for (int i = 0; i < pages; ++i) {
    // Objects 1 to 3 are the catalog, the page tree and the font, so page i is object 4 + 2i and
    // its content the one after: 6 and 7 for i = 1.
    const int page = 4 + 2 * i;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(page + 1) + " 0 R >>");
    // TL sets a leading of 12 that each T* moves down by, so the 60 lines run from y = 750 to 750
    // - 59 * 12 = 42 and stay on the page.
    std::string content = "BT /F1 10 Tf 12 TL 50 750 Td\n";
    for (int line = 0; line < 60; ++line) {
      content += "(Page " + std::to_string(i + 1) + " line " + std::to_string(line + 1) +
                 ": the quick brown fox jumps over the lazy dog) Tj T*\n";
    }
    content += "ET";
    objects.push_back(vd::test::PdfStream("", content));
  }
  // This fills the slot kept for object 2, now that every page number is in kids.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  const fs::path path = Folder() / "text.pdf";
  std::ofstream(path, std::ios::binary) << vd::test::MakePdfFile(objects);
  return path.string();
}

void BM_GetTextVsPdftotext(benchmark::State& state) {
  const std::string pdf = TextFile(200);
  const std::string tool = std::string(VD_BENCH_BIN) + "/text_tool";
  // The first name has no extension because the tool appends .txt itself; pdftotext takes its
  // output name as given.
  const std::string ours = (Folder() / "ours").string(), theirs = (Folder() / "theirs.txt").string();
  const std::string version = vd::bench::FirstLine({"pdftotext", "-v"});
  for (auto _ : state) {
    auto result = vd::bench::RunPairs(
        5,
        [&] {
          // The tool's last output is deleted before each run, so it starts without an old file
          // there. The error_code overload keeps a missing file, as on a first run, from throwing.
          std::error_code ec;
          fs::remove(ours + ".txt", ec);
          return vd::bench::RunProcess({tool, pdf, ours});
        },
        [&] { return vd::bench::RunProcess({"pdftotext", "-raw", pdf, theirs}); });
    vd::bench::Report(state, "Folvex GetText (200 text pages) vs pdftotext -raw", version, result);
  }
}
BENCHMARK(BM_GetTextVsPdftotext)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
