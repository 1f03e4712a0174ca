// pack_jpeg_pages OUT.pdf PAGE.jpg...: the page engine packing ready-made
// JPEG pages into one PDF file, without a text layer, as a whole process, so
// that it can be timed against another program doing the same. When a page
// is refused, no file is made.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <span>
#include <vector>

#include "filters/pageengine/page_engine.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pack_jpeg_pages OUT.pdf PAGE.jpg...\n");
    return 2;
  }
  const std::span<char*> names(argv + 2, static_cast<std::size_t>(argc - 2));
  std::vector<std::vector<std::uint8_t>> jpegs;
  for (const char* name : names) {
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    auto& jpeg = jpegs.emplace_back(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    if (!in || jpeg.empty()) {
      std::fprintf(stderr, "%s: not read\n", name);
      return 1;
    }
  }
  vd::pageengine::PageEngine engine;
  engine.SetMode(2, static_cast<std::int32_t>(0x80000002u));  // full resolution, no text layer
  if (engine.Open(argv[1]) != 0) return 1;
  const std::vector<std::span<const std::uint8_t>> pages(jpegs.begin(), jpegs.end());
  std::vector<std::int32_t> results(pages.size());
  engine.AddJpegStreams(pages, results);
  bool all = true;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (results[i] != 0) {
      std::fprintf(stderr, "%s: not added (%d)\n", names[i], results[i]);
      all = false;
    }
  }
  return all && engine.Close() == 0 ? 0 : 1;
}
