/*
 * Turns a grey or blue-green-red page into JPEG data in memory and, on request, puts that on disk.
 * EncodeJpeg checks kind, size and buffer before libjpeg runs, because the row pointers are then
 * computed without further checks. SaveJpegFile touches the file only after coding has succeeded,
 * and SaveBytesToFile returns 0 only if open, write and commit all succeed, in that order.
 */
#include "filters/zelfpack/jpeg_writer.h"

#include "platform/jpeg/libjpeg.h"
#include "platform/replacement_file.h"

namespace vd::zelfpack {
namespace {

bool CompressWithLibjpeg(const JpegPage& page, std::vector<std::uint8_t>& out) {
  platform::JpegCompressor coder;
  const bool ok = coder.Run([&](jpeg_compress_struct& cinfo) {
    coder.WriteToMemory();
    cinfo.image_width = page.width;
    cinfo.image_height = page.length;
    cinfo.input_components = page.kind == 1 ? 1 : 3;
    cinfo.in_color_space = page.kind == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, page.quality < 0 ? 0 : (page.quality > 100 ? 100 : page.quality), TRUE);
    // For colour, jpeg_set_defaults gives luma factors of 2 x 2 and chroma 1 x 1. Lowering luma to
    // 1 x 1 makes them equal, so chroma keeps full resolution; done earlier, the defaults would
    // overwrite it.
    if (page.kind == 2 && !page.subsample_chroma) {
      cinfo.comp_info[0].h_samp_factor = 1;
      cinfo.comp_info[0].v_samp_factor = 1;
    }
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1;
    // JFIF density has 16 bits: 70000 is stored as 65535, where a bare cast would give 4464.
    const unsigned dpi = page.resolution > 65535 ? 65535 : page.resolution;
    cinfo.X_density = static_cast<UINT16>(dpi);
    cinfo.Y_density = static_cast<UINT16>(dpi);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(page.pixels.data() +
                                          static_cast<std::size_t>(cinfo.next_scanline) * page.bytes_per_line);
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
  });
  if (ok) out = coder.TakeOutput();
  return ok;
}

}  // namespace

bool EncodeJpeg(const JpegPage& page, std::vector<std::uint8_t>& out) {
  out.clear();
  if ((page.kind != 1 && page.kind != 2) || page.width == 0 || page.length == 0 ||
      page.width > JPEG_MAX_DIMENSION || page.length > JPEG_MAX_DIMENSION) {
    return false;
  }
  const std::size_t pixel_bytes = static_cast<std::size_t>(page.width) * (page.kind == 1 ? 1 : 3);
  // The last line may lack its padding: 3 lines of 10 colour pixels at 32 bytes per line need 2 *
  // 32 + 30 = 94 bytes, not 96.
  if (page.bytes_per_line < pixel_bytes ||
      page.pixels.size() < page.bytes_per_line * (page.length - 1) + pixel_bytes) {
    return false;
  }
  return CompressWithLibjpeg(page, out) && !out.empty();
}

int SaveBytesToFile(std::string_view name, std::span<const std::uint8_t> bytes) {
  platform::ReplacementFile file;
  return file.Open(name) == platform::ReplaceStatus::kOk && file.Write(bytes) && file.Commit() == platform::ReplaceStatus::kOk ? 0 : -1;
}

int SaveJpegFile(std::string_view name, const JpegPage& page) {
  std::vector<std::uint8_t> coded;
  if (!EncodeJpeg(page, coded)) return -1;
  return SaveBytesToFile(name, coded);
}

}  // namespace vd::zelfpack
