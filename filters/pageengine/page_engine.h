// The compact-PDF page engine: one PDF file at a time, pages added as image
// XObjects (bilevel CCITT Group 4, grey and colour JPEG), each optionally
// with an invisible OCR text layer. The file takes its name only when it is
// closed whole; until then nothing under the target's name changes. A page
// reported added is in the staged file with a complete ending, so a later
// page that fails (a full disk) is refused and the file still closes whole.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "filters/pageengine/ocr_words.h"
#include "filters/pageengine/pdf_file_writer.h"

namespace vd::pageengine {

// Engine results: 0 success, negatives by cause.
inline constexpr std::int32_t kEngineOk = 0;
inline constexpr std::int32_t kEngineNotOpen = -1;
inline constexpr std::int32_t kEngineBadArgument = -2;
inline constexpr std::int32_t kEngineWriteFailed = -3;
inline constexpr std::int32_t kEngineNoMemory = -4;
inline constexpr std::int32_t kEngineNotSupported = -5;

// Creator and Producer when the caller names none: the suite's own, so the
// suite's editors accept the file.
inline constexpr std::string_view kDefaultCreator = "Diruro Vortadesk";
inline constexpr std::string_view kDefaultProducer = "Dozor Ezedirivuvor Page Engine";

// A page as the caller holds it. `buffer_size` bounds every read: a record
// whose lines would pass it is refused.
struct QefcPageRecord {
  const std::uint8_t* buffer;
  std::int32_t bytes_per_line;
  std::int32_t width;
  std::int32_t length;
  std::int32_t resolution;
  std::int32_t kind;  // 1 bilevel (1 black), 2 grey (0 black), 3 colour (blue-green-red)
  std::size_t buffer_size;
};

using OcrFunction = std::function<OcrResult(std::span<const std::uint8_t> grey, std::uint32_t width,
                                            std::uint32_t length, std::uint32_t dpi, std::string_view languages)>;

class PageEngine {
 public:
  PageEngine();

  void SetMode(std::int32_t mode1, std::int32_t mode2);
  void SetExtendedMode(std::int32_t mode1, std::int32_t base, std::int32_t variant);
  std::int32_t Open(std::string_view file_name);
  // Sub-mode 150 (the caller's format record) is taken and checked for
  // presence only; any other code is refused.
  std::int32_t SetSubMode(std::int32_t code, const void* record);
  // Null or empty texts keep the defaults.
  std::int32_t SetCreator(const char* creator, const char* producer);
  std::int32_t AddPage(const QefcPageRecord& page);
  std::int32_t AddJpegStream(std::span<const std::uint8_t> jpeg);
  // Bytes written so far (the whole file once closed).
  std::uint64_t FileSize() const { return size_; }
  std::int32_t Close();
  bool IsOpen() const { return open_; }

  // Tests put a recording OCR in place of Tesseract.
  void SetOcr(OcrFunction ocr) { ocr_ = std::move(ocr); }

 private:
  std::int32_t WritePage(std::string_view image_dictionary, std::span<const std::uint8_t> image_data,
                         std::uint32_t width, std::uint32_t length, std::uint32_t dpi,
                         const OcrResult& ocr);
  OcrResult RunOcr(std::span<const std::uint8_t> grey, std::uint32_t width, std::uint32_t length,
                   std::uint32_t dpi);

  std::int32_t mode1_ = 2;
  std::int32_t mode2_ = 2;
  bool open_ = false;
  PdfFileWriter writer_;
  std::string creator_{kDefaultCreator};
  std::string producer_{kDefaultProducer};
  std::uint32_t text_font_ = 0;
  bool page_refused_ = false;  // a page could not be written: no more are added
  std::uint64_t size_ = 0;
  OcrFunction ocr_;
};

}  // namespace vd::pageengine
