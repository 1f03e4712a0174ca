/*
 * Runs both directions of a connection over one channel, so a call waiting for its reply can
 * itself serve the peer's sends. Call and ServePending read frames and hand sends and posts to
 * Dispatch, which runs the handler and sends the reply. Two counters steer the order: waiting_ and
 * depth_ hold incoming posts in queuedPosts_, and depth_ holds outgoing ones in outbox_. Nothing
 * here locks, so one thread at a time must drive an endpoint.
 */
#include "vorta3/api/wire/vtapi_endpoint.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>

#include "vorta3/api/wire/vtapi_wire_limits.h"

namespace vorta3::api {

// Posts still queued in either direction are dropped undelivered. The flag is set first and turns
// repeated calls into no-ops.
void VtEndpoint::Close() {
  if (closed_) return;
  closed_ = true;
  ::shutdown(channel_.fd(), SHUT_RDWR);
  queuedPosts_.clear();
  outbox_.clear();
}

bool VtEndpoint::SendFrame(const CallFrame& frame) {
  Saw(true, frame);
  return channel_.Send(frame);
}

IpcStatus VtEndpoint::Call(CallFrame request, int64_t& result, int timeout_ms) {
  result = -1;
  if (closed_) return IpcStatus::kClosed;
  request.kind = CallKind::kSend;
  request.seq = nextSeq_++;
  if (!SendFrame(request)) {
    Close();
    return IpcStatus::kClosed;
  }
  ++waiting_;
  const auto start = std::chrono::steady_clock::now();
  IpcStatus status = IpcStatus::kTimeout;
  while (!closed_) {
    // Without an idle callback one receive may last the whole timeout, or for ever at -1. With
    // one, 200 ms is waited in slices of 20, and after 190 ms the last slice is 10.
    int slice = idle_ ? kWaitSliceMs : timeout_ms;
    if (timeout_ms >= 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      if (spent >= timeout_ms) break;
      const int left = static_cast<int>(timeout_ms - spent);
      slice = slice < 0 ? left : std::min(slice, left);
    }
    CallFrame frame;
    status = channel_.Receive(frame, slice);
    if (status == IpcStatus::kTimeout) {
      if (idle_) idle_();
      continue;
    }
    if (status != IpcStatus::kOk) {
      Close();
      break;
    }
    Saw(false, frame);
    if (frame.kind == CallKind::kReply) {
      // Calls nest strictly: the only reply that may come is the newest one's.
      if (frame.seq != request.seq) {
        Close();
        status = IpcStatus::kBadFrame;
        break;
      }
      result = frame.lParam;
      break;
    }
    status = Dispatch(frame);
    if (status != IpcStatus::kOk) break;
    // Serving a frame left kOk here; without the reset, running out of time at the top of the loop
    // would look like a received reply.
    status = IpcStatus::kTimeout;
  }
  --waiting_;
  if (closed_ && status == IpcStatus::kOk) status = IpcStatus::kClosed;
  return status;
}

bool VtEndpoint::Post(CallFrame frame) {
  if (closed_) return false;
  frame.kind = CallKind::kPost;
  frame.seq = 0;
  // Post handlers do not raise depth_, so a post made from one goes out at once, unless a send is
  // also being handled.
  if (depth_ > 0) {
    outbox_.push_back(std::move(frame));
    return true;
  }
  return SendFrame(frame);
}

IpcStatus VtEndpoint::Dispatch(CallFrame& frame) {
  if (frame.kind == CallKind::kPost) {
    if (waiting_ > 0 || depth_ > 0) {
      // The 257th undelivered post ends the connection. Call only adds to this queue; emptying it
      // is left to ServePending.
      if (queuedPosts_.size() >= kMaxQueuedPosts) {
        Close();
        return IpcStatus::kBadFrame;
      }
      queuedPosts_.push_back(std::move(frame));
      return IpcStatus::kOk;
    }
    if (handler_) handler_(frame);
    return IpcStatus::kOk;
  }
  if (frame.kind != CallKind::kSend) {
    Close();
    return IpcStatus::kBadFrame;
  }
  CallFrame reply;
  reply.kind = CallKind::kReply;
  reply.seq = frame.seq;
  reply.message = frame.message;
  // A send arriving with 16 already in progress is answered -1 without reaching the handler, and
  // the connection stays open.
  if (depth_ >= kMaxCallDepth) {
    reply.lParam = -1;
  } else {
    ++depth_;
    reply.lParam = handler_ ? handler_(frame) : 0;
    --depth_;
  }
  if (closed_) return IpcStatus::kClosed;
  if (!SendFrame(reply)) {
    Close();
    return IpcStatus::kClosed;
  }
  // Only the outermost reply releases the outbox: a post made at depth 2 also waits for the reply
  // at depth 1.
  if (depth_ == 0) FlushOutbox();
  return IpcStatus::kOk;
}

void VtEndpoint::FlushOutbox() {
  while (!outbox_.empty() && !closed_) {
    CallFrame frame = std::move(outbox_.front());
    outbox_.pop_front();
    if (!SendFrame(frame)) Close();
  }
}

void VtEndpoint::DeliverQueuedPosts() {
  while (!queuedPosts_.empty() && waiting_ == 0 && depth_ == 0 && !closed_) {
    CallFrame frame = std::move(queuedPosts_.front());
    queuedPosts_.pop_front();
    if (handler_) handler_(frame);
  }
}

IpcStatus VtEndpoint::ServePending(int timeout_ms) {
  if (closed_) return IpcStatus::kClosed;
  // Posts held back during an earlier call arrived before anything still on the channel, so they
  // go first.
  DeliverQueuedPosts();
  int wait = timeout_ms;
  for (;;) {
    CallFrame frame;
    const IpcStatus status = channel_.Receive(frame, wait);
    if (status == IpcStatus::kTimeout) break;
    if (status != IpcStatus::kOk) {
      Close();
      return status;
    }
    Saw(false, frame);
    if (frame.kind == CallKind::kReply) {
      // A reply nobody waits for: the peer does not keep to the protocol.
      Close();
      return IpcStatus::kBadFrame;
    }
    if (const IpcStatus s = Dispatch(frame); s != IpcStatus::kOk) return s;
    DeliverQueuedPosts();
    // Only the first receive waits; later rounds just drain what is already there.
    wait = 0;
  }
  if (closed_) return IpcStatus::kClosed;
  return IpcStatus::kOk;
}

}  // namespace vorta3::api
