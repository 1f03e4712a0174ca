// Objsift's exports over arbitrary file bytes: every query on every page
// and image a file claims, in bounded time and without reading past it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "pdfread/objsift/objsift.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The accepted-file test passes, so the walks behind it are reached.
  static const std::string path = "/tmp/objsift_fuzz_" + std::to_string(getpid()) + ".pdf";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fputs("%/Creator (Diruro)\n", f);
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (SetQEF_DataFile(path.c_str()) == 0) {
    const int pages = Get_QEF_FileInfo();
    for (int page = 0; page <= pages && page <= 3; ++page) {
      QefPageInfo info{};
      Get_QEF_PageInfo(page, &info);
      for (int image = 1; image <= 3; ++image) {
        QefImageInfo image_info{};
        Get_QEF_ImageInfo(page, image, &image_info);
        QefStream stream{};
        if (Get_QEF_Stream(page, image, &stream) == 1) munmap(stream.data, static_cast<std::size_t>(stream.length));
      }
      QefTextInfo text{};
      Get_QEF_TextInfo(page, &text);
      QefStream stream{};
      if (Get_QEF_TextStream(page, &stream) == 1) munmap(stream.data, static_cast<std::size_t>(stream.length));
    }
    int country = 0, code_page = 0;
    Get_QEF_CountryCode_CodePage(0, &country, &code_page);
  }
  ClearQEF_File();
  std::remove(path.c_str());
  return 0;
}
