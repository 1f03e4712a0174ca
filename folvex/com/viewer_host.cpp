#include "folvex/com/viewer_host.h"

#include <mutex>

namespace folvex::com {
namespace {

std::mutex& HostLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<PdfViewerHost>& Host() {
  static std::shared_ptr<PdfViewerHost> host;
  return host;
}

}  // namespace

void PdfSetViewerHost(std::shared_ptr<PdfViewerHost> host) {
  std::lock_guard<std::mutex> hold(HostLock());
  Host() = std::move(host);
}

std::shared_ptr<PdfViewerHost> PdfViewerHostInstalled() {
  std::lock_guard<std::mutex> hold(HostLock());
  return Host();
}

}  // namespace folvex::com
