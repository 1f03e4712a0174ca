/*
 * Runs the PDF and picture tools as separate programs and turns what they write into sample lists
 * and text fields that tests can compare. Renderings and drawn text pages both come back through
 * ReadPnm, while ExpectWholePdf builds on ReadMeta and PassesEditGate. The picture helpers report
 * failure by an empty result instead of a test failure, so a test has to look at the samples
 * before it uses them. The generated pages depend on their arguments alone and are the same in
 * every run.
 */
#include "filters/pageengine/engine_test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "filters/pageengine/page_engine.h"
#include "testing/tool_run.h"

namespace vd::pageengine::testing {

namespace {

// Reads one header number, skipping blanks and comments.
bool HeaderNumber(std::istream& in, std::uint32_t& value) {
  // Blanks and comment lines may follow each other in any order, hence the loop. peek() leaves the
  // first digit in place for the extraction, which fails at the end of the file.
  for (;;) {
    const int c = in.peek();
    if (c == '#') {
      std::string line;
      std::getline(in, line);
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      in.get();
    } else {
      break;
    }
  }
  return static_cast<bool>(in >> value);
}

}  // namespace

Pnm ReadPnm(const std::string& path) {
  Pnm pnm;
  std::ifstream in(path, std::ios::binary);
  std::string magic(2, '\0');
  if (!in.read(magic.data(), 2)) return {};
  std::uint32_t maxval = 1;
  if (!HeaderNumber(in, pnm.width) || !HeaderNumber(in, pnm.height)) return {};
  // A P4 header ends after the height; the other kinds carry a largest sample value as well.
  if (magic != "P4" && !HeaderNumber(in, maxval)) return {};
  // Exactly one byte parts the header from the samples. Skipping more blanks would swallow samples
  // that happen to equal 0x20 or 0x0A.
  in.get();
  if (magic == "P4") {
    pnm.channels = 1;
    const std::size_t row = (pnm.width + 7) / 8;
    std::vector<char> packed(row * pnm.height);
    if (!in.read(packed.data(), static_cast<std::streamsize>(packed.size()))) return {};
    pnm.samples.resize(static_cast<std::size_t>(pnm.width) * pnm.height);
    for (std::uint32_t y = 0; y < pnm.height; ++y) {
      for (std::uint32_t x = 0; x < pnm.width; ++x) {
        // The leftmost pixel is the high bit and each row starts on a new byte: in a row 10 pixels
        // wide, pixel 9 is in byte 1, shifted down by 6.
        pnm.samples[static_cast<std::size_t>(y) * pnm.width + x] =
            (static_cast<unsigned char>(packed[y * row + x / 8]) >> (7 - x % 8)) & 1;
      }
    }
    return pnm;
  }
  pnm.channels = magic == "P6" ? 3 : 1;
  // Above 255 a sample would take two bytes, which the read below does not handle.
  if ((magic != "P5" && magic != "P6") || maxval != 255) return {};
  pnm.samples.resize(static_cast<std::size_t>(pnm.width) * pnm.height * pnm.channels);
  if (!in.read(reinterpret_cast<char*>(pnm.samples.data()), static_cast<std::streamsize>(pnm.samples.size()))) {
    return {};
  }
  return pnm;
}

// Smoothing is switched off so edges stay hard, and "-singlefile" keeps the page number out of the
// output name, which is why it can be built here from the base and the mode's extension. Rendering
// the same page again in the same mode and folder overwrites the earlier picture.
Pnm RenderPage(const std::string& pdf, int page, int dpi, const std::string& mode, const ScratchDir& dir) {
  const std::string base = dir.Path("render" + std::to_string(page));
  std::vector<std::string> argv{"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
                                std::to_string(page), "-singlefile", "-aa", "no", "-aaVector", "no"};
  if (!mode.empty()) argv.push_back(mode);
  argv.push_back(pdf);
  argv.push_back(base);
  if (vd::test::RunTool(argv).exit_code != 0) return {};
  const char* ext = mode == "-mono" ? ".pbm" : mode == "-gray" ? ".pgm" : ".ppm";
  return ReadPnm(base + ext);
}

Pnm RenderBilevelExact(const std::string& pdf, int page, int dpi, std::uint32_t width, std::uint32_t height,
                       const ScratchDir& dir) {
  // For a page 100 pixels wide, a rendering 399 to 401 wide is accepted.
  const Pnm big = RenderPage(pdf, page, dpi * 4, "-mono", dir);
  // Sides more than a pixel off the page's own size mean a wrong page size.
  if (big.samples.empty() || big.width + 1 < 4 * width || big.width > 4 * width + 1 ||
      big.height + 1 < 4 * height || big.height > 4 * height + 1) {
    return {};
  }
  Pnm out;
  out.width = width;
  out.height = height;
  out.channels = 1;
  out.samples.resize(static_cast<std::size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint64_t by = (2ull * y + 1) * big.height / (2ull * height);
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint64_t bx = (2ull * x + 1) * big.width / (2ull * width);
      out.samples[static_cast<std::size_t>(y) * width + x] = big.samples[by * big.width + bx];
    }
  }
  return out;
}

PdfMeta ReadMeta(const std::string& pdf) {
  PdfMeta meta;
  // The exit code is not looked at: a field whose line is missing stays empty, and the page count
  // 0.
  const vd::test::ToolRun r = vd::test::RunTool({"pdfinfo", pdf});
  std::istringstream lines(r.out);
  std::string line;
  // Works on the line just read and skips the padding after the key, so "Pages:      3" gives "3".
  const auto value = [&](const std::string& key) {
    const std::size_t at = line.find_first_not_of(' ', key.size());
    return at == std::string::npos ? std::string() : line.substr(at);
  };
  while (std::getline(lines, line)) {
    if (line.rfind("Creator:", 0) == 0) meta.creator = value("Creator:");
    if (line.rfind("Producer:", 0) == 0) meta.producer = value("Producer:");
    if (line.rfind("Pages:", 0) == 0) meta.pages = std::atoi(value("Pages:").c_str());
  }
  return meta;
}

bool PassesEditGate(const PdfMeta& meta) {
  return meta.creator.rfind("DIRURO", 0) == 0 || meta.creator.rfind("Diruro", 0) == 0 ||
         meta.producer.rfind("Dozor Ezedirivuvor", 0) == 0;
}

std::vector<std::uint8_t> BilevelPage(std::uint32_t width, std::uint32_t length, std::uint32_t seed) {
  const std::size_t row = (width + 7) / 8;
  std::vector<std::uint8_t> page(row * length, 0);
  // The state wraps at 32 bits by design; the same seed always gives the same specks.
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::uint32_t y = 0; y < length; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Blocks of 37 x 23 pixels in a diagonal pattern, crossed by an upright line three pixels
      // wide: at width 300 it covers columns 101 to 103.
      bool black = ((x / 37 + y / 23) % 5 == 0) || (x > width / 3 && x < width / 3 + 4);
      state = state * 1103515245u + 12345u;
      // Flips about one pixel in 32. The top byte is used because the low bits of such a generator
      // repeat quickly.
      if ((state >> 24) < 8) black = !black;  // scattered specks
      if (black) page[y * row + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return page;
}

std::vector<std::uint8_t> GreyPage(std::uint32_t width, std::uint32_t length) {
  std::vector<std::uint8_t> page(static_cast<std::size_t>(width) * length);
  for (std::uint32_t y = 0; y < length; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      page[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>((x * 255 / width + y / 8) & 0xFF);
    }
  }
  return page;
}

std::vector<std::uint8_t> ColourPage(std::uint32_t width, std::uint32_t length) {
  std::vector<std::uint8_t> page(static_cast<std::size_t>(width) * length * 3);
  for (std::uint32_t y = 0; y < length; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = page.data() + (static_cast<std::size_t>(y) * width + x) * 3;
      // Each channel has a pattern of its own, across, down and in halves, so swapped channels or
      // a mirrored page show up.
      p[0] = static_cast<std::uint8_t>(x * 255 / width);          // blue
      p[1] = static_cast<std::uint8_t>(y * 255 / length);         // green
      p[2] = static_cast<std::uint8_t>(x < width / 2 ? 220 : 30);  // red
    }
  }
  return page;
}

std::vector<std::uint8_t> TextPage(const std::vector<std::string>& lines, std::uint32_t width,
                                   std::uint32_t length, const ScratchDir& dir) {
  const std::string out = dir.Path("text.pgm");
  std::vector<std::string> argv{"convert", "-size", std::to_string(width) + "x" + std::to_string(length),
                                "xc:white", "-font", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "-pointsize", "72", "-fill", "black"};
  // Lines are 150 pixels apart, the third at 450, so `length` must leave room for them all.
  int y = 150;
  for (const auto& line : lines) {
    argv.insert(argv.end(), {"-annotate", "+100+" + std::to_string(y), line});
    y += 150;
  }
  argv.insert(argv.end(), {"-depth", "8", "-colorspace", "Gray", out});
  if (vd::test::RunTool(argv).exit_code != 0) return {};
  Pnm pnm = ReadPnm(out);
  // Also catches a failed read, whose sizes are zero.
  if (pnm.width != width || pnm.height != length || pnm.channels != 1) return {};
  return pnm.samples;
}

double MeanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // Empty lists give -1 too. That value passes an upper limit, so a test should rule out negative
  // results as well.
  if (a.size() != b.size() || a.empty()) return -1;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += static_cast<std::uint64_t>(std::abs(a[i] - b[i]));
  return static_cast<double>(sum) / static_cast<double>(a.size());
}

void ExpectWholePdf(const std::string& pdf, int pages) {
  const auto check = vd::test::RunTool({"qpdf", "--check", pdf});
  // qpdf also exits with a nonzero code for mere warnings, so these fail the test too.
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  const auto meta = ReadMeta(pdf);
  EXPECT_EQ(meta.pages, pages);
  EXPECT_EQ(meta.creator, kDefaultCreator);
  EXPECT_EQ(meta.producer, kDefaultProducer);
  EXPECT_TRUE(PassesEditGate(meta));
}

}  // namespace vd::pageengine::testing
