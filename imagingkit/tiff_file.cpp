/*
 * Opens TIFF files or in-memory bytes through libtiff and decodes single pages into a page
 * description and a raster. Both open calls build the object first, because the libtiff handlers
 * and client procedures receive its address and write to its message text and error flag. ReadPage
 * selects a directory, fills in the description, then takes either the strip path for plain grey
 * pages or the RGBA path for the rest. The page calls share one libtiff handle and each moves its
 * current directory, so each selects its own starting page.
 */
#include "imagingkit/tiff_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <tiffio.h>

#include "imagingkit/kit_driver.h"
#include "imagingkit/kit_limits.h"

namespace vd::pixkit {

namespace {

// Tested before a line is added, so the text can pass this size by one message.
constexpr size_t kMaxMessages = 4096;

void Append(std::string& to, const char* module, const char* fmt, va_list ap) {
  if (to.size() > kMaxMessages) return;
  char line[512];
  std::vsnprintf(line, sizeof line, fmt, ap);
  to += module ? module : "";
  to += ": ";
  to += line;
  to += '\n';
}

PixRational Resolution(TIFF* tif, uint32_t tag) {
  float v = 0;
  // Written as !(v > 0) so that a NaN also takes the 300/1 fallback, as do zero, negative, missing
  // and oversized values.
  if (!TIFFGetField(tif, tag, &v) || !(v > 0) || v > 65535) return PixRational{300, 1};
  // Keep one decimal place where the file has one (e.g. 199.5 dpi).
  const auto tenths = static_cast<int32_t>(v * 10 + 0.5f);
  // 300 gives 3000 tenths and returns 300/1; 199.5 gives 1995 and returns 1995/10.
  return tenths % 10 == 0 ? PixRational{tenths / 10, 1} : PixRational{tenths, 10};
}

}  // namespace

// Sets a flag that stays up until the next ReadPage clears it. Returning 1 tells libtiff the
// message is handled, so its global handler is not called too.
int TiffFile::OnMessage(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* self = static_cast<TiffFile*>(user);
  self->had_error_ = true;
  Append(self->messages_, module, fmt, ap);
  return 1;
}

// Leaves had_error_ alone: a page that merely draws warnings still counts as read.
int TiffFile::OnWarning(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  Append(static_cast<TiffFile*>(user)->messages_, module, fmt, ap);
  return 1;
}

// The caller frees the result once the open call returns, whether or not it succeeded. The file
// pointer stored here must stay valid for as long as the handle is open.
TIFFOpenOptions* TiffFile::NewOptions(TiffFile* file) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxPageBytes));
  TIFFOpenOptionsSetErrorHandlerExtR(options, &TiffFile::OnMessage, file);
  TIFFOpenOptionsSetWarningHandlerExtR(options, &TiffFile::OnWarning, file);
  return options;
}

std::unique_ptr<TiffFile> TiffFile::Open(const std::string& path, const char* mode, pix_status& status) {
  std::unique_ptr<TiffFile> file(new TiffFile);
  TIFFOpenOptions* options = NewOptions(file.get());
  if (!options) {
    status = PIX_ERR_NOMEM;
    return nullptr;
  }
  file->tiff_ = TIFFOpenExt(path.c_str(), mode, options);
  TIFFOpenOptionsFree(options);
  if (!file->tiff_) {
    std::error_code ec;
    const bool reading = mode[0] == 'r';
    // When reading, a path that is not a regular file is an open error, and a regular file that
    // libtiff turns down is a format error. A failed write is an open error.
    status = reading && !std::filesystem::is_regular_file(path, ec) ? PIX_ERR_OPEN
             : reading                                                ? PIX_ERR_FORMAT
                                                                      : PIX_ERR_OPEN;
    return nullptr;
  }
  status = PIX_OK;
  return file;
}

std::unique_ptr<TiffFile> TiffFile::OpenBytes(std::span<const uint8_t> bytes, pix_status& status) {
  std::unique_ptr<TiffFile> file(new TiffFile);
  // The bytes are borrowed, not copied: the caller must keep them alive as long as this object.
  file->memory_ = bytes;
  TIFFOpenOptions* options = NewOptions(file.get());
  if (!options) {
    status = PIX_ERR_NOMEM;
    return nullptr;
  }
  // Read-only access to the bytes: libtiff's client procedures.
  const auto read = [](thandle_t h, void* to, tmsize_t n) -> tmsize_t {
    TiffFile* f = static_cast<TiffFile*>(h);
    // Seeking past the end is allowed, so this test also keeps the subtraction below from
    // wrapping.
    if (n <= 0 || f->memoryPos_ >= f->memory_.size()) return 0;
    const size_t take = std::min(static_cast<size_t>(n), f->memory_.size() - static_cast<size_t>(f->memoryPos_));
    std::memcpy(to, f->memory_.data() + f->memoryPos_, take);
    f->memoryPos_ += take;
    return static_cast<tmsize_t>(take);
  };
  const auto write = [](thandle_t, void*, tmsize_t) -> tmsize_t { return 0; };
  const auto seek = [](thandle_t h, toff_t offset, int whence) -> toff_t {
    TiffFile* f = static_cast<TiffFile*>(h);
    const uint64_t base = whence == SEEK_CUR ? f->memoryPos_ : whence == SEEK_END ? f->memory_.size() : 0;
    // A sum beyond 64 bits is refused and the position stays where it was.
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    f->memoryPos_ = base + offset;
    return f->memoryPos_;
  };
  const auto close = [](thandle_t) { return 0; };
  const auto size = [](thandle_t h) -> toff_t { return static_cast<TiffFile*>(h)->memory_.size(); };
  // Returning 0 means no mapping is available, so libtiff goes through the read procedure.
  const auto map = [](thandle_t, void**, toff_t*) { return 0; };
  const auto unmap = [](thandle_t, void*, toff_t) {};
  file->tiff_ = TIFFClientOpenExt("memory", "rm", file.get(), read, write, seek, close, size, map, unmap, options);
  TIFFOpenOptionsFree(options);
  if (!file->tiff_) {
    status = PIX_ERR_FORMAT;
    return nullptr;
  }
  status = PIX_OK;
  return file;
}

// Looks just for the strip or tile offset array of each page and decodes nothing. The array
// belongs to libtiff and must not be freed here.
bool TiffFile::EveryPageHasImageData() {
  int32_t count = 0;
  if (PageCount(count) < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (!TIFFSetDirectory(tiff_, static_cast<tdir_t>(i))) return false;
    uint64_t* offsets = nullptr;
    if (!TIFFGetField(tiff_, TIFFIsTiled(tiff_) ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) ||
        offsets == nullptr)
      return false;
  }
  return true;
}

TiffFile::~TiffFile() {
  if (tiff_) TIFFClose(tiff_);
}

pix_status TiffFile::PageCount(int32_t& count) {
  // libtiff refuses to revisit a directory offset it has seen, which ends a
  // looping chain; the page cap bounds everything else.
  if (!TIFFSetDirectory(tiff_, 0)) return PIX_ERR_FORMAT;
  // Directory 0 is already loaded, so counting starts at 1.
  int32_t n = 1;
  while (n < kMaxFilePages && TIFFReadDirectory(tiff_)) ++n;
  count = n;
  return PIX_OK;
}

pix_status TiffFile::ReadPage(int32_t index, DecodedImage& out) {
  if (index < 0 || index >= kMaxFilePages) return PIX_ERR_PAGE_NUMBER;
  // Cleared before the directory is selected, so that errors from loading this page count against
  // it and those of earlier pages do not.
  had_error_ = false;
  if (!TIFFSetDirectory(tiff_, static_cast<tdir_t>(index))) return PIX_ERR_PAGE_NUMBER;
  uint32_t width = 0, length = 0;
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
  if (!TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &length))
    return PIX_ERR_FORMAT;
  TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar);
  if (!TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISWHITE;
  // Must precede the int32_t casts and the buffers below. It assumes 32 bits per pixel because the
  // RGBA path needs four bytes for each.
  if (!ImageSizeAllowed(width, length, 32)) return PIX_ERR_LIMIT;

  PixPageInfo& p = out.info;
  p = PixPageInfo{};
  p.width = static_cast<int32_t>(width);
  p.length = static_cast<int32_t>(length);
  p.orientation = 1;
  p.planar = 1;
  p.compression = PIX_COMPRESSION_NONE;
  p.x_resolution = Resolution(tiff_, TIFFTAG_XRESOLUTION);
  p.y_resolution = Resolution(tiff_, TIFFTAG_YRESOLUTION);
  const bool grey = samples == 1 && (photometric == PHOTOMETRIC_MINISWHITE ||
                                     photometric == PHOTOMETRIC_MINISBLACK);
  const bool plain = !TIFFIsTiled(tiff_) && planar == PLANARCONFIG_CONTIG;
  pix_status s;
  if (grey && plain && (bits == 1 || bits == 8)) {
    p.bits_per_sample = bits;
    p.samples_per_pixel = 1;
    p.photometric = photometric == PHOTOMETRIC_MINISWHITE ? PIX_PHOTOMETRIC_WHITE_IS_ZERO
                                                           : PIX_PHOTOMETRIC_BLACK_IS_ZERO;
    s = ReadScanlines(out, bits);
  } else {
    // Everything else (colour, palettes, YCbCr JPEG, tiles, other depths)
    // through libtiff's RGBA reader, as 24-bit RGB.
    p.bits_per_sample = 8;
    p.samples_per_pixel = 3;
    p.photometric = PIX_PHOTOMETRIC_RGB;
    s = ReadRgba(out);
  }
  if (s < 0) return s;
  p.bytes_per_line = static_cast<int32_t>(LineBytes(p));
  return PIX_OK;
}

// Whole strips, not scanlines: libtiff decodes old-style JPEG pages only
// strip by strip, and a strip read serves every other compression as well.
pix_status TiffFile::ReadScanlines(DecodedImage& out, int bits) {
  const PixPageInfo& p = out.info;
  // Rounds up to whole bytes: 10 pixels at 1 bit give 17 / 8 = 2. libtiff must agree on the line
  // size, or the strips would not line up with the raster.
  const size_t line = static_cast<size_t>((int64_t{p.width} * bits + 7) / 8);
  if (static_cast<size_t>(TIFFScanlineSize64(tiff_)) != line) return PIX_ERR_FORMAT;
  const size_t total = line * static_cast<size_t>(p.length);
  out.raster.assign(total, 0);
  size_t filled = 0;
  for (tstrip_t s = 0; s < TIFFNumberOfStrips(tiff_) && filled < total; ++s) {
    // Strips are packed one after another; the size passed is the room left, so a last strip with
    // surplus rows cannot run past the raster.
    const tmsize_t n = TIFFReadEncodedStrip(tiff_, s, out.raster.data() + filled, static_cast<tmsize_t>(total - filled));
    if (n < 0) return PIX_ERR_FORMAT;
    filled += static_cast<size_t>(n);
  }
  if (filled < total) return PIX_ERR_FORMAT;
  return had_error_ ? PIX_ERR_FORMAT : PIX_OK;
}

pix_status TiffFile::ReadRgba(DecodedImage& out) {
  const PixPageInfo& p = out.info;
  const size_t pixels = static_cast<size_t>(p.width) * static_cast<size_t>(p.length);
  std::vector<uint32_t> rgba(pixels);
  // The final 0 lets libtiff carry on after a decoding error and still report success, which is
  // why had_error_ is checked next.
  if (!TIFFReadRGBAImageOriented(tiff_, static_cast<uint32_t>(p.width), static_cast<uint32_t>(p.length),
                                 rgba.data(), ORIENTATION_TOPLEFT, 0))
    return PIX_ERR_FORMAT;
  if (had_error_) return PIX_ERR_FORMAT;
  out.raster.resize(pixels * 3);
  // Drops the alpha byte: pixel 2 lands in raster bytes 6, 7 and 8.
  for (size_t i = 0; i < pixels; ++i) {
    out.raster[i * 3] = static_cast<uint8_t>(TIFFGetR(rgba[i]));
    out.raster[i * 3 + 1] = static_cast<uint8_t>(TIFFGetG(rgba[i]));
    out.raster[i * 3 + 2] = static_cast<uint8_t>(TIFFGetB(rgba[i]));
  }
  return PIX_OK;
}

}  // namespace vd::pixkit
