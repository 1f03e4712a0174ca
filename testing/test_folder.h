// A private folder for the running test case. CTest runs every case in a
// process of its own, side by side with the others, so each case gets a
// folder named after it under the test program's home: cases and runs never
// share files, and what a failed case left behind is there to look at.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vd::test {

// The running case's folder: emptied on the first call in the case, the
// same folder on every later call. Called before any case runs (a suite's
// SetUpTestSuite), it is a folder of the suite and this process.
std::filesystem::path TestFolder();

// A folder for fixtures a suite makes once (in SetUpTestSuite) and its cases
// read: the folder TestFolder() gave at its first call in this process.
std::filesystem::path SuiteFolder();

// TestFolder() / name.
std::filesystem::path TestPath(std::string_view name);

// TestFolder() / name as an empty folder, emptied again on every call: for
// a table of cases that each start from nothing.
std::filesystem::path FreshFolder(std::string_view name);

// A new folder of its own inside TestFolder(), removed with everything in it
// when the owner goes: for tests that must see what a step left in a folder.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Dir() const { return dir_; }
  std::string Path(std::string_view name) const;
  // The names in the folder, sorted.
  std::vector<std::string> List() const;

 private:
  std::string dir_;
};

}  // namespace vd::test
