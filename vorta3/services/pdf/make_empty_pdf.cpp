// Build-time tool: writes "empty.pdf", the one-page template a new PDF file
// starts from, with the suite's own page engine (so its Creator and
// Producer are the suite's and the file passes the engines' producer gate).
#include <cstdio>
#include <vector>

#include "filters/pageengine/page_engine.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.pdf>\n", argv[0]);
    return 2;
  }
  // A white letter-size page at 72 dpi, without a text layer.
  constexpr std::int32_t kWidth = 612, kLength = 792, kLine = (kWidth + 7) / 8;
  const std::vector<std::uint8_t> white(static_cast<std::size_t>(kLine) * kLength, 0);
  vd::pageengine::PageEngine engine;
  engine.SetMode(2, static_cast<std::int32_t>(0x80000002u));
  const vd::pageengine::QefcPageRecord page{white.data(), kLine, kWidth, kLength, 72, 1, white.size()};
  if (engine.Open(argv[1]) != 0 || engine.AddPage(page) != 0 || engine.Close() != 0) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
