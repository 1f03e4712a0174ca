#include "vorta3/api/qt/vtapi_socket_watch.h"

#include <fcntl.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <optional>

#include "platform/ipc/ipc_socket.h"
#include "vorta3/api/qt/vtapi_client_dialogs.h"
#include "vorta3/api/server/vtapi_server.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/scanner/scan_options.h"

namespace vorta3::api {

using vd::platform::UniqueFd;
using vd::platform::ipc::AcceptResult;
using vd::platform::ipc::IpcConnection;
using vd::platform::ipc::IpcServer;

namespace {

// How many modal windows, one inside the other, are ended at most.
constexpr int kMaxModalWindows = 16;

void EndModalWindows() {
  for (int i = 0; i < kMaxModalWindows; ++i) {
    QWidget* window = QApplication::activeModalWidget();
    if (!window) return;
    if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
    else window->close();
  }
}

}  // namespace

struct VtApiSocketWatch::Impl {
  VtApiClientDialogs dialogs;
  std::optional<IpcServer> listener;
  std::unique_ptr<QSocketNotifier> accepting;
  std::unique_ptr<QSocketNotifier> client;
};

void VtApiSocketWatch::Prepare(QObject* owner, std::function<void()> closeProgram) {
  impl_ = std::make_unique<Impl>();
  CVtAPI& server = GetVtAPI();
  SetApiModeSource(&server);
  server.SetDialogs(&impl_->dialogs);
  // The paper question of a client's scan goes to the client.
  SetClientPaperQuestion([](int) { return GetVtAPI().AskClientForPaper(); });
  server.SetIdleProc([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
  QPointer<QObject> guard(owner);
  server.SetClientEndedProc([guard, closeProgram = std::move(closeProgram)] {
    if (!guard) return;
    QMetaObject::invokeMethod(guard, [closeProgram] {
      // Windows the program shows while its client is gone wait for nobody.
      EndModalWindows();
      // A request still on the stack runs out first; its end comes back here.
      if (GetVtAPI().LetClientGo()) closeProgram();
    }, Qt::QueuedConnection);
  });
}

// The attached client's socket, served as frames arrive.
void VtApiSocketWatch::WatchClient() {
  impl_->client = std::make_unique<QSocketNotifier>(GetVtAPI().ClientFd(), QSocketNotifier::Read);
  QSocketNotifier* notifier = impl_->client.get();
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
    // Once the client is gone the watch has nothing left to read.
    if (!GetVtAPI().ServeClient(0)) notifier->setEnabled(false);
  });
}

std::unique_ptr<VtApiSocketWatch> VtApiSocketWatch::Start(UniqueFd fd, QObject* owner,
                                                          std::function<void()> closeProgram) {
  CVtAPI& server = GetVtAPI();
  if (server.AttachClient(std::move(fd)) != AttachResult::kAttached) {
    WriteAppLog("/VORTAAPI: the descriptor is not a connected socket of this user");
    return nullptr;
  }
  server.SetAPIMode(true, 0);
  std::unique_ptr<VtApiSocketWatch> watch(new VtApiSocketWatch);
  watch->Prepare(owner, std::move(closeProgram));
  watch->WatchClient();
  return watch;
}

std::unique_ptr<VtApiSocketWatch> VtApiSocketWatch::Listen(const std::filesystem::path& socket, QObject* owner,
                                                           std::function<void()> closeProgram) {
  auto listener = IpcServer::Listen(socket);
  if (!listener) {
    WriteAppLogS("CVtAPI: no client socket at %s", socket.c_str());
    return nullptr;
  }
  std::unique_ptr<VtApiSocketWatch> watch(new VtApiSocketWatch);
  watch->Prepare(owner, std::move(closeProgram));
  watch->impl_->listener.emplace(std::move(*listener));
  watch->impl_->accepting = std::make_unique<QSocketNotifier>(watch->impl_->listener->fd(), QSocketNotifier::Read);
  VtApiSocketWatch* self = watch.get();
  QObject::connect(self->impl_->accepting.get(), &QSocketNotifier::activated, self->impl_->accepting.get(), [self] {
    std::optional<IpcConnection> connection;
    while (self->impl_->listener->Accept(connection) == AcceptResult::kAccepted) {
      // The server keeps a descriptor of its own; the accepted one closes
      // with `connection`.
      UniqueFd fd(::fcntl(connection->fd(), F_DUPFD_CLOEXEC, 0));
      connection.reset();
      // The connection in the middle of a request stays: the newcomer is
      // turned away. Otherwise a new client ends the old one's first.
      if (GetVtAPI().IsServingRequest()) {
        WriteAppLog("CVtAPI: a client connected while a request runs; refused");
        continue;
      }
      self->impl_->client.reset();
      if (GetVtAPI().AttachClient(std::move(fd)) == AttachResult::kAttached) self->WatchClient();
    }
  });
  return watch;
}

VtApiSocketWatch::~VtApiSocketWatch() {
  if (impl_) {
    impl_->client.reset();
    impl_->accepting.reset();
  }
  GetVtAPI().SetRequestEntry({});
  GetVtAPI().SetDialogs(nullptr);
  GetVtAPI().SetClientEndedProc({});
  GetVtAPI().SetIdleProc({});
  SetClientPaperQuestion({});
  GetVtAPI().DetachClient();
  GetVtAPI().ForgetApplication();
  GetVtAPI().ReleaseCurrentPage();
  SetApiModeSource(nullptr);
}

}  // namespace vorta3::api
