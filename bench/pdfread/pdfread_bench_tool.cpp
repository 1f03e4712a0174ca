// The page readers, appender and OCR run as whole processes, so they are
// measured against the peer programs process for process:
//   pdfread_bench_tool pagelift FILE PAGE OUT.pgm   (renders a page, writes PGM/PBM)
//   pdfread_bench_tool addleaf TARGET SOURCE OUT
//   pdfread_bench_tool textlift IMAGE.pbm          (prints the text)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdfread/addleaf/addleaf.h"
#include "pdfread/pagelift/pagelift.h"
#include "recognition/textlift/textlift.h"

namespace {

// Reads the page info before the pixels, because image_bytes from it sizes the buffer that
// GetPDF_Image fills. The output file is opened only once the page is in memory, so a page that
// can't be read leaves no file behind.
int Pagelift(const char* file, int page, const char* out) {
  const int handle = OpenPDF(file);
  if (handle == 0 || GetPDF_PageNumber(handle) < page) return 1;
  PageliftPageInfo info{};
  if (GetPDF_PageInfo(handle, page, &info) != 0) return 1;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(info.image_bytes));
  if (GetPDF_Image(handle, page, image.data()) != 0) return 1;
  ClosePDF(handle);
  std::ofstream pnm(out, std::ios::binary);
  const bool bits = info.bits_per_pixel == 1;
  // P4 has no maximum-value line, so the 255 is written for P5 and P6 only.
  pnm << (bits ? "P4\n" : info.bits_per_pixel == 8 ? "P5\n" : "P6\n") << info.width << ' ' << info.height
      << (bits ? "\n" : "\n255\n");
  // PNM rows carry no padding beyond whole bytes: 2480 pixels take 310 bytes at 1 bit, 2480 at 8.
  // The loop steps through the image by bytes_per_row but writes just this much.
  const std::size_t row = bits ? (info.width + 7) / 8 : static_cast<std::size_t>(info.width) * (info.bits_per_pixel / 8);
  for (int y = 0; y < info.height; ++y) {
    pnm.write(reinterpret_cast<const char*>(image.data()) + static_cast<std::size_t>(y) * info.bytes_per_row,
              static_cast<std::streamsize>(row));
  }
  return pnm ? 0 : 1;
}

int Textlift(const char* pbm) {
  std::ifstream in(pbm, std::ios::binary);
  std::string magic;
  int width = 0, height = 0;
  in >> magic >> width >> height;
  // Extraction stops before the whitespace byte that ends the header; left unread, it would shift
  // the bitmap by one byte.
  in.get();
  // A number that fails to parse leaves height at 0, so a broken header ends here too.
  if (magic != "P4" || width <= 0 || height <= 0) return 1;
  const int row = (width + 7) / 8;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(row) * height);
  in.read(reinterpret_cast<char*>(bits.data()), static_cast<std::streamsize>(bits.size()));
  TextliftImage image{bits.data(), row, width, height, 300, 1};
  std::vector<char> text(50'000);
  // Success is 1 here, while the GetPDF calls above return 0.
  if (Image2Text(&image, 2, 0, text.data(), static_cast<int>(text.size())) != 1) return 1;
  std::fputs(text.data(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "pagelift" && argc == 5) return Pagelift(argv[2], std::atoi(argv[3]), argv[4]);
  if (what == "addleaf" && argc == 5) return ADDLEAF(argv[2], argv[3], argv[4]) == 0 ? 0 : 1;
  if (what == "textlift" && argc == 3) return Textlift(argv[2]);
  std::fprintf(stderr, "usage: pdfread_bench_tool pagelift|addleaf|textlift ...\n");
  return 2;
}
