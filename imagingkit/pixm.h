// The kit's page model: a page is an owned raster with its attributes by
// TIFF tag; display settings are a small tag map of their own.
//
// Page attributes: 256 width, 257 length, 258 bits per sample, 259
// compression (1 none, 6 JPEG stream, 50001 raw bytes as delivered), 262
// photometric (0, 1, 2, 3, or 120 = the kit's blue-green-red order), 274
// orientation (1-8; 7 marks rows stored bottom-up: PixmPageEnd turns them
// top-down and the page then reports 1), 277 samples per pixel,
// 282/283 resolution packed as numerator in the low and denominator in the
// high 16 bits, 284 planar configuration.
//
// The raster is rows of LineBytes each, first row first, 1-bit rows packed
// from the most significant bit. A page that arrived as a JPEG stream keeps
// the stream and is decoded into the raster when it is ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imagingkit/pixkit.h"

struct PixmPage;
struct PixmSettings;
typedef PixmPage* PIXM_PAGE;
typedef PixmSettings* PIXM_SETTINGS;

pix_status PixmInitialize();
pix_status PixmDone();

pix_status PixmPageNew(PIXM_PAGE* page);
pix_status PixmPageFree(PIXM_PAGE page);
pix_status PixmPageSet(PIXM_PAGE page, uint32_t tag, intptr_t value);
pix_status PixmPageGet(PIXM_PAGE page, uint32_t tag, intptr_t* value);
// Appends image bytes to a page being filled.
pix_status PixmPageStore(PIXM_PAGE page, const void* buffer, size_t count);
pix_status PixmPageStoreHuge(PIXM_PAGE page, const void* buffer, size_t count);
// Ends the filling: checks the bytes against the attributes (a page without a
// length takes the lines it holds) and decodes a JPEG stream.
pix_status PixmPageEnd(PIXM_PAGE page);

// Display settings: 4096 zoom (1 = fit, else a ratio from PixmRatio), 4097,
// 274 orientation, 286/287 origin, 1281/1282 contrast/brightness (1..255, 128
// neutral), 4098/4100 render options, 4148 background, 4099 print.
pix_status PixmSettingsNew(PIXM_SETTINGS* settings, intptr_t mode);
pix_status PixmSettingsFree(PIXM_SETTINGS settings);
pix_status PixmSettingsSet(PIXM_SETTINGS settings, uint32_t tag, int32_t qualifier, intptr_t value,
                           intptr_t value2);
pix_status PixmSettingsGet(PIXM_SETTINGS settings, uint32_t tag, int32_t qualifier, intptr_t* value);
pix_status PixmSettingsCopy(PIXM_SETTINGS to, PIXM_SETTINGS from);

// Packs a resolution (or zoom ratio) as the page attributes hold it.
constexpr intptr_t PixmPackRational(uint16_t numerator, uint16_t denominator) {
  return static_cast<intptr_t>(static_cast<uint32_t>(numerator) | static_cast<uint32_t>(denominator) << 16);
}

namespace vd::pixkit {

// Kit-side access to a page's raster and attributes.
struct PageView {
  PixPageInfo info{};
  std::span<const uint8_t> raster;   // LineBytes(info) * info.length bytes once ended
  std::span<const uint8_t> stream;   // the JPEG stream the page arrived as, when it did
  bool ended = false;
};
pix_status ViewPage(PIXM_PAGE page, PageView& view);

// Replaces a page's content with a decoded image (file reader, page source).
pix_status FillPage(PIXM_PAGE page, const PixPageInfo& info, std::vector<uint8_t> raster);

// Whether the pointer is a live page made by PixmPageNew.
bool IsLivePage(const PixmPage* page);

}  // namespace vd::pixkit
