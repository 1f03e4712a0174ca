#include "filters/zelfpack/tiff_from_jpeg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "filters/zelfpack/byte_order.h"
#include "filters/zelfpack/jpeg_layout.h"
#include "platform/replacement_file.h"
#include "filters/zelfpack/writer_limits.h"

namespace vd::zelfpack {
namespace {

// Fixed places of the wrapper's layout.
constexpr std::uint32_t kJpegAt = 512;
constexpr std::uint32_t kBitsAt = 384;
constexpr std::uint32_t kXResolutionAt = 400;
constexpr std::uint32_t kYResolutionAt = 408;
constexpr std::uint32_t kReferenceAt = 416;
// Directory entries of a grey and of a colour page.
constexpr std::uint16_t kGreyEntryCount = 20;
constexpr std::uint16_t kGreyPageEntryCount = 14;
constexpr std::uint16_t kColourEntryCount = 17;

bool ReadFileBounded(const std::string& name, std::vector<std::uint8_t>& out) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            static_cast<std::uint64_t>(st.st_size) <= kMaxJpegFileBytes;
  if (ok) {
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (ok && done < out.size()) {
      const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      else done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return ok;
}

void Entry(std::vector<std::uint8_t>& out, std::uint16_t tag, std::uint16_t type,
           std::uint32_t count, std::uint32_t value) {
  PutLe16(out, tag);
  PutLe16(out, type);
  PutLe32(out, count);
  PutLe32(out, value);
}

void PutResolution(std::span<std::uint8_t> area, const JpegLayout& layout) {
  const std::uint32_t dpi = layout.DotsPerInch();
  StoreLe32(area.subspan(kXResolutionAt), dpi);
  StoreLe32(area.subspan(kXResolutionAt + 4), 1);
  StoreLe32(area.subspan(kYResolutionAt), dpi);
  StoreLe32(area.subspan(kYResolutionAt + 4), 1);
}

// The file header and a directory of `entries` entries up to the page's size.
std::vector<std::uint8_t> StartHead(std::uint16_t entries, const JpegLayout& layout) {
  std::vector<std::uint8_t> head;
  head.reserve(kJpegAt);
  head.push_back('I');
  head.push_back('I');
  PutLe16(head, 42);
  PutLe32(head, 8);
  PutLe16(head, entries);
  Entry(head, 254, 4, 1, 0);
  Entry(head, 256, 4, 1, layout.width);
  Entry(head, 257, 4, 1, layout.height);
  return head;
}

// A grey page: old-style JPEG fields (compression 6), the strip is the
// stream's entropy-coded data and the table fields point at the tables
// inside the copy.
std::vector<std::uint8_t> GreyHead(const JpegLayout& layout, std::size_t jpeg_size) {
  const auto header = static_cast<std::uint32_t>(layout.header_length);
  const auto at = [](std::uint32_t offset) { return offset + kJpegAt; };
  std::vector<std::uint8_t> head = StartHead(kGreyEntryCount, layout);
  Entry(head, 258, 3, 1, 8);
  Entry(head, 259, 3, 1, 6);
  Entry(head, 262, 3, 1, 1);
  Entry(head, 273, 4, 1, header + kJpegAt);
  Entry(head, 274, 3, 1, 1);
  Entry(head, 277, 3, 1, 1);
  Entry(head, 278, 4, 1, layout.height);
  Entry(head, 279, 4, 1, static_cast<std::uint32_t>(jpeg_size - header));
  Entry(head, 282, 5, 1, kXResolutionAt);
  Entry(head, 283, 5, 1, kYResolutionAt);
  Entry(head, 296, 3, 1, 2);
  Entry(head, 512, 4, 1, 1);
  Entry(head, 513, 4, 1, kJpegAt);
  Entry(head, 514, 4, 1, header);
  Entry(head, 519, 4, 1, at(layout.quant_offset[layout.component_quant[0]]));
  Entry(head, 520, 4, 1, at(layout.dc_offset[layout.component_dc[0]]));
  Entry(head, 521, 4, 1, at(layout.ac_offset[layout.component_ac[0]]));
  head.resize(kJpegAt, 0);  // the next-directory offset 0 is among these zeros
  PutResolution(head, layout);
  return head;
}

// A grey page in the newer form (compression 7): the whole stream is the
// strip, as for colour pages.
std::vector<std::uint8_t> GreyPageHead(const JpegLayout& layout, std::size_t jpeg_size) {
  std::vector<std::uint8_t> head = StartHead(kGreyPageEntryCount, layout);
  Entry(head, 258, 3, 1, 8);
  Entry(head, 259, 3, 1, 7);
  Entry(head, 262, 3, 1, 1);
  Entry(head, 273, 4, 1, kJpegAt);
  Entry(head, 274, 3, 1, 1);
  Entry(head, 277, 3, 1, 1);
  Entry(head, 278, 4, 1, layout.height);
  Entry(head, 279, 4, 1, static_cast<std::uint32_t>(jpeg_size));
  Entry(head, 282, 5, 1, kXResolutionAt);
  Entry(head, 283, 5, 1, kYResolutionAt);
  Entry(head, 296, 3, 1, 2);
  head.resize(kJpegAt, 0);  // the next-directory offset 0 is among these zeros
  PutResolution(head, layout);
  return head;
}

// A colour page: the whole stream is the strip of a JPEG page (compression
// 7) whose photometric says what the stream holds, luma and chroma, with
// the stream's chroma sampling. Readers then convert its colours once:
// a page marked RGB over a luma-chroma stream showed false colours.
std::vector<std::uint8_t> ColourHead(const JpegLayout& layout, std::size_t jpeg_size) {
  std::vector<std::uint8_t> head = StartHead(kColourEntryCount, layout);
  Entry(head, 258, 3, 3, kBitsAt);
  Entry(head, 259, 3, 1, 7);
  Entry(head, 262, 3, 1, 6);
  Entry(head, 273, 4, 1, kJpegAt);
  Entry(head, 274, 3, 1, 1);
  Entry(head, 277, 3, 1, 3);
  Entry(head, 278, 4, 1, layout.height);
  Entry(head, 279, 4, 1, static_cast<std::uint32_t>(jpeg_size));
  Entry(head, 282, 5, 1, kXResolutionAt);
  Entry(head, 283, 5, 1, kYResolutionAt);
  Entry(head, 284, 3, 1, 1);
  Entry(head, 296, 3, 1, 2);
  // Chroma sampling relative to luma: the luma factors (chroma at one).
  const std::uint32_t h = layout.component_sampling[0] >> 4, v = layout.component_sampling[0] & 0x0F;
  Entry(head, 530, 3, 2, h | v << 16);
  Entry(head, 532, 5, 6, kReferenceAt);
  head.resize(kJpegAt, 0);  // the next-directory offset 0 is among these zeros
  const std::span<std::uint8_t> area(head);
  for (int i = 0; i < 3; ++i) StoreLe16(area.subspan(kBitsAt + 2 * i), 8);
  // The full range of JPEG's luma and chroma.
  const std::uint32_t reference[6] = {0, 255, 128, 255, 128, 255};
  for (int i = 0; i < 6; ++i) {
    StoreLe32(area.subspan(kReferenceAt + 8 * i), reference[i]);
    StoreLe32(area.subspan(kReferenceAt + 8 * i + 4), 1);
  }
  PutResolution(area, layout);
  return head;
}

}  // namespace

int MakeTiffFromJpeg(std::string_view target, std::string_view jpeg_file, GreyForm grey) {
  std::vector<std::uint8_t> jpeg;
  if (!ReadFileBounded(std::string(jpeg_file), jpeg)) return -1;
  JpegLayout layout;
  if (!ParseJpegLayout(jpeg, layout)) return -1;
  const std::vector<std::uint8_t> head = layout.components != 1 ? ColourHead(layout, jpeg.size())
                                         : grey == GreyForm::kJpegPage ? GreyPageHead(layout, jpeg.size())
                                                                       : GreyHead(layout, jpeg.size());
  platform::ReplacementFile file;
  if (file.Open(target) != platform::ReplaceStatus::kOk || !file.Write(head) || !file.Write(jpeg)) return -1;
  return file.Commit() == platform::ReplaceStatus::kOk ? 0 : -1;
}

}  // namespace vd::zelfpack
