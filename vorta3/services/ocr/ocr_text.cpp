/*
 * Reads text from the chosen area of a scanned page and holds it until the next page. ExcuteOCR
 * takes its settings from g_ClientOcr while a ClientOcrInUse is alive, else from the profile, and
 * turns the area into pixels. GetOCRStringFromPage then calls Recognise, which renders a 1-bit
 * image and hands it to the recognition library. The result goes to g_OcrText, to a temporary
 * file, or to both, depending on who asked for it.
 */
#include "vorta3/services/ocr/ocr_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <vector>

#include "platform/file_io.h"
#include "platform/profile.h"
#include "platform/unique_fd.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/common/ui_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/ocr/ocr_limits.h"
#include "vorta3/services/ocr/page_binary.h"
#include "vorta3/services/ocr/textlift_library.h"
#include "vorta3/services/scanner/scan_load.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3 {

namespace {

constexpr int kTextNoMemory = 356;
constexpr int kTextOcrFailed = 622;

// Unset means no text; ExcuteOCR does not store an empty one. The pointer from GetOcrText holds
// only until the next ExcuteOCR or FreeOcrText.
std::optional<std::string> g_OcrText;
std::optional<ClientOcr> g_ClientOcr;

// General\Output_OCRText, read on every page: a value changed while the
// program runs counts from the next page on.
bool OutputOcrText() { return vd::platform::GetProfileInt("General", "Output_OCRText", 0) != 0; }

// Dpi of a packed resolution (numerator low, denominator high 16 bits).
int32_t Dpi(intptr_t packed) {
  // 200 over 1 is packed as 0x000100C8 and gives 200; 301 over 2 is cut to 150. A tag that could
  // not be read arrives as 0 and gives 0 dpi.
  const auto numerator = static_cast<int32_t>(packed & 0xFFFF);
  const auto denominator = static_cast<int32_t>((packed >> 16) & 0xFFFF);
  return denominator == 0 ? 0 : numerator / denominator;
}

intptr_t PageTag(PIXM_PAGE page, uint32_t tag) {
  intptr_t v = 0;
  return VorPixmPageGet(page, tag, &v) < 0 ? 0 : v;
}

// Keeps a recognised text, when asked to, in a new file of the user's own
// temporary folder: document text is nobody else's to read.
void KeepOcrTextFile(const std::string& text) {
  CTempFileName name(0);
  if (!name.made()) return;
  // Without O_CREAT the file must already be there, and O_NOFOLLOW refuses a link in its place. A
  // failure is only logged, so the recognised text is still used.
  vd::platform::UniqueFd fd(::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
  if (!fd || !vd::platform::WriteAll(fd.Get(), text)) WriteAppLogS("Output_OCRText %s", name.c_str());
}

// The recognition of `area`; 1 or 0.
int Recognise(PIXM_PAGE page, const PixRect& area, int32_t language, char* text, std::size_t size) {
  const int32_t width = area.right - area.left;
  const int32_t height = area.bottom - area.top;
  const std::size_t bpl = BinaryBytesPerLine(width);
  // Dividing the limit avoids an overflow in rows times bytes. At 100 pixels a row takes 16 bytes,
  // so 16,777,216 rows fit, counting the one extra row allocated below.
  if (bpl == 0 || height <= 0 || static_cast<std::size_t>(height) + 1 > ocr::kMaxOcrImageBytes / bpl) return 0;
  std::vector<uint8_t> bits;
  // Caught here so that the user gets the memory message; the handler in GetOCRStringFromPage
  // would only write to the log.
  try {
    bits.assign((static_cast<std::size_t>(height) + 1) * bpl, 0);
  } catch (const std::bad_alloc&) {
    AppMessageBox(nullptr, GetLocalize().GetMessageText(kTextNoMemory), false);
    return 0;
  }
  const int made = Page2BinaryBufferNew(page, area, bits);
  if (made == -2) AppMessageBox(nullptr, GetLocalize().GetMessageText(kTextNoMemory), false);
  if (made != 0) return 0;
  if (!OcrLibrary().IsLoaded()) {
    WriteAppLog("pApp->m_hOCRLib==NULL (1)");
    return 0;
  }
  // The description only points at the rows, so `bits` has to live until Image2Text returns.
  const OcrImageDesc image{bits.data(), static_cast<int32_t>(bpl), width, height,
                           Dpi(PageTag(page, TAG_XRESOLUTION)), 1};
  const OcrMode m = OcrModeFromLanguage(language);
  int32_t code = 0;
  const auto capacity = static_cast<int32_t>(std::min<std::size_t>(size, INT32_MAX));
  return OcrLibrary().Image2Text(image, m.mode, m.option, text, capacity, code);
}

OcrArea StoredOcrArea() {
  return {vd::platform::GetProfileInt("General", "OCRbPosX", 0), vd::platform::GetProfileInt("General", "OCRbPosY", 0),
          vd::platform::GetProfileInt("General", "OCRePosX", 0), vd::platform::GetProfileInt("General", "OCRePosY", 0)};
}

}  // namespace

ClientOcrInUse::ClientOcrInUse(const ClientOcr& ocr) { g_ClientOcr = ocr; }

// Clears the setting and does not bring back an earlier one, so two of these must not be nested.
ClientOcrInUse::~ClientOcrInUse() { g_ClientOcr.reset(); }

int LoadOcrArea(OcrArea& area) {
  area = StoredOcrArea();
  if (area.beginX != 0 || area.beginY != 0 || area.endX != 0 || area.endY != 0) return 0;
  if (const int s = ScanMaybeLoad(); s < 0) return s;
  intptr_t width = 0, length = 0;
  VorPixTagGetLong(&g_ScannerDriver, TAG_IMAGEWIDTH, 0, &width);
  VorPixTagGetLong(&g_ScannerDriver, TAG_IMAGELENGTH, 0, &length);
  // 1700 pixels at 200 dpi become 10200 units. Without a resolution the area stays all 0, which
  // still means the whole page.
  const int64_t dpi = GetCurrentResolution(g_ScannerDriver);
  if (dpi > 0) {
    area.endX = static_cast<int32_t>(std::clamp<int64_t>(width * ocr::kOcrAreaUnitsPerInch / dpi, 0, INT32_MAX));
    area.endY = static_cast<int32_t>(std::clamp<int64_t>(length * ocr::kOcrAreaUnitsPerInch / dpi, 0, INT32_MAX));
  }
  return 0;
}

void SaveOcrArea(const OcrArea& area) {
  vd::platform::WriteProfileInt("General", "OCRbPosX", area.beginX);
  vd::platform::WriteProfileInt("General", "OCRbPosY", area.beginY);
  vd::platform::WriteProfileInt("General", "OCRePosX", area.endX);
  vd::platform::WriteProfileInt("General", "OCRePosY", area.endY);
}

PixRect OcrAreaToPixels(const OcrArea& area, int32_t dpi, int32_t width, int32_t height) {
  if (area.beginX == 0 && area.beginY == 0 && area.endX == 0 && area.endY == 0) return {0, 0, width, height};
  // 64-bit arithmetic keeps large stored values from overflowing: 600 units at 300 dpi are 150
  // pixels.
  const auto pixels = [dpi](int64_t units) { return units * dpi / ocr::kOcrAreaUnitsPerInch; };
  const int64_t left = std::max<int64_t>(0, pixels(std::min(area.beginX, area.endX)));
  const int64_t top = std::max<int64_t>(0, pixels(std::min(area.beginY, area.endY)));
  const int64_t right = std::min<int64_t>(width, pixels(std::max(area.beginX, area.endX)));
  const int64_t bottom = std::min<int64_t>(height, pixels(std::max(area.beginY, area.endY)));
  // An area off the page collapses to an empty one at the edge instead of turning inside out. With
  // 0 dpi any set area becomes empty as well.
  return {static_cast<int32_t>(std::min<int64_t>(left, width)), static_cast<int32_t>(std::min<int64_t>(top, height)),
          static_cast<int32_t>(std::max<int64_t>(right, 0)), static_cast<int32_t>(std::max<int64_t>(bottom, 0))};
}

OcrMode OcrModeFromLanguage(int32_t language) {
  OcrMode m{language, 0};
  // Other bits are dropped when a rule matches. 0x104 gives mode 4 with option 0x100, and the next
  // rule then cannot match. 0x109 lacks bit 0x4, passes on to that rule and gives mode 8 with
  // option 3, as does 0xA.
  if ((language & 0x4) != 0 && (language & 0x100) != 0) m = {4, 0x100};
  if ((m.mode & 0x8) != 0 && (m.mode & 0x3) != 0) m = {8, 3};
  return m;
}

int ExcuteOCR(PIXM_PAGE page, bool needed) {
  // Dropped before any early return, so that a page without OCR or with a failed one cannot show
  // the previous page's text.
  FreeOcrText();
  // A client's scan reads with the client's switch and area.
  const bool logOn = g_ClientOcr ? g_ClientOcr->on : vd::platform::GetProfileInt("General", "OCRLogFileEnable", 0) != 0;
  if (!logOn && !needed && !OutputOcrText()) return 0;
  const OcrArea area = g_ClientOcr ? g_ClientOcr->area : StoredOcrArea();
  const auto width = static_cast<int32_t>(std::clamp<intptr_t>(PageTag(page, TAG_IMAGEWIDTH), 0, INT32_MAX));
  const auto height = static_cast<int32_t>(std::clamp<intptr_t>(PageTag(page, TAG_IMAGELENGTH), 0, INT32_MAX));
  const PixRect pixels = OcrAreaToPixels(area, Dpi(PageTag(page, TAG_XRESOLUTION)), width, height);
  // An empty area is not a failure: no text, no message.
  if (pixels.right <= pixels.left || pixels.bottom <= pixels.top) return 0;
  std::vector<char> text(ocr::kOcrTextBytes, '\0');
  if (GetOCRStringFromPage(page, pixels, text.data(), text.size()) == 0) {
    WriteAppLog("GetOCRStringFromPage() in ExcuteOCR()  failed ");
    // ReportError returns 0, so a failed recognition does not stop the scan.
    return ReportError(kErrOcrFailed);
  }
  // Guarantees an end within the buffer for the string made from it, even if the library filled
  // every byte.
  text.back() = '\0';
  const std::string recognised(text.data());
  if (recognised.empty()) return 0;
  if (OutputOcrText()) KeepOcrTextFile(recognised);
  // When only the kept file was asked for, the text is not held in memory.
  if (logOn || needed) {
    try {
      g_OcrText = recognised;
    } catch (const std::bad_alloc&) {
      AppMessageBox(nullptr, GetLocalize().GetMessageText(kTextNoMemory), false);
      return -8002;
    }
  }
  return 0;
}

const std::string* GetOcrText() { return g_OcrText ? &*g_OcrText : nullptr; }

void FreeOcrText() { g_OcrText.reset(); }

int GetOCRStringFromPage(PIXM_PAGE page, const PixRect& area, char* text, std::size_t size) {
  WriteAppLog("GetOCRStringFromPage start");
  const int32_t language =
      g_ClientOcr ? g_ClientOcr->language : vd::platform::GetProfileInt("General", "OCRLanguage", 2);
  int result = 0;
  try {
    result = Recognise(page, area, language, text, size);
  } catch (...) {
    // Nothing thrown during recognition gets past this point; it counts as a failed recognition.
    WriteAppLog("throw error in GetOCRStringFromPage");
    result = 0;
  }
  WriteAppLog("GetOCRStringFromPage end");
  return result;
}

int ReportError(int code) {
  if (IsAPIMode()) return 0;
  // Codes other than kErrOcrFailed show a box with an empty text.
  const char* text = code == kErrOcrFailed ? GetLocalize().GetMessageText(kTextOcrFailed) : "";
  GetMessageBoxPort().Show(nullptr, text, "", MB_OK);
  return 0;
}

}  // namespace vorta3
