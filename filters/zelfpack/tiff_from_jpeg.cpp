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
constexpr std::uint32_t kQuantAt = 416;
constexpr std::uint32_t kDcAt = 432;
constexpr std::uint32_t kAcAt = 448;
constexpr std::uint16_t kEntryCount = 20;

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

}  // namespace

int MakeTiffFromJpeg(std::string_view target, std::string_view jpeg_file) {
  std::vector<std::uint8_t> jpeg;
  if (!ReadFileBounded(std::string(jpeg_file), jpeg)) return -1;
  JpegLayout layout;
  if (!ParseJpegLayout(jpeg, layout)) return -1;
  const bool grey = layout.components == 1;
  const auto header = static_cast<std::uint32_t>(layout.header_length);
  const auto at = [](std::uint32_t offset) { return offset + kJpegAt; };
  std::uint32_t quant[3], dc[3], ac[3];
  for (int c = 0; c < layout.components; ++c) {
    quant[c] = at(layout.quant_offset[layout.component_quant[c]]);
    dc[c] = at(layout.dc_offset[layout.component_dc[c]]);
    ac[c] = at(layout.ac_offset[layout.component_ac[c]]);
  }

  std::vector<std::uint8_t> head;
  head.reserve(kJpegAt);
  head.push_back('I');
  head.push_back('I');
  PutLe16(head, 42);
  PutLe32(head, 8);
  PutLe16(head, kEntryCount);
  Entry(head, 254, 4, 1, 0);
  Entry(head, 256, 4, 1, layout.width);
  Entry(head, 257, 4, 1, layout.height);
  Entry(head, 258, 3, grey ? 1 : 3, grey ? 8 : kBitsAt);
  Entry(head, 259, 3, 1, 6);
  Entry(head, 262, 3, 1, grey ? 1 : 2);
  Entry(head, 273, 4, 1, header + kJpegAt);
  Entry(head, 274, 3, 1, 1);
  Entry(head, 277, 3, 1, static_cast<std::uint32_t>(layout.components));
  Entry(head, 278, 4, 1, layout.height);
  Entry(head, 279, 4, 1, static_cast<std::uint32_t>(jpeg.size() - header));
  Entry(head, 282, 5, 1, kXResolutionAt);
  Entry(head, 283, 5, 1, kYResolutionAt);
  Entry(head, 296, 3, 1, 2);
  Entry(head, 512, 4, 1, 1);
  Entry(head, 513, 4, 1, kJpegAt);
  Entry(head, 514, 4, 1, header);
  Entry(head, 519, 4, grey ? 1 : 3, grey ? quant[0] : kQuantAt);
  Entry(head, 520, 4, grey ? 1 : 3, grey ? dc[0] : kDcAt);
  Entry(head, 521, 4, grey ? 1 : 3, grey ? ac[0] : kAcAt);
  head.resize(kJpegAt, 0);  // the next-directory offset 0 is among these zeros
  const std::span<std::uint8_t> area(head);
  if (!grey) {
    for (int i = 0; i < 3; ++i) {
      StoreLe16(area.subspan(kBitsAt + 2 * i), 8);
      StoreLe32(area.subspan(kQuantAt + 4 * i), quant[i]);
      StoreLe32(area.subspan(kDcAt + 4 * i), dc[i]);
      StoreLe32(area.subspan(kAcAt + 4 * i), ac[i]);
    }
  }
  const std::uint32_t dpi = layout.DotsPerInch();
  StoreLe32(area.subspan(kXResolutionAt), dpi);
  StoreLe32(area.subspan(kXResolutionAt + 4), 1);
  StoreLe32(area.subspan(kYResolutionAt), dpi);
  StoreLe32(area.subspan(kYResolutionAt + 4), 1);

  platform::ReplacementFile file;
  if (file.Open(target) != platform::ReplaceStatus::kOk || !file.Write(head) || !file.Write(jpeg) || file.Commit() != platform::ReplaceStatus::kOk) return -1;
  return 0;
}

}  // namespace vd::zelfpack
