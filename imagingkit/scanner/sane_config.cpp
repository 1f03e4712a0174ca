/*
 * Builds the folder SANE takes its configuration from and points SANE_CONFIG_DIR at it.
 * EnsureSaneConfig leads: unless the variable already holds a value, it picks the default folder
 * and has WriteSaneConfigFolder write both files there, adding the backend names found in the
 * system's dll.conf. The variable is set only after both files are in place, so a failed write
 * leaves the environment as it was.
 */
#include "imagingkit/scanner/sane_config.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>


#include "platform/replacement_file.h"

namespace vd::scanner {
namespace {

namespace fs = std::filesystem;

// Two tester devices, 8-bit grey, whole-millimetre geometry; in feeder mode
// the tester's feeder empties after ten sheets.
constexpr const char* kTestConf =
    "number_of_devices 2\n"
    "mode Gray\n"
    "depth 8\n"
    "hand-scanner false\n"
    "three-pass false\n"
    "three-pass-order RGB\n"
    "resolution_min 1.0\n"
    "resolution_max 1200.0\n"
    "resolution_quant 1.0\n"
    "resolution 50.0\n"
    "test-picture \"Solid black\"\n"
    "invert-endianess false\n"
    "read-limit false\n"
    "read-limit-size 1\n"
    "read-delay false\n"
    "read-delay-duration 1000\n"
    "read-status-code \"Default\"\n"
    "fuzzy-parameters false\n"
    "ppl-loss 0\n"
    "non-blocking false\n"
    "select-fd false\n"
    "enable-test-options false\n"
    "geometry_min 0.0\n"
    "geometry_max 215.0\n"
    "geometry_quant 1.0\n"
    "tl_x 0.0\n"
    "tl_y 0.0\n"
    "br_x 80.0\n"
    "br_y 100.0\n";

// Longest dll.conf we read and longest backend name we copy from it.
constexpr std::uintmax_t kMaxSystemDllConfBytes = 64 * 1024;
constexpr std::size_t kMaxBackendName = 64;

// The names are copied into our dll.conf one to a line, so only 1 to 64 ASCII letters, digits, "_"
// and "-" pass: "net" does, "a/b" does not.
bool IsBackendName(const std::string& s) {
  if (s.empty() || s.size() > kMaxBackendName) return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// The backend names of the system's dll.conf; "#" starts a comment.
std::set<std::string> ReadSystemBackends(const fs::path& path) {
  // A set drops names listed twice and sorts them; the order of the system's file is not kept.
  std::set<std::string> names;
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  // A missing, unreadable or oversized file is no error: the set stays empty and only "test" gets
  // listed.
  if (ec || size > kMaxSystemDllConfBytes) return names;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string name;
    // Only the first word of a line counts, so "net # remote" gives "net", and a line that was all
    // comment gives nothing.
    if (words >> name && IsBackendName(name)) names.insert(name);
  }
  return names;
}

// Replaces `target` whole, so SANE never reads half a file.
bool ReplaceFile(const fs::path& target, const std::string& text, std::string& error) {
  if (platform::ReplaceFileContents(target, text) == platform::ReplaceStatus::kOk) return true;
  error = "cannot replace " + target.string();
  return false;
}

}  // namespace

bool WriteSaneConfigFolder(const fs::path& folder, const SaneConfigOptions& options,
                           std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) {
      error = "cannot create " + folder.string() + ": " + ec.message();
      return false;
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  std::string dll = "test\n";
  if (options.include_system_backends) {
    for (const auto& name : ReadSystemBackends(options.system_dll_conf)) {
      // "test" already stands on the first line and must not be listed twice.
      if (name != "test") dll += name + "\n";
    }
  }
  // dll.conf goes first; when it fails, test.conf is not tried and `error` tells of dll.conf.
  return ReplaceFile(folder / "dll.conf", dll, error) &&
         ReplaceFile(folder / "test.conf", kTestConf, error);
}

fs::path DefaultSaneConfigFolder() {
  // A variable that is set but empty counts as unset, here and for the ones below.
  if (const char* home = std::getenv("VORTADESK_HOME"); home && *home) {
    return fs::path(home) / "sane.d";
  }
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    return fs::path(xdg) / "vortadesk" / "sane.d";
  }
  const char* user_home = std::getenv("HOME");
  // Without HOME the path becomes relative to the working directory: "./.config/vortadesk/sane.d".
  return fs::path(user_home && *user_home ? user_home : ".") / ".config" / "vortadesk" / "sane.d";
}

bool EnsureSaneConfig(std::string& error) {
  if (const char* set = std::getenv("SANE_CONFIG_DIR"); set && *set) return true;
  const fs::path folder = DefaultSaneConfigFolder();
  SaneConfigOptions options;
  options.include_system_backends = true;
  if (!WriteSaneConfigFolder(folder, options, error)) return false;
  // The system's backends keep their own settings files in the system folder:
  // the trailing colon lets SANE look there after ours.
  const std::string value = folder.string() + ":";
  ::setenv("SANE_CONFIG_DIR", value.c_str(), 1);
  return true;
}

}  // namespace vd::scanner
