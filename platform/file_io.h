// Whole-file reads with a size bound, and the whole-buffer form of the one
// file replacement (platform/replacement_file.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace vd::platform {

enum class ReadStatus {
  kOk,
  kMissing,    // the file does not exist
  kTooLarge,   // larger than the caller's bound
  kError,      // exists but cannot be read (permissions, not a regular file, I/O)
};

// Reads the whole regular file into `out` (emptied first). Symbolic links are
// followed, as for any settings file the user may have linked.
ReadStatus ReadWholeFile(const std::filesystem::path& path, std::size_t max_bytes,
                         std::string& out);

// The mode a new file the user keeps is made with, less the umask; private
// state (profile, logs, the temporary folder) is made 0600 instead.
inline constexpr mode_t kNewFileMode = 0666;

// Replaces `path` (the file a link names) with `data` atomically. A new file
// gets `mode` less the umask (the user's own files: kNewFileMode; private
// state passes 0600); an existing one keeps its permission bits.
// Returns false (and leaves the old file whole) when any step fails or the
// user may not write the file.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view data,
                         mode_t mode = kNewFileMode);

// Writes all of `data` to `fd`, retrying short writes and EINTR.
bool WriteAll(int fd, std::string_view data);

// Fills `out` from `fd` at offset `at` without moving the file position,
// retrying short reads and EINTR; false at the end of the file or an error.
bool ReadAllAt(int fd, std::uint64_t at, std::span<std::uint8_t> out);

// Writes all of `bytes` to `fd` at offset `at`, likewise.
bool WriteAllAt(int fd, std::uint64_t at, std::span<const std::uint8_t> bytes);

}  // namespace vd::platform
