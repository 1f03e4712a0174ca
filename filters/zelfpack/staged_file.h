// An output file that replaces its target only when it is complete: bytes go
// to a new file beside the target, and Commit() flushes it and renames it over
// the target. Dropping an uncommitted StagedFile removes the partial file, so
// a failed save never leaves a truncated image under the target's name, nor
// disturbs the file that was there before.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace vd::zelfpack {

class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile() { Abandon(); }

  // Creates the staging file in the target's folder (exclusively, never
  // through a symbolic link, permissions as for any new file of the user).
  // False when the folder cannot take a new file.
  bool Open(std::string_view target);

  bool IsOpen() const { return stream_ != nullptr; }
  const std::string& Target() const { return target_; }

  // Appends at the current position / writes at an absolute offset.
  bool Write(std::span<const std::uint8_t> bytes);
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  bool WriteZeros(std::uint64_t count);
  bool Seek(std::uint64_t offset);
  // Appends `size` bytes of the file `fd` from its start, in the kernel
  // where it can (copy_file_range), else through a buffer.
  bool AppendFrom(int fd, std::uint64_t size);
  // Keeps the permission bits of the file that will be replaced.
  bool CopyModeFrom(int fd);

  // Flushes to disk and renames over the target. False (the target left as
  // it was) when any of it fails.
  bool Commit();
  // Drops the partial file.
  void Abandon();

 private:
  std::FILE* stream_ = nullptr;
  std::string target_;
  std::string staging_;
};

}  // namespace vd::zelfpack
