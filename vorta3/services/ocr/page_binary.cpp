/*
 * Renders a rectangle of a page into caller-owned memory as packed 1-bit rows, one band at a time.
 * Page2BinaryBufferNew makes temporary display settings, lends them to Page2BinaryBuffer and frees
 * them again. Both depend on BinaryBytesPerLine for the row size, so a caller should size its
 * buffer and step through its rows with that function too.
 */
#include "vorta3/services/ocr/page_binary.h"

#include <algorithm>

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/ocr/ocr_limits.h"

namespace vorta3 {

namespace {

bool PageSize(PIXM_PAGE page, intptr_t& width, intptr_t& length) {
  return VorPixmPageGet(page, TAG_IMAGEWIDTH, &width) >= 0 && VorPixmPageGet(page, TAG_IMAGELENGTH, &length) >= 0;
}

}  // namespace

std::size_t BinaryBytesPerLine(int32_t width) {
  if (width <= 0) return 0;
  const std::size_t bytes = (static_cast<std::size_t>(width) + 7) / 8;
  // Clearing the low two bits after adding three rounds up: a width of 2550 needs 319 bytes, and
  // 322 with those bits cleared is 320.
  return (bytes + 3) & ~std::size_t{3};
}

int Page2BinaryBuffer(PIXM_PAGE page, PIXM_SETTINGS settings, const PixRect& area,
                      std::span<uint8_t> destination) {
  WriteAppLog("Page2BinaryBuffer(core) start");
  intptr_t width = 0, length = 0;
  if (!PageSize(page, width, length) || area.left < 0 || area.top < 0 || area.right <= area.left ||
      area.bottom <= area.top || width < area.right || length < area.bottom)
    return -3;
  const int32_t w = area.right - area.left;
  const int32_t h = area.bottom - area.top;
  const std::size_t bpl = BinaryBytesPerLine(w);
  // Dividing the capacity avoids a product that could overflow, and testing bpl first avoids a
  // division by zero.
  if (bpl == 0 || static_cast<std::size_t>(h) > destination.size() / bpl) return -2;
  // These values stay in the caller's settings after the return.
  VorPixmSettingsSet(settings, TAG_SCALE_X, 0, PixmPackRational(1, 1), 0);
  VorPixmSettingsSet(settings, TAG_XPOSITION, 0, area.left, 0);
  VorPixmSettingsSet(settings, TAG_YPOSITION, 0, area.top, 0);
  // Strips keep what the kit renders at once small, whatever the area.
  const int32_t rows = static_cast<int32_t>(std::max<std::size_t>(1, ocr::kOcrStripBytes / bpl));
  for (int32_t y = 0; y < h; y += rows) {
    const int32_t n = std::min(rows, h - y);
    // The area's origin is already in the settings, so bands count from 0 and not from area.top.
    const PixRect strip{0, y, w, y + n};
    const std::size_t offset = static_cast<std::size_t>(y) * bpl;
    const std::size_t size = static_cast<std::size_t>(n) * bpl;
    if (PixmRectToBuffer(page, settings, &strip, destination.data() + offset, static_cast<int64_t>(bpl), size,
                         PIXM_FORMAT_BILEVEL) < 0)
      return -2;
  }
  return 0;
}

int Page2BinaryBufferNew(PIXM_PAGE page, const PixRect& area, std::span<uint8_t> destination) {
  PIXM_SETTINGS settings = nullptr;
  if (VorPixmSettingsNew(&settings, 0) < 0 || settings == nullptr) return -1;
  const int result = Page2BinaryBuffer(page, settings, area, destination);
  // A failed release replaces even a successful result with -1.
  if (VorPixmSettingsFree(settings) < 0) return -1;
  return result;
}

}  // namespace vorta3
