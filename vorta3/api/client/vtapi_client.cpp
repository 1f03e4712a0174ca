// The client library: the C entry points over one endpoint. Incoming blocks
// are decoded into the C records the notification procedure receives; their
// texts and pixels live until the procedure returns.
#include "vorta3/api/client/vtapi_client.h"

#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipc/ipc_socket.h"
#include "platform/ipc/sealed_block.h"
#include "platform/paths.h"
#include "vorta3/api/protocol/vtapi_blocks.h"
#include "vorta3/api/wire/vtapi_endpoint.h"
#include "vorta3/api/wire/vtapi_wire_limits.h"

extern char** environ;

using vd::platform::UniqueFd;
using vd::platform::ipc::CallChannel;
using vd::platform::ipc::MappedBlock;
using namespace vorta3::api;

// The object behind the opaque C handle. Call sends requests; the endpoint passes incoming frames
// to Handle, which decodes them and calls the notification procedure. The endpoint's callbacks
// hold this object's address, so it must not move while the endpoint lives.
struct VtApiClient {
  std::unique_ptr<VtEndpoint> endpoint;
  VtNotifyProc notify = nullptr;
  void* user = nullptr;
  // Set only by VtApiSpawn; 0 means there is no process for VtApiClose to wait for.
  pid_t child = 0;
  std::FILE* transcript = nullptr;
  // Changes only after the server has answered the switching request with 0, so page and question
  // texts are read in the form the server agreed to.
  bool wide = false;  // the text form this client asked the server for
  // The windows the client offers the server to paint, by their numbers.
  struct Window {
    uint32_t width = 0, height = 0;
    VtPaintProc paint = nullptr;
    void* user = nullptr;
  };
  // Every entry has a paint procedure, because VtApiSetWindow erases the window when given none;
  // PaintWindow relies on this.
  std::map<intptr_t, Window> windows;

  void Record(bool out, const CallFrame& f) {
    if (!transcript) return;
    const char* direction = out ? "out" : "in ";
    std::fprintf(transcript, "%s kind=%u seq=%u msg=0x%04X w=%lld l=%lld payload=%zu fds=%zu\n", direction,
                 static_cast<unsigned>(f.kind), f.seq, f.message, static_cast<long long>(f.wParam),
                 static_cast<long long>(f.lParam), f.payload.size(), f.fds.size());
    // Flushed after each line, so the lines so far are in the file even if the program ends
    // abruptly.
    std::fflush(transcript);
  }

  intptr_t Notify(uint32_t message, intptr_t w, intptr_t l) { return notify ? notify(user, message, w, l) : 0; }

  // Decodes the frame's block for the procedure and calls it.
  int64_t Handle(CallFrame& f) {
    // The message number alone decides how a payload is read: tag and choice answers become a
    // VtTagInfo, lists a VtListInfo. One that arrives without a block falls through to the last
    // line, with its plain wParam.
    const bool tagAnswer = f.message == WM_VTAPI_GET_PARAM_LONG || f.message == WM_VTAPI_GET_PARAM_STRING ||
                           f.message == WM_VTAPI_GET_PARAM_RATIONAL ||
                           (f.message >= WM_VTAPI_CHOICE_GET_COUNT && f.message <= WM_VTAPI_CHOICE_GET_FLAGS);
    const bool list = f.message >= WM_VTAPI_GET_ALL_IMAGE_TYPE_LIST && f.message <= WM_VTAPI_GET_ALL_DROPOUT_LIST;
    // A block bigger than a frame comes as a sealed memfd instead.
    std::optional<MappedBlock> mapped;
    std::span<const uint8_t> block = f.payload;
    // The descriptor is used only when the frame itself carries no bytes. The block is then a view
    // into mapped, which therefore has to live until the procedure has returned.
    if ((tagAnswer || list) && block.empty() && !f.fds.empty()) {
      struct stat info {};
      if (::fstat(f.fds[0].Get(), &info) == 0 && info.st_size > 0)
        mapped = MappedBlock::Map(f.fds[0].Get(), static_cast<std::size_t>(info.st_size));
      if (mapped) block = mapped->bytes();
    }
    if (tagAnswer && !block.empty()) {
      TagInfo info;
      // A block that does not decode is answered with -1 and the procedure is never called.
      if (DecodeTagInfoAnswer(block, info) != BlockError::kNone) return -1;
      // The record borrows its text from info, so both must outlive the Notify call; the same
      // holds for entries and c in the list case below.
      VtTagInfo c{info.dwSize, info.dwTagID, info.lValue, info.nIndex, info.text->c_str(), info.lNum, info.lDenom};
      return Notify(f.message, reinterpret_cast<intptr_t>(&c), static_cast<intptr_t>(f.lParam));
    }
    if (list && !block.empty()) {
      std::vector<ListEntry> entries;
      uint32_t size = 0;
      if (!DecodeListInfo(block, entries, size)) return -1;
      std::vector<VtListEntry> c;
      // The string pointers stay good because entries is no longer changed. The length counts
      // bytes, without the ending zero.
      for (const ListEntry& e : entries) c.push_back({e.num, static_cast<uint32_t>(e.text.size()), e.text.c_str()});
      VtListInfo listInfo{static_cast<int32_t>(c.size()), size, c.data()};
      return Notify(f.message, reinterpret_cast<intptr_t>(&listInfo), static_cast<intptr_t>(f.lParam));
    }
    if (f.message == WM_VTAPI_NOTIFY_IMAGE) return HandleImage(f);
    if (f.message == WM_VTAPI_WINDOW_SIZE) return WindowSize(static_cast<intptr_t>(f.wParam));
    if (f.message == WM_VTAPI_PAINT_WINDOW) return PaintWindow(f);
    if (f.message == WM_VTAPI_MESSAGE_BOX && f.wParam == 3) {
      // A question block of any other size is answered with 0, and the procedure does not hear of
      // it.
      if (f.payload.size() != VTAPI_STRING_BLOCK_BYTES) return 0;
        const std::string text = ReadTextArea(f.payload, wide);
      return Notify(f.message, 3, reinterpret_cast<intptr_t>(text.c_str()));
    }
    return Notify(f.message, static_cast<intptr_t>(f.wParam), static_cast<intptr_t>(f.lParam));
  }

  // Builds the page record out of borrowed memory: block points into the frame, texts into the
  // local header and pixels into the mapping. All three end with this call. A header that does not
  // decode is answered with 0 without a notification.
  int64_t HandleImage(CallFrame& f) {
    ImageHeader header;
    if (!DecodeImageHeader(f.payload, wide, header)) return 0;
    VtImageHeader c{};
    c.width = header.width;
    c.height = header.height;
    c.bytesPerRow = header.bytesPerRow;
    c.samples = header.samples;
    c.bits = header.bits;
    c.dpi = header.dpi;
    c.feederSide = header.feederSide;
    c.block = f.payload.data();
    std::optional<MappedBlock> pixels;
    if (header.hasPixels && !f.fds.empty()) {
      // Multiplied in 64 bits, because a 32-bit product would wrap: 65536 bytes per row times
      // 65536 rows would come out as 0. The descriptor's file must hold at least this many bytes.
      const uint64_t size = static_cast<uint64_t>(header.bytesPerRow) * header.height;
      struct stat info {};
      if (::fstat(f.fds[0].Get(), &info) == 0 && static_cast<uint64_t>(info.st_size) >= size && info.st_size > 0)
        pixels = MappedBlock::Map(f.fds[0].Get(), static_cast<std::size_t>(info.st_size));
      // Here pixels were announced and a descriptor came, but it is too small or cannot be mapped,
      // so the page is not passed on. A page without pixels or without a descriptor does go on,
      // with pixels NULL.
      if (!pixels) return 0;
      c.pixels = pixels->bytes().data();
      // This is the size of the whole mapping, which may exceed bytesPerRow * height.
      c.pixelBytes = pixels->bytes().size();
    }
    for (int i = 0; i < 4; ++i) c.texts[i] = header.texts[i].c_str();
    return Notify(f.message, reinterpret_cast<intptr_t>(&c), static_cast<intptr_t>(f.lParam));
  }

  // Packs both sides into one result, the width in the upper 32 bits: 800 by 600 gives 800 * 2^32
  // + 600. An unknown window gives -1.
  int64_t WindowSize(intptr_t window) const {
    const auto it = windows.find(window);
    if (it == windows.end()) return -1;
    return static_cast<int64_t>((uint64_t{it->second.width} << 32) | it->second.height);
  }

  // The server's bitmap for one of our windows, read only during the paint.
  int64_t PaintWindow(CallFrame& f) {
    const auto it = windows.find(static_cast<intptr_t>(f.wParam));
    BitmapHeader header;
    // A window that is not offered, a bad header or any number of descriptors but one is answered
    // with -1, the same as not painted.
    if (it == windows.end() || !DecodeBitmapHeader(f.payload, header) || f.fds.size() != 1) return -1;
    const std::optional<MappedBlock> pixels = MappedBlock::Map(f.fds[0].Get(), static_cast<std::size_t>(header.PixelBytes()));
    if (!pixels) return -1;
    const VtBitmap bitmap{header.width, header.height, header.bytesPerRow, pixels->bytes().data()};
    return it->second.paint(it->second.user, it->first, &bitmap);
  }

  // Sends one request and waits for its result. A closed endpoint or a failed call gives
  // VTAPI_ERR_NO_CLIENT; otherwise the server's own result is returned unchanged.
  intptr_t Call(uint32_t message, intptr_t w, intptr_t l, std::vector<uint8_t> payload) {
    if (!endpoint || endpoint->closed()) return VTAPI_ERR_NO_CLIENT;
    CallFrame f;
    f.message = message;
    f.wParam = w;
    f.lParam = l;
    f.payload = std::move(payload);
    int64_t result = 0;
    if (endpoint->Call(std::move(f), result) != IpcStatus::kOk) return VTAPI_ERR_NO_CLIENT;
    // The texts of pages and questions come in the form asked for.
    if (message == WM_VTAPI_SET_WIDE_CHAR && result == 0) wide = w != 0;
    return static_cast<intptr_t>(result);
  }
};

namespace {

// Shared last step of the three ways to connect: takes over the descriptor, builds the client and
// ties the endpoint to it. Returns null when the descriptor cannot be adopted as a channel.
VtApiClient* Make(UniqueFd fd, VtNotifyProc notify, void* user) {
  auto channel = CallChannel::Adopt(std::move(fd));
  if (!channel) return nullptr;
  auto client = std::make_unique<VtApiClient>();
  client->notify = notify;
  client->user = user;
  client->endpoint = std::make_unique<VtEndpoint>(std::move(*channel));
  // The callbacks need a plain pointer. It stays valid after release(), which gives up ownership
  // but leaves the object where it is.
  VtApiClient* raw = client.get();
  client->endpoint->SetHandler([raw](CallFrame& f) { return raw->Handle(f); });
  client->endpoint->SetObserver([raw](bool out, const CallFrame& f) { raw->Record(out, f); });
  return client.release();
}

// Keeps NULL apart from an empty text: NULL becomes an absent value.
std::optional<std::string> Text(const char* text) {
  if (!text) return std::nullopt;
  return std::string(text);
}

}  // namespace

extern "C" {

// Owns fd from the call on, so the caller must not close it, even when NULL comes back. Exceptions
// are caught here and in the other connecting functions because they must not pass into C callers.
VtApiClient* VtApiAdopt(int fd, VtNotifyProc notify, void* user) {
  try {
    return Make(UniqueFd(fd), notify, user);
  } catch (...) {
    return nullptr;
  }
}

VtApiClient* VtApiConnect(const char* socket, VtNotifyProc notify, void* user) {
  try {
    std::filesystem::path path;
    if (socket) {
      path = socket;
    } else {
      const auto folder = vd::platform::PrivateTempFolder();
      if (!folder) return nullptr;
      path = *folder / VTAPI_SOCKET_NAME;
    }
    // The socket's owner must be this user; the server checks us likewise.
    auto connection = vd::platform::ipc::IpcConnection::Connect(path);
    if (!connection) return nullptr;
    // The connection object keeps its own descriptor and goes at the end of this block; the
    // duplicate refers to the same socket and lives on in the client.
    UniqueFd fd(::fcntl(connection->fd(), F_DUPFD_CLOEXEC, 0));
    if (!fd) return nullptr;
    return Make(std::move(fd), notify, user);
  } catch (...) {
    return nullptr;
  }
}

VtApiClient* VtApiSpawn(const char* program, const char* const* arguments, VtNotifyProc notify, void* user) {
  try {
    UniqueFd mine, theirs;
    if (!program || !vd::platform::ipc::MakeCallSocketPair(mine, theirs)) return nullptr;
    // The server's end is inherited under its own number.
    const int inherited = ::fcntl(theirs.Get(), F_DUPFD, 3);
    if (inherited < 0) return nullptr;
    UniqueFd keep(inherited);
    // The copy made with F_DUPFD has no close-on-exec flag, so the server inherits it, and the
    // lower bound 3 keeps it off the standard streams. Descriptor 7 gives the argument
    // "/VORTAAPI7".
    std::vector<std::string> args = {program, "/VORTAAPI" + std::to_string(inherited)};
    for (const char* const* a = arguments; a && *a; ++a) args.emplace_back(*a);
    std::vector<char*> argv;
    // A second loop, because argv points into the strings of args, which may move while args still
    // grows.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, program, nullptr, nullptr, argv.data(), environ) != 0) return nullptr;
    // The parent must not keep the server's end, or the server's exit would not show as a closed
    // socket. This copy goes now, theirs on return.
    keep.Reset();
    VtApiClient* client = Make(std::move(mine), notify, user);
    // Without a client nobody would own the started process, so it is ended and reaped here.
    if (!client) {
      ::kill(child, SIGTERM);
      ::waitpid(child, nullptr, 0);
      return nullptr;
    }
    client->child = child;
    return client;
  } catch (...) {
    return nullptr;
  }
}

// The endpoint closes first, so that a spawned server can see the connection end; the wait after
// it lasts until that process exits. The transcript closes after the endpoint, since the observer
// writes to it.
void VtApiClose(VtApiClient* client) {
  if (!client) return;
  if (client->endpoint) client->endpoint->Close();
  if (client->child > 0) ::waitpid(client->child, nullptr, 0);
  if (client->transcript) std::fclose(client->transcript);
  delete client;
}

int VtApiIsConnected(const VtApiClient* client) { return client && client->endpoint && !client->endpoint->closed(); }

int VtApiServe(VtApiClient* client, int timeout_ms) {
  if (!VtApiIsConnected(client)) return -1;
  return client->endpoint->ServePending(timeout_ms) == IpcStatus::kOk ? 0 : -1;
}

int VtApiSetWindow(VtApiClient* client, intptr_t window, uint32_t width, uint32_t height, VtPaintProc paint,
                   void* user) {
  if (!client || window == 0) return -1;
  // Withdrawing a window that was never offered also succeeds.
  if (!paint) {
    client->windows.erase(window);
    return 0;
  }
  // The side limit alone is not enough: 16384 by 16384 at 4 bytes a pixel is 1 GiB, past the 256
  // MiB allowed, while 8192 by 8192 just fits. The 64-bit product cannot wrap.
  if (width == 0 || height == 0 || width > kMaxWindowSide || height > kMaxWindowSide ||
      uint64_t{width} * height * 4 > kMaxWindowBitmapBytes)
    return -1;
  try {
    // Replaces an earlier offer under the same number; inserting a new one may run out of memory.
    client->windows[window] = {width, height, paint, user};
  } catch (...) {
    return -1;
  }
  return 0;
}

int VtApiSetTranscript(VtApiClient* client, const char* path) {
  if (!client) return -1;
  // The old file is closed before the new one is tried, so a failed open leaves the transcript
  // off.
  if (client->transcript) std::fclose(client->transcript);
  client->transcript = nullptr;
  if (!path || !*path) return 0;
  // Mode "a" keeps earlier lines and "e" keeps the file out of programs started later.
  client->transcript = std::fopen(path, "ae");
  return client->transcript ? 0 : -1;
}

intptr_t VtSendMessage(VtApiClient* client, uint32_t message, intptr_t wParam, intptr_t lParam) {
  return client ? client->Call(message, wParam, lParam, {}) : VTAPI_ERR_NO_CLIENT;
}

// Copies the record and its text before sending, so the caller's memory is needed only during the
// call. A NULL record gives the same code as a missing client.
intptr_t VtSendTagInfo(VtApiClient* client, uint32_t message, const VtTagInfo* info) {
  if (!client || !info) return VTAPI_ERR_NO_CLIENT;
  TagInfo tag;
  tag.dwSize = info->dwSize;
  tag.dwTagID = info->dwTagID;
  tag.lValue = info->lValue;
  tag.nIndex = info->nIndex;
  tag.text = Text(info->lpText);
  tag.lNum = info->lNum;
  tag.lDenom = info->lDenom;
  return client->Call(message, 0, 0, EncodeTagInfoRequest(tag));
}

// Texts left NULL are passed to the encoder as absent. dwSize goes out as the caller set it, not
// worked out here.
intptr_t VtSendScanInfo(VtApiClient* client, const VtScanInfo* info) {
  if (!client || !info) return VTAPI_ERR_NO_CLIENT;
  VtAPIScanInfo block;
  block.dwSize = info->dwSize;
  block.bOverWrite = info->bOverWrite;
  block.bScanContinue = info->bScanContinue;
  block.bShowDriver = info->bShowDriver;
  block.nStartPage = info->nStartPage;
  block.szProfile = Text(info->szProfile);
  block.szUserPassword = Text(info->szUserPassword);
  block.szOwnerPassword = Text(info->szOwnerPassword);
  block.dwAuthorityFlags = info->dwAuthorityFlags;
  block.dwCallbackFunc = info->dwCallbackFunc;
  block.dwParam1 = info->dwParam1;
  block.lMaxScanPages = info->lMaxScanPages;
  return client->Call(WM_VTAPI_READY, 0, 0, EncodeScanInfoRequest(block));
}

intptr_t VtSendText(VtApiClient* client, uint32_t message, const char* text) {
  if (!client) return VTAPI_ERR_NO_CLIENT;
  // NULL sends a request with no payload at all, instead of an encoded text.
  return client->Call(message, 0, 0, text ? EncodeTextRequest(text) : std::vector<uint8_t>{});
}

intptr_t VtSendListRequest(VtApiClient* client, uint32_t message, uint32_t dwSize) {
  return client ? client->Call(message, 0, 0, EncodeListRequest(dwSize)) : VTAPI_ERR_NO_CLIENT;
}

intptr_t VtSendDropOut(VtApiClient* client, const VtDropOutInfo* info) {
  if (!client || !info) return VTAPI_ERR_NO_CLIENT;
  return client->Call(WM_VTAPI_SET_DROPOUT, 0, 0, EncodeDropOutRequest({info->dwSize, info->code, info->lRGB, info->lRange}));
}

intptr_t VtSendRaw(VtApiClient* client, uint32_t message, intptr_t wParam, intptr_t lParam, const void* payload,
                   size_t size) {
  if (!client) return VTAPI_ERR_NO_CLIENT;
  const auto* bytes = static_cast<const uint8_t*>(payload);
  // A NULL payload counts as zero bytes, whatever size says.
  return client->Call(message, wParam, lParam, std::vector<uint8_t>(bytes, bytes + (bytes ? size : 0)));
}

}  // extern "C"
