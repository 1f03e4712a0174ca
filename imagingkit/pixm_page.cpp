// Kit pages and display settings.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "imagingkit/image_decode.h"
#include "imagingkit/kit_driver.h"
#include "imagingkit/kit_limits.h"
#include "imagingkit/pixm.h"
#include "imagingkit/raster_ops.h"

// Holds pages and display settings as heap objects behind raw handles, and looks each handle up in
// a process-wide set of live pointers before using it. A page is filled in order: attributes are
// set, bytes are appended, and ending the page makes them a raster that agrees with the
// attributes; FillPage takes a finished raster in one step instead. Storing into an ended page
// begins a new fill. The mutex covers the live sets, not the contents, so calls on one page or
// settings object must not overlap.
struct PixmPage {
  PixPageInfo info{};
  std::map<uint32_t, intptr_t> other_tags;
  std::vector<uint8_t> bytes;   // as stored: raster, or the JPEG stream while filling
  std::vector<uint8_t> stream;  // the JPEG stream, once ended
  bool ended = false;
};

// Keyed by tag and qualifier. PixmSettingsGet hands back only the first number of a value pair;
// PixmSettingsCopy carries both.
struct PixmSettings {
  std::map<std::pair<uint32_t, int32_t>, std::pair<intptr_t, intptr_t>> values;
};

namespace vd::pixkit {

namespace {

// Handles given out and not yet freed. Lookup compares addresses, so a handle is tested without
// being dereferenced.
struct Live {
  std::mutex mutex;
  std::set<const PixmPage*> pages;
  std::set<const PixmSettings*> settings;
};

Live& Lives() {
  static Live live;
  return live;
}

// The low half is the numerator: 0x0001012C gives 300/1.
PixRational Unpack(intptr_t v) {
  const auto u = static_cast<uint32_t>(v);
  return PixRational{static_cast<int32_t>(u & 0xFFFF), static_cast<int32_t>(u >> 16)};
}

// A rational whose parts both fit 16 bits keeps its exact form, 300/1 becoming 0x0001012C.
// Otherwise the fraction is lost: 2000000/10000 becomes 200/1.
intptr_t Pack(PixRational r) {
  if (r.numerator < 0 || r.numerator > 0xFFFF || r.denominator < 0 || r.denominator > 0xFFFF) {
    // Does not fit the packed form: reduce to whole dots per inch.
    const int32_t whole = r.denominator > 0 ? r.numerator / r.denominator : r.numerator;
    // A denominator of zero or less makes the numerator count as the whole value. Negative results
    // become 0 and large ones stop at 65535.
    return PixmPackRational(static_cast<uint16_t>(std::clamp(whole, 0, 0xFFFF)), 1);
  }
  return PixmPackRational(static_cast<uint16_t>(r.numerator), static_cast<uint16_t>(r.denominator));
}

bool IsLiveSettings(const PixmSettings* s) {
  std::lock_guard lock(Lives().mutex);
  return s && Lives().settings.contains(s);
}

}  // namespace

bool IsLivePage(const PixmPage* page) {
  std::lock_guard lock(Lives().mutex);
  return page && Lives().pages.contains(page);
}

// The info is copied, but the spans borrow the page's buffers: they hold only until the page is
// stored to, ended, refilled or freed.
pix_status ViewPage(PIXM_PAGE page, PageView& view) {
  if (!IsLivePage(page)) return PIX_ERR_HANDLE;
  view.info = page->info;
  view.raster = page->bytes;
  view.stream = page->stream;
  view.ended = page->ended;
  return PIX_OK;
}

pix_status FillPage(PIXM_PAGE page, const PixPageInfo& info, std::vector<uint8_t> raster) {
  if (!IsLivePage(page)) return PIX_ERR_HANDLE;
  const int64_t line = LineBytes(info);
  // The size must match exactly; nothing is trimmed or padded here. The test comes before any
  // change, so a refused raster leaves the page as it was. An unknown length (-1) is refused.
  if (line <= 0 || info.length < 0 || static_cast<int64_t>(raster.size()) != line * info.length)
    return PIX_ERR_PARAM;
  page->info = info;
  page->info.compression = PIX_COMPRESSION_NONE;
  page->info.bytes_per_line = static_cast<int32_t>(line);
  page->bytes = std::move(raster);
  page->stream.clear();
  page->ended = true;
  return PIX_OK;
}

}  // namespace vd::pixkit

using namespace vd::pixkit;

pix_status PixmInitialize() { return PIX_OK; }
pix_status PixmDone() { return PIX_OK; }

// Width and length start at 0 and must be set before a raster can be ended. The caller owns the
// page until PixmPageFree.
pix_status PixmPageNew(PIXM_PAGE* page) {
  if (!page) return PIX_ERR_PARAM;
  auto* made = new (std::nothrow) PixmPage;
  if (!made) return PIX_ERR_NOMEM;
  made->info.orientation = 1;
  made->info.planar = 1;
  made->info.compression = PIX_COMPRESSION_NONE;
  made->info.samples_per_pixel = 1;
  made->info.bits_per_sample = 1;
  made->info.x_resolution = made->info.y_resolution = PixRational{300, 1};
  std::lock_guard lock(Lives().mutex);
  Lives().pages.insert(made);
  *page = made;
  return PIX_OK;
}

pix_status PixmPageFree(PIXM_PAGE page) {
  {
    std::lock_guard lock(Lives().mutex);
    // The erase is both test and removal under one lock, so of two frees of the same handle only
    // one gets to the delete.
    if (!page || !Lives().pages.erase(page)) return PIX_ERR_HANDLE;
  }
  delete page;  // owned through the live set
  return PIX_OK;
}

pix_status PixmPageSet(PIXM_PAGE page, uint32_t tag, intptr_t value) {
  if (!IsLivePage(page)) return PIX_ERR_HANDLE;
  PixPageInfo& p = page->info;
  // Compares at full pointer width before narrowing, so a huge value cannot wrap into range. A
  // refused value leaves the field unchanged.
  const auto number = [&](int32_t& field, intptr_t low, intptr_t high) {
    if (value < low || value > high) return PIX_ERR_PARAM;
    field = static_cast<int32_t>(value);
    return PIX_OK;
  };
  switch (tag & 0xFFFF) {
    case TAG_IMAGEWIDTH: return number(p.width, 0, kMaxImageDimension);
    // -1 means not known yet; PixmPageEnd then counts the lines.
    case TAG_IMAGELENGTH: return number(p.length, -1, kMaxImageDimension);
    case TAG_BITSPERSAMPLE: return number(p.bits_per_sample, 1, 16);
    case TAG_COMPRESSION: return number(p.compression, 1, 65535);
    case TAG_PHOTOMETRICINTERPRETATION: return number(p.photometric, 0, 65535);
    case TAG_ORIENTATION: return number(p.orientation, 1, 8);
    case TAG_SAMPLESPERPIXEL: return number(p.samples_per_pixel, 1, 4);
    case TAG_PLANARCONFIGURATION: return number(p.planar, 1, 2);
    case TAG_XRESOLUTION: p.x_resolution = Unpack(value); return PIX_OK;
    case TAG_YRESOLUTION: p.y_resolution = Unpack(value); return PIX_OK;
    default:
      if (page->other_tags.size() >= kMaxTagsPerDriver && !page->other_tags.contains(tag))
        return PIX_ERR_LIMIT;
      page->other_tags[tag & 0xFFFF] = value;
      return PIX_OK;
  }
}

// Reports the current state, which PixmPageEnd may have changed: length, orientation and
// compression can differ from what was set.
pix_status PixmPageGet(PIXM_PAGE page, uint32_t tag, intptr_t* value) {
  if (!IsLivePage(page)) return PIX_ERR_HANDLE;
  if (!value) return PIX_ERR_PARAM;
  const PixPageInfo& p = page->info;
  switch (tag & 0xFFFF) {
    case TAG_IMAGEWIDTH: *value = p.width; return PIX_OK;
    case TAG_IMAGELENGTH: *value = p.length; return PIX_OK;
    case TAG_BITSPERSAMPLE: *value = p.bits_per_sample; return PIX_OK;
    case TAG_COMPRESSION: *value = p.compression; return PIX_OK;
    case TAG_PHOTOMETRICINTERPRETATION: *value = p.photometric; return PIX_OK;
    case TAG_ORIENTATION: *value = p.orientation; return PIX_OK;
    case TAG_SAMPLESPERPIXEL: *value = p.samples_per_pixel; return PIX_OK;
    case TAG_PLANARCONFIGURATION: *value = p.planar; return PIX_OK;
    case TAG_XRESOLUTION: *value = Pack(p.x_resolution); return PIX_OK;
    case TAG_YRESOLUTION: *value = Pack(p.y_resolution); return PIX_OK;
    default: {
      const auto it = page->other_tags.find(tag & 0xFFFF);
      if (it == page->other_tags.end()) return PIX_ERR_TAG_UNKNOWN;
      *value = it->second;
      return PIX_OK;
    }
  }
}

pix_status PixmPageStore(PIXM_PAGE page, const void* buffer, size_t count) {
  if (!IsLivePage(page)) return PIX_ERR_HANDLE;
  if (!buffer && count > 0) return PIX_ERR_PARAM;
  // Attributes stay as the last PixmPageEnd left them, so a next page of another length needs its
  // length set again.
  if (page->ended) {
    // A new fill starts over.
    page->bytes.clear();
    page->stream.clear();
    page->ended = false;
  }
  if (static_cast<int64_t>(page->bytes.size() + count) > kMaxPageBytes) return PIX_ERR_LIMIT;
  try {
    // A raster whose size the page tells is given its room at once, so that
    // each row is copied once and not again whenever the buffer grows.
    const PixPageInfo& info = page->info;
    if (page->bytes.empty() && count > 0 && info.compression == PIX_COMPRESSION_NONE && info.width > 0 &&
        info.length > 0 && info.bits_per_sample > 0 && info.samples_per_pixel > 0) {
      // Adding 7 rounds up to whole bytes: 1001 one-bit pixels take 126 bytes.
      const int64_t row = (int64_t{info.width} * info.bits_per_sample * info.samples_per_pixel + 7) / 8;
      // Dividing the limit keeps the product from overflowing. A size over the limit merely goes
      // without the reservation.
      if (row <= kMaxPageBytes / info.length) page->bytes.reserve(static_cast<size_t>(row * info.length));
    }
    const auto* p = static_cast<const uint8_t*>(buffer);
    page->bytes.insert(page->bytes.end(), p, p + count);
  } catch (const std::bad_alloc&) {
    return PIX_ERR_NOMEM;
  }
  return PIX_OK;
}

pix_status PixmPageStoreHuge(PIXM_PAGE page, const void* buffer, size_t count) {
  return PixmPageStore(page, buffer, count);
}

pix_status PixmPageEnd(PIXM_PAGE page) {
  if (!IsLivePage(page)) return PIX_ERR_HANDLE;
  PixPageInfo& p = page->info;
  if (p.compression == PIX_COMPRESSION_JPEG || p.compression == PIX_COMPRESSION_JPEG_TIFF) {
    DecodedImage image;
    // Decodes into a separate image, so on failure the page keeps its bytes and is still being
    // filled.
    if (const pix_status s = DecodeJpeg(page->bytes, image); s < 0) return s;
    page->stream = std::move(page->bytes);
    page->bytes = std::move(image.raster);
    // The decoder's info replaces all attributes; resolution and orientation are saved here to
    // outlive that.
    const PixRational xres = p.x_resolution, yres = p.y_resolution;
    const int32_t orientation = p.orientation;
    p = image.info;
    p.x_resolution = xres;
    p.y_resolution = yres;
    p.orientation = orientation;
    page->ended = true;
    return PIX_OK;
  }
  const int64_t line = LineBytes(p);
  if (line <= 0) return PIX_ERR_PARAM;
  // A partial last line is dropped: 1000 bytes at 126 per line make 7 lines.
  const int64_t have = static_cast<int64_t>(page->bytes.size()) / line;
  if (p.length < 0 || p.length > have) {
    // A page without a length, or cut short, keeps the whole lines it holds.
    if (p.length > have && p.length >= 0) {
      // With length 10 and only 7 whole lines, the page is ended at length 7, and the error status
      // tells the caller that it was cut short.
      page->bytes.resize(static_cast<size_t>(have * line));
      p.length = static_cast<int32_t>(have);
      page->ended = true;
      return PIX_ERR_READ;
    }
    p.length = static_cast<int32_t>(have);
  }
  // Drops bytes beyond the stated length; the length is at most the lines held here, so this never
  // grows the buffer.
  page->bytes.resize(static_cast<size_t>(int64_t{p.length} * line));
  p.bytes_per_line = static_cast<int32_t>(line);
  if (p.orientation == 7) {
    // Rows that came bottom-up (device-independent bitmaps) are stored top
    // down like every other page, so nothing downstream has to know.
    Raster r{p, std::move(page->bytes)};
    FlipRows(r);
    page->bytes = std::move(r.bytes);
    // Also keeps a second PixmPageEnd from flipping the rows back.
    p.orientation = 1;
  }
  if (p.compression == PIX_COMPRESSION_RAW) p.compression = PIX_COMPRESSION_NONE;
  page->ended = true;
  return PIX_OK;
}

// Starts with a fitted, upright, neutral display; the mode argument is ignored. Other tags are
// unknown until set.
pix_status PixmSettingsNew(PIXM_SETTINGS* settings, intptr_t) {
  if (!settings) return PIX_ERR_PARAM;
  auto* made = new (std::nothrow) PixmSettings;
  if (!made) return PIX_ERR_NOMEM;
  made->values[{TAG_SCALE_X, 0}] = {PIXM_SCALE_FIT, 0};
  made->values[{TAG_ORIENTATION, 0}] = {1, 0};
  made->values[{TAG_CONTRAST, 0}] = {128, 0};
  made->values[{TAG_BRIGHTNESS, 0}] = {128, 0};
  std::lock_guard lock(Lives().mutex);
  Lives().settings.insert(made);
  *settings = made;
  return PIX_OK;
}

pix_status PixmSettingsFree(PIXM_SETTINGS settings) {
  {
    std::lock_guard lock(Lives().mutex);
    if (!settings || !Lives().settings.erase(settings)) return PIX_ERR_HANDLE;
  }
  delete settings;
  return PIX_OK;
}

pix_status PixmSettingsSet(PIXM_SETTINGS settings, uint32_t tag, int32_t qualifier, intptr_t value,
                           intptr_t value2) {
  if (!IsLiveSettings(settings)) return PIX_ERR_HANDLE;
  const uint32_t t = tag & 0xFFFF;
  if ((t == TAG_CONTRAST || t == TAG_BRIGHTNESS) && (value < 1 || value > 255)) return PIX_ERR_PARAM;
  if (t == TAG_ORIENTATION && (value < 1 || value > 8)) return PIX_ERR_PARAM;
  // At the limit, an existing entry can still be replaced.
  if (settings->values.size() >= kMaxTagsPerDriver && !settings->values.contains({t, qualifier}))
    return PIX_ERR_LIMIT;
  settings->values[{t, qualifier}] = {value, value2};
  return PIX_OK;
}

pix_status PixmSettingsGet(PIXM_SETTINGS settings, uint32_t tag, int32_t qualifier, intptr_t* value) {
  if (!IsLiveSettings(settings)) return PIX_ERR_HANDLE;
  if (!value) return PIX_ERR_PARAM;
  // The qualifier must match too: a value set under qualifier 1 is not found under 0.
  const auto it = settings->values.find({tag & 0xFFFF, qualifier});
  if (it == settings->values.end()) return PIX_ERR_TAG_UNKNOWN;
  *value = it->second.first;
  return PIX_OK;
}

pix_status PixmSettingsCopy(PIXM_SETTINGS to, PIXM_SETTINGS from) {
  if (!IsLiveSettings(to) || !IsLiveSettings(from)) return PIX_ERR_HANDLE;
  // Replaces the whole map, so entries that only the target had are gone.
  to->values = from->values;
  return PIX_OK;
}
