/*
 * Runs watchers against real "sleep" processes and checks when, how often and with which value
 * they call back. The callbacks arrive on the watchers' own threads and add to one shared list
 * under a mutex; the tests wait on its condition variable instead of sleeping for a fixed time.
 * Each test starts with an empty list and must terminate its watchers before the process
 * descriptor they wait on is closed.
 */
#include "helpers/watchlet/watchlet.h"

#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// What the callbacks saw, shared with the watcher threads.
std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<std::int32_t> g_calls;

void Record(std::int32_t value) {
  std::lock_guard lock(g_mutex);
  g_calls.push_back(value);
  g_changed.notify_all();
}

// Returns true as soon as `count` calls have been recorded, including those made before the wait
// began, and false once the limit has passed.
bool WaitForCalls(std::size_t count, std::chrono::milliseconds limit = 10s) {
  std::unique_lock lock(g_mutex);
  return g_changed.wait_for(lock, limit, [&] { return g_calls.size() >= count; });
}

// Returns a copy, so that a test can sort or compare it without holding the lock.
std::vector<std::int32_t> Calls() {
  std::lock_guard lock(g_mutex);
  return g_calls;
}

// A spawned "sleep" with a pidfd on it; killed and reaped at the end.
class Sleeper {
 public:
  // The child is not reaped before the destructor, so the pidfd can be opened even when "sleep 0"
  // has already exited.
  explicit Sleeper(const char* seconds) {
    char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>(seconds), nullptr};
    EXPECT_EQ(posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ), 0);
    fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    EXPECT_GE(fd_, 0);
  }
  // The kill comes first, or waitpid would block until the sleep runs out.
  ~Sleeper() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(fd_);
  }
  int fd() const { return fd_; }
  // Ends the process but leaves it unreaped; its pid therefore cannot be reused before the
  // destructor's own kill and wait.
  void Kill() { kill(pid_, SIGKILL); }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

class WatchletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard lock(g_mutex);
    g_calls.clear();
  }
};

TEST_F(WatchletTest, AProcessThatHasEndedIsReportedAtOnce) {
  Sleeper ended("0");
  pollfd pfd{ended.fd(), POLLIN, 0};
  ASSERT_EQ(poll(&pfd, 1, 10000), 1);  // the child has exited (not yet reaped)
  void* watcher = Startwatchletlication(ended.fd(), Record, 7);
  ASSERT_NE(watcher, nullptr);
  ASSERT_TRUE(WaitForCalls(1));
  EXPECT_EQ(Terminatewatchletlication(watcher), 0);
  EXPECT_EQ(Calls(), std::vector<std::int32_t>{7});
}

TEST_F(WatchletTest, TwoWatchersOnOneProcessEachCallBackWithTheirValue) {
  Sleeper sleeper("30");
  void* first = Startwatchletlication(sleeper.fd(), Record, 1);
  void* second = Startwatchletlication(sleeper.fd(), Record, 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(Calls().empty());
  sleeper.Kill();
  ASSERT_TRUE(WaitForCalls(2));
  EXPECT_EQ(Terminatewatchletlication(first), 0);
  EXPECT_EQ(Terminatewatchletlication(second), 0);
  auto calls = Calls();
  // The two watcher threads may record in either order.
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::int32_t>{1, 2}));
}

TEST_F(WatchletTest, TerminatingARunningWatcherCallsNothing) {
  Sleeper sleeper("30");
  void* watcher = Startwatchletlication(sleeper.fd(), Record, 3);
  ASSERT_NE(watcher, nullptr);
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Terminatewatchletlication(watcher), 0);
  // The process would sleep for 30 seconds, so returning within 5 shows that the stop event woke
  // the thread, not the end of the process.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  sleeper.Kill();
  // Here the timeout is the expected result: 300 ms pass after the kill without a call.
  EXPECT_FALSE(WaitForCalls(1, 300ms));
}

TEST_F(WatchletTest, TerminatingAfterTheCallbackCallsNothingMore) {
  Sleeper sleeper("30");
  void* watcher = Startwatchletlication(sleeper.fd(), Record, 4);
  ASSERT_NE(watcher, nullptr);
  sleeper.Kill();
  ASSERT_TRUE(WaitForCalls(1));
  EXPECT_EQ(Terminatewatchletlication(watcher), 0);
  EXPECT_EQ(Calls(), std::vector<std::int32_t>{4});
}

// A callback that ends its own watcher must not wait for itself.
void* g_self = nullptr;
// Records after the termination has returned, so a test that sees the value knows the callback did
// not get stuck waiting for its own thread.
void TerminateSelf(std::int32_t value) {
  EXPECT_EQ(Terminatewatchletlication(g_self), 0);
  Record(value);
}

TEST_F(WatchletTest, ACallbackMayTerminateItsOwnWatcher) {
  Sleeper sleeper("30");
  {
    std::lock_guard lock(g_mutex);  // the thread cannot call back before g_self is set
    g_self = Startwatchletlication(sleeper.fd(), TerminateSelf, 5);
    ASSERT_NE(g_self, nullptr);
  }
  sleeper.Kill();
  // The watcher is already terminated and its handle freed by the callback, so the test must not
  // terminate it again.
  ASSERT_TRUE(WaitForCalls(1));
  EXPECT_EQ(Calls(), std::vector<std::int32_t>{5});
}

TEST_F(WatchletTest, BadArgumentsAreRefused) {
  EXPECT_EQ(Startwatchletlication(-1, Record, 0), nullptr);
  EXPECT_EQ(Terminatewatchletlication(nullptr), -1);
}

// Descriptors that do not name a process: each is refused, and nothing is
// ever called back for it.
TEST_F(WatchletTest, ADescriptorThatIsNoProcessHandleIsRefused) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // Without the data, a watcher taken on by mistake would just wait and no wrong call would show.
  ASSERT_EQ(write(pipe_fds[1], "x", 1), 1);  // readable, as an ended process would be
  const int file = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  const int folder = open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  ASSERT_GE(folder, 0);
  const struct {
    const char* what;
    int fd;
  } cases[] = {
      {"standard input", 0}, {"a pipe with data", pipe_fds[0]}, {"a file", file}, {"a /proc/<pid> folder", folder},
  };
  for (const auto& c : cases) {
    void* watcher = Startwatchletlication(c.fd, Record, 9);
    EXPECT_EQ(watcher, nullptr) << c.what;
    // Should a case wrongly get a watcher, it is stopped here, before the descriptors are closed
    // below.
    if (watcher) Terminatewatchletlication(watcher);
  }
  EXPECT_TRUE(Calls().empty());
  for (int fd : {pipe_fds[0], pipe_fds[1], file, folder}) close(fd);
}

}  // namespace
