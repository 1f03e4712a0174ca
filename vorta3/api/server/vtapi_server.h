// The client-API server: the program-wide object that serves one client
// process over a private socket. The client sends requests (message numbers
// 0x8064-0x80E4 with their blocks); the server answers and notifies it by
// sending frames back from inside those requests, and hands it each scanned
// page. Everything runs on the user-interface thread: the socket is watched
// there, and the scan's yield callback serves the socket between strips.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "imagingkit/pixm.h"
#include "imagingkit/pixm_paint.h"
#include "platform/unique_fd.h"
#include "vorta3/api/protocol/vtapi_blocks.h"
#include "vorta3/api/server/vtapi_dialogs.h"
#include "vorta3/api/server/vtapi_process_watch.h"
#include "vorta3/api/wire/vtapi_endpoint.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/ocr/ocr_text.h"
#include "vorta3/services/pages/secret_text.h"
#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3 {
class CVorta3App;
class CScanRun;
class CScanSession;
class CPageManager;
}  // namespace vorta3

namespace vorta3::api {

class VtApiStepPort;

// The server's scan session serves the barcode collector and the stop
// notice while a client's scan runs; the program's own session afterwards.
class ActiveSession {
 public:
  explicit ActiveSession(CScanSession& mine);
  ~ActiveSession();
  ActiveSession(const ActiveSession&) = delete;
  ActiveSession& operator=(const ActiveSession&) = delete;

 private:
  CScanSession* previous_;
  CScanSession& mine_;
};

// One request as it arrived.
struct VtRequest {
  uint32_t message = 0;
  int64_t wParam = 0;
  int64_t lParam = 0;
  std::span<const uint8_t> payload;
};

// Why a descriptor handed to the server did not become its client.
enum class AttachResult { kAttached, kNotSocket, kOtherUser, kRefused };

class CVtAPI final : public ApiModeSource {
 public:
  CVtAPI();
  ~CVtAPI() override;
  CVtAPI(const CVtAPI&) = delete;
  CVtAPI& operator=(const CVtAPI&) = delete;

  // ---- binding ------------------------------------------------------------------
  // The descriptor of "/VORTAAPI<fd>" or an accepted connection: a connected
  // AF_UNIX seqpacket socket of this user, else refused (and closed). A new
  // client replaces the old one, whose connection ends first.
  AttachResult AttachClient(vd::platform::UniqueFd fd);
  // The descriptor to watch for frames (-1 without a client).
  int ClientFd() const;
  // Serves the frames that arrived (from the socket watcher). False once the
  // client is gone; the server then ends through the client-ended callback.
  // Inside a request, while the server waits in a window of its own, what
  // the client sends is served as a modal window would, and a hang-up ends
  // the connection: the request runs out without its client.
  bool ServeClient(int timeout_ms = 0);
  // The client's process ended (the client-ended callback, on the window
  // thread): true when the program may close now; false while a request
  // still runs, whose connection is ended so that it runs out, and whose
  // end reports the client's end again.
  bool LetClientGo();
  // What happens when the client ends: the program posts its own close.
  // Called on the window thread after a hang-up, or on the process watch's
  // thread when the client's process ended: it may only post.
  void SetClientEndedProc(std::function<void()> proc) { m_ClientEnded = std::move(proc); }
  // Keeps the windows alive while the server waits for the client.
  void SetIdleProc(std::function<void()> proc);
  // The windows shown over the client's window (the program's, with Qt);
  // without them nothing is shown and each counts as cancelled.
  void SetDialogs(IVtApiDialogs* dialogs) { m_pDialogs = dialogs; }
  IVtApiDialogs* Dialogs() const { return m_pDialogs; }
  // Drops the client (tests and shutdown).
  void DetachClient();
  // True while a request of the client is being served (its connection
  // cannot be replaced then).
  bool IsServingRequest() const;
  // The window entry requests pass through on their way to DispatchRequest
  // (the main frame's); unset, they go there directly.
  void SetRequestEntry(std::function<int64_t(const VtRequest&)> entry) { m_RequestEntry = std::move(entry); }

  // The application whose scan machinery the client's batches share (the
  // server keeps a run, session and page list of its own on it).
  void UseApplication(CVorta3App& app);
  void ForgetApplication();

  // ---- what the rest of the program asks ----------------------------------------------
  bool IsAPIMode() const override { return m_bAPIMode; }
  WindowRef GetHWND() const override;
  void SetAPIMode(bool on, int64_t window);
  void NotifyReady(int64_t serverWindow, int64_t logSetting);
  void NotifyError(int code);
  int RequestMessageBox(int code, std::string_view text);
  // "Load paper?" (text 589) to the client: 1 when it was loaded.
  static constexpr int kPaperQuestionText = 589;
  int AskClientForPaper();
  bool IsBusy() const { return m_bBusy; }
  // Records the last error, mapped to the wire codes; returns the kept value.
  int SetVortaError(int code);
  int GetLastError() const { return m_nLastError; }
  // The kit's yield callback during a scan for a client.
  int Yield();
  // A batch may go on into the file it writes: the client asked to scan on,
  // no page limit counts its pages and the output takes more pages.
  bool CanEditCurrentFile() const;

  // ---- the request entry (one table: vtapi_dispatch.cpp) -------------------------------
  int64_t DispatchRequest(const VtRequest& request);

  // ---- requests -------------------------------------------------------------------------
  int64_t SelectScanner(const VtRequest& r);
  int64_t ScannerSettings(const VtRequest& r);
  int64_t SetScanner(const VtRequest& r);
  int64_t SetWideChar(const VtRequest& r);
  int64_t OnStartPage(const VtRequest& r);
  int64_t OnScanMode(const VtRequest& r);
  int64_t MakeProfile(const VtRequest& r);
  int64_t SetParamUI(const VtRequest& r);
  int64_t SetParamLength(const VtRequest& r);
  int64_t GetParamLength(const VtRequest& r);
  int64_t SetParamLong(const VtRequest& r);
  int64_t GetParamLong(const VtRequest& r);
  int64_t SetParamString(const VtRequest& r);
  int64_t GetParamString(const VtRequest& r);
  int64_t GetParamType(const VtRequest& r);
  int64_t SetParamRational(const VtRequest& r);
  int64_t GetParamRational(const VtRequest& r);
  int64_t DrawImageEx(const VtRequest& r);
  int64_t SetHWND(const VtRequest& r);
  int64_t IsDiruroScanner(const VtRequest& r);
  int64_t OnReady(const VtRequest& r);
  int64_t ChoiceRequest(const VtRequest& r);
  int64_t ListRequest(const VtRequest& r);
  int64_t CapabilityRequest(const VtRequest& r);
  int64_t SettingRequest(const VtRequest& r);
  int64_t UnloadScanner(const VtRequest& r);
  int64_t DrvSend(const VtRequest& r);

  // ---- session values (read by tests and the program's services) ---------------------------
  const VtAPIScanInfo& ScanInfo() const { return m_ScanInfo; }
  ScanFileSetting m_ScanFileSetting;
  BarcodeOcrSetting m_BarcodeOcrSetting;
  KeikokuSettings m_KeikokuSettings;
  OCRSettings m_OCRSettings;
  int m_nPagesLeft = 0;
  // The pages of the client's current batch, and where the batch stands.
  const CPageManager* ClientPages() const { return m_pPages.get(); }
  const CScanRun* ClientRun() const { return m_pRun.get(); }
  // The page the last scan left (DrawImage paints it) until the next scan
  // or the end of the server.
  PIXM_PAGE m_CurrentPage = nullptr;
  void ReleaseCurrentPage();

 private:
  friend class VtBlockTransport;
  // Sends to the client and returns its answer; nullopt without a client.
  std::optional<int64_t> SendToClient(uint32_t message, int64_t wParam, int64_t lParam,
                                      std::span<const uint8_t> block = {},
                                      vd::platform::UniqueFd pixels = {});
  // An answer block handed over with its message; -1 without a client.
  int64_t SendBlock(uint32_t message, std::span<const uint8_t> block, int64_t status);
  void ClientEnded();

  // Parameters (vtapi_params.cpp).
  int SetServerLong(uint32_t id, int32_t value);
  int GetServerLong(uint32_t id, int32_t& value);
  int32_t GetScannerCondition();
  int SetServerText(uint32_t id, const std::string& text);
  int GetServerText(uint32_t id, std::string& text) const;
  int CheckDriverTag(uint32_t tag, int32_t value) const;

  // Scans (vtapi_session.cpp).
  int StartPage();
  int HandOverPage(PIXM_PAGE page, const std::string& file);
  int ShowDriverSettings();
  // Batches (vtapi_batch.cpp).
  bool CanScanMode(int mode) const;
  // The batch's output compression from the client's settings and the
  // scanner's image format.
  int GetOutputCompression() const;
  // Two output streams asked for and offered by the loaded scanner.
  bool MultiStreamActive() const;
  int ScanBatch(int mode);
  int SetUpBatch(int mode);
  // Modes 2-4: the run puts its pages into `file` of `pagesBefore` pages.
  void SetUpFileEdit(int mode, const std::string& file, int pagesBefore);
  // Modes 2-4 on a PDF file: how its pages are merged into `file`.
  void SetUpPdfEdit(int mode, const std::string& file, int pagesBefore);
  void SetUpDataLogs();
  bool HasPageLimit() const;
  // The split mode of the session's settings for the pipelines.
  int SplitMode() const;
  // The scan settings dialog between passes; true to scan on with what it
  // changed.
  bool AskScanOn();
  // The OCR the client set (parameters 89-95), for its scans.
  ClientOcr OcrOfClient() const;
  bool BeforeSheet();
  int PageStored(PIXM_PAGE page, const std::string& file);
  bool IsScanStopped() const;
  // Secures a finished PDF output file with the session's passwords.
  int SetPassword(const std::string& path);
  int DrawImage(int64_t window, int64_t option);
  // The current page fitted into the surface on the background colour
  // (server parameter 107); -4526 with no page.
  int PaintCurrentPage(PixSurface& surface, int64_t option);
  int MapScanResult(int raw) const;
  int ReadProfile();
  // Which scanner a session could not load and why, in the log and on the
  // program's error output.
  void TellScannerNotLoaded(int status);

  std::unique_ptr<VtEndpoint> m_pClient;
  VtProcessWatch m_Watch;
  std::unique_ptr<CPageManager> m_pPages;
  std::unique_ptr<CScanRun> m_pRun;
  std::unique_ptr<CScanSession> m_pSession;
  std::unique_ptr<VtApiStepPort> m_pPort;
  uint64_t m_nClientSerial = 0;  // which client a handed-over block belongs to
  std::function<void()> m_ClientEnded;
  std::function<void()> m_Idle;
  IVtApiDialogs* m_pDialogs = nullptr;
  std::function<int64_t(const VtRequest&)> m_RequestEntry;
  bool m_bAPIMode = false;
  // The program closes when a client in API mode ends (read by the process
  // watch's thread too).
  std::atomic<bool> m_bCloseWithClient{false};
  int64_t m_hClientWindow = 0;
  int64_t m_hServerWindow = 0;
  bool m_bBusy = false;
  bool m_bWideChar = false;
  int m_nLastError = 0;
  // How a batch's PDF pages go into their file (PdfEdit's mode and page).
  int m_nPdfEditMode = 1, m_nPdfEditPage = 0;
  int m_nScanCancel = 0;
  int m_nDirectedCancelToDriver = 0;
  bool m_bInYield = false;

  VtAPIScanInfo m_ScanInfo;  // its texts: only the profile path is kept here
  SharedSecret m_UserPassword, m_OwnerPassword;
  uint32_t m_dwPdfAuthority = 32;
  // Server parameters 105-108.
  int32_t m_nPreviewWindow = 0, m_nPreviewOption = 0, m_nBackground = 0xFFFFFF, m_nPixelTransfer = 1;
};

// The one server of the program.
CVtAPI& GetVtAPI();
// The kit's yield callback while the server scans.
int VtAPIYield();

}  // namespace vorta3::api
