// The server's connection to its client: binding a socket, serving its
// frames, sending answers and notifications back, and the blocks handed over
// with them (the cross-process half of CRemoteBuffer).
#include <fcntl.h>

#include <cerrno>
#include <map>
#include <utility>
#include <vector>

#include "platform/ipc/sealed_block.h"
#include "vorta3/api/server/vtapi_server.h"
#include "vorta3/api/server/vtapi_step_port.h"
#include "vorta3/app/scan/pipeline/scan_session.h"
#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/scanner/scan_options.h"

namespace vorta3::api {

using vd::platform::UniqueFd;
using vd::platform::ipc::AdoptError;
using vd::platform::ipc::CallChannel;

// Blocks written for the client wait here until the message that announces
// them goes out; the client maps them during that message only, and the
// server lets go of them when the CRemoteBuffer that wrote them ends.
class VtBlockTransport final : public RemoteBufferTransport {
 public:
  std::uintptr_t Deliver(std::uintptr_t target, const std::vector<std::uint8_t>& data, bool,
                         int& error) override {
    if (target == 0 || target != GetVtAPI().m_nClientSerial || !GetVtAPI().m_pClient) {
      error = ESRCH;
      return 0;
    }
    Pending block;
    if (data.size() <= VTAPI_INLINE_BLOCK_MAX) {
      block.bytes = data;
    } else {
      block.fd = vd::platform::ipc::MakeSealedBlock(data);
      if (!block.fd) {
        error = ENOMEM;
        return 0;
      }
    }
    const std::uintptr_t ref = next_++;
    blocks_.emplace(ref, std::move(block));
    return ref;
  }
  void Release(std::uintptr_t, std::uintptr_t remote) override { blocks_.erase(remote); }

  // The frame part of a block: its bytes inline, or a duplicate of its memfd.
  bool Take(std::uintptr_t ref, std::vector<uint8_t>& bytes, UniqueFd& fd) {
    const auto it = blocks_.find(ref);
    if (it == blocks_.end()) return false;
    if (it->second.fd) {
      fd.Reset(::fcntl(it->second.fd.Get(), F_DUPFD_CLOEXEC, 0));
      return fd.Valid();
    }
    bytes = it->second.bytes;
    return true;
  }

 private:
  struct Pending {
    std::vector<uint8_t> bytes;
    UniqueFd fd;
  };
  std::map<std::uintptr_t, Pending> blocks_;
  std::uintptr_t next_ = 1;
};

namespace {
VtBlockTransport& Transport() {
  static VtBlockTransport transport;
  return transport;
}
}  // namespace

CVtAPI& GetVtAPI() {
  static CVtAPI server;
  return server;
}

CVtAPI::CVtAPI() {
  SetRemoteBufferTransport(&Transport());
  SetClientFileEditable([this] { return CanEditCurrentFile(); });
}

CVtAPI::~CVtAPI() {
  SetClientFileEditable({});
  SetRemoteBufferTransport(nullptr);
  DetachClient();
  ForgetApplication();
}

AttachResult CVtAPI::AttachClient(UniqueFd fd) {
  AdoptError error = AdoptError::kNone;
  auto channel = CallChannel::Adopt(std::move(fd), &error);
  if (!channel) {
    WriteAppLog("CVtAPI::AttachClient refused");
    if (error == AdoptError::kOtherUser) return AttachResult::kOtherUser;
    return error == AdoptError::kNotSocket ? AttachResult::kNotSocket : AttachResult::kRefused;
  }
  // One client at a time: the old connection ends before the new one is served.
  DetachClient();
  // The scan of the client before ended with it: a cancel it gave (or its
  // last error) is none of the new client's, whose first yield is asked
  // afresh. What it set (text mode, server parameters) stays, as for one
  // client connecting again.
  m_nLastError = 0;
  m_nScanCancel = 0;
  m_nDirectedCancelToDriver = 0;
  m_pClient = std::make_unique<VtEndpoint>(std::move(*channel));
  ++m_nClientSerial;
  // The client's process is watched too: a child of it may hold its end of
  // the socket after it ended.
  m_Watch.Start(m_pClient->peer_pid(), [this] {
    if (m_bCloseWithClient && m_ClientEnded) m_ClientEnded();
  });
  m_pClient->SetHandler([this](CallFrame& frame) -> int64_t {
    if (frame.kind == CallKind::kPost) return 0;
    const VtRequest request{frame.message, frame.wParam, frame.lParam, frame.payload};
    return m_RequestEntry ? m_RequestEntry(request) : DispatchRequest(request);
  });
  if (m_Idle) m_pClient->SetIdle(m_Idle);
  return AttachResult::kAttached;
}

void CVtAPI::SetIdleProc(std::function<void()> proc) {
  m_Idle = std::move(proc);
  if (m_pClient) m_pClient->SetIdle(m_Idle);
}

void CVtAPI::DetachClient() {
  m_Watch.Stop();
  if (m_pClient) m_pClient->Close();
  m_pClient.reset();
  SetAPIMode(false, 0);
}

bool CVtAPI::IsServingRequest() const { return m_pClient && m_pClient->depth() > 0; }

int CVtAPI::ClientFd() const { return m_pClient ? m_pClient->fd() : -1; }

bool CVtAPI::ServeClient(int timeout_ms) {
  if (!m_pClient) return false;
  // A call waiting for its reply reads the socket itself.
  if (m_pClient->waiting() > 0) return !m_pClient->closed();
  if (m_pClient->depth() > 0) {
    // A request runs and the server waits in a window of its own (a
    // question the client left to the user). Without this the hang-up of a
    // client that went away meanwhile would never be read: the window would
    // wait for nobody and the watch would wake without end.
    if (m_pClient->ServePending(0) == IpcStatus::kOk && !m_pClient->closed()) return true;
    WriteAppLog("CVtAPI client ended inside a request");
    if (m_bCloseWithClient && m_ClientEnded) m_ClientEnded();
    return false;
  }
  if (m_pClient->ServePending(timeout_ms) == IpcStatus::kOk && !m_pClient->closed()) return true;
  ClientEnded();
  return false;
}

bool CVtAPI::LetClientGo() {
  if (!IsServingRequest()) return true;
  // Nothing more goes to the client and nothing waits for it; once the
  // request has run out, the watch sees the closed connection.
  m_pClient->Close();
  return false;
}

void CVtAPI::ClientEnded() {
  WriteAppLog("CVtAPI client ended");
  // Only a client that switched API mode on takes the program with it.
  const bool close = m_bCloseWithClient;
  DetachClient();
  // The close is posted by the program; never a blocking call from here.
  if (close && m_ClientEnded) m_ClientEnded();
}

// The client's window belongs to another program: what the program's
// windows take as their owner stands in for it, never its number.
WindowRef CVtAPI::GetHWND() const { return m_bAPIMode && m_pDialogs ? m_pDialogs->Owner(m_hClientWindow) : nullptr; }

std::optional<int64_t> CVtAPI::SendToClient(uint32_t message, int64_t wParam, int64_t lParam,
                                            std::span<const uint8_t> block, UniqueFd pixels) {
  if (!m_pClient || m_pClient->closed()) return std::nullopt;
  CallFrame frame;
  frame.message = message;
  frame.wParam = wParam;
  frame.lParam = lParam;
  frame.payload.assign(block.begin(), block.end());
  if (pixels) frame.fds.push_back(std::move(pixels));
  int64_t answer = 0;
  if (m_pClient->Call(std::move(frame), answer) != IpcStatus::kOk) {
    // The client is gone mid-request: what the request does next sees no
    // client; the connection is dropped once the request returns.
    return std::nullopt;
  }
  return answer;
}

int64_t CVtAPI::SendBlock(uint32_t message, std::span<const uint8_t> block, int64_t status) {
  if (!m_pClient || !m_bAPIMode) return -1;
  CRemoteBuffer remote(true);
  const std::uintptr_t ref = remote.Write(m_nClientSerial, block.data(), block.size());
  std::vector<uint8_t> bytes;
  UniqueFd fd;
  if (ref == 0 || !Transport().Take(ref, bytes, fd)) return -1;
  const auto answer = fd ? SendToClient(message, 0, status, {}, std::move(fd)) : SendToClient(message, 0, status, bytes);
  return answer.value_or(-1);
}

void CVtAPI::SetAPIMode(bool on, int64_t window) {
  m_bAPIMode = on;
  m_hClientWindow = window;
  m_bCloseWithClient = on;
  // A client's PDF files open with the session's passwords, never a prompt.
  g_PdfAccess.SetPromptEnabled(!on);
}

void CVtAPI::NotifyReady(int64_t serverWindow, int64_t logSetting) {
  m_hServerWindow = serverWindow;
  if (!m_pClient) return;
  CallFrame frame;
  frame.message = WM_VTAPI_SERVER_READY;
  frame.wParam = serverWindow;
  frame.lParam = logSetting;
  m_pClient->Post(std::move(frame));
}

void CVtAPI::NotifyError(int code) { SendToClient(WM_VTAPI_NOTIFY_ERROR, code == -8010 ? 1 : 0, 0); }

int CVtAPI::RequestMessageBox(int code, std::string_view text) {
  switch (code) {
    case 1:
    case 2: {
      const int64_t answer = SendToClient(WM_VTAPI_MESSAGE_BOX, code, 0).value_or(0);
      if (answer != 0) return static_cast<int>(answer);
      // The client declined to decide: the server asks the user itself.
      return GetMessageBoxPort().Show(GetHWND(), text, "", MB_YESNO) == IDYES ? 1 : -1;
    }
    case 3: {
      const std::vector<uint8_t> block = EncodeStringBlock(text, m_bWideChar);
      CRemoteBuffer remote(true);
      const std::uintptr_t ref = remote.Write(m_nClientSerial, block.data(), block.size());
      std::vector<uint8_t> bytes;
      UniqueFd fd;
      if (ref == 0 || !Transport().Take(ref, bytes, fd)) return 0;
      // The text travels as the frame's block; lParam names it as present.
      return static_cast<int>(SendToClient(WM_VTAPI_MESSAGE_BOX, code, 1, bytes).value_or(0));
    }
    case 4: return static_cast<int>(SendToClient(WM_VTAPI_MESSAGE_BOX, code, 0).value_or(0));
    default: return 0;
  }
}

int CVtAPI::AskClientForPaper() {
  const char* question = GetLocalize().GetMessageText(kPaperQuestionText);
  return RequestMessageBox(1, question ? question : "");
}

int CVtAPI::SetVortaError(int code) {
  WriteAppLog(("CVtAPI::SetVortaError=" + std::to_string(code)).c_str());
  // The kit's write error is an output file failure to a client, as the
  // program's own are.
  if (code == -8011 || code == -8009 || code == -8008 || code == -8001 || (code >= -1009 && code <= -1001) ||
      code == PIX_ERR_WRITE)
    code = -4505;
  else if (code == -8007) code = -4018;
  else if (code == -8003) code = -4526;
  else if (code == -8002) code = -4500;
  const uint32_t bits = static_cast<uint32_t>(code);
  // Kit statuses carry their error code in the upper 16 bits; a value whose
  // upper half is all ones is a code already.
  const int kept = (bits >> 16) == 0xFFFF ? static_cast<int16_t>(bits & 0xFFFF) : static_cast<int16_t>(bits >> 16);
  m_nLastError = kept;
  return kept;
}

int CVtAPI::Yield() {
  // Requests that arrived meanwhile are served first (a request sent from
  // inside the yield notification itself is refused by the busy rule).
  if (m_pClient && !m_bInYield) {
    m_bInYield = true;
    m_pClient->ServePending(0);
    m_bInYield = false;
  }
  // A stop asked for inside the scan machinery is a cancel too.
  if (m_pSession && m_pSession->StopRequested()) m_nScanCancel = -1;
  if (m_nScanCancel != 0 && m_nDirectedCancelToDriver == 0) {
    m_nDirectedCancelToDriver = 1;
    WriteAppLog("VtAPIYield g_VtAPI.m_nDirectedCancelToDriver = true g_VtAPI.m_nScanCancel");
    return -4526;
  }
  const int64_t answer = SendToClient(WM_VTAPI_NOTIFY_BATCH_YIELD, 0, 0).value_or(1);
  if (answer != 0 && m_nDirectedCancelToDriver == 0) {
    m_nDirectedCancelToDriver = 1;
    WriteAppLog("VtAPIYield g_VtAPI.m_nDirectedCancelToDriver = true g_VtAPI.NotifyBatchYield()");
    return -4526;
  }
  return 0;
}

int VtAPIYield() { return GetVtAPI().Yield(); }

}  // namespace vorta3::api
