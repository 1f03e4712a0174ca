// pack_jpeg_pages OUT.pdf PAGE.jpg...: the page engine packing ready-made
// JPEG pages into one PDF file, without a text layer, as a whole process, so
// that it can be timed against another program doing the same.
#include <cstdio>
#include <fstream>
#include <algorithm>
#include <vector>

#include "filters/pageengine/page_engine.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pack_jpeg_pages OUT.pdf PAGE.jpg...\n");
    return 2;
  }
  vd::pageengine::PageEngine engine;
  engine.SetMode(2, static_cast<std::int32_t>(0x80000002u));  // full resolution, no text layer
  if (engine.Open(argv[1]) != 0) return 1;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> jpeg(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    if (!in || jpeg.empty() || engine.AddJpegStream(jpeg) != 0) {
      std::fprintf(stderr, "%s: not added\n", argv[i]);
      return 1;
    }
  }
  return engine.Close() == 0 ? 0 : 1;
}
