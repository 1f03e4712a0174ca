// The OCR text of a page: the area the user chose (or the whole page) read
// by the recognition library. The text of the page scanned last is kept
// until the next page, for the OCR data log and for file names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "imagingkit/pixm.h"
#include "imagingkit/pixm_paint.h"

namespace vorta3 {

// Program code: OCR of the page failed.
inline constexpr int kErrOcrFailed = -8010;

// The OCR area in 1/1200 inch (begin and end corners); all 0 is the whole page.
struct OcrArea {
  int32_t beginX = 0, beginY = 0, endX = 0, endY = 0;
};

// The OCR a client of the scanning server asked for: whether OCR is on,
// the area and the language value. While its scan runs it decides in place
// of the program's own settings.
struct ClientOcr {
  bool on = false;
  OcrArea area;
  int32_t language = 0;
};
class ClientOcrInUse {
 public:
  explicit ClientOcrInUse(const ClientOcr& ocr);
  ~ClientOcrInUse();
  ClientOcrInUse(const ClientOcrInUse&) = delete;
  ClientOcrInUse& operator=(const ClientOcrInUse&) = delete;
};

// The stored area when any value is set, else the scanner's whole image
// (which loads the scanner; its failure status is passed on). 0 or negative.
int LoadOcrArea(OcrArea& area);
void SaveOcrArea(const OcrArea& area);

// The area in page pixels: corners ordered, 1/1200 inch turned into pixels
// at `dpi` for both axes, clipped to the page; the whole page when all 0.
PixRect OcrAreaToPixels(const OcrArea& area, int32_t dpi, int32_t width, int32_t height);

// The library's (mode, option) for the OCR language value.
struct OcrMode {
  int32_t mode = 0;
  int32_t option = 0;
};
OcrMode OcrModeFromLanguage(int32_t language);

// OCR of the page's area when the OCR data log is on, the text is `needed`
// (for a file name) or OCR texts are to be kept. 0; -8002 when the text
// cannot be held; a failed recognition is reported (ReportError) and its
// result returned.
int ExcuteOCR(PIXM_PAGE page, bool needed);
// The text the last ExcuteOCR left; null when none.
const std::string* GetOcrText();
void FreeOcrText();

// Reads `area` of the page into `text` (`size` bytes, NUL-terminated). 1, or
// 0 on failure (logged with the library's code).
int GetOCRStringFromPage(PIXM_PAGE page, const PixRect& area, char* text, std::size_t size);

// Tells the user about an OCR failure (text 622 for -8010); in client-API
// mode the client is told instead, which needs the client-API server. 0.
int ReportError(int code);

}  // namespace vorta3
