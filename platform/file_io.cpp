/*
 * Reads whole files under a size limit and moves whole buffers through descriptors, carrying on
 * after partial transfers and signal interruptions. The positional read and write share one loop;
 * file replacement is delegated, with its status reduced to a bool.
 */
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
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the S_ISREG check then
  // turns it away.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kError;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadStatus::kError;
  // Refuses an oversized file before reading any of it. The sign is tested first because a
  // negative size would become huge in the cast.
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
    // Checked before appending, so out never exceeds max_bytes; a file of exactly that size still
    // passes.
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

namespace {

// Moves `data` at `at` in pieces until all of it has moved; `step` is pread
// or pwrite.
template <typename Byte, typename Step>
bool AllAt(int fd, std::uint64_t at, std::span<Byte> data, Step step) {
  std::size_t done = 0;
  while (done < data.size()) {
    // Offset and buffer advance together: if 60 of 100 bytes at 4096 have moved, the next call
    // asks for 40 at 4156.
    const ssize_t n = step(fd, data.data() + done, data.size() - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    // Zero from pread means end of file, so a range running past it fails, though the start of the
    // buffer may already be filled.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool ReadAllAt(int fd, std::uint64_t at, std::span<std::uint8_t> out) {
  return AllAt(fd, at, out, ::pread);
}

bool WriteAllAt(int fd, std::uint64_t at, std::span<const std::uint8_t> bytes) {
  return AllAt(fd, at, bytes, ::pwrite);
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view data,
                         mode_t mode) {
  return ReplaceFileContents(path, data, mode) == ReplaceStatus::kOk;
}

}  // namespace vd::platform
