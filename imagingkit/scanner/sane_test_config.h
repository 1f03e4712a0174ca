// Test helper: points SANE at a configuration folder of the test program's
// own (under its private home) that lists only the frontend-tester backend,
// so no test depends on the machine's scanners or on /etc/sane.d.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "imagingkit/scanner/sane_config.h"
#include "imagingkit/scanner/sane_session.h"

namespace vd::scanner::testing {

inline bool UseProjectSaneConfig() {
  const char* home = std::getenv("VORTADESK_HOME");
  if (!home || !*home) return false;
  const std::filesystem::path folder = std::filesystem::path(home) / "sane-tester.d";
  std::string error;
  if (!WriteSaneConfigFolder(folder, SaneConfigOptions{}, error)) return false;
  // No trailing colon: SANE reads this folder only.
  if (::setenv("SANE_CONFIG_DIR", folder.c_str(), 1) != 0) return false;
  // SANE stays started until the program ends, so the tester backend stays
  // mapped and what it leaks when its reader thread is cancelled can be told
  // apart from our own code by the leak checker.
  static auto* keep = new std::shared_ptr<SaneSession>();
  SANE_Status status = SANE_STATUS_GOOD;
  if (!*keep) *keep = SaneSession::Acquire(status);
  return static_cast<bool>(*keep);
}

// Puts the frontend tester's device back to the settings it starts with.
// The tester keeps what a test set (mode, depth, resolution, paper path and
// scan area, which page sizes set) until SANE ends, and SANE stays started
// for the whole program: without this a test sees what the one before it
// left.
inline bool ResetTester(const char* device = "test:0") {
  SANE_Status status = SANE_STATUS_INVAL;
  const std::shared_ptr<SaneSession> session = SaneSession::Acquire(status);
  if (!session) return false;
  const std::unique_ptr<SaneHandle> handle = SaneHandle::Open(session, device, status);
  if (!handle) return false;
  return handle->SetText("mode", "Gray") == SANE_STATUS_GOOD && handle->SetWord("depth", 8) == SANE_STATUS_GOOD &&
         handle->SetText("source", "Flatbed") == SANE_STATUS_GOOD &&
         handle->SetWord("resolution", SANE_FIX(50)) == SANE_STATUS_GOOD &&
         handle->SetWord("tl-x", SANE_FIX(0)) == SANE_STATUS_GOOD &&
         handle->SetWord("tl-y", SANE_FIX(0)) == SANE_STATUS_GOOD &&
         handle->SetWord("br-x", SANE_FIX(80)) == SANE_STATUS_GOOD &&
         handle->SetWord("br-y", SANE_FIX(100)) == SANE_STATUS_GOOD;
}

}  // namespace vd::scanner::testing
