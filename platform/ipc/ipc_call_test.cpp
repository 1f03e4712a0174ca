/*
 * Exercises call frames, the checks on a peer and sealed memory blocks against real kernel
 * objects: socket pairs, pipes, memfds and a forked process. The frame tests send through a
 * channel or write raw bytes into the other end, then look at the status Receive returns. The
 * adoption tests hand over descriptors that each fail at a different check. The block tests map
 * what MakeSealedBlock returns and try sizes, missing seals and writes that must be refused.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ipc/ipc_call.h"
#include "platform/ipc/ipc_limits.h"
#include "platform/ipc/sealed_block.h"

namespace vd::platform::ipc {
namespace {

// Wraps one end in a channel and leaves the other as a bare descriptor, so a test can send bytes
// that EncodeCallFrame would not produce.
struct Pair {
  Pair() {
    UniqueFd a, b;
    EXPECT_TRUE(MakeCallSocketPair(a, b));
    left.emplace(*CallChannel::Adopt(std::move(a)));
    right = std::move(b);
  }
  std::optional<CallChannel> left;
  UniqueFd right;  // raw end, to send hostile datagrams
};

TEST(CallFrameTest, FrameWithPayloadAndBlockArrivesWhole) {
  UniqueFd a, b;
  ASSERT_TRUE(MakeCallSocketPair(a, b));
  auto sender = CallChannel::Adopt(std::move(a));
  auto receiver = CallChannel::Adopt(std::move(b));
  ASSERT_TRUE(sender && receiver);
  const std::vector<uint8_t> pixels(100000, 0x5A);
  CallFrame out;
  out.kind = CallKind::kSend;
  out.seq = 7;
  out.message = 0x8082;
  // A negative value and one above 32 bits show that both parameters cross with all 64 bits and
  // their sign.
  out.wParam = -5;
  out.lParam = 1LL << 40;
  out.payload = {1, 2, 3};
  out.fds.push_back(MakeSealedBlock(pixels));
  ASSERT_TRUE(out.fds[0]);
  ASSERT_TRUE(sender->Send(out));
  CallFrame in;
  ASSERT_EQ(receiver->Receive(in, 1000), IpcStatus::kOk);
  EXPECT_EQ(in.kind, CallKind::kSend);
  EXPECT_EQ(in.seq, 7u);
  EXPECT_EQ(in.message, 0x8082u);
  EXPECT_EQ(in.wParam, -5);
  EXPECT_EQ(in.lParam, 1LL << 40);
  EXPECT_EQ(in.payload, out.payload);
  ASSERT_EQ(in.fds.size(), 1u);
  // The mapping goes through the received descriptor, so matching bytes prove that the block
  // itself crossed the socket and not just its count.
  auto block = MappedBlock::Map(in.fds[0].Get(), pixels.size());
  ASSERT_TRUE(block);
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), block->bytes().begin()));
  // Sealed: the receiver cannot change what the sender handed over.
  EXPECT_EQ(::write(in.fds[0].Get(), "x", 1), -1);
}

// Datagrams that break the wire layout: refused, nothing leaks.
TEST(CallFrameTest, BadDatagramsAreRefused) {
  // Starts from a valid encoding and overwrites the version at offset 0, the kind at 4 and the
  // descriptor count at 36. The payload length at 32 stays as encoded, so a case differs from a
  // good frame only in the fields it names.
  auto header = [](uint32_t version, uint32_t kind, uint32_t length, uint32_t fds) {
    CallFrame f;
    f.payload.assign(length, 0);
    std::vector<uint8_t> bytes = EncodeCallFrame(f);
    auto put = [&](std::size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    put(0, version);
    put(4, kind);
    put(36, fds);
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"shorter than a header", std::vector<uint8_t>(39, 0)},
      {"unknown version", header(2, 1, 0, 0)},
      {"unknown kind", header(1, 9, 0, 0)},
      {"kind zero", header(1, 0, 0, 0)},
      {"announces a descriptor it does not carry", header(1, 1, 0, 1)},
      {"announces more descriptors than allowed", header(1, 1, 0, 7)},
  };
  for (const Case& c : cases) {
    // A fresh pair for each case keeps one refused datagram from influencing the next.
    Pair pair;
    ASSERT_EQ(::send(pair.right.Get(), c.bytes.data(), c.bytes.size(), 0), static_cast<ssize_t>(c.bytes.size()));
    CallFrame in;
    EXPECT_EQ(pair.left->Receive(in, 1000), IpcStatus::kBadFrame) << c.what;
  }
  // Payload length that disagrees with the datagram.
  Pair pair;
  std::vector<uint8_t> bytes = header(1, 1, 4, 0);
  // The header still announces 4 bytes, but 43 - 40 leaves 3.
  bytes.pop_back();
  ASSERT_GT(::send(pair.right.Get(), bytes.data(), bytes.size(), 0), 0);
  CallFrame in;
  EXPECT_EQ(pair.left->Receive(in, 1000), IpcStatus::kBadFrame);
  // A datagram above the largest frame.
  std::vector<uint8_t> huge(kCallHeaderBytes + kMaxIpcPayloadBytes + 10, 0);
  ASSERT_GT(::send(pair.right.Get(), huge.data(), huge.size(), 0), 0);
  EXPECT_EQ(pair.left->Receive(in, 1000), IpcStatus::kBadFrame);
  // Hang-up.
  pair.right.Reset();
  EXPECT_EQ(pair.left->Receive(in, 1000), IpcStatus::kClosed);
}

TEST(CallChannelTest, OnlyConnectedSeqpacketSocketsAreTaken) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  UniqueFd readEnd(pipeEnds[0]), writeEnd(pipeEnds[1]);
  int streams[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, streams), 0);
  UniqueFd s0(streams[0]), s1(streams[1]);
  // Has the right family and type, so it gets past the kind checks and fails only at getpeername.
  UniqueFd unconnected(::socket(AF_UNIX, SOCK_SEQPACKET, 0));
  UniqueFd a, b;
  ASSERT_TRUE(MakeCallSocketPair(a, b));
  struct Case {
    const char* what;
    int fd;
    AdoptError expected;
  } cases[] = {
      {"no descriptor", 999, AdoptError::kNotSocket},
      {"a pipe", readEnd.Get(), AdoptError::kNotSocket},
      {"a stream socket", s0.Get(), AdoptError::kWrongKind},
      {"an unconnected socket", unconnected.Get(), AdoptError::kNotConnected},
      {"a connected seqpacket socket", a.Get(), AdoptError::kNone},
  };
  // Check takes no ownership, so the UniqueFd objects above still close their descriptors when the
  // test ends.
  for (const Case& c : cases) EXPECT_EQ(CallChannel::Check(c.fd), c.expected) << c.what;
}

// A peer that runs under another uid is refused (root in CI drops to nobody
// in a child; elsewhere the case cannot be made).
TEST(CallChannelTest, PeerOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "no user nobody";
  UniqueFd listener(::socket(AF_UNIX, SOCK_SEQPACKET, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = "vtapi-peer-test-" + std::to_string(::getpid());
  std::memcpy(address.sun_path + 1, name.data(), name.size());  // abstract: no file permissions
  // An abstract name has no terminator and its length is part of it, so the size counts the
  // leading zero byte and the name but not the rest of sun_path.
  const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  ASSERT_EQ(::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), size), 0);
  // Listening starts before the fork, so the child can connect even if the parent has not reached
  // accept.
  ASSERT_EQ(::listen(listener.Get(), 1), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once the uid is dropped, the process may no longer change its gid.
    // Exit codes 2 and 3 tell a failed drop from a failed connect, and _exit keeps the child out
    // of the test runner's own shutdown.
    if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) ::_exit(3);
    // Keeps the child alive until the parent closes its end; the read then returns and the child
    // exits with 0.
    char byte;
    (void)::read(fd, &byte, 1);
    ::_exit(0);
  }
  UniqueFd accepted(::accept(listener.Get(), nullptr, nullptr));
  ASSERT_TRUE(accepted);
  AdoptError error = AdoptError::kNone;
  // The refusal also closes the accepted socket, which releases the child from its read, so the
  // wait below can finish.
  EXPECT_FALSE(CallChannel::Adopt(std::move(accepted), &error));
  EXPECT_EQ(error, AdoptError::kOtherUser);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SealedBlockTest, OnlySealedBlocksOfTheAnnouncedSizeAreMapped) {
  const std::vector<uint8_t> bytes(4096, 7);
  UniqueFd sealed = MakeSealedBlock(bytes);
  ASSERT_TRUE(sealed);
  // Has the announced size but was created without MFD_ALLOW_SEALING and carries no write or
  // shrink seals, so only the seals set it apart from the block above.
  UniqueFd open(::memfd_create("open", MFD_CLOEXEC));
  ASSERT_EQ(::ftruncate(open.Get(), 4096), 0);
  EXPECT_TRUE(MappedBlock::Map(sealed.Get(), 4096));
  EXPECT_FALSE(MappedBlock::Map(sealed.Get(), 4095)) << "size other than announced";
  EXPECT_FALSE(MappedBlock::Map(sealed.Get(), 0));
  EXPECT_FALSE(MappedBlock::Map(open.Get(), 4096)) << "a block the sender could still shrink";
  EXPECT_FALSE(MappedBlock::Map(-1, 4096));
}

// A block filled in place reads back as written and is sealed like any
// other; a fill that fails makes no block.
TEST(SealedBlockTest, FilledInPlace) {
  // 12293 bytes, deliberately not a whole number of 4096-byte pages, so the last page is only
  // partly used.
  UniqueFd filled = MakeSealedBlock(3 * 4096 + 5, [](std::span<uint8_t> block) {
    // The cast keeps the low byte: i = 37 gives 259, stored as 3. Neighbouring bytes differ, so
    // shifted content would show.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
    return true;
  });
  ASSERT_TRUE(filled);
  const auto mapped = MappedBlock::Map(filled.Get(), 3 * 4096 + 5);
  ASSERT_TRUE(mapped);
  for (std::size_t i = 0; i < mapped->bytes().size(); ++i)
    ASSERT_EQ(mapped->bytes()[i], static_cast<uint8_t>(i * 7)) << i;
  EXPECT_LT(::write(filled.Get(), "x", 1), 0) << "sealed against writes";
  EXPECT_FALSE(MakeSealedBlock(64, [](std::span<uint8_t>) { return false; }));
  // This fill would succeed, so the refusal has to come from the size, one byte above the cap.
  EXPECT_FALSE(MakeSealedBlock(kMaxSealedBlockBytes + 1, [](std::span<uint8_t>) { return true; }));
}

}  // namespace
}  // namespace vd::platform::ipc
