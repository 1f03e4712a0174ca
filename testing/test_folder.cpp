/*
 * Gives tests their folders on disk, each path built from the running case's name under the folder
 * of this run. TestFolder() is the base: the other functions and ScratchFolder all go through it,
 * so whichever is called first in a case does the emptying. Function-local statics hold what was
 * emptied and which folder is the suite's, so both last as long as the process.
 */
#include "testing/test_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace vd::test {

namespace {

namespace fs = std::filesystem;

std::string CaseName() {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  std::string name;
  if (const ::testing::TestInfo* info = unit.current_test_info()) {
    name = std::string(info->test_suite_name()) + "." + info->name();
  } else {
    // Processes of the same suite run side by side: the process keeps them apart.
    const ::testing::TestSuite* suite = unit.current_test_suite();
    name = std::string(suite ? suite->name() : "no-suite") + ".process-" + std::to_string(::getpid());
  }
  // Parameterized tests have slashes in their names, which would otherwise become nested folders.
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

// test_main.cpp names the folder of this run, which holds the cases'
// folders; a program without it (a tool linking the library) works in
// GoogleTest's temporary folder.
fs::path CasesFolder() {
  if (const char* run = std::getenv("VD_TEST_RUN"); run && *run) return run;
  if (const char* home = std::getenv("VD_TEST_HOME"); home && *home) return fs::path(home) / "work";
  return fs::path(::testing::TempDir()) / "work";
}

}  // namespace

fs::path TestFolder() {
  static std::string emptied_for;
  const std::string name = CaseName();
  const fs::path dir = CasesFolder() / name;
  // Only the last name is remembered. Moving from suite setup to a case changes the name, which
  // empties the case's folder and leaves the suite's alone; a name that returns after another is
  // emptied again.
  if (emptied_for != name) {
    fs::remove_all(dir);
    emptied_for = name;
  }
  fs::create_directories(dir);
  return dir;
}

fs::path SuiteFolder() {
  // Fixed by the first call, so that call belongs in SetUpTestSuite; made inside a case, it would
  // give that case's folder.
  static const fs::path dir = TestFolder();
  return dir;
}

fs::path TestPath(std::string_view name) { return TestFolder() / name; }

fs::path FreshFolder(std::string_view name) {
  const fs::path dir = TestPath(name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

ScratchFolder::ScratchFolder() {
  // mkdtemp replaces the X's in place, so it needs a writable buffer, which then holds the real
  // name.
  std::string pattern = (TestFolder() / "scratch-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder in " + pattern);
  dir_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload reports a failed removal without throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string ScratchFolder::Path(std::string_view name) const { return dir_ + "/" + std::string(name); }

std::vector<std::string> ScratchFolder::List() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vd::test
