// A folder of its own for a fuzz target that works on files: made on first
// use under the temporary folder, removed with everything in it at exit.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vd::testing {

inline const std::filesystem::path& FuzzTempFolder(const char* name) {
  struct Folder {
    std::filesystem::path path;
    explicit Folder(const char* name) {
      std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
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
