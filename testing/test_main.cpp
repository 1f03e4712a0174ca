// The main() of every test program. Each program gets a home of its own under
// the build tree, so a test never reads or writes the developer's real profile,
// job files or temporary folder, and Qt draws off-screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef VD_TEST_HOME
#error "VD_TEST_HOME must name the test program's private home folder"
#endif

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path home = VD_TEST_HOME;
  const auto use = [&](const char* name, const fs::path& dir) {
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv(name, dir.c_str(), 1);
  };
  use("VORTADESK_HOME", home / "config" / "vortadesk");
  use("XDG_CONFIG_HOME", home / "config");
  use("XDG_CACHE_HOME", home / "cache");
  use("XDG_DATA_HOME", home / "data");
  use("XDG_RUNTIME_DIR", home / "run");
  ::setenv("VD_TEST_HOME", home.c_str(), 1);  // vd::test::TestFolder() works under it
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("VD_SOURCE_DIR", VD_SOURCE_DIR, 1);
  ::setenv("VD_BINARY_DIR", VD_BINARY_DIR, 1);

  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
