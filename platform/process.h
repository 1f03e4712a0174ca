// Starting another program with an argument vector, never through a shell,
// so names that hold blanks, quotes, dashes or "$(...)" reach it unchanged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vd::platform {

struct ProgramResult {
  // 0 when the program ran; else the errno of the failed start or wait.
  int startError = 0;
  // The exit code; -1 when the program ended by a signal or never ran.
  int exitCode = -1;
  // Standard output when asked for, cut at kMaxProgramOutputBytes.
  std::string output;

  bool Succeeded() const { return startError == 0 && exitCode == 0; }
};

// The program found by name in the folders of PATH (a name holding "/" is
// taken as it stands): the absolute path of an executable file, or nullopt.
std::optional<std::filesystem::path> FindProgram(const std::string& name);

// Runs argv[0] (looked up through FindProgram) with the arguments of `argv`,
// standard input from /dev/null, and waits for it to end. Standard output is
// kept when `keepOutput` is set, else it goes where ours goes.
ProgramResult RunProgram(const std::vector<std::string>& argv, bool keepOutput);

}  // namespace vd::platform
