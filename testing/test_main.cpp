// The main() of every test program. Each program gets a home of its own under
// the build tree, so a test never reads or writes the developer's real profile,
// job files or temporary folder, and Qt draws off-screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/number_locale.h"
#include "testing/test_runs.h"

#ifndef VD_TEST_HOME
#error "VD_TEST_HOME must name the test program's private home folder"
#endif
#ifndef VD_TEST_LOCALES
#error "VD_TEST_LOCALES must name the folder of the locales the build made"
#endif

namespace {

// The one case this process runs when CTest started it for a single case
// (--gtest_filter=Suite.Case), else "all".
std::string CaseName() {
  const std::string filter = ::testing::GTEST_FLAG(filter);
  if (filter.empty() || filter.find_first_of("*?:-") != std::string::npos) return "all";
  std::string name = filter;
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

// The programs run in the locale of the environment (Qt sets it when it
// starts), and so do the tests: `LANG=de_DE.UTF-8` runs every case with a
// decimal comma. Where the machine has no such locale of its own, the one
// the build made is found through LOCPATH, by this process and the programs
// it starts.
void UseEnvironmentLocale() {
  if (locale_t system = ::newlocale(LC_ALL_MASK, vd::test::kDecimalCommaLocale, nullptr)) {
    ::freelocale(system);
  } else {
    std::string path = VD_TEST_LOCALES ":/usr/lib/locale";
    if (const char* given = std::getenv("LOCPATH"); given && *given) path = path + ":" + given;
    ::setenv("LOCPATH", path.c_str(), 1);
  }
  std::setlocale(LC_ALL, "");
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  ::testing::InitGoogleTest(&argc, argv);
  UseEnvironmentLocale();
  const fs::path home = VD_TEST_HOME;
  const auto use = [&](const char* name, const fs::path& dir) {
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv(name, dir.c_str(), 1);
  };
  // CTest runs the cases of a program side by side, each in a process of its
  // own, and two runs of one build may go on at once: every process gets a
  // profile, configuration, cache and runtime folder of its own, new on every
  // run, so what one case saves never shows up in another and a second run
  // never deletes the files of the first.
  vd::test::TestRun run(home, CaseName());
  const fs::path& own = run.Folder();
  use("VORTADESK_HOME", own / "config" / "vortadesk");
  use("XDG_CONFIG_HOME", own / "config");
  use("XDG_CACHE_HOME", own / "cache");
  use("XDG_DATA_HOME", own / "data");
  use("XDG_RUNTIME_DIR", run.RuntimeFolder());
  ::setenv("VD_TEST_HOME", home.c_str(), 1);  // short paths (socket links) go under it
  ::setenv("VD_TEST_RUN", own.c_str(), 1);    // vd::test::TestFolder() works under it
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("VD_SOURCE_DIR", VD_SOURCE_DIR, 1);
  ::setenv("VD_BINARY_DIR", VD_BINARY_DIR, 1);
  const int result = RUN_ALL_TESTS();
  run.Finish(result == 0);
  return result;
}
