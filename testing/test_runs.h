// The folder of one run of a test process. Runs of one build's tests may go
// on side by side (two `ctest` at once), so a run never works in a folder
// another live run has: its folder is named after the process,
// <home>/runs/<pid> (short: the case's folder inside it and the sockets of
// programs a case starts must fit their paths' limits), with a runtime
// folder <home>/rt/<pid>. The folder names its case in a file ".case". What
// earlier runs of the same case left behind, and the runtime folders of
// processes that are gone, are removed when a run starts; a run that passed
// removes its own folders when it ends, one that failed keeps them to be
// looked at.
#pragma once

#include <filesystem>
#include <string>

namespace vd::test {

class TestRun {
 public:
  TestRun(std::filesystem::path home, std::string case_name);
  TestRun(const TestRun&) = delete;
  TestRun& operator=(const TestRun&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  const std::filesystem::path& RuntimeFolder() const { return runtime_; }

  // Removes the run's folders when it passed.
  void Finish(bool passed);

 private:
  std::filesystem::path folder_, runtime_;
};

// Whether the process with that id is still there.
bool ProcessAlive(long pid);

}  // namespace vd::test
