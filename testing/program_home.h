// A home of its own for a program a test starts: a private runtime folder
// (lock and sockets) and a profile folder, set in the environment the
// program inherits. A socket's path must fit in 108 bytes and a case's
// folder is too deep for that, so the runtime folder is reached through a
// short link in the test program's home, one per process running a case.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/test_folder.h"

namespace vd::test {

class ProgramHome {
 public:
  ProgramHome() : home_(TestFolder()) {
    namespace fs = std::filesystem;
    for (const char* sub : {"run", "config"}) {
      fs::create_directories(home_ / sub);
      fs::permissions(home_ / sub, fs::perms::owner_all, fs::perm_options::replace);
    }
    link_ = fs::path(std::getenv("VD_TEST_HOME")) / "run" / std::to_string(::getpid());
    fs::create_directories(link_.parent_path());
    fs::remove(link_);
    fs::create_directory_symlink(home_ / "run", link_);
    ::setenv("XDG_RUNTIME_DIR", link_.c_str(), 1);
    ::setenv("VORTADESK_HOME", (home_ / "config").c_str(), 1);
  }
  ~ProgramHome() { std::filesystem::remove(link_); }
  ProgramHome(const ProgramHome&) = delete;
  ProgramHome& operator=(const ProgramHome&) = delete;

  const std::filesystem::path& home() const { return home_; }

 private:
  std::filesystem::path home_, link_;
};

}  // namespace vd::test
