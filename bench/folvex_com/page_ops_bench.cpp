// Page operations as whole processes against qpdf doing the same work:
// InsertPages of 100 pages into a 1,000-page document + full save against
// `qpdf --empty --pages a.pdf b.pdf -- out.pdf`, and DeletePages of pages
// 301-400 + full save against `qpdf in.pdf --pages . 1-300,401-z -- out.pdf`.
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

// Writes sample PDFs, then compares our page tool with qpdf on one page operation and a save, each
// run being a separate process. PagesFile lays out the numbered objects and returns the path of
// the finished file. Each benchmark makes its inputs before the timed loop, hands the two command
// lines to RunPairs and passes the outcome to Report. Both benchmarks write to the same two names,
// ours.pdf and theirs.pdf, under Dir(), so the later one replaces the earlier one's output.
fs::path Dir() { return vd::bench::BenchFolder("vd-page-ops-bench"); }

// pages pages, each with its own content stream, sharing one font and a
// small form XObject, and a link on every page to the next.
std::string PagesFile(const std::string& name, int pages) {
  const fs::path path = Dir() / name;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 50 50]", "0 0 1 rg 0 0 50 50 re f")};
  std::string kids;
  // Objects 1 to 4 are the catalog, the page tree, the font and the form, so page i owns 5 + 3i, 6
  // + 3i and 7 + 3i for its dictionary, content and link. For i = 1 these are 8, 9 and 10. The
  // three push_back calls below must keep that order, since the references rest on position alone.
  const int first = 5;
  for (int i = 0; i < pages; ++i) {
    const int page = first + 3 * i;
    kids += std::to_string(page) + " 0 R ";
    // The modulo closes the chain: of 1000 pages the last, i = 999, links back to object 5, the
    // first page.
    const int next = first + 3 * ((i + 1) % pages);
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
                      "/XObject << /X1 4 0 R >> >> /Contents " +
                      std::to_string(page + 1) + " 0 R /Annots [" + std::to_string(page + 2) + " 0 R] >>");
    objects.push_back(vd::test::PdfStream(
        "", "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i + 1) + " of the benchmark file) Tj ET q /X1 Do Q"));
    objects.push_back("<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Dest [" + std::to_string(next) +
                      " 0 R /Fit] >>");
  }
  // Slot 1 was held by an empty string so that the page tree stays object 2; its text has to wait
  // until kids is full.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // another process opens it.
  std::ofstream(path, std::ios::binary) << vd::test::MakePdfFile(objects);
  return path.string();
}

void BM_InsertHundredPagesAndSaveVsQpdf(benchmark::State& state) {
  const std::string a = PagesFile("a.pdf", 1000);
  const std::string b = PagesFile("b.pdf", 100);
  const std::string ours = (Dir() / "ours.pdf").string();
  const std::string theirs = (Dir() / "theirs.pdf").string();
  const std::string tool = std::string(VD_BENCH_BIN) + "/page_ops_tool";
  const std::string version = vd::bench::FirstLine({"qpdf", "--version"});
  for (auto _ : state) {
    // The tool puts all of b after a's last page, the order qpdf gets from listing a before b, so
    // both sides aim at 1100 pages.
    auto result = vd::bench::RunPairs(
        7, [&] { return vd::bench::RunProcess({tool, "insert", a, b, ours}); },
        [&] { return vd::bench::RunProcess({"qpdf", "--empty", "--pages", a, b, "--", theirs}); });
    vd::bench::Report(state, "InsertPages 100 into 1000 + Save vs qpdf --empty --pages a b", version, result);
  }
}
BENCHMARK(BM_InsertHundredPagesAndSaveVsQpdf)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DeleteHundredPagesAndSaveVsQpdf(benchmark::State& state) {
  const std::string in = PagesFile("in.pdf", 1000);
  const std::string ours = (Dir() / "ours.pdf").string();
  const std::string theirs = (Dir() / "theirs.pdf").string();
  const std::string tool = std::string(VD_BENCH_BIN) + "/page_ops_tool";
  const std::string version = vd::bench::FirstLine({"qpdf", "--version"});
  for (auto _ : state) {
    // The tool counts from 0 and includes both ends, while qpdf counts from 1 and names the pages
    // to keep; 300 to 399 and 1-300,401-z both leave out pages 301 to 400.
    auto result = vd::bench::RunPairs(
        7, [&] { return vd::bench::RunProcess({tool, "delete", in, "300", "399", ours}); },
        [&] { return vd::bench::RunProcess({"qpdf", in, "--pages", ".", "1-300,401-z", "--", theirs}); });
    vd::bench::Report(state, "DeletePages 301-400 of 1000 + Save vs qpdf in --pages . 1-300,401-z", version, result);
  }
}
BENCHMARK(BM_DeleteHundredPagesAndSaveVsQpdf)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
