#include "vorta3/services/pages/tiff_page_count.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "platform/tiff_format.h"
#include "platform/unique_fd.h"

namespace vorta3 {

namespace {

class TiffReader {
 public:
  TiffReader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  void SetBigEndian(bool big) { big_ = big; }

  bool Read(std::uint64_t offset, unsigned char* out, std::size_t n) const {
    if (offset > size_ || n > size_ - offset) return false;
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  }
  bool U16(std::uint64_t offset, std::uint32_t& v) const {
    unsigned char b[2];
    if (!Read(offset, b, 2)) return false;
    v = big_ ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
    return true;
  }
  bool U32(std::uint64_t offset, std::uint32_t& v) const {
    unsigned char b[4];
    if (!Read(offset, b, 4)) return false;
    v = big_ ? (std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3])
             : (std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0]);
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_;
  bool big_ = false;
};

}  // namespace

int CountTiffPages(std::string_view path) {
  vd::platform::UniqueFd fd(::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  TiffReader reader(fd.Get(), static_cast<std::uint64_t>(st.st_size));

  unsigned char order[2];
  if (!reader.Read(0, order, 2)) return -1;
  if (order[0] == 'M' && order[1] == 'M') reader.SetBigEndian(true);
  else if (!(order[0] == 'I' && order[1] == 'I')) return -1;
  std::uint32_t magic = 0, offset = 0;
  if (!reader.U16(2, magic) || magic != 42 || !reader.U32(4, offset)) return -1;

  std::unordered_set<std::uint32_t> seen;
  int pages = 0;
  while (offset != 0) {
    if (static_cast<std::size_t>(pages) >= vd::platform::kMaxTiffDirectories || !seen.insert(offset).second) return -1;
    std::uint32_t count = 0;
    if (!reader.U16(offset, count)) return -1;
    ++pages;
    const std::uint64_t next = std::uint64_t{offset} + 2 + 12 * std::uint64_t{count};
    if (!reader.U32(next, offset)) return -1;
  }
  return pages;
}

}  // namespace vorta3
