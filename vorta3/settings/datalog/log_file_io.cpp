/*
 * Does the logs' file work through POSIX descriptors and the platform helpers, and turns each
 * outcome into a small result code. Open descriptors sit in a UniqueFd, so early returns still
 * close them, while the successful paths close through CloseChecked to learn of a late failure.
 * Appending and probing examine the opened descriptor, not the path, so the file tested is the
 * file used.
 */
#include "vorta3/settings/datalog/log_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/unique_fd.h"
#include "vorta3/settings/datalog/datalog_limits.h"

namespace vorta3::datalog {
namespace {

using vd::platform::UniqueFd;

constexpr mode_t kNewLogMode = 0600;

// Release gives up ownership first, so the destructor does not close the descriptor a second time.
bool CloseChecked(UniqueFd& fd) { return ::close(fd.Release()) == 0; }

}  // namespace

int ReadLogFile(const std::string& path, std::string& out) {
  switch (vd::platform::ReadWholeFile(path, kMaxLogFileBytes, out)) {
    case vd::platform::ReadStatus::kOk:
      return 0;
    case vd::platform::ReadStatus::kTooLarge:
      return -2;
    case vd::platform::ReadStatus::kError:
      return -1;
    case vd::platform::ReadStatus::kMissing:
      break;
  }
  // Without O_TRUNC, a log that appears between the read and this open keeps its contents.
  UniqueFd created(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kNewLogMode));
  return created && CloseChecked(created) ? 0 : -1;
}

int AppendToLogFile(const std::string& path, std::string_view bytes) {
  // Non-blocking, so that a pipe planted under the log's name cannot hold the
  // scan; anything but a regular file is refused below.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, kNewLogMode));
  if (!fd) return -3;
  struct stat st {};
  // The size taken here, before the write, is the length to go back to: a 1000-byte log that
  // received 40 bytes of a record is cut to 1000 again.
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return -3;
  if (!vd::platform::WriteAll(fd.Get(), bytes)) {
    // Take a partial line back so the next record starts on a line of its own.
    [[maybe_unused]] const int ignored = ::ftruncate(fd.Get(), st.st_size);
    return -5;
  }
  return CloseChecked(fd) ? 0 : -6;
}

int ReplaceLogFile(const std::string& path, std::string_view bytes) {
  return vd::platform::WriteFileAtomically(path, bytes, kNewLogMode) ? 0 : -5;
}

int ProbeLogFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, kNewLogMode));
  if (!fd) return errno;
  struct stat st {};
  // The error number is copied into the result before the destructor closes fd, so that close
  // cannot change it.
  if (::fstat(fd.Get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  return CloseChecked(fd) ? 0 : errno;
}

std::string DefaultLogPath(std::string_view fileName) {
  const auto folder = vd::platform::UserDataFolder();
  return folder ? (*folder / std::string(fileName)).string() : std::string();
}

}  // namespace vorta3::datalog
