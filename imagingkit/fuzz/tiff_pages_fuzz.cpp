// Page removal and page moves of arbitrary bytes as a TIFF document, the way
// the program asks for them: through the image-file documents. A change that
// reports success leaves a file libtiff reads with the pages expected; a
// change that fails leaves the file as it was.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "imagingkit/pixif.h"
#include "imagingkit/tiff_file.h"
#include "testing/fuzz_temp_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() { return vd::testing::FuzzTempFolder("pixkit-tiff-pages-fuzz"); }

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Document {
  PixIFEnv* env = nullptr;
  PixIFDoc* doc = nullptr;
  ~Document() {
    if (doc != nullptr) PixIFFree(doc);
    if (env != nullptr) PixIFEnvFree(env);
  }
};

// Opens path as the program does; the page count, or a status below 0.
pix_status Open(Document& d, const std::string& path) {
  if (PixIFEnvNew(&d.env) != PIX_OK || PixIFEnvAdd(d.env, "*") != PIX_OK || PixIFNew(&d.doc, d.env) != PIX_OK)
    std::abort();
  if (PixtTagSetAscii(PixIFDocTag(d.doc, TAG_FILENAME), path.c_str()) != PIX_OK) std::abort();
  if (PixtTagSetOneLong(PixIFDocTag(d.doc, TAG_OPENATTRIBUTE), 66) != PIX_OK) std::abort();
  if (const pix_status s = PixIFDocOpen(d.doc); s < 0) return s;
  return PixIFDocPageCount(d.doc);
}

// Pages libtiff counts in the file; -1 when it cannot read them all. A file
// whose reading raised errors counts only when errors are allowed (the
// rewriter copies directories as they are, damage included).
int32_t LibtiffPages(const std::string& path, bool errorsAllowed) {
  pix_status status = PIX_OK;
  auto file = vd::pixkit::TiffFile::Open(path, "r", status);
  int32_t count = 0;
  if (!file || file->PageCount(count) < 0 || (file->had_error() && !errorsAllowed)) return -1;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path path = Folder() / "pages.tif";
  const std::string original(reinterpret_cast<const char*>(data), size);
  // Removing the first page, then moving the last page to the front.
  for (int change = 0; change < 2; ++change) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
    const bool clean = LibtiffPages(path.string(), false) >= 0;
    Document d;
    const pix_status pages = Open(d, path.string());
    if (pages < 1 || (change == 0 && pages < 2)) continue;
    const pix_status s = change == 0 ? PixIFDocDeletePages(d.doc, 1, 1) : PixIFDocMovePage(d.doc, pages, pages, 1);
    if (s < 0) {
      if (ReadAll(path) != original) std::abort();
      continue;
    }
    if (LibtiffPages(path.string(), !clean) != (change == 0 ? pages - 1 : pages)) std::abort();
  }
  return 0;
}
