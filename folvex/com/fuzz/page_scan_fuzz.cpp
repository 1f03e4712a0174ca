// Fuzz target of the page scans: arbitrary bytes as a page's content and
// the objects its resources and annotations name (the pieces of the input
// between "\n%%\n" lines), run through the support check, the colour test
// and the image export (into a scratch folder emptied after each input):
// bounded time and memory, no crash, and every BMP file the export leaves
// is as long as its header says.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/com/color_page.h"
#include "folvex/com/image_export.h"
#include "folvex/com/pdf_check.h"
#include "folvex/cos/document/document.h"
#include "folvex/resources/res_readers.h"
#include "testing/files.h"
#include "testing/fuzz_input_file.h"
#include "testing/fuzz_temp_folder.h"
#include "testing/pdf_builder.h"

using namespace folvex;

namespace {

constexpr size_t kPieces = 8;

std::string Build(std::string_view input) {
  std::vector<std::string_view> pieces;
  size_t at = 0;
  for (size_t i = 0; i < kPieces; ++i) {
    const size_t end = input.find("\n%%\n", at);
    pieces.push_back(input.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end == std::string_view::npos ? input.size() : end + 4;
  }
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R /Resources 4 0 R /Contents 5 0 R /Annots [11 0 R] /Rotate 90 >>",
      "<< /XObject << /Im0 6 0 R /F0 7 0 R >> /ColorSpace << /C0 8 0 R >> /ExtGState << /G0 9 0 R >>"
      " /Pattern << /P0 10 0 R >> /Shading << /S0 12 0 R >> /Font << /T0 13 0 R >> >>",
      vd::test::PdfStream("", std::string(pieces[0])),
  };
  for (size_t i = 1; i < kPieces; ++i) objects.emplace_back(pieces[i]);
  objects.emplace_back("<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>");
  return vd::test::MakePdfFile(objects, "");
}

const std::filesystem::path& Scratch() { return vd::testing::FuzzTempFolder("folvex-scan-fuzz"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = Build(std::string_view(reinterpret_cast<const char*>(data), size));
  vd::testing::FuzzInputFile input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!input.ok()) return 0;
  PdfDocumentOwner doc;
  if (PdfDocOpen(doc.get(), input.path(), "", false) != 0) return 0;
  PdfResInstallReaders(doc.get());
  PdfPageCache pages(doc.get());
  PdfDocCheckSupport(doc.get(), &pages, 0, -1, 2.0f);
  std::vector<int32_t> colour;
  PdfDocGetColorPages(doc.get(), &pages, 0, -1, &colour);
  PdfDocGetImages(doc.get(), &pages, Scratch().string(), "x", 0, -1);
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(Scratch(), ignored)) {
    if (entry.path().extension() == ".bmp") {
      const std::string bmp = vd::test::ReadFile(entry.path());
      uint32_t declared = 0;
      for (size_t i = 0; i < 4 && 2 + i < bmp.size(); ++i) declared |= uint32_t(uint8_t(bmp[2 + i])) << (8 * i);
      if (bmp.compare(0, 2, "BM") != 0 || declared != bmp.size()) __builtin_trap();
    }
    std::filesystem::remove_all(entry.path(), ignored);
  }
  return 0;
}
