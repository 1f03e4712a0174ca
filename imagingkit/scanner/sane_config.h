// The program's own SANE configuration folder. SANE finds its backends
// through dll.conf in SANE_CONFIG_DIR; we write one that always lists the
// frontend-tester backend "test", so a machine without a scanner still has a
// scanner to scan from, and point SANE at it before the first sane_init.
#pragma once

#include <filesystem>
#include <string>

namespace vd::scanner {

struct SaneConfigOptions {
  // Also list the backends named by the system's own dll.conf (real
  // scanners). Tests leave this off so they never depend on the machine.
  bool include_system_backends = false;
  // Where the system's dll.conf is read from when the above is on.
  std::filesystem::path system_dll_conf = "/etc/sane.d/dll.conf";
};

// Writes dll.conf and test.conf into `folder` (created with mode 0700 when
// missing; existing files are replaced whole). Returns false with `error`
// set when the folder or a file cannot be written.
bool WriteSaneConfigFolder(const std::filesystem::path& folder, const SaneConfigOptions& options,
                           std::string& error);

// The folder the program uses: "$VORTADESK_HOME/sane.d", else
// "$XDG_CONFIG_HOME/vortadesk/sane.d", else "~/.config/vortadesk/sane.d".
std::filesystem::path DefaultSaneConfigFolder();

// Called once before SANE starts: when SANE_CONFIG_DIR is already set (by the
// user or a test) it is left alone; otherwise the default folder is written
// (with the system's backends) and SANE_CONFIG_DIR points at it. Returns
// false when the folder cannot be written (SANE then uses its own defaults).
bool EnsureSaneConfig(std::string& error);

}  // namespace vd::scanner
