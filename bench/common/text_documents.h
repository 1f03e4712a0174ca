// Real text documents for the drawing benchmarks: pdfTeX manuals Debian
// ships (texlive-doc), or, where none is installed, pages of running text
// set by groff and made a PDF by ps2pdf. Text pages drawn from one shared
// content stream, or from a few lines made up in the benchmark, show
// neither the fonts nor the glyph counts of a real document.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/paired_runs.h"

namespace vd::bench {

// The first of the installed manuals, else empty.
inline std::string InstalledManual(const std::vector<std::string>& candidates) {
  for (const std::string& c : candidates) {
    if (std::filesystem::is_regular_file(c)) return c;
  }
  return {};
}

// `pages` pages in folder: pages from the first installed manual holding
// that many (qpdf takes them out), else running text set by groff and
// ps2pdf; empty when neither way works.
inline std::string TextPagesFile(const std::filesystem::path& folder, int pages) {
  const std::filesystem::path out = folder / ("text-" + std::to_string(pages) + ".pdf");
  const std::string manual = InstalledManual({"/usr/share/doc/texlive-doc/latex/microtype/microtype-code.pdf",
                                              "/usr/share/doc/texlive-doc/latex/pdfmanagement-testphase/hyperref-generic.pdf",
                                              "/usr/share/doc/octave/octave.pdf"});
  if (!manual.empty() &&
      RunProcess({"qpdf", "--empty", "--pages", manual, "1-" + std::to_string(pages), "--", out.string()})) {
    return out.string();
  }
  // About 60 lines a page of words in varying lengths, in paragraphs.
  const std::filesystem::path ms = folder / "text.ms", ps = folder / "text.ps";
  {
    std::ofstream text(ms);
    const char* words[] = {"the", "drawing", "of", "glyphs", "page", "every", "text", "with", "characters",
                           "rasterised", "a", "cache", "document", "thumbnail", "line", "font", "size"};
    for (int p = 0; p < pages * 8; ++p) {
      text << ".PP\n";
      for (int w = 0; w < 90; ++w) text << words[(p * 7 + w * 3 + w / 5) % std::size(words)] << (w % 12 == 11 ? "\n" : " ");
      text << "\n";
    }
  }
  if (!RunProcess({"groff", "-ms", "-Tps", ms.string()}, ps.c_str()) || !RunProcess({"ps2pdf", ps.string(), out.string()})) {
    return {};
  }
  return out.string();
}

}  // namespace vd::bench
