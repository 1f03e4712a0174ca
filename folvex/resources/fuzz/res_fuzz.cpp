// Arbitrary bytes as the objects a page's resources name, one under each
// kind (objects 6 to 13, the pieces of the input between "\n%%\n" lines),
// read through every resource reader (embedded TrueType programs rebuilt
// into faces) and released again, and the same bytes read as an inline
// image, as a ToUnicode CMap and as an embedded CMap, converted in every
// text mode and cut into Shift-JIS runs: bounded time and memory, no crash, no leak.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/page/page_load.h"
#include "testing/pdf_builder.h"
#include "folvex/resources/res_cmap_stream.h"
#include "folvex/resources/res_font_registry.h"
#include "folvex/resources/res_inline_image.h"
#include "folvex/resources/res_readers.h"
#include "folvex/resources/res_text_convert.h"
#include "folvex/resources/res_text_sjis_run.h"
#include "folvex/resources/res_tounicode.h"
#include "testing/fuzz_input_file.h"

using namespace folvex;

namespace {

constexpr size_t kPieces = 8;

std::string Build(std::string_view input) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R /Resources 4 0 R /Contents 5 0 R >>",
      "<< /XObject << /X 6 0 R /Y 13 0 R >> /ColorSpace << /C 7 0 R >> /ExtGState << /G 8 0 R >>"
      " /Pattern << /P 9 0 R >> /Shading << /S 10 0 R >> /Properties << /M 11 0 R >> /Font << /F 12 0 R >> >>",
      "<< /Length 0 >>\nstream\n\nendstream",
  };
  size_t at = 0;
  for (size_t i = 0; i < kPieces; ++i) {
    const size_t end = input.find("\n%%\n", at);
    objects.emplace_back(input.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) {
      at = input.size();
    } else {
      at = end + 4;
    }
  }
  return vd::test::MakePdfFile(objects, "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PdfImage inlineImage;
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  PdfImageReadInline(raw, nullptr, nullptr, &inlineImage);
  std::vector<PdfToUnicodeRange> ranges;
  PdfToUnicodeParseRanges(raw, &ranges);
  for (int32_t mode = 0; mode <= kPdfTextMacRoman; ++mode) {
    std::u16string units(static_cast<size_t>(PdfTextConvertToUtf16(raw, {}, mode)) + 1, u'\0');
    PdfTextConvertToUtf16(raw, units, mode);
  }
  for (int32_t kind = 1; kind <= 7; ++kind) {
    PdfTextRun run{raw.data(), static_cast<int32_t>(raw.size()), 0};
    while (run.remaining > 0 && PdfTextSplitSjisRun(run.next, run.remaining, kind, &run) > 0) {
    }
  }
  PdfEmbeddedCMap cmap;
  if (cmap.Parse(raw, PdfEmbeddedCMap{}) == 0) {
    for (size_t i = 0; i < raw.size(); i += cmap.CodeLength(raw, i)) cmap.Cid(static_cast<uint8_t>(raw[i]), 1);
  }
  const std::string bytes = Build(std::string_view(reinterpret_cast<const char*>(data), size));
  vd::testing::FuzzInputFile input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!input.ok()) return 0;
  // The engine's one open sequence (the files made here are not encrypted).
  PdfDocumentOwner doc;
  const int opened = PdfDocOpen(doc.get(), input.path(), "", false);
  if (opened == 0) {
    PdfResInstallReaders(doc.get());
    PdfPageCache cache(doc.get());
    const PdfPageContent* content = nullptr;
    if (cache.Acquire(0, &content) == 0) {
      // Embedded TrueType programs of the page's fonts rebuilt into faces.
      if (content->resources && content->resources->tables[kPdfResFont]) {
        PdfFontRegistry registry;
        std::vector<int32_t> indexes;
        registry.PreparePage(*content->resources->tables[kPdfResFont], doc.get()->file.get(), &indexes);
        for (int32_t index : indexes) {
          if (registry.Activate(index, false) == 0) registry.EndUse(index);
        }
      }
      cache.Release(0);
    }
  }
  return 0;
}
