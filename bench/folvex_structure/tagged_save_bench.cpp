// A full save of a tagged document with many named destinations (opened,
// every page loaded, its structure tree, name trees and pages written anew)
// against qpdf rewriting the same file, each pair run alternately. Ours runs
// in this process, qpdf as a whole process, as a user would run it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/paired_runs.h"
#include "folvex/cos/document/document.h"
#include "folvex/cos/save/doc_save.h"
#include "testing/pdf_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace folvex;

const fs::path& Dir() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / "folvex_structure_bench";
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string Ref(int n) { return std::to_string(n) + " 0 R"; }

// 2,000 pages of five tagged paragraphs each: a document element over a
// section per page over five paragraph elements, each naming its marked
// content; a parent tree of one array per page; 100,000 named destinations
// in a /Dests tree of leaves of 100 under one root.
fs::path MakeTaggedFile() {
  constexpr int kPages = 2000;
  constexpr int kParas = 5;
  constexpr int kDests = 100000;
  constexpr int kPerLeaf = 100;
  // 1 catalog, 2 pages, 3 resources, 4 structure root, 5 document element,
  // 6 parent tree, 7 dests root, then per page: page, content, section,
  // parent array, paragraphs; then the dests leaves.
  const int firstPage = 8;
  const int perPage = 4 + kParas;
  const int firstLeaf = firstPage + kPages * perPage;
  const int leaves = kDests / kPerLeaf;
  std::vector<std::string> objects;
  std::string kids;
  std::string sections;
  std::string nums;
  for (int i = 0; i < kPages; ++i) {
    const int page = firstPage + perPage * i;
    kids += Ref(page) + " ";
    sections += Ref(page + 2) + " ";
    nums += std::to_string(i) + " " + Ref(page + 3) + " ";
  }
  std::string leafKids;
  for (int l = 0; l < leaves; ++l) leafKids += Ref(firstLeaf + l) + " ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R /MarkInfo << /Marked true >>"
                    " /Names << /Dests 7 0 R >> >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) +
                    " /MediaBox [0 0 612 792] >>");
  objects.push_back("<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
  objects.push_back("<< /Type /StructTreeRoot /K 5 0 R /ParentTree 6 0 R /ParentTreeNextKey " +
                    std::to_string(kPages) + " /RoleMap << /Para /P >> >>");
  objects.push_back("<< /Type /StructElem /S /Document /P 4 0 R /K [" + sections + "] >>");
  objects.push_back("<< /Nums [" + nums + "] >>");
  objects.push_back("<< /Kids [" + leafKids + "] >>");
  for (int i = 0; i < kPages; ++i) {
    const int page = firstPage + perPage * i;
    objects.push_back("<< /Type /Page /Parent 2 0 R /Resources 3 0 R /Contents " + Ref(page + 1) +
                      " /StructParents " + std::to_string(i) + " >>");
    std::string content;
    std::string paras;
    for (int p = 0; p < kParas; ++p) {
      content += "/Para << /MCID " + std::to_string(p) + " >> BDC BT /F1 10 Tf 72 " + std::to_string(700 - 20 * p) +
                 " Td (page " + std::to_string(i) + " paragraph " + std::to_string(p) + ") Tj ET EMC\n";
      paras += Ref(page + 4 + p) + " ";
    }
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    objects.push_back("<< /Type /StructElem /S /Sect /P 5 0 R /Pg " + Ref(page) + " /K [" + paras + "] >>");
    objects.push_back("[" + paras + "]");
    for (int p = 0; p < kParas; ++p) {
      objects.push_back("<< /Type /StructElem /S /Para /P " + Ref(page + 2) + " /Pg " + Ref(page) + " /K " +
                        std::to_string(p) + " /ActualText (paragraph " + std::to_string(p) + ") >>");
    }
  }
  char key[32];
  for (int l = 0; l < leaves; ++l) {
    std::string names;
    for (int k = 0; k < kPerLeaf; ++k) {
      const int n = l * kPerLeaf + k;
      std::snprintf(key, sizeof key, "(d%06d)", n);
      names += std::string(key) + " [" + Ref(firstPage + perPage * (n % kPages)) + " /XYZ 0 " +
               std::to_string(n % 792) + " null] ";
    }
    std::snprintf(key, sizeof key, "[(d%06d) (d%06d)]", l * kPerLeaf, l * kPerLeaf + kPerLeaf - 1);
    objects.push_back("<< /Limits " + std::string(key) + " /Names [" + names + "] >>");
  }
  const fs::path path = Dir() / "tagged.pdf";
  std::ofstream(path, std::ios::binary) << vd::test::MakePdfFile(objects, "");
  return path;
}

void BM_TaggedFullSaveVsQpdf(benchmark::State& state) {
  static const fs::path in = MakeTaggedFile();
  const fs::path ours = Dir() / "saved.pdf";
  const fs::path peer = Dir() / "qpdf.pdf";
  const std::string version = vd::bench::FirstLine({"qpdf", "--version"});
  for (auto _ : state) {
    auto result = vd::bench::RunPairs(
        5,
        [&] {
          PdfDocument doc;
          const bool ok = PdfDocOpen(&doc, in.string(), "", false) == 0 &&
                          PdfDocSave(&doc, ours.string(), kPdfSaveFull) == 0;
          PdfDocClose(&doc);
          return ok;
        },
        [&] { return vd::bench::RunProcess({"qpdf", in.string(), peer.string()}); });
    vd::bench::Report(state, "full save 2000 tagged pages, 100k dests vs qpdf", version, result);
  }
}
BENCHMARK(BM_TaggedFullSaveVsQpdf)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
