#include "vorta3/api/qt/vtapi_socket_watch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>

#include "vorta3/api/server/vtapi_server.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/scanner/scan_options.h"

namespace vorta3::api {

struct VtApiSocketWatch::Impl {
  std::unique_ptr<QSocketNotifier> notifier;
};

std::unique_ptr<VtApiSocketWatch> VtApiSocketWatch::Start(vd::platform::UniqueFd fd, QObject* owner,
                                                          std::function<void()> closeProgram) {
  CVtAPI& server = GetVtAPI();
  if (server.AttachClient(std::move(fd)) != AttachResult::kAttached) {
    WriteAppLog("/VORTAAPI: the descriptor is not a connected socket of this user");
    return nullptr;
  }
  server.SetAPIMode(true, 0);
  SetApiModeSource(&server);
  // The paper question of a client's scan goes to the client.
  SetClientPaperQuestion([](int text) {
    const char* question = GetLocalize().GetMessageText(text);
    return GetVtAPI().RequestMessageBox(1, question ? question : "");
  });
  server.SetIdleProc([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
  QPointer<QObject> guard(owner);
  server.SetClientEndedProc([guard, closeProgram] {
    if (guard) QMetaObject::invokeMethod(guard, closeProgram, Qt::QueuedConnection);
  });
  std::unique_ptr<VtApiSocketWatch> watch(new VtApiSocketWatch);
  watch->impl_ = std::make_unique<Impl>();
  watch->impl_->notifier = std::make_unique<QSocketNotifier>(server.ClientFd(), QSocketNotifier::Read);
  QSocketNotifier* notifier = watch->impl_->notifier.get();
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
    // Once the client is gone the watch has nothing left to read.
    if (!GetVtAPI().ServeClient(0)) notifier->setEnabled(false);
  });
  return watch;
}

VtApiSocketWatch::~VtApiSocketWatch() {
  if (impl_) impl_->notifier.reset();
  GetVtAPI().SetClientEndedProc({});
  GetVtAPI().SetIdleProc({});
  SetClientPaperQuestion({});
  GetVtAPI().DetachClient();
  GetVtAPI().ForgetApplication();
  GetVtAPI().ReleaseCurrentPage();
  SetApiModeSource(nullptr);
}

}  // namespace vorta3::api
