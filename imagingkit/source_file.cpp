// "F_PIXIF": the file-input driver. A zone run reads page TAG_PAGENUMBER
// (from 1) of the file TAG_FILENAME names and hands it down the chain. TIFF
// files may hold many pages; JPEG, PNG and BMP files hold one.
#include <string>

#include "imagingkit/image_decode.h"
#include "imagingkit/kit_filters.h"
#include "imagingkit/kit_limits.h"
#include "imagingkit/tiff_file.h"
#include "imagingkit/zone_run.h"
#include "platform/file_io.h"

namespace vd::pixkit {

namespace {

enum class Kind { unknown, tiff, jpeg, png, bmp };

// Decides by the leading bytes, not by the file's extension. TIFF has four signatures:
// little-endian and big-endian, each with 42 for the classic layout or 43 for BigTIFF.
Kind Sniff(std::span<const uint8_t> head) {
  const auto starts = [&](std::initializer_list<uint8_t> magic) {
    // The size is tested first, so data shorter than a signature fails to match instead of being
    // read past its end.
    return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
  };
  if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42}) || starts({'I', 'I', 43, 0}) ||
      starts({'M', 'M', 0, 43}))
    return Kind::tiff;
  if (starts({0xFF, 0xD8, 0xFF})) return Kind::jpeg;
  if (starts({0x89, 'P', 'N', 'G'})) return Kind::png;
  if (starts({'B', 'M'})) return Kind::bmp;
  return Kind::unknown;
}

class FileSource final : public KitDriver {
 public:
  pix_status Handle(PixFilter& self, uint32_t message, intptr_t, intptr_t, bool&) override {
    if (MessageId(message) == PIXMSG_DEFINETAGS) {
      // The empty default means no file was named; RunZone refuses it with PIX_ERR_PARAM.
      self.Tags().DefineText(TAG_FILENAME, "");
      self.Tags().DefineLong(TAG_PAGENUMBER, 1);
    }
    return PIX_OK;
  }
  bool IsSource() const override { return true; }

  pix_status RunZone(PixFilter& self, ZoneRun& run) override {
    std::string path;
    intptr_t page = 1;
    self.Tags().GetText(TAG_FILENAME, path);
    self.Tags().GetLong(TAG_PAGENUMBER, 0, page);
    if (path.empty()) return PIX_ERR_PARAM;
    // Tested at full width, before the cast to int32_t could cut a large number down to a valid
    // page.
    if (page < 1 || page > kMaxFilePages) return PIX_ERR_PAGE_NUMBER;
    DecodedImage image;
    // The whole page is decoded before the run is touched, so a file that fails to decode sends
    // nothing down the chain.
    if (const pix_status s = ReadImageFile(path, static_cast<int32_t>(page), image); s < 0) return s;
    if (const pix_status s = run.YieldPage(); s < 0) return s;
    return run.SendPage(image.info, image.raster);
  }
};

}  // namespace

pix_status ReadImageFile(const std::string& path, int32_t page, DecodedImage& image) {
  std::string bytes;
  // The size cap holds for TIFF too, although that branch opens the file again by path and needs
  // these bytes for the signature only.
  switch (platform::ReadWholeFile(path, static_cast<size_t>(kMaxPageBytes), bytes)) {
    case platform::ReadStatus::kOk: break;
    case platform::ReadStatus::kMissing: return PIX_ERR_OPEN;
    case platform::ReadStatus::kTooLarge: return PIX_ERR_LIMIT;
    case platform::ReadStatus::kError: return PIX_ERR_READ;
  }
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  const Kind kind = Sniff(data);
  // Unknown data is let through here so that it ends as PIX_ERR_FORMAT whatever page was asked
  // for.
  if (kind != Kind::tiff && kind != Kind::unknown && page != 1) return PIX_ERR_PAGE_NUMBER;
  switch (kind) {
    case Kind::tiff: {
      pix_status s;
      auto file = TiffFile::Open(path, "r", s);
      if (!file) return s;
      int32_t count = 0;
      if ((s = file->PageCount(count)) < 0) return s;
      if (page > count) return PIX_ERR_PAGE_NUMBER;
      // Callers count pages from 1 and ReadPage from 0: page 5 of 5 is read as index 4, and page 6
      // was refused above.
      return file->ReadPage(page - 1, image);
    }
    case Kind::jpeg: return DecodeJpeg(data, image);
    case Kind::png: return DecodePng(data, image);
    case Kind::bmp: return DecodeBmp(data, image);
    case Kind::unknown: break;
  }
  return PIX_ERR_FORMAT;
}

std::unique_ptr<KitDriver> MakeFileSource(std::string_view parameter) {
  if (!parameter.empty()) return nullptr;
  return std::make_unique<FileSource>();
}

}  // namespace vd::pixkit
