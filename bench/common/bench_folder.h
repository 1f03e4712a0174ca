// A folder of the benchmark's own for one run, with the program's profile,
// data and private runtime folders in it and set in the environment; gone
// again when the benchmark ends. VD_BENCH_FOLDER picks the file system (a
// tmpfs shows what the disk and the writers' syncs cost); /var/tmp by default.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vd::bench {

inline std::filesystem::path BenchFolder(const std::string& stem) {
  namespace fs = std::filesystem;
  static const fs::path root = [&] {
    const char* base = std::getenv("VD_BENCH_FOLDER");
    const fs::path r = fs::path(base ? base : "/var/tmp") / (stem + "-" + std::to_string(::getpid()));
    for (const char* sub : {"home", "data", "run"}) fs::create_directories(r / sub);
    fs::permissions(r / "run", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("VORTADESK_HOME", (r / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (r / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (r / "run").c_str(), 1);
    return r;
  }();
  static const struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{root};
  return root;
}

}  // namespace vd::bench
