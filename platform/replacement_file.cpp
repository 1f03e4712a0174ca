/*
 * Replaces a file by staging the new contents in a temporary file in the same folder and renaming
 * it over the target. Open resolves links, checks the target and wraps the staged file in a stdio
 * stream; the write calls go through that stream until Commit or Abandon ends the stage. A
 * non-null stream_ marks an open stage, and a non-empty staging_ names a file still to be removed.
 * Commit consults write_status_ only when one of its own steps fails, so callers must check each
 * write and abandon after a failure, as ReplaceFileContents does.
 */
#include "platform/replacement_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <optional>

#include "platform/limits.h"
#include "platform/staging_files.h"
#include "platform/temp_file.h"
#include "platform/unique_fd.h"

namespace vd::platform {
namespace {

namespace fs = std::filesystem;

// The staging name is short and fixed in length whatever the target's name,
// so every name the folder takes as a target also takes its staging file.
constexpr std::string_view kStagingPrefix = ".~vd";
constexpr std::string_view kStagingSuffix = ".part";

// EFBIG can be seen only while SIGXFSZ does not end the process, see IgnoreFileSizeSignal. ENOENT,
// such as for a missing folder, falls to kFailed.
ReplaceStatus StatusOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ReplaceStatus::kNoSpace;
    case EACCES:
    case EPERM:
    case EROFS:
      return ReplaceStatus::kDenied;
    case EISDIR:
    case ENOTDIR:
      return ReplaceStatus::kNotAFile;
    default:
      return ReplaceStatus::kFailed;
  }
}

// A bare name such as "a.txt" has an empty parent, which cannot be opened as a folder, so "."
// stands in for it.
fs::path FolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Follows a chain of symbolic links to the name it ends at; nullopt when
// the chain is longer than any a user makes (or loops).
std::optional<fs::path> FollowLinks(fs::path path) {
  for (std::size_t hop = 0; hop <= kMaxSymlinkHops; ++hop) {
    struct stat st {};
    // A name that does not exist also ends the chain, so a dangling link resolves to the file it
    // would name. Other lstat errors are left for the caller's next call on the path to meet.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::array<char, PATH_MAX> buf{};
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    // readlink cuts a long result without an error, so a completely filled buffer counts as
    // possibly cut off.
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return std::nullopt;
    const fs::path next(std::string(buf.data(), static_cast<std::size_t>(n)));
    // A relative link counts from the folder of the link itself: /a/b pointing to "c/d" leads to
    // /a/c/d.
    path = next.is_absolute() ? next : FolderOf(path) / next;
  }
  return std::nullopt;
}

}  // namespace

void SyncParentFolder(const fs::path& path) {
  UniqueFd dir(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.Get());
}

// Falls back to the path as given when the chain is too long; Open calls CheckReplaceable first,
// which turns such a chain away.
fs::path ReplacementTarget(const fs::path& path) { return FollowLinks(path).value_or(path); }

ReplaceStatus CheckReplaceable(const fs::path& path) {
  if (path.empty() || !path.has_filename()) return ReplaceStatus::kFailed;
  const auto target = FollowLinks(path);
  if (!target) return ReplaceStatus::kFailed;
  struct stat st {};
  if (::stat(target->c_str(), &st) != 0) {
    // ENOENT means a free name, but a missing folder gives it too; that case comes to light only
    // when Open creates the staged file.
    return errno == ENOENT ? ReplaceStatus::kOk : StatusOf(errno);
  }
  if (!S_ISREG(st.st_mode)) return ReplaceStatus::kNotAFile;
  // The effective ids decide, as they do for an open for writing: a rename
  // would otherwise replace a file its owner made read-only.
  if (::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) return StatusOf(errno);
  return ReplaceStatus::kOk;
}

ReplaceStatus ReplacementFile::Open(const fs::path& target, mode_t new_mode) {
  Abandon();
  write_status_ = ReplaceStatus::kOk;
  if (const ReplaceStatus s = CheckReplaceable(target); s != ReplaceStatus::kOk) return s;
  const fs::path resolved = ReplacementTarget(target);
  // The staged file must be in the target's own folder, because rename cannot cross file systems.
  auto temp = CreateTempFile(FolderOf(resolved), kStagingPrefix, kStagingSuffix, new_mode);
  if (!temp) return StatusOf(errno);
  RecordStagingName(temp->path);
  struct stat old {};
  // fchmod is not subject to the umask, so the old bits carry over exactly. When stat fails there
  // is no old file to copy from and the mode from creation stays.
  if (::stat(resolved.c_str(), &old) == 0 && ::fchmod(temp->fd.Get(), old.st_mode & 07777) != 0) {
    const int error = errno;
    ::unlink(temp->path.c_str());
    return StatusOf(error);
  }
  stream_ = ::fdopen(temp->fd.Get(), "w+b");
  if (stream_ == nullptr) {
    const int error = errno;
    ::unlink(temp->path.c_str());
    return StatusOf(error);
  }
  // The stream owns the descriptor from here on. Without the release it would be closed twice; a
  // release before fdopen succeeded would leak it on failure.
  temp->fd.Release();
  target_ = resolved;
  staging_ = std::move(temp->path);
  return ReplaceStatus::kOk;
}

// Keeps the first error, since later ones are often only its consequences. Returns false so that
// callers can return the call itself.
bool ReplacementFile::Fail(int error) {
  if (write_status_ == ReplaceStatus::kOk) write_status_ = StatusOf(error);
  return false;
}

bool ReplacementFile::Write(std::span<const std::uint8_t> bytes) {
  if (stream_ == nullptr) return false;
  if (bytes.empty()) return true;
  // Success may mean only that the bytes are buffered; a full disk can show up at a later write, a
  // flush or in Commit.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) return Fail(errno);
  return true;
}

bool ReplacementFile::Write(std::string_view text) {
  return Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool ReplacementFile::Seek(std::uint64_t offset) {
  // Larger offsets would turn negative in the signed off_t. This refusal leaves write_status_
  // unchanged.
  if (stream_ == nullptr || offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
  if (::fseeko(stream_, static_cast<off_t>(offset), SEEK_SET) != 0) return Fail(errno);
  return true;
}

bool ReplacementFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  return Seek(offset) && Write(bytes);
}

bool ReplacementFile::WriteZeros(std::uint64_t count) {
  static constexpr std::array<std::uint8_t, 4096> kZeros{};
  while (count > 0) {
    // Goes in blocks of at most 4096 bytes: 10000 zeros are written as 4096, 4096 and 1808.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kZeros.size()));
    if (!Write(std::span(kZeros.data(), n))) return false;
    count -= n;
  }
  return true;
}

bool ReplacementFile::Truncate(std::uint64_t size) {
  if (stream_ == nullptr || size > static_cast<std::uint64_t>(INT64_MAX)) return false;
  // ftruncate works on the descriptor, so bytes still in the buffer would otherwise land in the
  // file after the cut.
  if (std::fflush(stream_) != 0) {
    const int error = errno;
    // Bytes that could not be written are dropped with the cut: a fresh
    // stream on the same file starts without them and without the error.
    UniqueFd fd(::dup(::fileno(stream_)));
    if (!fd) return Fail(errno);
    std::fclose(stream_);
    stream_ = ::fdopen(fd.Get(), "w+b");
    // With stream_ null the later write calls refuse, while staging_ is still set, so Abandon can
    // remove the file.
    if (stream_ == nullptr) return Fail(errno);
    fd.Release();
    // A cut past what reached the file would leave a hole of zeros where
    // the dropped bytes belonged: that is the failed write, not a cut.
    struct stat st {};
    // If 100 bytes reached the file and 40 were dropped, a cut to 80 goes on, but one to 120 fails
    // with the error of the flush.
    if (::fstat(::fileno(stream_), &st) != 0 || size > static_cast<std::uint64_t>(st.st_size)) return Fail(error);
  }
  if (::ftruncate(::fileno(stream_), static_cast<off_t>(size)) != 0) return Fail(errno);
  return Seek(size);
}

bool ReplacementFile::AppendFrom(int fd, std::uint64_t size) {
  if (stream_ == nullptr) return false;
  // The kernel copy bypasses the stream, so buffered bytes must be in the file before it starts or
  // the order would be wrong.
  if (std::fflush(stream_) != 0) return Fail(errno);
  const int out = ::fileno(stream_);
  if (::fseeko(stream_, 0, SEEK_END) != 0) return Fail(errno);
  off_t in_at = 0;
  std::uint64_t done = 0;
  bool kernel = true;
  while (done < size) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, 1u << 30));
    ssize_t n;
    if (kernel) {
      n = ::copy_file_range(fd, &in_at, out, nullptr, want, 0);
      if (n < 0 && (errno == EINVAL || errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP)) {
        // in_at and done are kept, so the buffered way carries on exactly where the kernel copy
        // stopped.
        kernel = false;
        continue;
      }
    } else {
      std::array<std::uint8_t, 65536> buf;
      n = ::pread(fd, buf.data(), std::min(want, buf.size()), in_at);
      if (n > 0 && !Write(std::span(buf.data(), static_cast<std::size_t>(n)))) return false;
      if (n > 0) in_at += n;
      if (n > 0 && std::fflush(stream_) != 0) return Fail(errno);
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(errno);
    if (n == 0) return false;  // the source is shorter than it said
    done += static_cast<std::uint64_t>(n);
  }
  // The kernel copy moved the descriptor without the stream knowing; seeking brings the two
  // together before the next Write.
  if (::fseeko(stream_, 0, SEEK_END) != 0) return Fail(errno);
  return true;
}

bool ReplacementFile::CopyModeFrom(int fd) {
  struct stat st {};
  if (stream_ == nullptr || ::fstat(fd, &st) != 0) return false;
  return ::fchmod(::fileno(stream_), st.st_mode & 07777) == 0;
}

int ReplacementFile::FlushedFd() {
  if (stream_ == nullptr) return -1;
  if (std::fflush(stream_) != 0) {
    Fail(errno);
    return -1;
  }
  return ::fileno(stream_);
}

ReplaceStatus ReplacementFile::Commit() {
  if (stream_ == nullptr) return ReplaceStatus::kFailed;
  int error = 0;
  // The contents must be on disk before the rename, or a power loss could leave the target's name
  // on an incomplete file.
  if (std::fflush(stream_) != 0 || ::fsync(::fileno(stream_)) != 0) error = errno;
  // Runs even after an error, so the descriptor is released; the earlier error is kept. The stream
  // is unusable after fclose whatever it returns.
  if (std::fclose(stream_) != 0 && error == 0) error = errno;
  stream_ = nullptr;
  if (error == 0 && ::rename(staging_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(staging_.c_str());
    staging_.clear();
    // A write that failed earlier says why better than the last step.
    return write_status_ != ReplaceStatus::kOk ? write_status_ : StatusOf(error);
  }
  // The staged name is gone after the rename; clearing it keeps the destructor's Abandon from
  // unlinking that name.
  staging_.clear();
  SyncParentFolder(target_);
  return ReplaceStatus::kOk;
}

// Also run by Open and the destructor. Both members are reset, so a second call does nothing.
void ReplacementFile::Abandon() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!staging_.empty()) {
    ::unlink(staging_.c_str());
    staging_.clear();
  }
}

ReplaceStatus ReplaceFileContents(const fs::path& path, std::string_view data, mode_t new_mode) {
  ReplacementFile file;
  if (const ReplaceStatus s = file.Open(path, new_mode); s != ReplaceStatus::kOk) return s;
  if (!file.Write(data)) {
    const ReplaceStatus s = file.WriteStatus();
    file.Abandon();
    // Write can fail without recording a status, and kOk must not be returned for a file that was
    // not replaced.
    return s == ReplaceStatus::kOk ? ReplaceStatus::kFailed : s;
  }
  return file.Commit();
}

void IgnoreFileSizeSignal() {
  // A handler the host installed for the signal is the host's to keep.
  struct sigaction current {};
  // With SA_SIGINFO set the handler is held in sa_sigaction, so sa_handler alone does not tell
  // whether the default is in force.
  if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
      (current.sa_flags & SA_SIGINFO) == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
  }
}

}  // namespace vd::platform
