/*
 * Keeps one viewer host and one window-module loader for the process behind a shared mutex, and
 * runs the loader when a host is asked for and none is set.
 */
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
  {
    std::lock_guard<std::mutex> hold(HostLock());
    if (Host()) return Host();
  }
  PdfLoadWindowModule();  // outside the lock: the module installs its host
  std::lock_guard<std::mutex> hold(HostLock());
  return Host();
}

namespace {

std::function<void()>& Loader() {
  static std::function<void()> loader;
  return loader;
}

}  // namespace

void PdfSetWindowModuleLoader(std::function<void()> loader) {
  std::lock_guard<std::mutex> hold(HostLock());
  Loader() = std::move(loader);
}

void PdfLoadWindowModule() {
  static std::once_flag once;
  // The one run is spent even when no loader is set yet, so PdfSetWindowModuleLoader has to come
  // first. Threads arriving meanwhile wait here until the load ends.
  std::call_once(once, [] {
    std::function<void()> loader;
    {
      std::lock_guard<std::mutex> hold(HostLock());
      loader = Loader();
    }
    if (loader) loader();
  });
}

}  // namespace folvex::com
