// A full save of a large document (opened, every page loaded, numbered anew
// and written) against qpdf rewriting the same file (a whole process run, as
// a user would).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folvex/cos/document/document.h"
#include "testing/pdf_builder.h"
#include "folvex/cos/save/doc_save.h"

namespace {

namespace fs = std::filesystem;
using namespace folvex;

const fs::path& Dir() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / "folvex_save_bench";
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// 100 pages sharing one font, each with its own content stream (and, with
// annotations, a note whose /P points back at its page), then 50 copies
// joined by qpdf into one file of 5000 pages with object streams.
fs::path MakeLargeFile(bool annotations) {
  {
    std::vector<std::string> objects;  // numbered from 1 in this order
    auto add = [&](const std::string& body) { objects.push_back(body); };
    std::string kids;
    for (int i = 0; i < 100; ++i) kids += std::to_string(4 + 3 * i) + " 0 R ";
    add("<< /Type /Catalog /Pages 2 0 R >>");
    add("<< /Type /Pages /Kids [" + kids + "] /Count 100 /MediaBox [0 0 612 792] >>");
    add("<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
    for (int i = 0; i < 100; ++i) {
      const int self = 4 + 3 * i;
      const std::string annots = annotations ? " /Annots [" + std::to_string(self + 2) + " 0 R]" : "";
      add("<< /Type /Page /Parent 2 0 R /Resources 3 0 R /Contents " + std::to_string(self + 1) + " 0 R" + annots +
          " >>");
      std::string content;
      for (int line = 0; line < 40; ++line) {
        content += "BT /F1 10 Tf 72 " + std::to_string(750 - 15 * line) + " Td (page " + std::to_string(i) +
                   " line " + std::to_string(line) + ") Tj ET\n";
      }
      add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
      add("<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /P " + std::to_string(self) + " 0 R /Contents (n) >>");
    }
    const std::string out = vd::test::MakePdfFile(objects, "");
    const std::string tag = annotations ? "-annots" : "";
    const fs::path small = Dir() / ("hundred" + tag + ".pdf");
    std::ofstream(small, std::ios::binary) << out;
    std::string cmd = "qpdf --empty --object-streams=generate --pages";
    for (int i = 0; i < 50; ++i) cmd += " '" + small.string() + "'";
    const fs::path large = Dir() / ("large" + tag + ".pdf");
    cmd += " -- '" + large.string() + "'";
    if (std::system(cmd.c_str()) != 0) std::abort();
    return large;
  }
}

const fs::path& LargeFile(bool annotations) {
  static const fs::path plain = MakeLargeFile(false);
  static const fs::path annotated = MakeLargeFile(true);
  return annotations ? annotated : plain;
}

// Argument 1: every page has an annotation pointing back at it.
void BM_FullSave(benchmark::State& state) {
  const fs::path in = LargeFile(state.range(0) != 0);
  const fs::path out = Dir() / "saved.pdf";
  for (auto _ : state) {
    PdfDocument doc;
    if (PdfDocOpen(&doc, in.string(), "", false) != 0) state.SkipWithError("open failed");
    if (PdfDocSave(&doc, out.string(), kPdfSaveFull) != 0) state.SkipWithError("save failed");
    PdfDocClose(&doc);
  }
}
BENCHMARK(BM_FullSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_QpdfRewrite(benchmark::State& state) {
  const fs::path in = LargeFile(state.range(0) != 0);
  const std::string cmd = "qpdf '" + in.string() + "' '" + (Dir() / "qpdf.pdf").string() + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("qpdf failed");
  }
}
BENCHMARK(BM_QpdfRewrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
