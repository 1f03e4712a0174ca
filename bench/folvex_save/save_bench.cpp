// A full save of a large document (opened, every page loaded, numbered anew
// and written) in this process, and our save as a whole process against
// qpdf rewriting the same real input (a scan of about 1 GB, text manuals),
// pairs interleaved, with each side's peak resident memory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/bench_folder.h"
#include "bench/common/paired_runs.h"
#include "folvex/cos/document/document.h"
#include "testing/pdf_builder.h"
#include "folvex/cos/save/doc_save.h"

namespace {

namespace fs = std::filesystem;
using namespace folvex;

// The benchmark's own folder, removed when it ends (the scan alone is about
// 1 GB).
fs::path Dir() { return vd::bench::BenchFolder("folvex-save-bench"); }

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

// 1500 pages, each with a content stream of about 55 KB and a square note
// whose appearance stream is about 20 KB: about 120 MB of stream data,
// which a save copies without holding it all.
fs::path MakeHeavyStreamsFile() {
  const fs::path path = Dir() / "heavy-streams.pdf";
  if (fs::exists(path)) return path;
  constexpr int kPages = 1500;
  std::vector<std::string> objects;
  auto ref = [](size_t n) { return std::to_string(n) + " 0 R"; };
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("");  // the page tree, once its kids are known
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  std::string kids;
  uint64_t noise = 0x9E3779B97F4A7C15ull;
  auto next = [&noise] {
    noise ^= noise << 13;
    noise ^= noise >> 7;
    noise ^= noise << 17;
    return noise;
  };
  for (int i = 0; i < kPages; ++i) {
    std::string content;
    for (int line = 0; line < 900; ++line) {
      content += "BT /F1 9 Tf 20 " + std::to_string(700 - (line % 60) * 11) + " Td (page " + std::to_string(i) +
                 " line " + std::to_string(line) + " " + std::to_string(next()) + ") Tj ET\n";
    }
    objects.push_back(vd::test::PdfStream("", content));
    std::string strokes;
    for (int k = 0; k < 600; ++k) {
      strokes += std::to_string(next() % 100) + " " + std::to_string(next() % 100) + " m " + std::to_string(next() % 100) +
                 " " + std::to_string(next() % 100) + " l S\n";
    }
    objects.push_back(vd::test::PdfStream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", strokes));
    objects.push_back("<< /Type /Annot /Subtype /Square /Rect [10 10 110 110] /AP << /N " + ref(objects.size()) +
                      " >> >>");
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>"
                      " /Contents " + ref(objects.size() - 2) + " /Annots [" + ref(objects.size()) + "] >>");
    kids += ref(objects.size()) + " ";
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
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

// A scanned document of about megabytes MB: distinct 300 dpi grey pages
// (paper noise and lines of text, as a scanner gives them) drawn by
// ImageMagick, joined by img2pdf into one file, each page its own JPEG.
fs::path ScanFile(int megabytes) {
  constexpr int kDistinct = 8;
  std::vector<fs::path> pages;
  for (int i = 0; i < kDistinct; ++i) {
    const fs::path page = Dir() / ("scan-page-" + std::to_string(i) + ".jpg");
    pages.push_back(page);
    if (fs::exists(page)) continue;
    std::vector<std::string> draw = {"convert", "-size", "2480x3508", "xc:gray88", "-attenuate", "0.5", "+noise",
                                     "Gaussian", "-colorspace", "Gray", "-fill", "black", "-pointsize", "34"};
    for (int line = 0; line < 50; ++line) {
      draw.push_back("-draw");
      draw.push_back("text 180," + std::to_string(220 + 64 * line) + " 'Page " + std::to_string(i + 1) + ", line " +
                     std::to_string(line + 1) + ": a scanned letter, typed and signed, then fed through the scanner'");
    }
    draw.insert(draw.end(), {"-quality", "85", page.string()});
    if (!vd::bench::RunProcess(draw)) return {};
  }
  const fs::path path = Dir() / ("scan-" + std::to_string(megabytes) + "mb.pdf");
  if (fs::exists(path)) return path;
  uintmax_t bytes = 0;
  std::vector<std::string> join = {"img2pdf"};
  for (size_t i = 0; bytes < static_cast<uintmax_t>(megabytes) << 20; ++i) {
    join.push_back(pages[i % pages.size()].string());
    bytes += fs::file_size(pages[i % pages.size()]);
  }
  join.insert(join.end(), {"-o", path.string()});
  return vd::bench::RunProcess(join) ? path : fs::path();
}

// A text manual: the bash manual page set by groff and turned into PDF by
// ghostscript (embedded Type 1 fonts, one content stream a page).
fs::path ManualFile() {
  const fs::path ps = Dir() / "bash-manual.ps";
  const fs::path path = Dir() / "bash-manual.pdf";
  if (fs::exists(path)) return path;
  if (!vd::bench::RunProcess({"sh", "-c", "zcat /usr/share/man/man1/bash.1.gz | groff -man -Tps"}, ps.c_str())) {
    return {};
  }
  return vd::bench::RunProcess({"ps2pdf", ps.string(), path.string()}) ? path : fs::path();
}

// A beamer talk from Debian's texlive docs (pgf names its transparency
// states and their soft-mask groups from one table shared by every page),
// unpacked into the benchmark's folder when it is stored compressed.
fs::path BeamerFile() {
  const fs::path doc = "/usr/share/doc/texlive-doc/latex/beamer/beamerexample-conference-talk.pdf";
  if (fs::exists(doc)) return doc;
  const fs::path packed = doc.string() + ".gz";
  const fs::path path = Dir() / "beamer-talk.pdf";
  if (!fs::exists(packed)) return {};
  if (fs::exists(path)) return path;
  return vd::bench::RunProcess({"gzip", "-dc", packed.string()}, path.c_str()) ? path : fs::path();
}

// The inputs of the paired runs: 0 the scan of about 1 GB (VD_SAVE_BENCH_SCAN_MB
// sets its size), 1 the bash manual, 2 the 5000-page file of benchmark 0
// above, 3 a large pdfTeX manual when Debian's octave-doc is installed, 4 a
// beamer talk when Debian's texlive-doc is, 5 the file of large content and
// appearance streams.
fs::path PairedInput(int64_t kind, std::string* what) {
  switch (kind) {
    case 0: {
      const char* mb = std::getenv("VD_SAVE_BENCH_SCAN_MB");
      const int megabytes = mb != nullptr ? std::atoi(mb) : 1024;
      *what = "scan of " + std::to_string(megabytes) + " MB";
      return ScanFile(megabytes);
    }
    case 1:
      *what = "bash manual (groff, ps2pdf)";
      return ManualFile();
    case 2:
      *what = "5000 text pages, object streams";
      return LargeFile(0);
    case 3:
      *what = "octave manual (pdfTeX, 1158 pages)";
      return fs::exists("/usr/share/doc/octave/octave.pdf") ? fs::path("/usr/share/doc/octave/octave.pdf") : fs::path();
    case 4:
      *what = "beamer talk (pgf, pdfTeX)";
      return BeamerFile();
    default:
      *what = "1500 pages, 120 MB of streams";
      return MakeHeavyStreamsFile();
  }
}

// Our save as a whole process (save_tool: open as the program opens, full
// save) against qpdf rewriting the same file, 7 pairs interleaved; the
// table gives each side's peak resident memory beside the ratio.
void BM_FullSaveVsQpdf(benchmark::State& state) {
  std::string what;
  const fs::path in = PairedInput(state.range(0), &what);
  if (in.empty()) {
    state.SkipWithError("the input could not be made (or is not installed)");
    return;
  }
  const std::string ours = (Dir() / "ours.pdf").string();
  const std::string peer = (Dir() / "peer.pdf").string();
  const std::string tool = std::string(VD_BENCH_BIN) + "/save_tool";
  const std::string version = vd::bench::FirstLine({"qpdf", "--version"});
  for (auto _ : state) {
    const auto result = vd::bench::RunPairs(
        7, [&] { return vd::bench::RunProcess({tool, in.string(), ours}); },
        [&] { return vd::bench::RunProcess({"qpdf", in.string(), peer}); });
    vd::bench::Report(state, "full save " + what, version, result);
  }
  std::error_code ec;
  fs::remove(ours, ec);
  fs::remove(peer, ec);
}
BENCHMARK(BM_FullSaveVsQpdf)->DenseRange(0, 5)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
