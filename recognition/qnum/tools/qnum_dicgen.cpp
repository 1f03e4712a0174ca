// Builds a recognition dictionary from the glyphs of the fonts named on the
// command line:  qnum_dicgen <out.dic> numerals|alnum <font>...
// Each code gets one shape per font (and per size drawn) that has its glyph.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "recognition/qnum/dictionary.h"
#include "recognition/qnum/tools/glyph_raster.h"

namespace {

struct Entry {
  std::uint16_t code;
  std::u32string text;
};

// Codes are JIS X 0208 values: row 0x23 has its digits from 0x30 and capitals from 0x41, so 7
// becomes 0x2337 and C becomes 0x2343. Any name other than alnum yields just the common entries.
std::vector<Entry> EntriesFor(const std::string& set) {
  std::vector<Entry> out;
  for (int d = 0; d < 10; ++d) out.push_back({static_cast<std::uint16_t>(0x2330 + d), std::u32string(1, U'0' + d)});
  out.push_back({0x2124, U","});
  out.push_back({0x2125, U"."});
  out.push_back({0x215D, U"-"});
  out.push_back({0x215C, U"+"});
  out.push_back({0x213F, U"/"});
  out.push_back({0x2127, U":"});
  out.push_back({0x216F, U"\u00A5"});
  out.push_back({0x214A, U"("});
  out.push_back({0x214B, U")"});
  if (set == "alnum")
    for (int k = 0; k < 26; ++k) out.push_back({static_cast<std::uint16_t>(0x2341 + k), std::u32string(1, U'A' + k)});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: qnum_dicgen <out.dic> numerals|alnum <font>...\n");
    return 2;
  }
  const std::string set = argv[2];
  // Checked here because EntriesFor would quietly treat an unknown name as numerals.
  if (set != "numerals" && set != "alnum") {
    std::fprintf(stderr, "qnum_dicgen: unknown set %s\n", set.c_str());
    return 2;
  }
  std::vector<std::unique_ptr<qnum::tools::GlyphRaster>> fonts;
  // Every font is opened before anything is drawn, so a bad path ends the run with no output
  // written.
  for (int i = 3; i < argc; ++i) {
    auto f = qnum::tools::GlyphRaster::Open(argv[i]);
    if (!f) {
      std::fprintf(stderr, "qnum_dicgen: cannot open font %s\n", argv[i]);
      return 1;
    }
    fonts.push_back(std::move(f));
  }
  qnum::Dictionary dictionary;
  for (const Entry& e : EntriesFor(set)) {
    qnum::DictionaryEntry entry;
    entry.code = e.code;
    for (auto& font : fonts)
      for (int size : {40, 96}) {
        qnum::tools::Canvas canvas;
        // A font without this glyph is passed over, and another may still supply the shape. With
        // two fonts and two sizes, a code gets at most four shapes.
        if (!font->Draw(e.text, size, 0, canvas)) continue;
        qnum::GlyphShape shape;
        if (qnum::DescribeShape(canvas.width, canvas.height, [&](int x, int y) { return canvas.At(x, y); }, shape))
          entry.shapes.push_back(shape);
      }
    // A code that no font could draw stops the build, so no entry goes into the dictionary without
    // shapes.
    if (entry.shapes.empty()) {
      std::fprintf(stderr, "qnum_dicgen: no font has code %04X\n", e.code);
      return 1;
    }
    dictionary.entries.push_back(std::move(entry));
  }
  const std::vector<std::uint8_t> bytes = qnum::EncodeDictionary(dictionary);
  const std::string out = argv[1];
  // The bytes go to a side file that replaces the target by renaming, so an error reported during
  // writing leaves an existing dictionary as it was.
  const std::string temp = out + ".part";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also catches a failed open, since writing to such a stream leaves it in the failed state.
    if (!f) {
      std::fprintf(stderr, "qnum_dicgen: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  // The block above has ended by now, so the stream is closed before the file is renamed.
  if (std::rename(temp.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "qnum_dicgen: cannot rename to %s\n", out.c_str());
    return 1;
  }
  return 0;
}
