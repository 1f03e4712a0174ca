#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/replacement_file.h"
#include "platform/unique_fd.h"

namespace vd::platform {

ReadStatus ReadWholeFile(const std::filesystem::path& path, std::size_t max_bytes,
                         std::string& out) {
  out.clear();
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kError;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadStatus::kError;
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > max_bytes)
    return ReadStatus::kTooLarge;
  // The size may change while reading; read until end of file, bounded.
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.clear();
      return ReadStatus::kError;
    }
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > max_bytes) {
      out.clear();
      return ReadStatus::kTooLarge;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  return ReadStatus::kOk;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view data,
                         mode_t mode) {
  return ReplaceFileContents(path, data, mode) == ReplaceStatus::kOk;
}

}  // namespace vd::platform
