// A folder of its own for a fuzz target that works on files: made on first
// use under the memory file system where there is one (the files are
// written, synced and read back on every input, which on a disk spent most
// of each input waiting on the sync), else under the temporary folder;
// removed with everything in it at exit.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vd::testing {

inline const std::filesystem::path& FuzzTempFolder(const char* name) {
  struct Folder {
    std::filesystem::path path;
    explicit Folder(const char* name) {
      std::error_code error;
      const std::filesystem::path memory = "/dev/shm";
      const std::filesystem::path parent =
          std::filesystem::is_directory(memory, error) && access(memory.c_str(), W_OK | X_OK) == 0
              ? memory
              : std::filesystem::temp_directory_path();
      std::string pattern = (parent / (std::string(name) + "-XXXXXX")).string();
      if (mkdtemp(pattern.data()) == nullptr) std::abort();
      path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder(name);
  return folder.path;
}

}  // namespace vd::testing
