/*
 * Reports the end of one process through a pidfd that a thread of the watchlet library waits on.
 * Start ends the old watch, then stores a new number and callback under the lock before the
 * watcher runs, so even an immediate report finds them. OnExit calls back only while its number is
 * current, and Stop makes the number stale before it ends the watcher.
 */
#include "vorta3/api/server/vtapi_process_watch.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>

#include "vorta3/services/common/app_log.h"

namespace vorta3::api {
namespace {

// The watch's callback finds what to call through its value: the number of
// the watch, so a late callback of an ended watch does nothing.
std::mutex g_lock;
std::int32_t g_current = 0;
VtProcessWatch::Ended g_ended;

}  // namespace

bool VtProcessWatch::LoadLibrary() {
  // A failed load is not tried again; start_ then stays null.
  if (looked_) return start_ != nullptr;
  looked_ = true;
  std::string error;
  library_ = vd::platform::Library::Load("watchlet.dll", &error);
  if (!library_) {
    WriteAppLog("LoadLibrary (watchlet.dll) ERROR ");
    return false;
  }
  start_ = library_->Function<void* (*)(int, void (*)(std::int32_t), std::int32_t)>("Startwatchletlication");
  stop_ = library_->Function<int (*)(void*)>("Terminatewatchletlication");
  if (!start_ || !stop_) {
    WriteAppLog("GetProcAddress (m_lpfnStartMoniApp or m_lpfnTerminateMoniApp) ERROR ");
    start_ = nullptr;
    stop_ = nullptr;
    return false;
  }
  return true;
}

void VtProcessWatch::OnExit(std::int32_t value) {
  Ended ended;
  {
    std::lock_guard lock(g_lock);
    if (value != g_current) return;
    // Copied so that the callback runs after the lock is released.
    ended = g_ended;
  }
  if (ended) ended();
}

bool VtProcessWatch::Start(pid_t pid, Ended ended) {
  Stop();
  if (pid <= 0 || !LoadLibrary()) return false;
  pidfd_.Reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!pidfd_) return false;
  std::int32_t number = 0;
  {
    std::lock_guard lock(g_lock);
    number = ++g_current;
    g_ended = std::move(ended);
  }
  WriteAppLog(" StartMoniApp ");
  watcher_ = start_(pidfd_.Get(), &VtProcessWatch::OnExit, number);
  if (!watcher_) {
    pidfd_.Reset();
    return false;
  }
  return true;
}

void VtProcessWatch::Stop() {
  {
    std::lock_guard lock(g_lock);
    ++g_current;  // a callback already under way finds itself stale
    g_ended = nullptr;
  }
  if (watcher_ && stop_) stop_(watcher_);
  watcher_ = nullptr;
  // Closed last, since the watcher uses this descriptor until it has stopped.
  pidfd_.Reset();
}

}  // namespace vorta3::api
