/*
 * Keeps the system from shutting down or sleeping by holding logind inhibitor locks. A lock is a
 * file descriptor and lasts while that descriptor is open, so CInhibitLock owns one and closes it
 * when released, replaced or destroyed. The shutdown block and the keep-awake object both take
 * theirs through it.
 */
#include "vorta3/app/views/power_inhibit.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <optional>
#include <utility>

#include "platform/named_mutex.h"
#include "vorta3/app/shell/vorta3_app.h"
#include "vorta3/services/common/app_log.h"

namespace vorta3 {
namespace {

constexpr std::size_t kMaxReasonChars = 511;

}  // namespace

// The source is left with -1, so only one object closes the descriptor.
CInhibitLock::CInhibitLock(CInhibitLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

CInhibitLock& CInhibitLock::operator=(CInhibitLock&& other) noexcept {
  if (this != &other) {
    // The lock held so far is closed first, or its descriptor would leak when overwritten.
    Release();
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

CInhibitLock::~CInhibitLock() { Release(); }

void CInhibitLock::Release() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

// Lets go of the old lock before asking for a new one, so after a failure nothing is held.
bool CInhibitLock::Take(const char* what, const std::string& why) {
  Release();
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    WriteAppLogS("Inhibit %s: no system bus, nothing held", what);
    return false;
  }
  QDBusInterface logind("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                        bus);
  const QDBusReply<QDBusUnixFileDescriptor> reply =
      logind.call("Inhibit", QString::fromLatin1(what), QString::fromLatin1(kAppTitle),
                  QString::fromStdString(why), QStringLiteral("block"));
  if (!reply.isValid() || !reply.value().isValid()) {
    WriteAppLogS("Inhibit %s: logind refused or is absent, nothing held", what);
    return false;
  }
  // The reply's descriptor closes with it: keep a copy of our own.
  m_fd = ::dup(reply.value().fileDescriptor());
  // A failed dup gives -1, which counts as no lock.
  return m_fd >= 0;
}

int CShutdownBlock::SetReason(const std::string& reason) {
  // One setter at a time across the program's processes.
  auto mutex = vd::platform::NamedMutex::Open("ShutdownBlockMutex");
  std::optional<vd::platform::NamedMutexLock> hold;
  // Without the mutex the reason is still set, just not in turn with other processes.
  if (mutex) hold.emplace(*mutex);
  Clear();
  std::string text = reason.substr(0, kMaxReasonChars);
  if (!m_lock.Take("shutdown:sleep", text)) {
    m_dwLastError = kInhibitNotSupported;
    return 0;
  }
  // Stored only once the lock is held, so a refused request leaves the reason empty.
  m_reason = std::move(text);
  return 1;
}

void CShutdownBlock::Clear() {
  m_lock.Release();
  m_reason.clear();
}

// The result is not looked at: without logind the object simply holds nothing.
CKeepAwake::CKeepAwake() { m_lock.Take("sleep:idle", kAppTitle); }

}  // namespace vorta3
