// Runs the Debian tools the tests check their files with (qpdf, pdfimages,
// tiffinfo, convert, ...) from an argument vector: no shell ever reads a
// path, so names with spaces or quotes need no care.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vd::test {

struct ToolRun {
  // The tool's exit status; 128 + the signal when a signal ended it; 127
  // when it could not be started at all.
  int exit_code = 127;
  std::string out;  // what it wrote to standard output (unless sent to a file)
  std::string err;  // what it wrote to standard error
  bool ok() const { return exit_code == 0; }
};

struct ToolOptions {
  std::filesystem::path cwd{};        // the tool's working folder; empty: the test's own
  std::filesystem::path stdout_file{};  // standard output goes to this file instead of `out`
  std::filesystem::path stdin_file{"/dev/null"};  // the tool reads its standard input from this file
};

// Runs args[0] (looked up in PATH) with the rest as its arguments and waits
// for it to end.
ToolRun RunTool(const std::vector<std::string>& args, const ToolOptions& options = {});

// RunTool for a tool that must succeed (making a fixture, checking a file):
// when it does not, the running test fails with the tool's error output.
bool RunToolChecked(const std::vector<std::string>& args, const ToolOptions& options = {});

// Whether an executable of that name is in PATH.
bool HaveTool(std::string_view name);

}  // namespace vd::test
