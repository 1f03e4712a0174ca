// The generated font tables behind their accessors.
#include "folvex/resources/res_font_data.h"

#include <string_view>

namespace folvex {
namespace {

#include "res_font_data.inc"

// Finds the generated tables by CMap file name: PdfFontDataCMap walks kTables from the top and
// returns the ranges of the first row whose name matches, while the other accessors each hand out
// one generated constant without a search. A row holds views only, so a caller gets the built-in
// data itself and no ranges are copied.
struct NamedTable {
  std::string_view file;
  std::span<const PdfCidRange> ranges;
};

constexpr NamedTable kTables[] = {
    {"83pv-RKSJ-H", k83pvRksjH},     {"90pv-RKSJ-H", k90pvRksjH},         {"Add-RKSJ-H", kAddRksjH},
    {"Ext-RKSJ-H", kExtRksjH},       {"H", kJisH},                        {"90ms-RKSJ-H", k90msRksjH},
    {"90msp-RKSJ-H", k90mspRksjH},   {"UniJIS-UCS2-H", kUniJisUcs2H},     {"UniJIS-UCS2-HW-H", kUniJisUcs2HwH},
    {"Add-RKSJ-V", kAddRksjV},       {"Ext-RKSJ-V", kExtRksjV},           {"V", kJisV},
    {"90ms-RKSJ-V", k90msRksjV},     {"90msp-RKSJ-V", k90mspRksjV},       {"UniJIS-UCS2-V", kUniJisUcs2V},
    {"UniJIS-UCS2-HW-V", kUniJisUcs2HwV},
};

}  // namespace

std::string_view PdfFontDataPopplerVersion() { return kPopplerDataVersion; }

std::span<const PdfCidRange> PdfFontDataCMap(std::string_view file) {
  for (const NamedTable& table : kTables) {
    // The comparison is exact and case-sensitive: "H" finds only its own row, not "Add-RKSJ-H".
    if (table.file == file) return table.ranges;
  }
  return {};
}

std::span<const PdfCidRange> PdfFontDataCidToUnicode() { return kCidToUnicode; }

std::string_view PdfFontWidthsHeiseiMin() { return kHeiseiMinW3Widths; }
std::string_view PdfFontWidthsHeiseiKakuGo() { return kHeiseiKakuGoW5Widths; }

}  // namespace folvex
