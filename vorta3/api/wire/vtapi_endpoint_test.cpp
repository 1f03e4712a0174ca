#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "vorta3/api/wire/vtapi_endpoint.h"
#include "vorta3/api/wire/vtapi_wire_limits.h"

namespace vorta3::api {
namespace {

using vd::platform::UniqueFd;
using vd::platform::ipc::CallChannel;
using vd::platform::ipc::MakeCallSocketPair;

struct Ends {
  Ends() {
    UniqueFd a, b;
    EXPECT_TRUE(MakeCallSocketPair(a, b));
    server.emplace(*CallChannel::Adopt(std::move(a)));
    client.emplace(*CallChannel::Adopt(std::move(b)));
  }
  std::optional<VtEndpoint> server, client;
};

CallFrame Message(uint32_t number, int64_t w = 0, int64_t l = 0) {
  CallFrame f;
  f.message = number;
  f.wParam = w;
  f.lParam = l;
  return f;
}

// A request whose handler sends notifications back (which the client answers
// from inside its own waiting call) and posts a notice: the client sees the
// notifications, then its reply, and only then the post.
TEST(VtEndpointTest, NestedSendsAreServedAndPostsWaitForTheReply) {
  Ends ends;
  std::vector<std::string> seen;
  ends.client->SetHandler([&](CallFrame& f) -> int64_t {
    seen.push_back((f.kind == CallKind::kPost ? "post " : "send ") + std::to_string(f.message));
    if (f.message == 2) {
      // A request from inside a notification, served by the waiting server.
      int64_t inner = 0;
      EXPECT_EQ(ends.client->Call(Message(3), inner), IpcStatus::kOk);
      return inner + 1;
    }
    return 10;
  });
  std::thread server([&] {
    ends.server->SetHandler([&](CallFrame& f) -> int64_t {
      if (f.message == 3) return 41;
      ends.server->Post(Message(9));
      int64_t a = 0, b = 0;
      EXPECT_EQ(ends.server->Call(Message(1), a), IpcStatus::kOk);
      EXPECT_EQ(ends.server->Call(Message(2), b), IpcStatus::kOk);
      return a + b;
    });
    while (ends.server->ServePending(50) == IpcStatus::kOk) {
    }
  });
  int64_t result = 0;
  ASSERT_EQ(ends.client->Call(Message(100), result), IpcStatus::kOk);
  EXPECT_EQ(result, 10 + 42);
  EXPECT_EQ(seen, (std::vector<std::string>{"send 1", "send 2"})) << "the post has not overtaken the reply";
  ASSERT_EQ(ends.client->ServePending(1000), IpcStatus::kOk);
  EXPECT_EQ(seen.back(), "post 9");
  ends.client->Close();
  server.join();
}

TEST(VtEndpointTest, UnexpectedRepliesAndHangUpsEndTheConnection) {
  {
    CallFrame stray = Message(5);
    stray.kind = CallKind::kReply;
    stray.seq = 77;
    UniqueFd a, b;
    // A reply nobody waits for.
    ASSERT_TRUE(MakeCallSocketPair(a, b));
    auto raw = CallChannel::Adopt(std::move(b));
    VtEndpoint endpoint(*CallChannel::Adopt(std::move(a)));
    ASSERT_TRUE(raw->Send(stray));
    EXPECT_EQ(endpoint.ServePending(1000), IpcStatus::kBadFrame);
    EXPECT_TRUE(endpoint.closed());
  }
  {
    Ends ends;
    ends.server->Close();  // the server goes away before the client's call is answered
    int64_t result = 0;
    EXPECT_NE(ends.client->Call(Message(1), result), IpcStatus::kOk);
    EXPECT_EQ(result, -1);
  }
}

// A peer that answers each send with another send is stopped at the depth
// limit: the innermost gets -1 and the stack unwinds.
TEST(VtEndpointTest, EndlessNestingIsBounded) {
  Ends ends;
  int deepest = 0;
  auto recurse = [&](VtEndpoint& self) {
    return [&](CallFrame&) -> int64_t {
      deepest = std::max(deepest, self.depth());
      int64_t r = 0;
      self.Call(Message(1), r);
      return r;
    };
  };
  ends.server->SetHandler(recurse(*ends.server));
  ends.client->SetHandler(recurse(*ends.client));
  std::thread server([&] {
    while (ends.server->ServePending(50) == IpcStatus::kOk) {
    }
  });
  int64_t result = 0;
  EXPECT_EQ(ends.client->Call(Message(1), result), IpcStatus::kOk);
  EXPECT_EQ(result, -1);
  EXPECT_LE(deepest, kMaxCallDepth);
  ends.client->Close();
  server.join();
}

TEST(VtEndpointTest, WaitingSideStaysResponsiveAndTimesOut) {
  Ends ends;
  int idles = 0;
  ends.client->SetIdle([&] { ++idles; });
  int64_t result = 0;
  EXPECT_EQ(ends.client->Call(Message(1), result, 200), IpcStatus::kTimeout);
  EXPECT_GE(idles, 3) << "the waiting side looked after its windows";
}

}  // namespace
}  // namespace vorta3::api
