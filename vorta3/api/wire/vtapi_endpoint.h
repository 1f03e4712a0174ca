// One side of a client-API connection, with the semantics of window messages
// sent between processes. Call() sends a request and waits for its reply;
// while it waits it keeps serving the other side: a send that arrives is
// handled (possibly calling back in turn) and answered, a post is queued. So
// answers and notifications sent from inside a request arrive as a blocking
// message would, and a post (the server-ready notice) never overtakes a
// reply: posts reach the handler only when no call is waiting.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/ipc/ipc_call.h"

namespace vorta3::api {

using vd::platform::ipc::CallFrame;
using vd::platform::ipc::CallKind;
using vd::platform::ipc::IpcStatus;

class VtEndpoint {
 public:
  // Handles a send or a post from the peer; the result is the send's reply.
  using Handler = std::function<int64_t(CallFrame& frame)>;
  // Called while a call waits (the server keeps its windows painted).
  using Idle = std::function<void()>;

  explicit VtEndpoint(vd::platform::ipc::CallChannel channel) : channel_(std::move(channel)) {}

  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  void SetIdle(Idle idle) { idle_ = std::move(idle); }
  // Sees every frame that goes out (`out` true) or comes in, as it is on the wire.
  using Observer = std::function<void(bool out, const CallFrame& frame)>;
  void SetObserver(Observer observer) { observer_ = std::move(observer); }

  // Sends `request` and waits for its reply; `result` gets the reply's value.
  // kTimeout after `timeout_ms` without the reply (-1: no limit).
  IpcStatus Call(CallFrame request, int64_t& result, int timeout_ms = -1);
  // Sends without waiting. Inside a handler the post goes out after the
  // reply of the send being handled.
  bool Post(CallFrame frame);
  // Serves what has arrived (sends answered, posts delivered), waiting up to
  // `timeout_ms` for the first frame. kClosed once the peer is gone.
  IpcStatus ServePending(int timeout_ms);

  bool closed() const { return closed_; }
  int depth() const { return depth_; }
  // Calls waiting for their reply (they read the socket themselves).
  int waiting() const { return waiting_; }
  int fd() const { return channel_.fd(); }
  pid_t peer_pid() const { return channel_.peer_pid(); }
  // Ends the connection (the peer sees a hang-up).
  void Close();

 private:
  // Handles one frame that is not the awaited reply.
  IpcStatus Dispatch(CallFrame& frame);
  void DeliverQueuedPosts();
  void FlushOutbox();
  bool SendFrame(const CallFrame& frame);
  void Saw(bool out, const CallFrame& frame) {
    if (observer_) observer_(out, frame);
  }

  vd::platform::ipc::CallChannel channel_;
  Handler handler_;
  Idle idle_;
  Observer observer_;
  uint32_t nextSeq_ = 1;
  int depth_ = 0;     // sends being handled
  int waiting_ = 0;   // calls waiting for their reply
  bool closed_ = false;
  std::deque<CallFrame> queuedPosts_;
  std::deque<CallFrame> outbox_;
};

}  // namespace vorta3::api
