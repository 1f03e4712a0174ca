// Files the shell's tests open, made with Debian's tools: 1-bit pages
// (ImageMagick), G4 TIFF files of several pages (tiffcp) and a JPEG (cjpeg).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/tool_run.h"

namespace vorta3::views_testing {

// The fixture folder of this test process (CTest runs cases side by side).
inline std::filesystem::path Fixtures() {
  namespace fs = std::filesystem;
  // Built by the first call and kept for the rest of the process; later calls only return the
  // folder. A tool that fails is reported in the test that called first and is not run again.
  static const fs::path dir = [] {
    // VORTADESK_HOME must be set before the first call. The process id keeps tests running side by
    // side out of each other's files.
    const fs::path d = fs::path(std::getenv("VORTADESK_HOME")) / ("fixtures-" + std::to_string(::getpid()));
    fs::create_directories(d);
    // The tools run inside the folder, so the bare file names below land there.
    const vd::test::ToolOptions here{.cwd = d, .stdout_file = {}};
    const char* shapes[] = {"rectangle 50,50 350,200", "circle 200,250 200,100", "rectangle 10,10 100,490"};
    for (int i = 0; i < 3; ++i) {
      const std::string page = "p" + std::to_string(i + 1);
      EXPECT_TRUE(vd::test::RunTool({"convert", "-size", "400x500", "xc:white", "-fill", "black", "-draw", shapes[i],
                                     "-monochrome", page + ".pbm"}, here).ok());
      EXPECT_TRUE(vd::test::RunTool({"convert", page + ".pbm", "-depth", "1", "-compress", "none", page + ".tif"},
                                    here).ok());
    }
    EXPECT_TRUE(vd::test::RunTool({"tiffcp", "-c", "g4", "p1.tif", "p2.tif", "p3.tif", "three.tif"}, here).ok());
    std::vector<std::string> eleven{"tiffcp", "-c", "g4"};
    // Cycles through the three pages: i = 0, 1, 2, 3 gives p1, p2, p3, p1, and the last, i = 10,
    // gives p2.
    for (int i = 0; i < 11; ++i) eleven.push_back("p" + std::to_string(i % 3 + 1) + ".tif");
    eleven.push_back("eleven.tif");
    EXPECT_TRUE(vd::test::RunTool(eleven, here).ok());
    EXPECT_TRUE(vd::test::RunTool({"convert", "-size", "300x200", "gradient:red-blue", "photo.ppm"}, here).ok());
    // cjpeg writes the picture to its standard output, which is sent into photo.jpg.
    EXPECT_TRUE(vd::test::RunTool({"cjpeg", "photo.ppm"}, {.cwd = d, .stdout_file = d / "photo.jpg"}).ok());
    return d;
  }();
  return dir;
}

}  // namespace vorta3::views_testing

#include <cstring>

#include "imagingkit/pixm.h"
#include "pdfread/pagelift/pagelift.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pages/pdf_page_access.h"

namespace vorta3::views_testing {

// Until the program's own PDF layer registers itself, the tests read the
// suite's PDF files through the page-reader library.
class PageliftPdf final : public IPdfPageAccess, public pagefiles::IPdfPageImageReader {
 public:
  // -1 means the file could not be opened, which keeps it apart from any count the reader returns.
  int GetPageCount(const std::string& file) override {
    const int handle = OpenPDF(file.c_str());
    if (handle == 0) return -1;
    const int count = GetPDF_PageNumber(handle);
    ClosePDF(handle);
    return count;
  }
  bool InsertPages(const std::string&, int, const std::string&, int, int) override { return false; }
  bool ReplacePages(const std::string&, int, const std::string&, int, int) override { return false; }
  // The document is closed on each path once opened, and `image` is filled only after all reads
  // succeeded, so a failed call leaves it as it was.
  bool GetPageImage(const std::string& file, int page, pagefiles::PdfPageImage& image) override {
    const int handle = OpenPDF(file.c_str());
    if (handle == 0) return false;
    PageliftPageInfo info{};
    // The reader describes pages only once it has counted them.
    bool ok = GetPDF_PageNumber(handle) >= page && GetPDF_PageInfo(handle, page, &info) == 0;
    // When the page could not be described the buffer stays empty, and the `ok &&` below skips the
    // read into it.
    std::vector<uint8_t> padded(ok ? static_cast<size_t>(info.image_bytes) : 0);
    ok = ok && GetPDF_Image(handle, page, padded.data()) == 0;
    ClosePDF(handle);
    if (!ok) return false;
    image.width = info.width;
    image.length = info.height;
    // 24 bits per pixel become 3 samples of 8 bits, 1 bit becomes 1 sample of 1 bit, and any other
    // depth is taken as 1 sample of 8 bits.
    image.samples = info.bits_per_pixel == 24 ? 3 : 1;
    image.bits = info.bits_per_pixel == 1 ? 1 : 8;
    image.resolution = info.resolution;
    // Bytes of a line without padding, rounded up to whole bytes: 10 pixels at 1 bit give (10 + 7)
    // / 8 = 2.
    const size_t line = (static_cast<size_t>(info.width) * static_cast<size_t>(info.bits_per_pixel) + 7) / 8;
    image.pixels.resize(line * static_cast<size_t>(info.height));
    // The reader's lines are bytes_per_row apart and may be longer than `line`, so they are copied
    // one by one and the padding is left behind.
    for (int y = 0; y < info.height; ++y)
      std::memcpy(image.pixels.data() + line * static_cast<size_t>(y),
                  padded.data() + static_cast<size_t>(info.bytes_per_row) * static_cast<size_t>(y), line);
    return true;
  }
};

}  // namespace vorta3::views_testing
