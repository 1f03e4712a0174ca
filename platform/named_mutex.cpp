/*
 * Uses an flock lock on a file's descriptor as a mutex between processes. Open prepares the
 * private folder and hands over to OpenIn, which opens the file; the lock calls then act on that
 * descriptor and keep locked_ in step. Unlocking leaves the file in place: were it removed, two
 * holders could lock different files under one name.
 */
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/limits.h"
#include "platform/paths.h"

namespace vd::platform {

std::optional<NamedMutex> NamedMutex::Open(std::string_view name) {
  const auto folder = PrivateTempFolder();
  if (!folder) return std::nullopt;
  const std::filesystem::path locks = *folder / "locks";
  if (!EnsurePrivateFolder(locks)) return std::nullopt;
  return OpenIn(locks, name);
}

std::optional<NamedMutex> NamedMutex::OpenIn(const std::filesystem::path& folder,
                                             std::string_view name) {
  if (name.empty() || name.size() > kMaxMutexNameBytes) return std::nullopt;
  const std::filesystem::path file = folder / FileNameFor(name);
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return NamedMutex(std::move(fd));
}

bool NamedMutex::TryLock() {
  // Locking again succeeds without counting, so a single Unlock releases the lock.
  if (locked_) return true;
  while (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) {
    // Only a call interrupted by a signal is repeated; a lock held elsewhere ends the loop with
    // false.
    if (errno != EINTR) return false;
  }
  return locked_ = true;
}

bool NamedMutex::Lock() {
  if (locked_) return true;
  while (::flock(fd_.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return locked_ = true;
}

void NamedMutex::Unlock() {
  if (!locked_) return;
  ::flock(fd_.Get(), LOCK_UN);
  locked_ = false;
}

}  // namespace vd::platform
