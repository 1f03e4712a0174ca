/*
 * Builds the new content of a file under a temporary name and renames it over the target at the
 * end. Bytes can be written only while stream_ is set, so a successful Open comes first. Open sets
 * stream_ and staging_ together, and Commit or Abandon clears them, after which the object can be
 * opened again. A failed Commit removes the staging file too, so a retry has to start over from
 * Open.
 */
#include "filters/zelfpack/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <random>

namespace vd::zelfpack {
namespace {

constexpr int kNameAttempts = 64;

std::string FolderOf(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string BaseOf(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string RandomSuffix(std::mt19937_64& rng) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s(8, 'x');
  for (auto& c : s) c = kChars[rng() % (sizeof(kChars) - 1)];
  return s;
}

}  // namespace

bool StagedFile::Open(std::string_view target) {
  Abandon();
  if (target.empty() || target.back() == '/' || target.find('\0') != std::string_view::npos) {
    return false;
  }
  std::random_device seed;
  std::mt19937_64 rng((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  const std::string folder = FolderOf(target);
  const std::string base = BaseOf(target);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // For "/a/b.tif" this gives "/a/.b.tif.", eight random characters and ".part". It stays in the
    // target's folder because rename() cannot move a file across file systems.
    std::string name = folder + "/." + base + "." + RandomSuffix(rng) + ".part";
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      // O_EXCL reports a name already taken as EEXIST, and only that is worth another random name;
      // other errors would come back each time.
      if (errno == EEXIST) continue;
      return false;
    }
    stream_ = ::fdopen(fd, "w+b");
    if (stream_ == nullptr) {
      ::close(fd);
      ::unlink(name.c_str());
      return false;
    }
    target_ = std::string(target);
    staging_ = std::move(name);
    return true;
  }
  return false;
}

bool StagedFile::Write(std::span<const std::uint8_t> bytes) {
  if (stream_ == nullptr) return false;
  if (bytes.empty()) return true;
  // A full count may only mean that stdio has buffered the bytes; a full disk can show up as late
  // as the flush in Commit.
  return std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
}

bool StagedFile::Seek(std::uint64_t offset) {
  if (stream_ == nullptr || offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
  return ::fseeko(stream_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool StagedFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  return Seek(offset) && Write(bytes);
}

bool StagedFile::WriteZeros(std::uint64_t count) {
  static constexpr std::array<std::uint8_t, 4096> kZeros{};
  while (count > 0) {
    // 10000 zeros go out as 4096, 4096 and 1808.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kZeros.size()));
    if (!Write(std::span(kZeros.data(), n))) return false;
    count -= n;
  }
  return true;
}

bool StagedFile::AppendFrom(int fd, std::uint64_t size) {
  // Buffered bytes must reach the descriptor first: copy_file_range bypasses the stream and would
  // put its data ahead of them.
  if (stream_ == nullptr || std::fflush(stream_) != 0) return false;
  const int out = ::fileno(stream_);
  off_t in_at = 0;
  std::uint64_t done = 0;
  bool kernel = true;
  while (done < size) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, 1u << 30));
    ssize_t n;
    if (kernel) {
      n = ::copy_file_range(fd, &in_at, out, nullptr, want, 0);
      // The kernel cannot copy between these two files, for example across file systems. The loop
      // goes on with pread from in_at, keeping what is already done.
      if (n < 0 && (errno == EINVAL || errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP)) {
        kernel = false;
        continue;
      }
    } else {
      std::array<std::uint8_t, 65536> buf;
      n = ::pread(fd, buf.data(), std::min(want, buf.size()), in_at);
      if (n > 0 && !Write(std::span(buf.data(), static_cast<std::size_t>(n)))) return false;
      if (n > 0) in_at += n;
      if (n > 0 && std::fflush(stream_) != 0) return false;
    }
    if (n < 0 && errno == EINTR) continue;
    // Zero means the source ended before `size` bytes were copied, which counts as failure.
    if (n <= 0) return false;
    done += static_cast<std::uint64_t>(n);
  }
  // The descriptor moved without the stream knowing; seeking to the end brings them together
  // again, so the next Write lands after the copied bytes.
  return ::fseeko(stream_, 0, SEEK_END) == 0;
}

bool StagedFile::CopyModeFrom(int fd) {
  struct stat st {};
  if (stream_ == nullptr || ::fstat(fd, &st) != 0) return false;
  return ::fchmod(::fileno(stream_), st.st_mode & 07777) == 0;
}

bool StagedFile::Commit() {
  if (stream_ == nullptr) return false;
  bool ok = std::fflush(stream_) == 0 && ::fsync(::fileno(stream_)) == 0;
  // fclose stands first so that the stream is closed even when the flush failed. The rename waits
  // for fsync and close, so the target's name never passes to content that failed to reach the
  // disk.
  ok = (std::fclose(stream_) == 0) && ok;
  stream_ = nullptr;
  if (ok) ok = ::rename(staging_.c_str(), target_.c_str()) == 0;
  if (!ok) ::unlink(staging_.c_str());
  staging_.clear();
  return ok;
}

void StagedFile::Abandon() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!staging_.empty()) {
    ::unlink(staging_.c_str());
    staging_.clear();
  }
}

}  // namespace vd::zelfpack
