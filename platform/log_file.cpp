#include "platform/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/file_io.h"
#include "platform/unique_fd.h"

namespace vd::platform {

std::string FormatLogPrefix(const LocalTime& t, std::uint32_t thread_id) {
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%04d/%02d/%02d-%02d:%02d:%02d.%03d-%08X  ",
                              t.year, t.month, t.day, t.hour, t.minute, t.second,
                              t.millisecond, thread_id);
  if (n < 0) return {};
  return std::string(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
}

RotatingLog::RotatingLog(RotatingLogOptions options, const Clock& clock)
    : options_(std::move(options)), clock_(clock) {}

std::filesystem::path RotatingLog::CurrentPath() const {
  return options_.folder / (options_.base_name + options_.extension);
}

std::filesystem::path RotatingLog::GenerationPath(int n) const {
  return options_.folder / (options_.base_name + std::to_string(n) + options_.extension);
}

bool RotatingLog::AppendLine(const char* text) {
  if (text == nullptr) return Append("\r\n");
  return AppendLine(std::string_view(text));
}

bool RotatingLog::AppendLine(std::string_view text) {
  std::string line = FormatLogPrefix(clock_.Now(), CurrentThreadId());
  line.append(text);
  line.append("\r\n");
  return Append(line);
}

bool RotatingLog::AppendRaw(std::string_view bytes) { return Append(bytes); }

bool RotatingLog::Append(std::string_view bytes) {
  // Another writer may rotate the file between our open and our lock; then
  // the name points at a fresh file and the open one is an old generation.
  constexpr int kAttempts = 3;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // O_NOFOLLOW and the regular-file check keep a planted link or device from
    // receiving the log, even though the folder is private.
    UniqueFd fd(::open(CurrentPath().c_str(),
                       O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (!fd) return false;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Several threads and processes (the program and its plug-ins) may log at
    // once; the lock keeps lines and rotation whole.
    if (::flock(fd.Get(), LOCK_EX) != 0) return false;
    struct stat named {};
    if (::lstat(CurrentPath().c_str(), &named) != 0 || named.st_ino != st.st_ino ||
        named.st_dev != st.st_dev)
      continue;
    const bool written = WriteAll(fd.Get(), bytes);
    if (::fstat(fd.Get(), &st) == 0 &&
        static_cast<std::uint64_t>(st.st_size) > options_.max_bytes)
      Rotate();
    return written;
  }
  return false;
}

// Shifts every generation one place older and makes the current file the
// newest generation. Renames replace atomically and never follow a link; a
// generation that does not exist yet is passed over.
void RotatingLog::Rotate() const {
  for (int n = options_.generations - 1; n > 0; --n)
    ::rename(GenerationPath(n - 1).c_str(), GenerationPath(n).c_str());
  if (options_.generations > 0)
    ::rename(CurrentPath().c_str(), GenerationPath(0).c_str());
  else
    ::unlink(CurrentPath().c_str());
}

}  // namespace vd::platform
