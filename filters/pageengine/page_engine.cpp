#include "filters/pageengine/page_engine.h"

#include <cmath>
#include <new>
#include <vector>

#include "filters/pageengine/engine_limits.h"
#include "filters/pageengine/engine_modes.h"
#include "filters/pageengine/page_images.h"
#include "filters/pageengine/text_layer.h"
#include "filters/zelfpack/jpeg_layout.h"
#include "platform/replacement_file.h"

namespace vd::pageengine {
namespace {

// Resolution taken for a page that names none: one pixel per point.
constexpr std::uint32_t kFallbackDpi = 72;

std::string CutCreatorText(const char* text) {
  std::string s(text);
  if (s.size() > kMaxCreatorBytes) s.resize(kMaxCreatorBytes);
  return s;
}

}  // namespace

PageEngine::PageEngine() : ocr_(ReadWords) {}

void PageEngine::SetMode(std::int32_t mode1, std::int32_t mode2) {
  mode1_ = mode1;
  mode2_ = mode2;
}

void PageEngine::SetExtendedMode(std::int32_t mode1, std::int32_t base, std::int32_t variant) {
  mode1_ = mode1;
  mode2_ = ExtendedLanguageCode(base, variant);
}

std::int32_t PageEngine::Open(std::string_view file_name) {
  // A file-size limit fails the page (the file closes with the pages before
  // it) rather than ending the caller's process mid-write.
  platform::IgnoreFileSizeSignal();
  if (open_) return kEngineBadArgument;  // one file at a time
  if (file_name.empty()) return kEngineBadArgument;
  if (!writer_.Open(file_name)) return kEngineWriteFailed;
  open_ = true;
  page_refused_ = false;
  text_font_ = 0;
  size_ = writer_.Size();
  creator_ = kDefaultCreator;
  producer_ = kDefaultProducer;
  return kEngineOk;
}

std::int32_t PageEngine::SetSubMode(std::int32_t code, const void* record) {
  if (!open_) return kEngineNotOpen;
  return code == 150 && record != nullptr ? kEngineOk : kEngineBadArgument;
}

std::int32_t PageEngine::SetCreator(const char* creator, const char* producer) {
  if (creator != nullptr && creator[0] != '\0') creator_ = CutCreatorText(creator);
  if (producer != nullptr && producer[0] != '\0') producer_ = CutCreatorText(producer);
  return kEngineOk;
}

OcrResult PageEngine::RunOcr(std::span<const std::uint8_t> grey, std::uint32_t width, std::uint32_t length,
                             std::uint32_t dpi) {
  const std::string languages = TesseractLanguages(mode2_);
  if (languages.empty() || !ocr_) return {};
  return ocr_(grey, width, length, dpi, languages);
}

std::int32_t PageEngine::AddPage(const QefcPageRecord& record) {
  if (!open_) return kEngineNotOpen;
  if (writer_.PageCount() >= kMaxPages) return kEngineBadArgument;
  if (record.buffer == nullptr || record.width <= 0 || record.length <= 0 || record.bytes_per_line <= 0 ||
      static_cast<std::uint32_t>(record.width) > kMaxPageWidth ||
      static_cast<std::uint32_t>(record.length) > kMaxPageLength) {
    return kEngineBadArgument;
  }
  RawPage page{{}, static_cast<std::uint32_t>(record.width), static_cast<std::uint32_t>(record.length),
               static_cast<std::size_t>(record.bytes_per_line), record.kind};
  const std::size_t line = LineBytesFor(page.kind, page.width);
  if (line == 0 || page.bytes_per_line < line) return kEngineBadArgument;
  const std::uint64_t bytes = static_cast<std::uint64_t>(page.bytes_per_line) * page.length;
  if (bytes > kMaxPageBytes || bytes > record.buffer_size) return kEngineBadArgument;
  page.pixels = {record.buffer, static_cast<std::size_t>(bytes)};
  const std::uint32_t dpi = record.resolution > 0 ? static_cast<std::uint32_t>(record.resolution) : kFallbackDpi;

  try {
    const bool read_text = !TesseractLanguages(mode2_).empty() &&
                           static_cast<std::uint64_t>(page.width) * page.length <= kMaxOcrPixels;
    const OcrResult ocr = read_text ? RunOcr(GreyForOcr(page), page.width, page.length, dpi) : OcrResult{};
    std::vector<std::uint8_t> coded;
    if (page.kind == 1) {
      if (!EncodeG4(page, coded)) return kEngineBadArgument;
      const std::string dict = "/Type /XObject /Subtype /Image /Name /Im0 /Width " + std::to_string(page.width) +
                               " /Height " + std::to_string(page.length) +
                               " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                               "/DecodeParms <</K -1 /Columns " + std::to_string(page.width) + " /Rows " +
                               std::to_string(page.length) + ">>";
      return WritePage(dict, coded, page.width, page.length, dpi, ocr);
    }
    const CompressionPreset preset = PresetForMode(mode1_);
    std::vector<std::uint8_t> smaller;
    RawPage image = page;
    Downsample(image, dpi, preset.max_dpi, smaller);
    if (image.width > kMaxJpegSide || image.length > kMaxJpegSide) return kEngineBadArgument;
    const std::uint32_t image_dpi = image.width == page.width ? dpi : preset.max_dpi;
    if (!EncodePageJpeg(image, image_dpi, preset.jpeg_quality, coded)) return kEngineBadArgument;
    const std::string dict = "/Type /XObject /Subtype /Image /Name /Im0 /Width " + std::to_string(image.width) +
                             " /Height " + std::to_string(image.length) + " /ColorSpace " +
                             (page.kind == 2 ? "/DeviceGray" : "/DeviceRGB") +
                             " /BitsPerComponent 8 /Filter /DCTDecode";
    // The page keeps the size of the scan; only its picture has fewer pixels.
    return WritePage(dict, coded, page.width, page.length, dpi, ocr);
  } catch (const std::bad_alloc&) {
    return kEngineNoMemory;
  }
}

std::int32_t PageEngine::AddJpegStream(std::span<const std::uint8_t> jpeg) {
  if (!open_) return kEngineNotOpen;
  if (writer_.PageCount() >= kMaxPages) return kEngineBadArgument;
  if (jpeg.empty() || jpeg.size() > kMaxJpegStreamBytes) return kEngineBadArgument;
  zelfpack::JpegLayout layout;
  if (!zelfpack::ParseJpegLayout(jpeg, layout) || layout.width == 0 || layout.height == 0) {
    return kEngineBadArgument;
  }
  const std::uint32_t dpi = layout.DotsPerInch() > 0 ? layout.DotsPerInch() : kFallbackDpi;
  try {
    // The stream goes into the file as it came, so it must decode whole.
    const bool read_text = !TesseractLanguages(mode2_).empty() &&
                           static_cast<std::uint64_t>(layout.width) * layout.height <= kMaxOcrPixels;
    std::vector<std::uint8_t> grey;
    std::uint32_t w = 0, h = 0;
    if (!DecodeJpegGrey(jpeg, read_text ? &grey : nullptr, w, h) || w != layout.width || h != layout.height) {
      return kEngineBadArgument;
    }
    const OcrResult ocr = read_text ? RunOcr(grey, w, h, dpi) : OcrResult{};
    const std::string dict = "/Type /XObject /Subtype /Image /Name /Im0 /Width " + std::to_string(layout.width) +
                             " /Height " + std::to_string(layout.height) + " /ColorSpace " +
                             (layout.components == 1 ? "/DeviceGray" : "/DeviceRGB") +
                             " /BitsPerComponent 8 /Filter /DCTDecode";
    return WritePage(dict, jpeg, layout.width, layout.height, dpi, ocr);
  } catch (const std::bad_alloc&) {
    return kEngineNoMemory;
  }
}

std::int32_t PageEngine::WritePage(std::string_view image_dictionary, std::span<const std::uint8_t> image_data,
                                   std::uint32_t width, std::uint32_t length, std::uint32_t dpi,
                                   const OcrResult& ocr) {
  double page_w = width * 72.0 / dpi;
  double page_h = length * 72.0 / dpi;
  // Very long pages keep their size through a user unit: the sides in
  // default units stay within what readers take.
  double unit = 1.0;
  const double longest = std::max(page_w, page_h);
  if (longest > kMaxPageSidePoints) unit = std::ceil(longest / kMaxPageSidePoints);
  page_w /= unit;
  page_h /= unit;

  // A file that lost a page takes no more: the pages after the gap would
  // not be the batch's pages in order.
  if (page_refused_) return kEngineWriteFailed;
  writer_.BeginPage();
  std::string text;
  bool ok = true;
  if (!ocr.words.empty()) {
    if (text_font_ == 0) text_font_ = WriteTextLayerFont(writer_);
    ok = text_font_ != 0;
    text = TextLayerContent(ocr.words, 72.0 / dpi / unit, page_h);
  }
  const std::uint32_t image = writer_.Reserve();
  const std::uint32_t content = writer_.Reserve();
  const std::uint32_t page = writer_.Reserve();
  // One line each for the fill colour, the placement and the drawing: the
  // suite's page readers find an image's place by these lines.
  const std::string draw = "q\n0 0 0 rg\n" + PdfNumber(page_w) + " 0 0 " + PdfNumber(page_h) +
                           " 0 0 cm\n/Im0 Do\nQ\n" + text;
  std::string resources = "<</XObject <</Im0 " + std::to_string(image) + " 0 R>>";
  if (!text.empty()) resources += " /Font <<" + std::string(kTextFontName) + ' ' + std::to_string(text_font_) + " 0 R>>";
  resources += ">>";
  std::string page_dict = "<</Type /Page /Parent " + std::to_string(writer_.PagesObject()) +
                          " 0 R /MediaBox [0 0 " + PdfNumber(page_w) + ' ' + PdfNumber(page_h) +
                          "] /Resources " + resources + " /Contents " + std::to_string(content) + " 0 R";
  if (unit != 1.0) page_dict += " /UserUnit " + PdfNumber(unit);
  page_dict += ">>";
  ok = ok && writer_.WriteStream(image, image_dictionary, image_data) &&
       writer_.WriteStream(content, "", {reinterpret_cast<const std::uint8_t*>(draw.data()), draw.size()}) &&
       writer_.WriteObject(page, page_dict) && writer_.EndPage(page, creator_, producer_);
  if (!ok) {
    // The page is taken back: the file keeps the pages reported saved and
    // still closes whole with them. Only when even that fails is the file
    // lost: nothing takes the target's name, and the close says so.
    page_refused_ = true;
    text_font_ = 0;
    if (!writer_.RollbackPage()) writer_.Abandon();
    return kEngineWriteFailed;
  }
  size_ = writer_.Size();
  return kEngineOk;
}

std::int32_t PageEngine::Close() {
  if (!open_) return kEngineNotOpen;
  open_ = false;
  if (writer_.PageCount() == 0) {
    // A PDF needs at least one page: a file without any is not made. When
    // pages were given and none could be written, the file was lost.
    writer_.Abandon();
    return page_refused_ ? kEngineWriteFailed : kEngineBadArgument;
  }
  if (!writer_.Finish(creator_, producer_)) {
    writer_.Abandon();
    return kEngineWriteFailed;
  }
  size_ = writer_.Size();
  return kEngineOk;
}

}  // namespace vd::pageengine
