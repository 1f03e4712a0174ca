// Opening a large document and listing its pages, against qpdf reporting the
// page count of the same file (a whole process run, as a user would).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/test_pdf_file.h"

namespace {

namespace fs = std::filesystem;
using namespace folvex;

// 100 pages written directly, then 50 copies joined by qpdf into one file of
// 5000 pages with object streams.
const fs::path& LargeFile() {
  static const fs::path path = [] {
    const fs::path dir = fs::temp_directory_path() / "folvex_cos_bench";
    fs::create_directories(dir);
    std::vector<std::string> objects;  // numbered from 1 in this order
    auto add = [&](const std::string& body) { objects.push_back(body); };
    std::string kids;
    for (int i = 0; i < 100; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    add("<< /Type /Catalog /Pages 2 0 R >>");
    add("<< /Type /Pages /Kids [" + kids + "] /Count 100 /MediaBox [0 0 612 792] >>");
    for (int i = 0; i < 100; ++i) {
      add("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(4 + 2 * i) + " 0 R /Rotate " +
          std::to_string(90 * (i % 4)) + " >>");
      const std::string content = "BT /F1 12 Tf 72 700 Td (page " + std::to_string(i) + ") Tj ET";
      add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    const std::string out = testing_files::MakeFile(objects, "");
    const fs::path small = dir / "hundred.pdf";
    std::ofstream(small, std::ios::binary) << out;
    std::string cmd = "qpdf --empty --object-streams=generate --pages";
    for (int i = 0; i < 50; ++i) cmd += " '" + small.string() + "'";
    const fs::path large = dir / "large.pdf";
    cmd += " -- '" + large.string() + "'";
    if (std::system(cmd.c_str()) != 0) std::abort();
    return large;
  }();
  return path;
}

void BM_OpenAndListPages(benchmark::State& state) {
  const fs::path& path = LargeFile();
  int32_t pages = 0;
  for (auto _ : state) {
    PdfDocument doc;
    if (PdfDocOpen(&doc, path.string(), "", true) != 0) state.SkipWithError("open failed");
    pages = PdfDocGetPageCount(&doc);
    PdfDocClose(&doc);
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_OpenAndListPages)->Unit(benchmark::kMillisecond);

void BM_QpdfShowNpages(benchmark::State& state) {
  const fs::path& path = LargeFile();
  const std::string cmd = "qpdf --show-npages '" + path.string() + "' >/dev/null";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("qpdf failed");
  }
}
BENCHMARK(BM_QpdfShowNpages)->Unit(benchmark::kMillisecond);

}  // namespace
