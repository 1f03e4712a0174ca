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

// Display settings: the tags below, and TAG_ORIENTATION, TAG_XPOSITION,
// TAG_YPOSITION (origin), TAG_CONTRAST and TAG_BRIGHTNESS (1..255, 128
// neutral) with the numbers of the page attributes.
enum : uint32_t {
  TAG_SCALE_X = 4096,         // the zoom: PIXM_SCALE_FIT, or a ratio (PixmRatio, PixmPackRational)
  TAG_SCALE_Y = 4097,         // with PIXM_SCALE_FIT: how the page fits (PIXM_FIT_*)
  TAG_RENDER_BILEVEL = 4098,  // rendering of pages of one bit per pixel
  TAG_RENDER_CONTONE = 4100,  // rendering of grey and colour pages
  TAG_BACKGROUND = 4148,      // the colour around the page, 0x00RRGGBB
};

// TAG_SCALE_X: fit the page as TAG_SCALE_Y says. Any other value that is
// not a ratio (numerator in the low 16 bits, denominator in the high 16
// bits, both nonzero) fits too.
inline constexpr intptr_t PIXM_SCALE_FIT = 1;

// Values of TAG_SCALE_Y.
enum : intptr_t {
  PIXM_FIT_PAGE = 0,    // the whole page in the destination
  PIXM_FIT_WIDTH = 1,
  PIXM_FIT_HEIGHT = 2,
  PIXM_FIT_PIXELS = 3,  // one page pixel on one destination pixel
};

// Values of TAG_RENDER_BILEVEL and TAG_RENDER_CONTONE.
enum : intptr_t {
  PIXM_RENDER_SCALE_TO_GREY = 4,  // 1-bit pages shrink to grey
  PIXM_RENDER_SMOOTH = 80,        // grey and colour pages shrink smoothly
};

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
