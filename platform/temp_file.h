// Unique temporary files, created exclusively (never opened if the name
// exists already, never through a symbolic link).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/unique_fd.h"

namespace vd::platform {

struct TempFile {
  UniqueFd fd;                  // open for reading and writing, mode 0600
  std::filesystem::path path;   // folder / prefix + six random characters + suffix
};

// Creates a new empty file named prefix + "XXXXXX" + suffix in `folder`
// (mkstemps-style). The prefix and suffix must not hold '/' or NUL.
// nullopt when the folder is unusable or no free name is found.
std::optional<TempFile> CreateTempFile(const std::filesystem::path& folder,
                                       std::string_view prefix, std::string_view suffix = {});

}  // namespace vd::platform
