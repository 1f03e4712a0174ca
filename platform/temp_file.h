// Unique temporary files and folders, created exclusively (never opened if
// the name exists already, never through a symbolic link). The one
// generator of temporary names in the suite.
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

// Creates a new folder named prefix + six random characters in `folder`,
// mode 0700, only this user's (mkdtemp). The prefix must not hold '/' or
// NUL. nullopt (errno set) when none can be made.
std::optional<std::filesystem::path> CreateTempFolder(const std::filesystem::path& folder,
                                                      std::string_view prefix);

// A folder made by CreateTempFolder, removed with all it holds when its
// owner goes.
class OwnedTempFolder {
 public:
  static std::optional<OwnedTempFolder> Create(const std::filesystem::path& folder, std::string_view prefix);
  OwnedTempFolder(OwnedTempFolder&& other) noexcept;
  OwnedTempFolder& operator=(OwnedTempFolder&& other) noexcept;
  ~OwnedTempFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit OwnedTempFolder(std::filesystem::path path) : path_(std::move(path)) {}
  void Remove() noexcept;

  std::filesystem::path path_;
};

}  // namespace vd::platform
