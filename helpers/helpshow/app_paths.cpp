/*
 * Looks up and records the program's path in the profile store, where an empty value counts as no
 * registration for the lookup.
 */
#include "helpers/helpshow/app_paths.h"

#include <system_error>

#include "platform/profile.h"

namespace vd::helpshow {

namespace {

std::optional<std::string> NonEmpty(std::optional<std::string> path) {
  if (path && path->empty()) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::string> RegisteredProgram() {
  if (auto own = NonEmpty(platform::Profile::ForKeyTree(kAppPathsKeyTree).GetString(kAppPathsSection, kAppPathsValue)))
    return own;
  return NonEmpty(platform::Profile::ForMachineKeyTree(kAppPathsKeyTree).GetString(kAppPathsSection, kAppPathsValue));
}

bool RegisterProgramWhenMissing(const std::filesystem::path& program) {
  if (program.empty()) return false;
  const platform::Profile store = platform::Profile::ForKeyTree(kAppPathsKeyTree);
  if (const auto registered = store.GetString(kAppPathsSection, kAppPathsValue)) {
    std::error_code ec;
    // Equal text matches even when the file is missing. equivalent then catches links to the same
    // file, and an error from it counts as a different file.
    if (*registered == program.string() || std::filesystem::equivalent(*registered, program, ec)) return true;
  }
  // Reached also when another file is registered, which is then replaced.
  return store.SetString(kAppPathsSection, kAppPathsValue, program.string());
}

}  // namespace vd::helpshow
