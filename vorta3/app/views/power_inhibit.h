// Keeping the session from ending or sleeping while Vorta3 works, through
// logind's inhibitor locks on the system bus. A lock is a file descriptor
// that logind hands out; it holds while the descriptor is open. Without
// logind (containers, test machines) every request is a logged no-op.
#pragma once

#include <string>

namespace vorta3 {

// The error kept when logind cannot be reached (the old "not supported").
inline constexpr int kInhibitNotSupported = 50;

// One inhibitor lock; released when destroyed.
class CInhibitLock {
 public:
  CInhibitLock() = default;
  CInhibitLock(CInhibitLock&& other) noexcept;
  CInhibitLock& operator=(CInhibitLock&& other) noexcept;
  CInhibitLock(const CInhibitLock&) = delete;
  CInhibitLock& operator=(const CInhibitLock&) = delete;
  ~CInhibitLock();

  // `what`: "shutdown:sleep", "sleep:idle", ...; mode "block". False (and
  // no lock) when logind refuses or is absent.
  bool Take(const char* what, const std::string& why);
  void Release();
  bool held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// The block that keeps the session from shutting down or suspending while
// a scan runs, with the reason shown to the user.
class CShutdownBlock {
 public:
  // Replaces any block with one for `reason` (at most 511 characters);
  // 1 when set, 0 otherwise (the error is kept).
  int SetReason(const std::string& reason);
  void Clear();
  bool Active() const { return m_lock.held(); }
  const std::string& Reason() const { return m_reason; }
  int LastError() const { return m_dwLastError; }

 private:
  CInhibitLock m_lock;
  std::string m_reason;
  int m_dwLastError = 0;
};

// Keeps the machine awake for one command's run.
class CKeepAwake {
 public:
  CKeepAwake();
  bool held() const { return m_lock.held(); }

 private:
  CInhibitLock m_lock;
};

}  // namespace vorta3
