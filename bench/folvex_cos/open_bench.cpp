// Opening a large document and counting its pages, as a whole process, against
// qpdf reporting the page count of the same file (`qpdf --show-npages`, a
// whole process too), alternately. Files of 2,000 and 5,000 pages, each page
// with its own content stream, once with object streams and once classic.
// `qpdf --show-npages` does not do the same work: it prints the root node's
// /Count without walking the tree (a file of 5,000 pages whose root says
// 7777 gives 7777), so it never opens the object streams holding the pages,
// while our open walks the tree and lists every page it really finds. The
// like-for-like peer is `qpdf --show-pages`, which walks the tree and lists
// every page object (its listing goes to /dev/null); both are reported.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/common/paired_runs.h"
#include "testing/pdf_builder.h"

namespace {

namespace fs = std::filesystem;

// Pages in four kinds of page dictionary (rotation, own boxes, resources by
// reference or inline), under two levels of /Pages nodes of 50 kids.
std::string PagesFile(int pages) {
  std::vector<std::string> objects;  // numbered from 1 in this order
  const int nodes = (pages + 49) / 50;
  // 1 catalog, 2 root node, 3 font, 4 .. 3 + nodes the nodes, then page and content pairs.
  const int firstPage = 4 + nodes;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int n = 0; n < nodes; ++n) kids += std::to_string(4 + n) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                    " /MediaBox [0 0 612 792] >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int n = 0; n < nodes; ++n) {
    std::string k;
    const int count = std::min(50, pages - 50 * n);
    for (int i = 0; i < count; ++i) k += std::to_string(firstPage + 2 * (50 * n + i)) + " 0 R ";
    objects.push_back("<< /Type /Pages /Parent 2 0 R /Kids [" + k + "] /Count " + std::to_string(count) + " >>");
  }
  for (int i = 0; i < pages; ++i) {
    const int node = 4 + i / 50;
    std::string page = "<< /Type /Page /Parent " + std::to_string(node) + " 0 R /Contents " +
                       std::to_string(firstPage + 2 * i + 1) + " 0 R";
    switch (i % 4) {
      case 0: page += " /Resources << /Font << /F1 3 0 R >> >>"; break;
      case 1: page += " /Rotate 90 /Resources << /Font << /F1 3 0 R >> /ProcSet [/PDF /Text] >>"; break;
      case 2: page += " /CropBox [10 10 600 780] /Resources << /Font << /F1 3 0 R >> >>"; break;
      default: page += " /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Group << /S /Transparency >>";
    }
    objects.push_back(page + " >>");
    std::string content;
    for (int line = 0; line < 40; ++line)
      content += "BT /F1 10 Tf 72 " + std::to_string(740 - 16 * line) + " Td (Page " + std::to_string(i + 1) +
                 ", line " + std::to_string(line) + " of the report) Tj ET\n";
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  return vd::test::MakePdfFile(objects, "");
}

// The file of `pages` pages, with object streams or classic, made once by
// qpdf from the plain file.
const fs::path& File(int pages, bool objectStreams) {
  static std::map<std::pair<int, bool>, fs::path> made;
  auto& path = made[{pages, objectStreams}];
  if (path.empty()) {
    const fs::path dir = fs::temp_directory_path() / "folvex_open_bench";
    fs::create_directories(dir);
    const fs::path plain = dir / ("plain" + std::to_string(pages) + ".pdf");
    std::ofstream(plain, std::ios::binary) << PagesFile(pages);
    path = dir / ((objectStreams ? "objstm" : "classic") + std::to_string(pages) + ".pdf");
    if (!vd::bench::RunProcess({"qpdf", objectStreams ? "--object-streams=generate" : "--object-streams=disable",
                                plain.string(), path.string()}))
      path.clear();
  }
  return path;
}

std::string ToolPath(const char* name) {
  return fs::read_symlink("/proc/self/exe").parent_path().string() + "/tools/" + name;
}

void OpenAndCountPages(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const bool objectStreams = state.range(1) != 0;
  const fs::path& path = File(pages, objectStreams);
  if (path.empty()) {
    state.SkipWithError("qpdf could not make the file");
    return;
  }
  const std::string version = vd::bench::FirstLine({"qpdf", "--version"});
  const auto ours = [&] { return vd::bench::RunProcess({ToolPath("count_pages"), path.string()}); };
  const std::string label = "open + page count, " + std::to_string(pages) + (objectStreams ? " objstm" : " classic");
  for (auto _ : state) {
    const auto walked = vd::bench::RunPairs(
        15, ours, [&] { return vd::bench::RunProcess({"qpdf", "--show-pages", path.string()}); });
    vd::bench::Report(state, label + " (peer walks the tree)", version, walked);
    const auto counted = vd::bench::RunPairs(
        15, ours, [&] { return vd::bench::RunProcess({"qpdf", "--show-npages", path.string()}); });
    vd::bench::Report(state, label + " (peer: /Count)", version, counted);
  }
}
BENCHMARK(OpenAndCountPages)
    ->Args({2000, 1})
    ->Args({5000, 1})
    ->Args({2000, 0})
    ->Args({5000, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
