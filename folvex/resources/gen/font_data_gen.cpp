// Build-time generator of the font data tables: the code-to-CID ranges of
// the predefined Adobe-Japan1 CMaps and the collection's CID-to-Unicode map
// (both from poppler-data), and the /W texts of the two built-in Japanese
// fonts, whose proportional widths are the advances of the metric-equal
// Nimbus Roman and Nimbus Sans (fonts-urw-base35).
//
//   font_data_gen <cMap/Adobe-Japan1 folder> <urw-base35 folder>
//                 <poppler-data version> <fonts-urw-base35 version> <output .inc>
//
// Any file it cannot read whole, or a value outside 16 bits, fails the build.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Range {
  uint32_t first = 0, last = 0, value = 0;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream words(text);
  for (std::string line; std::getline(words, line);) {
    if (!line.empty() && line[0] == '%') continue;
    std::istringstream parts(line);
    for (std::string w; parts >> w;) out.push_back(w);
  }
  return out;
}

// The bytes of a hex token "<...>" as one big-endian number, and the 16-bit
// units it holds.
std::vector<uint32_t> HexUnits(const std::string& token, size_t* digits) {
  if (token.size() < 3 || token.front() != '<' || token.back() != '>') throw std::runtime_error("bad token " + token);
  const std::string hex = token.substr(1, token.size() - 2);
  *digits = hex.size();
  std::vector<uint32_t> units;
  for (size_t i = 0; i < hex.size(); i += 4) units.push_back(std::stoul(hex.substr(i, 4), nullptr, 16));
  return units;
}

uint32_t HexCode(const std::string& token) {
  size_t digits = 0;
  const std::string hex = token.substr(1, token.size() - 2);
  HexUnits(token, &digits);
  if (digits == 0 || digits > 4) throw std::runtime_error("code wider than 16 bits: " + token);
  return std::stoul(hex, nullptr, 16);
}

uint32_t Decimal(const std::string& token) {
  const unsigned long v = std::stoul(token);
  if (v > 0xFFFF) throw std::runtime_error("value wider than 16 bits: " + token);
  return static_cast<uint32_t>(v);
}

// The cidrange and cidchar entries of one CMap file (its own only, not
// those of a CMap it uses), sorted by code; overlapping entries fail.
std::vector<Range> CidRanges(const std::string& path) {
  const std::vector<std::string> t = Tokens(ReadText(path));
  std::vector<Range> out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == "begincidrange") {
      for (++i; i + 2 < t.size() && t[i] != "endcidrange"; i += 3) {
        out.push_back({HexCode(t[i]), HexCode(t[i + 1]), Decimal(t[i + 2])});
      }
    } else if (t[i] == "begincidchar") {
      for (++i; i + 1 < t.size() && t[i] != "endcidchar"; i += 2) {
        const uint32_t code = HexCode(t[i]);
        out.push_back({code, code, Decimal(t[i + 1])});
      }
    }
  }
  std::sort(out.begin(), out.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i].last < out[i].first || (i > 0 && out[i].first <= out[i - 1].last)) {
      throw std::runtime_error("ranges out of order in " + path);
    }
  }
  return out;
}

constexpr uint32_t kCidCount = 15444;  // Adobe-Japan1 up to supplement 4

// The Unicode value of a destination: its first unit; a character outside
// the basic plane (a surrogate pair) has no 16-bit value and becomes U+FFFD.
uint32_t FirstUnit(const std::vector<uint32_t>& units) {
  if (units.empty()) throw std::runtime_error("empty destination");
  return units[0] >= 0xD800 && units[0] <= 0xDFFF ? 0xFFFD : units[0];
}

std::vector<uint32_t> CidToUnicode(const std::string& path) {
  const std::vector<std::string> t = Tokens(ReadText(path));
  std::vector<uint32_t> map(kCidCount, 0);
  auto set = [&](uint32_t cid, uint32_t value) {
    if (cid < kCidCount) map[cid] = value;
  };
  size_t digits = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == "beginbfchar") {
      for (++i; i + 1 < t.size() && t[i] != "endbfchar"; i += 2) set(HexCode(t[i]), FirstUnit(HexUnits(t[i + 1], &digits)));
    } else if (t[i] == "beginbfrange") {
      for (++i; i + 2 < t.size() && t[i] != "endbfrange"; i += 3) {
        if (t[i + 2].front() != '<') throw std::runtime_error("array destination in " + path);
        const std::vector<uint32_t> units = HexUnits(t[i + 2], &digits);
        const bool astral = FirstUnit(units) == 0xFFFD && units[0] != 0xFFFD;
        if (units.size() != 1 && !astral) throw std::runtime_error("range of sequences in " + path);
        for (uint32_t cid = HexCode(t[i]); cid <= HexCode(t[i + 1]); ++cid) {
          set(cid, astral ? 0xFFFD : units[0] + cid - HexCode(t[i]));
        }
      }
    }
  }
  // Pinned: CID 0 is no character; CID 1 is the proportional space.
  map[0] = 0xFFFD;
  map[1] = 0x0020;
  return map;
}

// CIDs whose collection character is a combining mark: the spacing form
// has the advance (CID 226, an overline, is as wide as the underscore).
const std::map<uint32_t, uint32_t> kSpacingForms = {
    {95, 0x02DC},  {127, 0x00B4}, {128, 0x02C6}, {130, 0x02D8}, {131, 0x02D9}, {132, 0x00A8},
    {133, 0x02DA}, {135, 0x02DD}, {136, 0x02DB}, {137, 0x02C7}, {226, 0x005F},
};

class FreeType {
 public:
  FreeType() {
    if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType does not start");
  }
  ~FreeType() { FT_Done_FreeType(library_); }
  FT_Library get() const { return library_; }

 private:
  FT_Library library_ = nullptr;
};

// Advances in 1/1000 em of CIDs 1..lastProportional through the CID-to-Unicode map.
std::vector<long> Advances(const FreeType& ft, const std::string& fontPath, const std::vector<uint32_t>& cidToUnicode,
                           uint32_t lastProportional) {
  FT_Face face = nullptr;
  if (FT_New_Face(ft.get(), fontPath.c_str(), 0, &face) != 0) throw std::runtime_error("cannot open " + fontPath);
  std::vector<long> out;
  for (uint32_t cid = 1; cid <= lastProportional; ++cid) {
    const auto spacing = kSpacingForms.find(cid);
    const uint32_t u = spacing != kSpacingForms.end() ? spacing->second : cidToUnicode[cid];
    const FT_UInt glyph = FT_Get_Char_Index(face, u);
    FT_Fixed advance = 0;
    if (glyph == 0 || FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) {
      FT_Done_Face(face);
      throw std::runtime_error("no glyph for CID " + std::to_string(cid) + " in " + fontPath);
    }
    out.push_back((advance * 1000 + face->units_per_EM / 2) / face->units_per_EM);
  }
  FT_Done_Face(face);
  return out;
}

// The /W text: runs of equal widths as "first last w", single widths as
// "c [ w ]", the rest of CIDs up to 632 at 500; split into pieces (lines
// ending with a blank), the first of seven entries, the last of six.
std::string WidthsText(const std::vector<long>& widths, size_t pieces) {
  std::vector<std::string> entries;
  for (size_t i = 0; i < widths.size();) {
    size_t j = i;
    while (j + 1 < widths.size() && widths[j + 1] == widths[i]) ++j;
    const std::string first = std::to_string(i + 1), w = std::to_string(widths[i]);
    entries.push_back(j > i ? first + " " + std::to_string(j + 1) + " " + w + " " : first + " [ " + w + " ] ");
    i = j + 1;
  }
  entries.push_back(std::to_string(widths.size() + 1) + " 632 500 ]");
  const size_t head = 7, tail = 6;
  if (pieces < 3 || entries.size() < head + tail + pieces - 2) throw std::runtime_error("too few width entries");
  const size_t middle = entries.size() - head - tail, inner = pieces - 2;
  std::string text = "[ ";
  size_t next = 0;
  auto piece = [&](size_t count) {
    for (size_t k = 0; k < count; ++k) text += entries[next++];
    text += '\n';
  };
  piece(head);
  for (size_t p = 0; p < inner; ++p) piece(middle * (p + 1) / inner - middle * p / inner);
  piece(tail);
  return text;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

void WriteRanges(std::ostream& out, const std::string& name, const std::vector<Range>& ranges) {
  out << "inline constexpr PdfCidRange " << name << "[] = {\n";
  for (const Range& r : ranges) out << "    {0x" << std::hex << r.first << ", 0x" << r.last << std::dec << ", " << r.value << "},\n";
  out << "};\n";
}

struct CMapFile {
  const char* file;
  const char* symbol;
};

constexpr CMapFile kCMaps[] = {
    {"83pv-RKSJ-H", "k83pvRksjH"},    {"90pv-RKSJ-H", "k90pvRksjH"},     {"Add-RKSJ-H", "kAddRksjH"},
    {"Ext-RKSJ-H", "kExtRksjH"},      {"H", "kJisH"},                    {"90ms-RKSJ-H", "k90msRksjH"},
    {"90msp-RKSJ-H", "k90mspRksjH"},  {"UniJIS-UCS2-H", "kUniJisUcs2H"}, {"UniJIS-UCS2-HW-H", "kUniJisUcs2HwH"},
    {"Add-RKSJ-V", "kAddRksjV"},      {"Ext-RKSJ-V", "kExtRksjV"},       {"V", "kJisV"},
    {"90ms-RKSJ-V", "k90msRksjV"},    {"90msp-RKSJ-V", "k90mspRksjV"},   {"UniJIS-UCS2-V", "kUniJisUcs2V"},
    {"UniJIS-UCS2-HW-V", "kUniJisUcs2HwV"},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s <cMap/Adobe-Japan1> <urw-base35 fonts> <poppler-data version> <urw version> <out>\n",
                 argv[0]);
    return 2;
  }
  try {
    const std::string cmaps = argv[1], fonts = argv[2];
    std::ostringstream out;
    out << "// Generated by font_data_gen from poppler-data " << argv[3] << " and fonts-urw-base35 " << argv[4]
        << ". Do not edit.\n#pragma once\n\n";
    out << "inline constexpr std::string_view kPopplerDataVersion = \"" << argv[3] << "\";\n";
    out << "inline constexpr std::string_view kUrwBase35Version = \"" << argv[4] << "\";\n\n";
    for (const CMapFile& cmap : kCMaps) WriteRanges(out, cmap.symbol, CidRanges(cmaps + "/" + cmap.file));

    const std::vector<uint32_t> unicode = CidToUnicode(cmaps + "/Adobe-Japan1-UCS2");
    std::vector<Range> runs;
    for (uint32_t cid = 0; cid < kCidCount; ++cid) {
      if (unicode[cid] == 0) continue;
      if (!runs.empty() && runs.back().last + 1 == cid &&
          runs.back().value + (cid - runs.back().first) == unicode[cid] && unicode[cid] != 0xFFFD) {
        runs.back().last = cid;
      } else {
        runs.push_back({cid, cid, unicode[cid]});
      }
    }
    out << "// CID (first, last) -> Unicode of the first CID.\n";
    WriteRanges(out, "kCidToUnicode", runs);

    const FreeType ft;
    const std::string min = WidthsText(Advances(ft, fonts + "/NimbusRoman-Regular.otf", unicode, 229), 23);
    const std::string gothic = WidthsText(Advances(ft, fonts + "/NimbusSans-Regular.otf", unicode, 230), 24);
    out << "\ninline constexpr std::string_view kHeiseiMinW3Widths =\n    \"" << Escaped(min) << "\";\n";
    out << "inline constexpr std::string_view kHeiseiKakuGoW5Widths =\n    \"" << Escaped(gothic) << "\";\n";

    std::ofstream file(argv[5], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) throw std::runtime_error(std::string("cannot write ") + argv[5]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "font_data_gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
