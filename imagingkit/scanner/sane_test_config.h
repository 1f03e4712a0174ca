// Test helper: points SANE at a configuration folder of the test program's
// own (under its private home) that lists only the frontend-tester backend,
// so no test depends on the machine's scanners or on /etc/sane.d.
#pragma once

#include <cstdlib>
#include <filesystem>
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

}  // namespace vd::scanner::testing
