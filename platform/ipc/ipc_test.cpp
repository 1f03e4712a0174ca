/*
 * Exercises the IPC layer at two levels: frames are encoded and decoded as plain byte vectors,
 * then real Unix sockets carry them. Pair listens, connects and accepts in that order and hands
 * its ends to the test, while AcceptOne polls so that a missing client ends in a failed check and
 * not a hang. Some tests drop to raw socket calls to set up an oversized datagram, a dead
 * listener's file or a peer under another user.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ipc/ipc_frame.h"
#include "platform/ipc/ipc_limits.h"
#include "platform/ipc/ipc_socket.h"
#include "platform/paths.h"
#include "testing/test_folder.h"

namespace fs = std::filesystem;
using namespace vd::platform::ipc;

namespace {

fs::path SocketPath(const char* name) {
  const auto folder = vd::platform::PrivateTempFolder();
  EXPECT_TRUE(folder.has_value());
  return *folder / name;
}

// Accepts the one connection a test makes, waiting briefly for it.
std::optional<IpcConnection> AcceptOne(IpcServer& server, AcceptResult& result) {
  std::optional<IpcConnection> connection;
  // Up to 200 tries 10 ms apart give a client about two seconds. Any result but kNone ends the
  // wait, so a refusal comes back at once, and `result` keeps the last answer for the caller to
  // check.
  for (int i = 0; i < 200; ++i) {
    result = server.Accept(connection);
    if (result != AcceptResult::kNone) break;
    ::usleep(10000);
  }
  return connection;
}

// A listening socket with one client connected to it and accepted.
struct Pair {
  // Connecting before accepting works on one thread because the kernel queues the connection for
  // the listener. If listening or connecting fails, the later members stay empty, so a test that
  // finds `peer` set knows the other two are set too.
  explicit Pair(const char* name) : server(IpcServer::Listen(SocketPath(name))) {
    if (!server) return;
    client = IpcConnection::Connect(server->path());
    AcceptResult result{};
    if (client) peer = AcceptOne(*server, result);
  }
  std::optional<IpcServer> server;
  std::optional<IpcConnection> client, peer;
};

}  // namespace

TEST(IpcFrame, RoundTripKeepsEveryField) {
  // The values are picked to show typical losses: a negative wParam its sign, eight differing
  // lParam bytes their order, and zeros inside and at the end of the payload any handling as a C
  // string.
  Frame frame{0x801B, -5, 0x1122334455667788, {'a', 0, 'b', 0, 0}};
  const auto bytes = EncodeFrame(frame);
  ASSERT_EQ(bytes.size(), kFrameHeaderBytes + 5);
  Frame back;
  ASSERT_EQ(DecodeFrame(bytes, back), FrameError::kNone);
  EXPECT_EQ(back.message, 0x801Bu);
  EXPECT_EQ(back.wParam, -5);
  EXPECT_EQ(back.lParam, 0x1122334455667788);
  EXPECT_EQ(back.payload, frame.payload);
}

TEST(IpcFrame, BadFramesAreRefused) {
  Frame good{1, 2, 3, {'x', 'y'}};
  const auto bytes = EncodeFrame(good);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    FrameError expected;
  };
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  std::vector<uint8_t> huge = bytes;
  // Bytes 4 to 7 hold the payload length, lowest byte first, so this claims 0x7FFFFFFF bytes. The
  // cap has to be tested before the length is compared with what arrived, or the case would answer
  // kLengthMismatch.
  huge[4] = 0xFF, huge[5] = 0xFF, huge[6] = 0xFF, huge[7] = 0x7F;
  // The good frame is a header and two payload bytes. 23 bytes are too few for the header, while
  // dropping the last byte leaves one payload byte where the header says two.
  const Case cases[] = {
      {"empty", {}, FrameError::kShort},
      {"header cut", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 23), FrameError::kShort},
      {"payload cut", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), FrameError::kLengthMismatch},
      {"payload longer than said", longer, FrameError::kLengthMismatch},
      {"length above the cap", huge, FrameError::kTooLarge},
  };
  for (const Case& c : cases) {
    Frame frame;
    EXPECT_EQ(DecodeFrame(c.bytes, frame), c.expected) << c.what;
  }
  Frame over;
  over.payload.resize(kMaxIpcPayloadBytes + 1);
  EXPECT_TRUE(EncodeFrame(over).empty());
}

TEST(IpcSocket, CallGetsItsAnswer) {
  Pair pair("call.sock");
  ASSERT_TRUE(pair.peer);
  auto& client = pair.client;
  auto& peer = pair.peer;
  // Both ends live in this process, so the peer's pid is the test's own.
  EXPECT_EQ(peer->peer_pid(), ::getpid());

  ASSERT_TRUE(client->Send(Frame{0x801D, 0, 0, {}}));
  Frame request;
  ASSERT_EQ(peer->Receive(request, 1000), IpcStatus::kOk);
  EXPECT_EQ(request.message, 0x801Du);
  ASSERT_TRUE(peer->Send(Frame{0x801D, 1, 0, {}}));
  Frame reply;
  ASSERT_EQ(client->Receive(reply, 1000), IpcStatus::kOk);
  EXPECT_EQ(reply.wParam, 1);

  // Nothing more waiting, then the peer leaving, are told apart.
  EXPECT_EQ(peer->Receive(request, 0), IpcStatus::kTimeout);
  client.reset();
  EXPECT_EQ(peer->Receive(request, 1000), IpcStatus::kClosed);
}

TEST(IpcSocket, OversizedDatagramIsRefusedNotRead) {
  Pair pair("big.sock");
  ASSERT_TRUE(pair.peer);
  auto& client = pair.client;
  auto& peer = pair.peer;

  // A raw datagram beyond the largest frame, with a header that claims it.
  std::vector<uint8_t> bytes(kFrameHeaderBytes + kMaxIpcPayloadBytes + 64, 'z');
  // The claimed length equals the bytes that follow the header, so the size cap is the one rule
  // broken and a length mismatch cannot be the cause of the refusal.
  const uint32_t length = kMaxIpcPayloadBytes + 64;
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(length >> (8 * i));
  // A datagram goes out whole or not at all, so the send buffer has to hold all of it; with too
  // small a buffer send fails with EMSGSIZE.
  int size = 1 << 20;
  ::setsockopt(client->fd(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  ASSERT_EQ(::send(client->fd(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  Frame frame;
  EXPECT_EQ(peer->Receive(frame, 1000), IpcStatus::kBadFrame);
}

TEST(IpcSocket, StaleSocketIsReplacedOtherFilesAreNot) {
  const fs::path path = SocketPath("stale.sock");
  // A socket file whose listener died without removing it, as after kill -9.
  const int raw = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  // Binding creates the file and closing the descriptor does not remove it, which leaves a name
  // that nobody answers.
  ASSERT_EQ(::bind(raw, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(raw);
  ASSERT_TRUE(fs::exists(fs::symlink_status(path)));
  EXPECT_FALSE(IpcConnection::Connect(path));
  auto server = IpcServer::Listen(path);
  ASSERT_TRUE(server);
  EXPECT_TRUE(IpcConnection::Connect(path));

  const fs::path plain = SocketPath("plain.sock");
  std::ofstream(plain) << "not a socket";
  EXPECT_FALSE(IpcServer::Listen(plain));
  EXPECT_TRUE(fs::exists(plain));
}

TEST(IpcSocket, PeerOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a peer under another uid";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // A folder every user may reach, so that only the uid check stands between.
  // The socket is named from inside it: the case's folder is too deep for a
  // socket's path, and the child reaches it without passing the folders above.
  const fs::path folder = vd::test::TestPath("open");
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::all);
  // The working directory belongs to the whole process, so a destructor puts it back: a failed
  // ASSERT returns early and would otherwise leave later tests in this folder.
  struct BackTo {
    fs::path folder;
    ~BackTo() { fs::current_path(folder); }
  } back{fs::current_path()};
  fs::current_path(folder);
  const fs::path path = "open.sock";
  auto server = IpcServer::ListenUnchecked(path);
  ASSERT_TRUE(server);
  ::chmod(path.c_str(), 0777);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, since a process that has given up root may no longer change it. Exit
    // codes 2 and 3 tell a failed switch from a failed connect.
    if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
    const char hello[24] = {0x1B, static_cast<char>(0x80)};
    (void)::send(fd, hello, sizeof hello, MSG_NOSIGNAL);
    ::sleep(1);
    ::_exit(0);
  }
  AcceptResult result{};
  auto peer = AcceptOne(*server, result);
  EXPECT_EQ(result, AcceptResult::kRefusedPeer);
  EXPECT_FALSE(peer);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Exit code 0 shows that the child did change user and connect, so the refusal above was about
  // that peer.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  server.reset();
}
