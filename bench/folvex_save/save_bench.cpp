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

// 5000 pages, each with 20 links (half to a web address, half to another
// page), and an outline of 10,000 items: 100 chapters of 99 sections, each
// item pointing at a page.
fs::path MakeStructureFile() {
  constexpr int kPages = 5000;
  constexpr int kLinks = 20;
  constexpr int kChapters = 100;
  constexpr int kSections = 99;
  std::vector<std::string> objects;
  auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
  const int firstPage = 5;
  const int perPage = 2 + kLinks;  // page, content, links
  const int firstItem = firstPage + kPages * perPage;
  std::string kids;
  for (int i = 0; i < kPages; ++i) kids += ref(firstPage + perPage * i) + " ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /PageMode /UseOutlines >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) +
                    " /MediaBox [0 0 612 792] >>");
  objects.push_back("<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
  const int lastChapter = firstItem + (kChapters - 1) * (1 + kSections);
  objects.push_back("<< /Type /Outlines /First " + ref(firstItem) + " /Last " + ref(lastChapter) + " /Count " +
                    std::to_string(kChapters) + " >>");
  for (int i = 0; i < kPages; ++i) {
    const int self = firstPage + perPage * i;
    std::string annots;
    for (int l = 0; l < kLinks; ++l) annots += ref(self + 2 + l) + " ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /Resources 3 0 R /Contents " + ref(self + 1) + " /Annots [" +
                      annots + "] >>");
    const std::string content = "BT /F1 10 Tf 72 700 Td (page " + std::to_string(i) + ") Tj ET";
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    for (int l = 0; l < kLinks; ++l) {
      const std::string rect = " /Rect [72 " + std::to_string(600 - 20 * l) + " 200 " + std::to_string(615 - 20 * l) + "]";
      const int target = firstPage + perPage * ((i + l + 1) % kPages);
      objects.push_back(l % 2 == 0 ? "<< /Type /Annot /Subtype /Link" + rect +
                                         " /A << /S /URI /URI (https://example.com/" + std::to_string(i) + "/" +
                                         std::to_string(l) + ") >> >>"
                                   : "<< /Type /Annot /Subtype /Link" + rect + " /Dest [" + ref(target) + " /Fit] >>");
    }
  }
  for (int c = 0; c < kChapters; ++c) {
    const int chapter = firstItem + c * (1 + kSections);
    std::string item = "<< /Title (Chapter " + std::to_string(c) + ") /Parent 4 0 R /First " + ref(chapter + 1) +
                       " /Last " + ref(chapter + kSections) + " /Count -" + std::to_string(kSections) + " /Dest [" +
                       ref(firstPage + perPage * (c * 50)) + " /XYZ 0 792 null]";
    if (c > 0) item += " /Prev " + ref(chapter - 1 - kSections);
    if (c + 1 < kChapters) item += " /Next " + ref(chapter + 1 + kSections);
    objects.push_back(item + " >>");
    for (int k = 1; k <= kSections; ++k) {
      std::string section = "<< /Title (Section " + std::to_string(c) + "." + std::to_string(k) + ") /Parent " +
                            ref(chapter) + " /Dest [" + ref(firstPage + perPage * ((c * 50 + k) % kPages)) + " /Fit]";
      if (k > 1) section += " /Prev " + ref(chapter + k - 1);
      if (k < kSections) section += " /Next " + ref(chapter + k + 1);
      objects.push_back(section + " >>");
    }
  }
  const fs::path path = Dir() / "large-structure.pdf";
  std::ofstream(path, std::ios::binary) << vd::test::MakePdfFile(objects, "");
  return path;
}

// Argument 1: every page has an annotation pointing back at it; argument 2:
// 20 links per page and a 10,000-item outline.
const fs::path& LargeFile(int64_t kind) {
  static const fs::path plain = MakeLargeFile(false);
  static const fs::path annotated = MakeLargeFile(true);
  static const fs::path structured = MakeStructureFile();
  return kind == 2 ? structured : kind == 1 ? annotated : plain;
}

void BM_FullSave(benchmark::State& state) {
  const fs::path in = LargeFile(state.range(0));
  const fs::path out = Dir() / "saved.pdf";
  for (auto _ : state) {
    PdfDocumentOwner doc;
    if (PdfDocOpen(doc.get(), in.string(), "", false) != 0) state.SkipWithError("open failed");
    if (PdfDocSave(doc.get(), out.string(), kPdfSaveFull) != 0) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_FullSave)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_QpdfRewrite(benchmark::State& state) {
  const fs::path in = LargeFile(state.range(0));
  const std::string cmd = "qpdf '" + in.string() + "' '" + (Dir() / "qpdf.pdf").string() + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("qpdf failed");
  }
}
BENCHMARK(BM_QpdfRewrite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
