/*
 * Runs small real commands through RunTool, RunToolChecked and HaveTool and compares exit codes,
 * captured streams and files with exact expectations. The tests need sh, printf, cat, head and
 * true in PATH. Those that use files write them into a folder from TestFolder first.
 */
#include "testing/tool_run.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "testing/files.h"
#include "testing/test_folder.h"

namespace vd::test {
namespace {

TEST(RunTool, ReportsExitCodeAndBothStreams) {
  const ToolRun run = RunTool({"sh", "-c", "echo to-out; echo to-err >&2; exit 3"});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.out, "to-out\n");
  EXPECT_EQ(run.err, "to-err\n");
  EXPECT_FALSE(run.ok());
}

TEST(RunTool, ArgumentsReachTheToolUnsplitAndUnexpanded) {
  // printf repeats its format for each argument, so every bracket pair shows one argument as the
  // tool received it.
  const ToolRun run = RunTool({"printf", "[%s]", "a b", "'q'", "$HOME", "*"});
  ASSERT_TRUE(run.ok()) << run.err;
  EXPECT_EQ(run.out, "[a b]['q'][$HOME][*]");
}

TEST(RunTool, ToolsThatCannotStartOrDieAreNotSuccess) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
  } cases[] = {
      {{"vd-no-such-tool-anywhere"}, 127},
      {{"sh", "-c", "kill -9 $$"}, 128 + 9},
  };
  // The first argument labels a failing case.
  for (const Case& c : cases) EXPECT_EQ(RunTool(c.args).exit_code, c.exit_code) << c.args[0];
}

// Much more than a pipe holds on both streams: reading one stream to its end
// first would leave the tool blocked writing the other.
TEST(RunTool, LargeOutputOnBothStreamsDoesNotBlock) {
  // Standard output is written before and after standard error, so its total is 2 * 300000 =
  // 600000 bytes.
  const ToolRun run = RunTool({"sh", "-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2; "
                                           "head -c 300000 /dev/zero"});
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run.out.size(), 600000u);
  EXPECT_EQ(run.err.size(), 300000u);
}

TEST(RunTool, RunsInTheGivenFolderAndSendsOutputToAFile) {
  const auto dir = TestFolder();
  WriteFile(dir / "in name.txt", "content");
  // The relative name is found only if the tool really runs in dir; with output sent to a file,
  // nothing is wired to the out pipe.
  const ToolRun run = RunTool({"cat", "in name.txt"}, {.cwd = dir, .stdout_file = dir / "copy.txt"});
  ASSERT_TRUE(run.ok()) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile(dir / "copy.txt"), "content");
}

TEST(RunTool, ReadsStandardInputFromTheGivenFileOrNothing) {
  const auto dir = TestFolder();
  WriteFile(dir / "in name.txt", "given input");
  const ToolRun given = RunTool({"cat"}, {.stdin_file = dir / "in name.txt"});
  ASSERT_TRUE(given.ok()) << given.err;
  EXPECT_EQ(given.out, "given input");
  // The default input is /dev/null, so cat meets end of file at once instead of waiting on the
  // test's own input.
  const ToolRun none = RunTool({"cat"});
  ASSERT_TRUE(none.ok()) << none.err;
  EXPECT_EQ(none.out, "");
}

TEST(RunToolChecked, AFailingToolFailsTheTest) {
  EXPECT_TRUE(RunToolChecked({"true"}));
  bool result = true;
  // The macro catches the failure RunToolChecked adds and passes only if its message contains this
  // text, so the failure does not count against this test.
  EXPECT_NONFATAL_FAILURE(result = RunToolChecked({"sh", "-c", "echo why >&2; exit 4"}), "ended with 4:\nwhy");
  EXPECT_FALSE(result);
}

TEST(HaveTool, FindsExecutablesInPathOnly) {
  EXPECT_TRUE(HaveTool("sh"));
  EXPECT_FALSE(HaveTool("vd-no-such-tool-anywhere"));
}

}  // namespace
}  // namespace vd::test
