/*
 * Runs the hand-off between real processes: the test claims a folder and serves it, while a forked
 * child plays the later copy and reports its result as its exit code. ServeUntilExit stands in for
 * the main frame's event loop, and a Recorder notes what reaches the handler. The cases cover a
 * normal hand-off, a handler that serves the channel again from inside itself, broken frames, and
 * a lock whose owner was killed. Children leave through _exit, so they run neither the test
 * framework's exit code nor the destructors of the server they inherited.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/ipc/ipc_socket.h"
#include "platform/paths.h"
#include "vorta3/app/shell/file_block.h"
#include "vorta3/app/shell/instance_channel.h"

namespace fs = std::filesystem;
using namespace vorta3;
using vd::platform::ipc::Frame;
using vd::platform::ipc::IpcConnection;

namespace {

struct Recorder : RunningInstanceHandler {
  int duplex = 0;
  int fronts = 0;
  std::vector<std::vector<std::string>> opened;
  std::vector<std::string> scanners;
  int OnQueryDuplex() override { return duplex; }
  void OnBringToFront() override { ++fronts; }
  void OnOpenFiles(const std::vector<std::string>& files) override { opened.push_back(files); }
  void OnSetScanner(const std::string& driver) override { scanners.push_back(driver); }
};

// Each test names a folder of its own, so its lock and socket do not meet those of another test.
fs::path Folder(const char* name) {
  const fs::path folder = *vd::platform::PrivateTempFolder() / name;
  vd::platform::EnsurePrivateFolder(folder);
  return folder;
}

// Serves the running copy's side until the child ends; the child's exit code.
// `fds` holds the open connections.
int ServeUntilExit(InstanceServer& server, RunningInstanceHandler& handler, pid_t child, std::vector<int>& fds) {
  for (;;) {
    int status = 0;
    // Built anew each round because connections come and go. The poll gives up after 20 ms, so the
    // child's exit is noticed even when no descriptor wakes it.
    std::vector<pollfd> entries{{server.listen_fd(), POLLIN, 0}};
    for (int fd : fds) entries.push_back({fd, POLLIN, 0});
    ::poll(entries.data(), entries.size(), 20);
    for (int fd : server.AcceptPending()) fds.push_back(fd);
    // Serve returns at once on a quiet connection, so the poll results need not be looked at. A
    // closed one must leave the list, as its descriptor is no longer valid.
    std::erase_if(fds, [&](int fd) { return !server.Serve(fd, handler); });
    if (::waitpid(child, &status, WNOHANG) == child) {
      // The child may have sent its last frames and ended after the pass above, so what is still
      // waiting is read before the result is returned.
      std::erase_if(fds, [&](int fd) { return !server.Serve(fd, handler); });
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
  }
}

int ServeUntilExit(InstanceServer& server, RunningInstanceHandler& handler, pid_t child) {
  std::vector<int> fds;
  return ServeUntilExit(server, handler, child, fds);
}

}  // namespace

TEST(InstanceChannel, SecondCopyHandsOverOrRunsBeside) {
  const fs::path folder = Folder("hand-off");
  auto server = InstanceServer::Claim(folder);
  ASSERT_TRUE(server);
  EXPECT_FALSE(InstanceServer::Claim(folder)) << "the lock is held";

  // One server serves both rounds, so the second also shows that the first left it usable.
  for (int duplex : {0, 1}) {
    Recorder handler;
    handler.duplex = duplex;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const auto result = HandOffToRunningInstance(folder, {"a b.tif", "c.pdf"}, "test:0");
      ::_exit(static_cast<int>(result));
    }
    const int code = ServeUntilExit(*server, handler, child);
    if (duplex == 0) {
      EXPECT_EQ(code, static_cast<int>(HandOffResult::kHandedOver));
      EXPECT_EQ(handler.fronts, 1);
      ASSERT_EQ(handler.opened.size(), 1u);
      EXPECT_EQ(handler.opened[0], (std::vector<std::string>{"a b.tif", "c.pdf"}));
      EXPECT_EQ(handler.scanners, std::vector<std::string>{"test:0"});
    } else {
      // With a nonzero answer the later copy stops after the query, so no files arrive and the
      // running copy stays where it is.
      EXPECT_EQ(code, static_cast<int>(HandOffResult::kRunBeside));
      EXPECT_EQ(handler.fronts, 0);
      EXPECT_TRUE(handler.opened.empty());
    }
  }
}

// The running copy cannot load a handed file and says so in a message box.
// While the box is up its event loop serves what the channel has ready, and
// the later copy, done handing over, leaves.
struct BoxOnOpen : Recorder {
  // Both pointers are set by the test before serving starts; fds is the same list ServeUntilExit
  // keeps, so the box's loop sees the connection being served.
  InstanceServer* server = nullptr;
  const std::vector<int>* fds = nullptr;
  std::vector<bool> nested;  // what the box's loop was told of each connection
  void OnOpenFiles(const std::vector<std::string>& files) override {
    Recorder::OnOpenFiles(files);
    for (int fd : *fds) {
      pollfd entry{fd, POLLIN, 0};
      ::poll(&entry, 1, 10000);  // the later copy has closed its end
      // What waits here is the close when no driver was given, or the scanner request when one
      // was. The nested call must leave either unread and return true; reading the close would
      // erase the entry the outer call still uses.
      nested.push_back(server->Serve(fd, *this));
    }
  }
};

TEST(InstanceChannel, AHandOffThatRaisesABoxIsServedToItsEnd) {
  const fs::path folder = Folder("box");
  auto server = InstanceServer::Claim(folder);
  ASSERT_TRUE(server);
  // Without a driver the child leaves right after sending the files; with one it stays for the
  // answer, which can come only after the handler returns.
  for (const std::string driver : {"", "test:0"}) {
    BoxOnOpen handler;
    std::vector<int> fds;
    handler.server = &*server;
    handler.fds = &fds;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(static_cast<int>(HandOffToRunningInstance(folder, {"missing.tif"}, driver)));
    const int code = ServeUntilExit(*server, handler, child, fds);
    EXPECT_EQ(code, static_cast<int>(HandOffResult::kHandedOver)) << driver;
    EXPECT_EQ(handler.opened, std::vector<std::vector<std::string>>{{"missing.tif"}}) << driver;
    // One connection was open when the box came up, so there is exactly one nested answer.
    EXPECT_EQ(handler.nested, std::vector<bool>{true}) << "the connection stays with the call that shows the box";
    // The driver comes after the files, once the box is closed.
    EXPECT_EQ(handler.scanners, driver.empty() ? std::vector<std::string>{} : std::vector<std::string>{driver});
    EXPECT_TRUE(fds.empty()) << "the connection the later copy left is closed";
  }
  // The channel still serves the next hand-off.
  Recorder next;
  // A serving flag left set or an entry left behind by the rounds above would show here.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(static_cast<int>(HandOffToRunningInstance(folder, {"b.tif"}, "")));
  EXPECT_EQ(ServeUntilExit(*server, next, child), static_cast<int>(HandOffResult::kHandedOver));
  EXPECT_EQ(next.opened, std::vector<std::vector<std::string>>{{"b.tif"}});
}

// Each child sends one bad frame and waits. Exit code 0 means the connection was closed on it, 1
// that something else came back, and 2 that it could not connect or send.
TEST(InstanceChannel, BrokenMessagesCutTheConnectionAndChangeNothing) {
  const fs::path folder = Folder("broken");
  auto server = InstanceServer::Claim(folder);
  ASSERT_TRUE(server);
  struct Case {
    const char* what;
    Frame frame;
  };
  // In the first row the block ends right after "a", so the list is never closed. The second fails
  // on its last byte and the third on the NUL at index 1.
  const Case cases[] = {
      {"list without closing empty name", Frame{WM_VORTA_OPEN_FILES, 0, 0, {'a', 0}}},
      {"driver name without NUL", Frame{WM_VORTA_SET_SCANNER, 0, 0, {'t'}}},
      {"driver name with an inner NUL", Frame{WM_VORTA_SET_SCANNER, 0, 0, {'t', 0, 'x', 0}}},
      {"unknown message", Frame{0x8099, 0, 0, {}}},
  };
  for (const Case& c : cases) {
    Recorder handler;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto connection = IpcConnection::Connect(folder / kInstanceSocketName);
      if (!connection || !connection->Send(c.frame)) ::_exit(2);
      Frame reply;
      // The running copy closes the connection instead of answering.
      ::_exit(connection->Receive(reply, 5000) == vd::platform::ipc::IpcStatus::kClosed ? 0 : 1);
    }
    // The child ends only after its wait for a reply, so the recorder is final when it is checked
    // below.
    EXPECT_EQ(ServeUntilExit(*server, handler, child), 0) << c.what;
    EXPECT_TRUE(handler.opened.empty()) << c.what;
    EXPECT_TRUE(handler.scanners.empty()) << c.what;
  }
}

// The child claims the folder and then sleeps, so it can end only by the signal and no destructor
// releases the lock or the socket.
TEST(InstanceChannel, LockOfAKilledCopyIsFree) {
  const fs::path folder = Folder("killed");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto held = InstanceServer::Claim(folder);
    if (!held) ::_exit(2);
    ::pause();
    ::_exit(0);
  }
  // Wait until the child listens, then kill it without any cleanup.
  for (int i = 0; i < 200 && !fs::exists(folder / kInstanceSocketName); ++i) ::usleep(10000);
  // The socket appears only after the lock is taken, so once the file exists this claim must fail.
  // The wait for it lasts about 2 seconds at most.
  ASSERT_FALSE(InstanceServer::Claim(folder));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The child has been waited for, so the system has already released its lock; its socket file
  // can still be in the folder.
  auto server = InstanceServer::Claim(folder);
  ASSERT_TRUE(server);
  // Connecting proves that a live socket has taken the place of the dead one, which holding the
  // lock alone would not show.
  EXPECT_TRUE(IpcConnection::Connect(folder / kInstanceSocketName));
}
