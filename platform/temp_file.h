// Unique temporary files, created exclusively (never opened if the name
// exists already, never through a symbolic link). The one generator of
// temporary names in the suite.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/unique_fd.h"

namespace vd::platform {

struct TempFile {
  UniqueFd fd;                  // open for reading and writing
  std::filesystem::path path;   // folder / prefix + six random characters + suffix
};

// Creates a new empty file named prefix + six random letters and digits +
// suffix in `folder`, with `mode` less the umask. The prefix and suffix must
// not hold '/' or NUL. nullopt (errno set) when the folder is unusable or no
// free name is found.
std::optional<TempFile> CreateTempFile(const std::filesystem::path& folder,
                                       std::string_view prefix, std::string_view suffix = {},
                                       mode_t mode = 0600);

}  // namespace vd::platform
