#include "vorta3/services/pagefiles/page_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "vorta3/services/common/app_log.h"
#include "vorta3/services/pagefiles/page_raster.h"
#include "vorta3/services/pagefiles/pagefiles_limits.h"

namespace {

using vd::pagefiles::Raster;

enum : uint32_t { kSettingsScale = 4096 };

intptr_t SettingOr(PIXM_SETTINGS settings, uint32_t tag, intptr_t fallback) {
  intptr_t v = fallback;
  if (!settings || PixmSettingsGet(settings, tag, 0, &v) < 0) return fallback;
  return v;
}

// Owns display settings made here.
struct SettingsOwner {
  PIXM_SETTINGS settings = nullptr;
  ~SettingsOwner() {
    if (settings) PixmSettingsFree(settings);
  }
};

bool Allocate(std::vector<uint8_t>& block, uint64_t bytes, const char* failure_line) {
  try {
    block.assign(static_cast<std::size_t>(bytes), 0);
    return true;
  } catch (const std::bad_alloc&) {
    WriteAppLog(failure_line);
    return false;
  }
}

}  // namespace

void FreePageBuffer(PageBufferDesc& desc) {
  std::vector<uint8_t>().swap(desc.hData);
  std::vector<uint8_t>().swap(desc.hPal);
  desc.hpData = nullptr;
  desc.lpPal = nullptr;
}

int Page2Buffer(PIXM_PAGE page, PIXM_SETTINGS settings, PageBufferDesc& desc, bool flip) {
  WriteAppLog(" Page2Buffer Start ");
  Raster raster;
  if (const pix_status s = vd::pagefiles::ReadPageRaster(page, raster); s < 0) return s;
  if (desc.width <= 0 || desc.lLength <= 0 || desc.width > vd::pagefiles::kMaxBufferWidth ||
      desc.lLength > vd::pagefiles::kMaxBufferLines)
    return kErrPageNoMemory;
  desc.flags = 0;
  desc.samples = raster.samples;
  desc.bits = raster.bits;
  desc.photometric = raster.photometric == 2 && raster.samples == 1 ? 3 : raster.photometric;
  desc.xResolution = raster.x_resolution;
  desc.yResolution = raster.y_resolution;
  desc.planes = 1;
  desc.reserved = 1;
  if (settings) PixmSettingsSet(settings, kSettingsScale, 0, PixmPackRational(1, 1), 0);

  uint64_t bpl = 0;
  if (raster.samples == 1 && raster.bits == 1) {
    desc.format = kBufferFormat1Bit;
    desc.iPaletteSize = 2;
    bpl = (static_cast<uint64_t>(desc.width) + 7) / 8;
  } else if (raster.samples == 1) {
    desc.format = kBufferFormatGrey8;
    // A caller's palette size is kept when it makes a ramp.
    if (desc.iPaletteSize < 2 || desc.iPaletteSize > 256) desc.iPaletteSize = 256;
    bpl = static_cast<uint64_t>(desc.width);
  } else {
    desc.format = kBufferFormatBgr24;
    desc.iPaletteSize = 0;
    bpl = 3 * static_cast<uint64_t>(desc.width);
  }
  bpl = (bpl + 3) / 4 * 4;
  const uint64_t size = bpl * static_cast<uint64_t>(desc.lLength);
  if (size > vd::pagefiles::kMaxBufferBytes) return kErrPageNoMemory;
  desc.lBpl = static_cast<int32_t>(bpl);

  if (!Allocate(desc.hPal, static_cast<uint64_t>(desc.iPaletteSize) * 3,
                "lpDesc->hPal = GlobalAlloc(GHND, lpDesc->iPaletteSize * 3); ERROR END"))
    return kErrPageNoMemory;
  desc.lpPal = desc.hPal.data();
  for (int32_t k = 0; k < desc.iPaletteSize && desc.samples == 1; ++k) {
    const auto grey = static_cast<uint8_t>(k * 255 / (desc.iPaletteSize - 1));
    std::memset(desc.lpPal + 3 * k, grey, 3);
  }
  if (!Allocate(desc.hData, size, "lpDesc->hData = GlobalAlloc(GHND, lpDesc->lBpl * lpDesc->lLength); ERROR END")) {
    FreePageBuffer(desc);
    return kErrPageNoMemory;
  }
  desc.hpData = desc.hData.data();

  // What the settings show: the page turned, from the origin on.
  const int code = flip ? 1 : static_cast<int>(SettingOr(settings, TAG_ORIENTATION, 1));
  Raster shown = vd::pagefiles::Turn(raster, code);
  shown = vd::pagefiles::Cut(shown, static_cast<int32_t>(SettingOr(settings, TAG_XPOSITION, 0)),
                             static_cast<int32_t>(SettingOr(settings, TAG_YPOSITION, 0)), desc.width,
                             desc.lLength);
  // Bitmap conventions: a set bit is white, grey 0 is black, colour is BGR.
  if (shown.samples == 1) shown = vd::pagefiles::WithPhotometric(shown, 1);
  else shown = vd::pagefiles::WithPhotometric(shown, PIX_PHOTOMETRIC_BGR);
  if (flip) shown = vd::pagefiles::Turn(shown, 7);

  const std::size_t line = shown.LineBytes();
  for (int32_t y = 0; y < shown.length; ++y) {
    uint8_t* to = desc.hpData + static_cast<std::size_t>(desc.lLength - 1 - y) * desc.lBpl;
    std::memcpy(to, shown.bytes.data() + static_cast<std::size_t>(y) * line, line);
  }
  WriteAppLog(" Page2Buffer END ");
  return 0;
}

int Buffer2Page(const PageBufferDesc& desc, PIXM_PAGE& page, bool flip) {
  Raster r;
  r.width = desc.width;
  r.length = desc.lLength;
  r.samples = desc.samples;
  r.bits = desc.bits;
  const bool layout = (r.samples == 1 && (r.bits == 1 || r.bits == 8)) || (r.samples == 3 && r.bits == 8);
  if (!layout || r.width <= 0 || r.length <= 0 || r.width > vd::pagefiles::kMaxBufferWidth ||
      r.length > vd::pagefiles::kMaxBufferLines)
    return PIX_ERR_PARAM;
  const std::size_t line = r.LineBytes();
  const uint64_t need = static_cast<uint64_t>(desc.lBpl) * static_cast<uint64_t>(desc.lLength);
  if (desc.lBpl < 0 || static_cast<std::size_t>(desc.lBpl) < line || !desc.hpData ||
      desc.hpData != desc.hData.data() || desc.hData.size() < need)
    return PIX_ERR_PARAM;
  r.x_resolution = desc.xResolution;
  r.y_resolution = desc.yResolution;
  try {
    r.bytes.resize(line * static_cast<std::size_t>(r.length));
  } catch (const std::bad_alloc&) {
    return kErrPageNoMemory;
  }
  for (int32_t y = 0; y < r.length; ++y)
    std::memcpy(r.bytes.data() + static_cast<std::size_t>(y) * line,
                desc.hpData + static_cast<std::size_t>(y) * desc.lBpl, line);
  // The bitmap's conventions, then the page's: 1-bit with 0 white is zero,
  // grey black is zero, colour RGB.
  r.photometric = r.samples == 1 ? 1 : PIX_PHOTOMETRIC_BGR;
  r = vd::pagefiles::WithPhotometric(r, r.samples == 1 ? (r.bits == 1 ? 0 : 1) : 2);
  // Rows stay in the bitmap's order; a flipped page is marked as stored bottom-up.
  PIXM_PAGE made = nullptr;
  if (vd::pagefiles::NewPageFromRaster(r, made) < 0) return kErrPageNoMemory;
  if (flip) PixmPageSet(made, TAG_ORIENTATION, 7);
  page = made;
  return 0;
}

int DividePixmPage(PIXM_PAGE page, PIXM_PAGE& first, PIXM_PAGE& second, int mode) {
  intptr_t width = 0, length = 0;
  if (const pix_status s = PixmPageGet(page, TAG_IMAGEWIDTH, &width); s < 0) return s;
  if (const pix_status s = PixmPageGet(page, TAG_IMAGELENGTH, &length); s < 0) return s;
  SettingsOwner owner;
  if (PixmSettingsNew(&owner.settings, 1) < 0) return kErrPageNoMemory;
  const bool rows = mode == 2;
  const int32_t half_w = static_cast<int32_t>(rows ? width : width / 2);
  const int32_t half_l = static_cast<int32_t>(rows ? length / 2 : length);
  const auto half = [&](intptr_t x, intptr_t y, PIXM_PAGE& out) {
    PixmSettingsSet(owner.settings, TAG_XPOSITION, 0, x, 0);
    PixmSettingsSet(owner.settings, TAG_YPOSITION, 0, y, 0);
    PageBufferDesc desc;
    desc.width = half_w;
    desc.lLength = half_l;
    int s = Page2Buffer(page, owner.settings, desc, false);
    if (s == 0) s = Buffer2Page(desc, out, true);
    FreePageBuffer(desc);
    return s;
  };
  PIXM_PAGE a = nullptr, b = nullptr;
  if (const int s = half(0, 0, a); s != 0) return s;
  if (const int s = rows ? half(0, half_l, b) : half(half_w, 0, b); s != 0) {
    PixmPageFree(a);
    return s;
  }
  first = a;
  second = b;
  return 0;
}

int PixmPageCopy(PIXM_PAGE page, PIXM_PAGE& copy, int rotation) {
  intptr_t width = 0, length = 0;
  if (const pix_status s = PixmPageGet(page, TAG_IMAGEWIDTH, &width); s < 0) return s;
  if (const pix_status s = PixmPageGet(page, TAG_IMAGELENGTH, &length); s < 0) return s;
  SettingsOwner owner;
  if (PixmSettingsNew(&owner.settings, 1) < 0) return kErrPageNoMemory;
  PixmSettingsSet(owner.settings, TAG_XPOSITION, 0, 0, 0);
  PixmSettingsSet(owner.settings, TAG_YPOSITION, 0, 0, 0);
  PixmSettingsSet(owner.settings, TAG_ORIENTATION, 0, rotation, 0);
  PageBufferDesc desc;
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
  FreePageBuffer(desc);
  return s;
}
