/*
 * Converts kit pages to uncompressed bitmaps and back, and builds page splitting and rotated
 * copying on that round trip. Page2Buffer has DescribePageBuffer work out the layout from the page
 * and the size the caller put in the descriptor, allocates the pixels and lets FillPageBuffer
 * render them. Buffer2Page checks such a descriptor and stores its rows in a new page.
 * DividePixmPage and PixmPageCopy choose what is rendered through the origin or orientation in
 * their own settings, then pair a bottom-up rendering with a flipped store.
 */
#include "vorta3/services/kit/kit_facade.h"
#include "vorta3/services/pagefiles/page_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "imagingkit/pixm_paint.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/pagefiles/pagefiles_limits.h"

namespace vorta3 {

namespace {

// Owns display settings made here.
struct SettingsOwner {
  PIXM_SETTINGS settings = nullptr;
  // Frees the settings on every way out of the owning function, early error returns included.
  ~SettingsOwner() {
    if (settings) VorPixmSettingsFree(settings);
  }
};

bool Allocate(std::vector<uint8_t>& block, uint64_t bytes, const char* failure_line) {
  try {
    // Filling with zeros also gives the padding at the row ends a defined value.
    block.assign(static_cast<std::size_t>(bytes), 0);
    return true;
  } catch (const std::bad_alloc&) {
    WriteAppLog(failure_line);
    return false;
  }
}

}  // namespace

void FreePageBuffer(PageBufferDesc& desc) {
  // Swapping with an empty vector gives the memory back, which clear() would not do. The raw
  // pointers below point into these vectors and so must be reset with them.
  std::vector<uint8_t>().swap(desc.hData);
  std::vector<uint8_t>().swap(desc.hPal);
  desc.hpData = nullptr;
  desc.lpPal = nullptr;
}

// The caller sets width and lLength beforehand, as they describe the rendered part and may differ
// from the page's own size. The other layout fields are derived here, and the palette is allocated
// but not the pixels.
int DescribePageBuffer(PIXM_PAGE page, PageBufferDesc& desc) {
  intptr_t samples = 0, bits = 0, photometric = 0, xres = 0, yres = 0;
  if (const pix_status s = VorPixmPageGet(page, TAG_SAMPLESPERPIXEL, &samples); s < 0) return s;
  VorPixmPageGet(page, TAG_BITSPERSAMPLE, &bits);
  VorPixmPageGet(page, TAG_PHOTOMETRICINTERPRETATION, &photometric);
  VorPixmPageGet(page, TAG_XRESOLUTION, &xres);
  VorPixmPageGet(page, TAG_YRESOLUTION, &yres);
  if (desc.width <= 0 || desc.lLength <= 0 || desc.width > vorta3::pagefiles::kMaxBufferWidth ||
      desc.lLength > vorta3::pagefiles::kMaxBufferLines)
    return kErrPageNoMemory;
  desc.flags = 0;
  desc.samples = static_cast<int32_t>(samples);
  desc.bits = static_cast<int32_t>(bits);
  desc.photometric = static_cast<int32_t>(photometric == 2 && samples == 1 ? 3 : photometric);
  desc.xResolution = xres;
  desc.yResolution = yres;
  desc.planes = 1;
  desc.reserved = 1;

  uint64_t bpl = 0;
  if (samples == 1 && bits == 1) {
    desc.format = kBufferFormat1Bit;
    desc.iPaletteSize = 2;
    bpl = (static_cast<uint64_t>(desc.width) + 7) / 8;
  } else if (samples == 1 && bits == 8) {
    desc.format = kBufferFormatGrey8;
    // A caller's palette size is kept when it makes a ramp.
    if (desc.iPaletteSize < 2 || desc.iPaletteSize > 256) desc.iPaletteSize = 256;
    bpl = static_cast<uint64_t>(desc.width);
  } else if (samples == 3 && bits == 8) {
    desc.format = kBufferFormatBgr24;
    desc.iPaletteSize = 0;
    bpl = 3 * static_cast<uint64_t>(desc.width);
  } else {
    return PIX_ERR_PARAM;
  }
  // Rows are padded to a multiple of four bytes: a colour row 1001 pixels wide has 3003 bytes and
  // takes 3004, a 1-bit row of that width has 126 and takes 128.
  bpl = (bpl + 3) / 4 * 4;
  const uint64_t size = bpl * static_cast<uint64_t>(desc.lLength);
  // The size is computed in 64 bits and checked before lBpl is narrowed to 32.
  if (size > vorta3::pagefiles::kMaxBufferBytes) return kErrPageNoMemory;
  desc.lBpl = static_cast<int32_t>(bpl);

  // Colour pages have a palette size of 0, so this makes an empty block and the loop below is
  // skipped.
  if (!Allocate(desc.hPal, static_cast<uint64_t>(desc.iPaletteSize) * 3,
                "lpDesc->hPal = GlobalAlloc(GHND, lpDesc->iPaletteSize * 3); ERROR END"))
    return kErrPageNoMemory;
  desc.lpPal = desc.hPal.data();
  for (int32_t k = 0; k < desc.iPaletteSize && desc.samples == 1; ++k) {
    // Spreads the entries evenly from black to white: 16 entries step by 17 up to 255, and the 2
    // entries of a 1-bit page are 0 and 255. One-sample pages have at least 2 entries here, so the
    // divisor is never 0.
    const auto grey = static_cast<uint8_t>(k * 255 / (desc.iPaletteSize - 1));
    std::memset(desc.lpPal + 3 * k, grey, 3);
  }
  return 0;
}

int FillPageBuffer(PIXM_PAGE page, PIXM_SETTINGS settings, const PageBufferDesc& desc, std::span<uint8_t> pixels,
                   bool flip) {
  const auto bpl = static_cast<std::size_t>(desc.lBpl);
  // The span must hold the padding of the last row too, not just its pixels.
  if (desc.lBpl <= 0 || desc.lLength <= 0 || pixels.size() < bpl * static_cast<std::size_t>(desc.lLength))
    return PIX_ERR_PARAM;
  // The part the settings show (turn, origin), bottom-up unless flipped.
  const PixRect rect{0, 0, desc.width, desc.lLength};
  // The sign alone selects the row order; the buffer's start is passed in both cases.
  const int64_t stride = flip ? static_cast<int64_t>(bpl) : -static_cast<int64_t>(bpl);
  if (const pix_status s = PixmRectToBuffer(page, settings, &rect, pixels.data(), stride, pixels.size(),
                                            static_cast<uint32_t>(desc.format));
      s < 0)
    return s;
  if (desc.format == kBufferFormat1Bit) {
    // The kit sets bits for black; the bitmap's palette has white at 1.
    const std::size_t bytes = (static_cast<std::size_t>(desc.width) + 7) / 8;
    // Inverting also turns the unused zero bits at the row's end into ones, and this mask clears
    // them. A width of 13 uses 5 bits of its second byte, so the mask is 0xF8.
    const auto last = static_cast<uint8_t>(desc.width % 8 ? 0xFF << (8 - desc.width % 8) : 0xFF);
    for (int32_t y = 0; y < desc.lLength; ++y) {
      uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * bpl;
      for (std::size_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(~row[i]);
      row[bytes - 1] &= last;
    }
  }
  return 0;
}

int Page2Buffer(PIXM_PAGE page, PIXM_SETTINGS settings, PageBufferDesc& desc, bool flip) {
  WriteAppLog(" Page2Buffer Start ");
  if (const int s = DescribePageBuffer(page, desc); s != 0) return s;
  const uint64_t size = static_cast<uint64_t>(desc.lBpl) * static_cast<uint64_t>(desc.lLength);
  if (!Allocate(desc.hData, size, "lpDesc->hData = GlobalAlloc(GHND, lpDesc->lBpl * lpDesc->lLength); ERROR END")) {
    // The palette from DescribePageBuffer already exists, so a failure here has to release it as
    // well.
    FreePageBuffer(desc);
    return kErrPageNoMemory;
  }
  desc.hpData = desc.hData.data();
  if (const int s = FillPageBuffer(page, settings, desc, desc.hData, flip); s != 0) {
    FreePageBuffer(desc);
    return s;
  }
  WriteAppLog(" Page2Buffer END ");
  return 0;
}

// On success the caller owns the new page; on failure the page argument is left unchanged.
int Buffer2Page(const PageBufferDesc& desc, PIXM_PAGE& page, bool flip) {
  const int32_t samples = desc.samples, bits = desc.bits;
  const bool layout = (samples == 1 && (bits == 1 || bits == 8)) || (samples == 3 && bits == 8);
  if (!layout || desc.width <= 0 || desc.lLength <= 0 || desc.width > vorta3::pagefiles::kMaxBufferWidth ||
      desc.lLength > vorta3::pagefiles::kMaxBufferLines)
    return PIX_ERR_PARAM;
  // Bytes of real pixels in a row, without padding: 3003 for 1001 colour pixels, though lBpl may
  // be 3004.
  const std::size_t line = (static_cast<std::size_t>(desc.width) * samples * bits + 7) / 8;
  // Without the clamp a negative lBpl would turn into a huge unsigned number; the next test
  // rejects it by its sign.
  const uint64_t need = static_cast<uint64_t>(std::max(desc.lBpl, 0)) * static_cast<uint64_t>(desc.lLength);
  // The reads below are bounded by hData.size(), which says nothing about memory elsewhere, so
  // hpData must be the start of that very vector.
  if (desc.lBpl < 0 || static_cast<std::size_t>(desc.lBpl) < line || !desc.hpData ||
      desc.hpData != desc.hData.data() || desc.hData.size() < need)
    return PIX_ERR_PARAM;

  PIXM_PAGE made = nullptr;
  if (VorPixmPageNew(&made) < 0) return kErrPageNoMemory;
  // The bitmap's own conventions: a set bit is white (black is zero), grey 0
  // is black, colour is blue-green-red.
  const intptr_t photometric = samples == 1 ? PIX_PHOTOMETRIC_BLACK_IS_ZERO : PIX_PHOTOMETRIC_BGR;
  const std::pair<uint32_t, intptr_t> tags[] = {
      {TAG_IMAGEWIDTH, desc.width},       {TAG_IMAGELENGTH, desc.lLength},
      {TAG_COMPRESSION, PIX_COMPRESSION_RAW}, {TAG_ORIENTATION, flip ? 7 : 1},
      {TAG_SAMPLESPERPIXEL, samples},     {TAG_BITSPERSAMPLE, bits},
      {TAG_XRESOLUTION, desc.xResolution}, {TAG_YRESOLUTION, desc.yResolution},
      {TAG_PHOTOMETRICINTERPRETATION, photometric}, {TAG_PLANARCONFIGURATION, 1},
  };
  for (const auto& [tag, value] : tags) {
    if (VorPixmPageSet(made, tag, value) < 0) {
      // From here on the unfinished page belongs to this function, and each error return has to
      // free it.
      VorPixmPageFree(made);
      return PIX_ERR_PARAM;
    }
  }
  // The rows without their padding, handed over in blocks of a fixed size.
  std::vector<uint8_t> chunk;
  try {
    // A block is handed over as soon as it reaches the limit, so it exceeds it by less than one
    // row. This reservation therefore covers every insert below, and clear() keeps the capacity,
    // leaving this as the only place where the block can run out of memory.
    chunk.reserve(vorta3::pagefiles::kBufferStoreChunk + line);
  } catch (const std::bad_alloc&) {
    VorPixmPageFree(made);
    return kErrPageNoMemory;
  }
  for (int32_t y = 0; y < desc.lLength; ++y) {
    const uint8_t* row = desc.hpData + static_cast<std::size_t>(y) * desc.lBpl;
    chunk.insert(chunk.end(), row, row + line);
    // The last row sends whatever has gathered, so a page smaller than one block is stored in a
    // single call.
    if (chunk.size() >= vorta3::pagefiles::kBufferStoreChunk || y + 1 == desc.lLength) {
      if (VorPixmPageStore(made, chunk.data(), chunk.size()) < 0) {
        VorPixmPageFree(made);
        return kErrPageNoMemory;
      }
      chunk.clear();
    }
  }
  if (VorPixmPageEnd(made) < 0) {
    VorPixmPageFree(made);
    return kErrPageNoMemory;
  }
  page = made;
  return 0;
}

// Mode 2 cuts the page into a top and a bottom half; any other mode cuts it into left and right.
int DividePixmPage(PIXM_PAGE page, PIXM_PAGE& first, PIXM_PAGE& second, int mode) {
  intptr_t width = 0, length = 0;
  if (const pix_status s = VorPixmPageGet(page, TAG_IMAGEWIDTH, &width); s < 0) return s;
  if (const pix_status s = VorPixmPageGet(page, TAG_IMAGELENGTH, &length); s < 0) return s;
  SettingsOwner owner;
  if (VorPixmSettingsNew(&owner.settings, 1) < 0) return kErrPageNoMemory;
  const bool rows = mode == 2;
  // Division rounds down and both halves get the same size: a width of 2001 gives two halves of
  // 1000, starting at 0 and 1000. A width of 1 gives 0, which DescribePageBuffer refuses.
  const int32_t half_w = static_cast<int32_t>(rows ? width : width / 2);
  const int32_t half_l = static_cast<int32_t>(rows ? length / 2 : length);
  const auto half = [&](intptr_t x, intptr_t y, PIXM_PAGE& out) {
    // Both halves share one settings object, so each call sets both coordinates and inherits
    // nothing from the call before.
    VorPixmSettingsSet(owner.settings, TAG_XPOSITION, 0, x, 0);
    VorPixmSettingsSet(owner.settings, TAG_YPOSITION, 0, y, 0);
    PageBufferDesc desc;
    desc.width = half_w;
    desc.lLength = half_l;
    int s = Page2Buffer(page, owner.settings, desc, false);
    if (s == 0) s = Buffer2Page(desc, out, true);
    FreePageBuffer(desc);
    return s;
  };
  // Both halves are held locally until they exist, so the caller gets two pages or none; a failed
  // second half frees the first.
  PIXM_PAGE a = nullptr, b = nullptr;
  if (const int s = half(0, 0, a); s != 0) return s;
  if (const int s = rows ? half(0, half_l, b) : half(half_w, 0, b); s != 0) {
    VorPixmPageFree(a);
    return s;
  }
  first = a;
  second = b;
  return 0;
}

int PixmPageCopy(PIXM_PAGE page, PIXM_PAGE& copy, int rotation) {
  intptr_t width = 0, length = 0;
  if (const pix_status s = VorPixmPageGet(page, TAG_IMAGEWIDTH, &width); s < 0) return s;
  if (const pix_status s = VorPixmPageGet(page, TAG_IMAGELENGTH, &length); s < 0) return s;
  SettingsOwner owner;
  if (VorPixmSettingsNew(&owner.settings, 1) < 0) return kErrPageNoMemory;
  VorPixmSettingsSet(owner.settings, TAG_XPOSITION, 0, 0, 0);
  VorPixmSettingsSet(owner.settings, TAG_YPOSITION, 0, 0, 0);
  VorPixmSettingsSet(owner.settings, TAG_ORIENTATION, 0, rotation, 0);
  PageBufferDesc desc;
  // An even rotation swaps the sides: a page of 2000 by 3000 is rendered into a bitmap of 3000 by
  // 2000.
  const bool swap = rotation % 2 == 0;
  desc.width = static_cast<int32_t>(swap ? length : width);
  desc.lLength = static_cast<int32_t>(swap ? width : length);
  if (const int s = Page2Buffer(page, owner.settings, desc, false); s != 0) return s;
  // Room for one more bitmap of this size must be there before the copy is made.
  std::vector<uint8_t> reserve;
  try {
    reserve.reserve(desc.hData.size());
  } catch (const std::bad_alloc&) {
    WriteAppLog(" PixmPageCopy malloc error");
    FreePageBuffer(desc);
    return kErrPageNoMemory;
  }
  const int s = Buffer2Page(desc, copy, true);
  // The bitmap is only an intermediate and is released whether or not the page could be made.
  FreePageBuffer(desc);
  return s;
}

}  // namespace vorta3
