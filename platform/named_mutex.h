// Named mutexes between processes of this user: an flock lock on a file named
// after the mutex in the private temporary folder. The lock goes with the
// object (and with the process, should it die holding it).
//
// Unlike a thread-owned mutex the lock is not recursive: one thread that
// opens the same name twice and locks both waits for itself. Hold one object
// per name and thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths.h"
#include "platform/unique_fd.h"

namespace vd::platform {

class NamedMutex {
 public:
  // Opens (creating when needed) the mutex of that name in PrivateTempFolder().
  // nullopt when the name is empty or too long or the folder is unusable.
  static std::optional<NamedMutex> Open(std::string_view name);
  // The same in an explicit folder (which must already be private).
  static std::optional<NamedMutex> OpenIn(const std::filesystem::path& folder,
                                          std::string_view name);

  // Takes the lock without waiting; false when another holder has it.
  bool TryLock();
  // Waits for the lock.
  bool Lock();
  void Unlock();
  bool locked() const { return locked_; }

  // The lock file's name for a mutex name: every byte outside [A-Za-z0-9._-]
  // written as %XX, so any name is one plain file name.
  static std::string FileNameFor(std::string_view name) { return PrivateFileNameFor(name) + ".lock"; }

 private:
  explicit NamedMutex(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
  bool locked_ = false;
};

// RAII holder of a NamedMutex lock.
class NamedMutexLock {
 public:
  explicit NamedMutexLock(NamedMutex& mutex) : mutex_(mutex), held_(mutex.Lock()) {}
  ~NamedMutexLock() {
    if (held_) mutex_.Unlock();
  }
  NamedMutexLock(const NamedMutexLock&) = delete;
  NamedMutexLock& operator=(const NamedMutexLock&) = delete;
  bool held() const { return held_; }

 private:
  NamedMutex& mutex_;
  bool held_;
};

}  // namespace vd::platform
