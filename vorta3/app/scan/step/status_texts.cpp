/*
 * Reads what the windows around scanning display and returns it as plain text or numbers. The
 * scanner texts come from tags of the global driver through TagText and TagLong, which turn a
 * failed read into nullopt or a fallback, so a missing tag does not stop a refresh.
 * RefreshScannerStatus puts the three texts together and then asks for a repaint. The page
 * functions work only on the page or page list they are given.
 */
#include "vorta3/app/scan/step/status_texts.h"

#include <array>

#include "platform/profile.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/string_helpers.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/scanner/scan_options.h"
#include "vorta3/services/scanner/scan_settings.h"
#include "vorta3/settings/jobfile/pdf_setting_convert.h"

namespace vorta3 {

namespace {

// Status texts are read into buffers of this size.
constexpr std::size_t kStatusTextBytes = 256;

// A null message becomes an empty text, since a std::string must not be built from a null pointer.
std::string Text(int id) {
  const char* text = GetLocalize().GetMessageText(id);
  return text != nullptr ? text : "";
}

std::optional<std::string> TagText(uint32_t tag) {
  std::array<char, kStatusTextBytes> buffer{};
  if (VorPixTagGetAscii(&g_ScannerDriver, tag, buffer.size(), buffer.data()) < 0) return std::nullopt;
  // Ends the text even if the driver filled the whole buffer.
  buffer.back() = '\0';
  return std::string(buffer.data());
}

intptr_t TagLong(uint32_t tag, intptr_t fallback);

// The resolution as text: the driver's own, else its number of dots per inch.
std::string ResolutionText() {
  if (std::optional<std::string> text = TagText(TAG_XRESOLUTION); text && !text->empty()) return *text;
  // The -1 stands for a failed read and gives an empty text, whereas a resolution of 0 is still
  // shown as "0".
  const intptr_t dpi = TagLong(TAG_XRESOLUTION, -1);
  return dpi >= 0 ? std::to_string(dpi) : std::string();
}

intptr_t TagLong(uint32_t tag, intptr_t fallback) {
  intptr_t value = fallback;
  if (VorPixTagGetLong(&g_ScannerDriver, tag, 0, &value) < 0) return fallback;
  return value;
}

std::string ImageTypeText() {
  // Unreadable tags count as 1 sample of 1 bit, which leads to the last branch below.
  const intptr_t samples = TagLong(TAG_SAMPLESPERPIXEL, 1);
  const intptr_t bits = TagLong(TAG_BITSPERSAMPLE, 1);
  std::string text;
  if (samples == 3 && bits == 8) {
    text = Text(223);
  } else if (samples == 1 && bits == 8) {
    text = Text(222);
  } else {
    std::vector<std::string> dithers;
    GetDitherList(dithers);
    // Text enhancement goes before dithering: while it is on, its mode picks the name and the
    // dither tag is not read.
    if (TagLong(TAG_TEXTENHANCE, 0) != 0) {
      const auto mode = static_cast<uint16_t>(TagLong(TAG_ZEL_TEXTENHANCE_MODE, 0));
      text = GetImageTypeName(static_cast<uint16_t>(IMAGETYPE_BW_TEXTENH + mode), true);
    } else {
      const std::optional<std::string> dither = TagText(TAG_DITHER);
      text = dither && *dither != Text(57) ? *dither : Text(221);
    }
  }
  // Comes last because it overrides whichever text the image format gave.
  if (GetDetectPageTypeFlag()) text = Text(806);
  return text;
}

}  // namespace

std::string GetPageNumberText(const CVorta3App& app, const CPageManager& pages) {
  return std::to_string(app.GetCurrentPageIndex() + 1) + "/" + std::to_string(pages.GetCount());
}

void RefreshScannerStatus(ScannerStatusTexts& texts, const std::function<void()>& repaint) {
  // Back to the dashes first, so that without a driver no old text stays.
  texts = {};
  if (g_ScannerDriver.entry != nullptr) {
    GetDetectPageType();
    texts.imageType = ImageTypeText();
    texts.resolution = ResolutionText();
    texts.pageSize = TagLong(TAG_PAGESIZELIST, 0) != 0 ? Text(480) : TagText(TAG_PAGESIZE).value_or(std::string());
  }
  if (repaint) repaint();
}

int ResolutionDpi(std::uint32_t packed) {
  const std::uint32_t numerator = packed & 0xFFFF;
  const std::uint32_t denominator = packed >> 16;
  // A packed 0x00020258 is 600 over 2 and gives 300. The division drops the fraction: 200 over 3
  // gives 66.
  return static_cast<int>(denominator != 0 ? numerator / denominator : numerator);
}

ImageProperties ReadImageProperties(PIXM_PAGE page) {
  const auto get = [page](uint32_t tag) {
    // Starts at 0, so a tag the call does not fill in reads as 0.
    intptr_t value = 0;
    VorPixmPageGet(page, tag, &value);
    return value;
  };
  ImageProperties p;
  p.samplesPerPixel = static_cast<int>(get(TAG_SAMPLESPERPIXEL));
  p.bitsPerSample = static_cast<int>(get(TAG_BITSPERSAMPLE));
  p.width = static_cast<int>(get(TAG_IMAGEWIDTH));
  p.length = static_cast<int>(get(TAG_IMAGELENGTH));
  p.dpi = ResolutionDpi(static_cast<std::uint32_t>(get(TAG_XRESOLUTION)));
  return p;
}

bool IsPdfJpegEnabled() { return ReadProfilePdfSetting().JpegTrans != 0; }

int CollectPageFiles(const CPageManager& pages, std::vector<std::string>& list) {
  std::vector<std::string> references;
  references.reserve(static_cast<std::size_t>(pages.GetCount()));
  for (int i = 0; i < pages.GetCount(); ++i) {
    // Entries without a name are skipped, as a std::string cannot take a null pointer.
    if (const char* reference = pages.GetFileName(i)) references.emplace_back(reference);
  }
  return MergeFileListUnique(references, list);
}

}  // namespace vorta3
