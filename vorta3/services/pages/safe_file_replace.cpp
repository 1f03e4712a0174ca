/*
 * Replaces an output file by way of a temporary one. Begin copies an existing target to the
 * temporary file and locks the target; once the writer has added its pages, End syncs that file
 * and renames it over the target. Restart chains the two so that one temporary name serves a
 * second target. A failed End leaves the object active, so it can be called again.
 */
#include "vorta3/services/pages/safe_file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/replacement_file.h"
#include "vorta3/services/pages/file_copy.h"
#include "vorta3/services/pages/pages_limits.h"

namespace vorta3 {

using vorta3::pages::CopyAndSync;
using vd::platform::SyncParentFolder;

CSafeFileReplace g_SafeFileReplace1;
CSafeFileReplace g_SafeFileReplace2;

namespace {

constexpr int kAttempts = 5;
constexpr auto kPause = std::chrono::milliseconds(200);

bool Transient(int error) { return error == EINTR || error == EBUSY || error == ETXTBSY || error == EWOULDBLOCK; }

}  // namespace

CSafeFileReplace::~CSafeFileReplace() { ClosePlaceholder(); }

template <typename Attempt>
bool CSafeFileReplace::Retry(Attempt attempt) {
  for (int i = 0; i < kAttempts; ++i) {
    if (attempt()) return true;
    // Saved at once, before another call can change errno. With 200 ms between five tries, a busy
    // file is given up after about 800 ms.
    lastError_ = errno;
    if (!Transient(lastError_)) return false;
    if (i + 1 < kAttempts) std::this_thread::sleep_for(kPause);
  }
  return false;
}

void CSafeFileReplace::Reset() {
  ClosePlaceholder();
  lastError_ = 0;
  active_ = false;
  temp_.clear();
}

bool CSafeFileReplace::TargetExists() const {
  if (target_.empty()) return false;
  vd::platform::UniqueFd fd(::open(target_.c_str(), O_RDONLY | O_CLOEXEC));
  return fd.Valid();
}

bool CSafeFileReplace::CreatePlaceholder() {
  if (target_.empty()) return false;
  // A flock belongs to the open file, not to the process, so a lock still held from an earlier
  // call would block the new one.
  ClosePlaceholder();
  vd::platform::UniqueFd fd(::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) {
    lastError_ = errno;
    return false;
  }
  // LOCK_NB makes a held lock fail with EWOULDBLOCK, which counts as transient, so Retry bounds
  // the wait.
  if (!Retry([&] { return ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0; })) return false;
  placeholder_ = std::move(fd);
  return true;
}

void CSafeFileReplace::ClosePlaceholder() { placeholder_.Reset(); }

int CSafeFileReplace::Begin(std::string_view target, std::string_view temp) {
  if (active_ || target.empty() || temp.empty()) return 0;
  if (target.size() > vorta3::pages::kMaxPathBytes || temp.size() > vorta3::pages::kMaxPathBytes) return 0;
  target_ = std::string(target);
  temp_ = std::string(temp);
  lastError_ = 0;

  if (!TargetExists()) {
    // Nothing to keep: the writer creates the output in the temporary file.
    active_ = true;
    return 1;
  }
  // The original stays where it is; the writer appends to a copy.
  vd::platform::UniqueFd from(::open(target_.c_str(), O_RDONLY | O_CLOEXEC));
  // Mode 0600 keeps a newly created copy private until fchmod gives it the original's bits.
  vd::platform::UniqueFd to(::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  struct stat original {};
  // The finished file keeps the original's permissions.
  if (!from || !to || ::fstat(from.Get(), &original) != 0 || ::fchmod(to.Get(), original.st_mode & 07777) != 0 ||
      !CopyAndSync(from.Get(), to.Get())) {
    lastError_ = errno;
    return 0;
  }
  Step(SafeReplaceStep::kCopied);
  if (!CreatePlaceholder()) {
    // The copy is of no use without the target held: leave it empty again.
    if (::ftruncate(to.Get(), 0) != 0) lastError_ = errno;
    return 0;
  }
  Step(SafeReplaceStep::kLocked);
  active_ = true;
  return 1;
}

int CSafeFileReplace::End(bool reset) {
  if (!active_) return 1;
  ClosePlaceholder();
  lastError_ = 0;

  struct stat st {};
  const bool hasData = ::stat(temp_.c_str(), &st) == 0 && st.st_size > 0;
  if (!hasData) {
    ::unlink(temp_.c_str());
    if (reset) Reset();
    return 1;
  }
  {
    vd::platform::UniqueFd fd(::open(temp_.c_str(), O_RDONLY | O_CLOEXEC));
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    if (!fd || ::fsync(fd.Get()) != 0) {
      lastError_ = errno;
      return 0;
    }
  }
  Step(SafeReplaceStep::kSynced);
  const bool renamed = Retry([&] {
    if (::rename(temp_.c_str(), target_.c_str()) == 0) return true;
    // A missing temporary file or folder will not come back by waiting.
    return false;
  });
  if (!renamed) return 0;
  // The rename changes the folder, which needs its own sync to survive a crash.
  SyncParentFolder(target_);
  Step(SafeReplaceStep::kRenamed);
  if (reset) Reset();
  return 1;
}

int CSafeFileReplace::Restart(std::string_view newTarget) {
  if (!active_ || newTarget.empty()) return 0;
  // Passing false keeps temp_, which Reset would clear, for the Begin below; Begin refuses while
  // active_ is set, hence the next line.
  if (End(false) == 0) return 0;
  active_ = false;
  const std::string temp = temp_;
  return Begin(newTarget, temp);
}

}  // namespace vorta3
