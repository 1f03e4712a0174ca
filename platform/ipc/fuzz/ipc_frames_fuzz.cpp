// Arbitrary bytes as the datagrams a peer sends over a call socket, some
// with descriptors beside them: each is read as the program reads it. A
// frame that is taken says the same once written again, carries exactly the
// descriptors its header counts, and a refused frame keeps none of those
// that came with it open.
//
// Input: datagrams, each a 2-byte little-endian length, a byte whose low two
// bits are how many descriptors ride with it, then the datagram's bytes.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "platform/ipc/ipc_call.h"
#include "platform/ipc/ipc_frame.h"

using namespace vd::platform;
using namespace vd::platform::ipc;

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// The lowest free descriptor: what stays open shows as a higher one.
int LowestFreeFd() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(fd);
  return fd;
}

bool SendRaw(int fd, std::span<const uint8_t> bytes, int fdCount) {
  std::vector<int> passed;
  for (int i = 0; i < fdCount; ++i) passed.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  iovec part{const_cast<uint8_t*>(bytes.data()), bytes.size()};
  alignas(cmsghdr) uint8_t control[CMSG_SPACE(3 * sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  if (!passed.empty()) {
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(passed.size() * sizeof(int));
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(passed.size() * sizeof(int));
    std::memcpy(CMSG_DATA(header), passed.data(), passed.size() * sizeof(int));
  }
  const bool sent = ::sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  for (int passedFd : passed) ::close(passedFd);
  return sent;
}

// The plain frame of the same bytes: taken only when its length is right,
// and then written back byte for byte.
void CheckPlainFrame(std::span<const uint8_t> bytes) {
  Frame frame;
  if (DecodeFrame(bytes, frame) != FrameError::kNone) return;
  const std::vector<uint8_t> again = EncodeFrame(frame);
  Check(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int freeBefore = LowestFreeFd();
  {
    UniqueFd peer, own;
    if (!MakeCallSocketPair(peer, own)) return 0;
    std::optional<CallChannel> channel = CallChannel::Adopt(std::move(own));
    Check(channel.has_value());
    std::span<const uint8_t> rest(data, size);
    while (rest.size() >= 3) {
      const std::size_t length = std::min<std::size_t>(rest[0] | rest[1] << 8, rest.size() - 3);
      const int fdCount = rest[2] & 3;
      const std::span<const uint8_t> bytes = rest.subspan(3, length);
      rest = rest.subspan(3 + length);
      CheckPlainFrame(bytes);
      if (!SendRaw(peer.Get(), bytes, fdCount)) break;
      CallFrame frame;
      const IpcStatus status = channel->Receive(frame, 0);
      if (bytes.empty()) {
        Check(status == IpcStatus::kClosed);  // an empty datagram reads as the peer's end
        continue;
      }
      if (status != IpcStatus::kOk) {
        Check(status == IpcStatus::kBadFrame);
        continue;
      }
      Check(frame.fds.size() == static_cast<std::size_t>(fdCount));
      for (const UniqueFd& fd : frame.fds) Check(fd.Get() >= 0 && (::fcntl(fd.Get(), F_GETFD) & FD_CLOEXEC) != 0);
      const std::vector<uint8_t> again = EncodeCallFrame(frame);
      Check(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()));
    }
  }
  Check(LowestFreeFd() == freeBefore);
  return 0;
}
