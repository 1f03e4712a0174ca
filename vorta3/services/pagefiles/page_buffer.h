// A kit page as a bottom-up bitmap (rows of a multiple of 4 bytes, 1-bit and
// grey with a grey palette, colour in blue-green-red order) and back; halving
// a page and copying it turned, both through such a bitmap.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imagingkit/pixm.h"

namespace vorta3 {

// Program code: the memory for the bitmap cannot be had.
inline constexpr int kErrPageNoMemory = -8002;

// Pixel format codes of the bitmap.
inline constexpr int32_t kBufferFormat1Bit = 0;
inline constexpr int32_t kBufferFormatGrey8 = 0x7000000;
inline constexpr int32_t kBufferFormatBgr24 = 0x7300000;

// Callers clear the whole descriptor and set width and lLength before
// Page2Buffer. The two blocks belong to the caller (FreePageBuffer).
struct PageBufferDesc {
  int32_t width = 0;
  int32_t lLength = 0;
  int32_t lBpl = 0;
  int32_t samples = 0;
  int32_t photometric = 0;
  int32_t bits = 0;
  int32_t format = 0;
  int32_t flags = 0;
  std::vector<uint8_t> hData;  // lBpl x lLength bytes; the page's first line is the last
  uint8_t* hpData = nullptr;   // hData's bytes
  std::vector<uint8_t> hPal;   // iPaletteSize x 3 bytes
  uint8_t* lpPal = nullptr;    // hPal's bytes
  int16_t planes = 1;
  int16_t reserved = 1;
  int32_t iPaletteSize = 0;
  intptr_t xResolution = 0;  // packed: numerator low, denominator high 16 bits
  intptr_t yResolution = 0;
};

void FreePageBuffer(PageBufferDesc& desc);

// The part of the page that the settings show (orientation 274 as a rotation
// code 1..4, origin 286/287), desc.width x desc.lLength of it, as a bottom-up
// bitmap; with `flip` the bitmap is top-down. 0, -8002, or a kit status for a
// page that is not a finished 1-, 8- or 24-bit page.
int Page2Buffer(PIXM_PAGE page, PIXM_SETTINGS settings, PageBufferDesc& desc, bool flip);
// Page2Buffer in two steps, for a caller that has its own room for the
// pixels (a block shared with another process, so the rows are written once):
// DescribePageBuffer sets everything but the pixels (hData stays empty), and
// FillPageBuffer writes the bitmap into `pixels` (zeros, at least lBpl x
// lLength bytes). Same results as Page2Buffer.
int DescribePageBuffer(PIXM_PAGE page, PageBufferDesc& desc);
int FillPageBuffer(PIXM_PAGE page, PIXM_SETTINGS settings, const PageBufferDesc& desc, std::span<uint8_t> pixels,
                   bool flip);
// A new kit page from a bitmap (with `flip` marked as stored bottom-up). 0,
// -8002, or PIX_ERR_PARAM for a descriptor whose sizes do not hold together.
int Buffer2Page(const PageBufferDesc& desc, PIXM_PAGE& page, bool flip);

// Two new pages: left and right halves, or top and bottom halves for mode 2.
// An odd last column or row belongs to neither half.
int DividePixmPage(PIXM_PAGE page, PIXM_PAGE& first, PIXM_PAGE& second, int mode);
// A new page turned by the rotation code (2 and 4 swap width and length).
int PixmPageCopy(PIXM_PAGE page, PIXM_PAGE& copy, int rotation);

}  // namespace vorta3
