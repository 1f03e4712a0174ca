// The one way the suite replaces a file: bytes go to a new file beside the
// target under a short random name, and Commit() flushes it, renames it over
// the target and makes the rename durable with the folder. A crash at any
// moment leaves the old file or the new one, whole; dropping an uncommitted
// ReplacementFile removes the staged bytes, so no failure path leaves a
// staging file behind.
//
// The same rules hold for every writer:
// - a symbolic link stays a link: the file it names is replaced;
// - a target the user may not write (checked with the effective ids on the
//   file the link names) is refused, though the folder would allow a rename;
// - a target that is a folder or not a regular file is refused;
// - an existing target's permission bits carry over to its replacement.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace vd::platform {

enum class ReplaceStatus {
  kOk,
  kDenied,     // the user may not write the target or its folder
  kNotAFile,   // the target is a folder, a device, a pipe
  kNoSpace,    // the disk, quota or file-size limit is full
  kFailed,     // any other failure (missing folder, I/O, bad name)
};

// The file a replacement of `path` writes: `path` itself, or the file its
// chain of symbolic links ends at (which need not exist yet).
std::filesystem::path ReplacementTarget(const std::filesystem::path& path);

// Whether `path` may be replaced: kOk for a writable regular file or a free
// name, else why not. Writers that change a file in place (appending pages)
// ask this before their first byte.
ReplaceStatus CheckReplaceable(const std::filesystem::path& path);

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() { Abandon(); }

  // Stages a replacement of `target`. A new file gets `new_mode` less the
  // umask; an existing one keeps its permission bits.
  ReplaceStatus Open(const std::filesystem::path& target, mode_t new_mode = kNewFileMode);

  bool IsOpen() const { return stream_ != nullptr; }
  // The file that Commit() replaces (links resolved).
  const std::filesystem::path& Target() const { return target_; }
  const std::filesystem::path& StagingPath() const { return staging_; }
  // The status of the first failed write (kNoSpace for a full disk).
  ReplaceStatus WriteStatus() const { return write_status_; }

  // Appends at the current position / writes at an absolute offset.
  bool Write(std::span<const std::uint8_t> bytes);
  bool Write(std::string_view text);
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  bool WriteZeros(std::uint64_t count);
  bool Seek(std::uint64_t offset);
  // Cuts the staged file to `size` bytes and continues writing there.
  // Bytes still buffered that cannot be written (a full disk) are dropped;
  // a cut past the bytes that reached the file then fails, as the write did.
  bool Truncate(std::uint64_t size);
  // Appends `size` bytes of the file `fd` from its start, in the kernel
  // where it can (copy_file_range), else through a buffer.
  bool AppendFrom(int fd, std::uint64_t size);
  // Gives the staged file the permission bits of the file `fd`.
  bool CopyModeFrom(int fd);
  // Buffered bytes reach the staged file; the descriptor is then the
  // caller's to write at the end of the file (never to close).
  int FlushedFd();

  // Flushes to disk and renames over the target. On failure the target is
  // left as it was and the staged file removed.
  ReplaceStatus Commit();
  // Drops the staged file.
  void Abandon();

 private:
  bool Fail(int error);

  std::FILE* stream_ = nullptr;
  std::filesystem::path target_;
  std::filesystem::path staging_;
  ReplaceStatus write_status_ = ReplaceStatus::kOk;
};

// Flushes the folder that holds `path`, so that a name made, renamed or
// removed in it survives a power loss. Best effort: a folder that cannot be
// opened or flushed is passed over. Commit() does this after its rename.
void SyncParentFolder(const std::filesystem::path& path);

// Replaces `path` with `data` through a ReplacementFile.
ReplaceStatus ReplaceFileContents(const std::filesystem::path& path, std::string_view data,
                                  mode_t new_mode = kNewFileMode);

// A file-size limit kills a process with SIGXFSZ by default; with the signal
// ignored the write fails with EFBIG instead, which every writer handles by
// removing its staged file and reporting the failure. Called where each
// program starts and where each library that writes files is entered (a
// handler of the host's own is left in place).
void IgnoreFileSizeSignal();

}  // namespace vd::platform
