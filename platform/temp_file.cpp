#include "platform/temp_file.h"

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>
#include <string>

#include "platform/limits.h"

namespace vd::platform {

std::optional<TempFile> CreateTempFile(const std::filesystem::path& folder,
                                       std::string_view prefix, std::string_view suffix) {
  if (folder.empty()) return std::nullopt;
  for (std::string_view part : {prefix, suffix}) {
    if (part.find('/') != std::string_view::npos || part.find('\0') != std::string_view::npos)
      return std::nullopt;
  }
  for (int attempt = 0; attempt < kMaxTempNameAttempts; ++attempt) {
    std::string pattern = (folder / std::string(prefix)).string();
    pattern += "XXXXXX";
    pattern += suffix;
    const int fd = ::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd >= 0) return TempFile{UniqueFd(fd), std::filesystem::path(pattern)};
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vd::platform
