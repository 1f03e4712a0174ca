/*
 * Checks when the test folders are emptied and when they are kept, by leaving files behind and
 * asking for the folder again.
 */
#include "testing/test_folder.h"

#include <gtest/gtest.h>

#include "testing/files.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

// A rerun of a case must not see the files of the run before.
TEST(TestFolder, IsEmptiedOnceAndKeptForTheRestOfTheCase) {
  const fs::path dir = TestFolder();
  EXPECT_NE(dir.string().find("TestFolder.IsEmptiedOnceAndKeptForTheRestOfTheCase"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir));
  WriteFile(TestPath("kept"), "x");
  // TestPath and this line both call TestFolder() again, and neither call may empty the folder.
  EXPECT_EQ(TestFolder(), dir);
  EXPECT_EQ(ReadFile(dir / "kept"), "x");
}

// Makes its fixture before any case is current, so SuiteFolder() settles on a folder named after
// the suite and the process.
class SuiteFolderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WriteFile(SuiteFolder() / "fixture", "made once"); }
};

// The suite's fixtures stay where the suite made them, apart from the case's
// own folder.
TEST_F(SuiteFolderTest, KeepsWhatTheSuiteMadeBeforeTheCase) {
  // TestFolder() now follows the running case, while SuiteFolder() keeps its first answer.
  EXPECT_NE(SuiteFolder(), TestFolder());
  EXPECT_EQ(ReadFile(SuiteFolder() / "fixture"), "made once");
  EXPECT_EQ(SuiteFolder(), SuiteFolder());
}

TEST(FreshFolder, IsEmptyOnEveryCallAndLeavesTheRestAlone) {
  WriteFile(TestPath("kept"), "x");
  WriteFile(FreshFolder("case") / "left", "y");
  // The second call has to remove "left" but not "kept", which lies one level up.
  const fs::path again = FreshFolder("case");
  EXPECT_TRUE(fs::is_empty(again));
  EXPECT_EQ(ReadFile(TestPath("kept")), "x");
}

TEST(ScratchFolder, ListsWhatIsLeftAndGoesWithItsOwner) {
  std::string dir;
  {
    ScratchFolder a, b;
    EXPECT_NE(a.Dir(), b.Dir());
    WriteFile(a.Path("z"), "1");
    // Written after "z", so the expected order comes from List() sorting.
    WriteFile(a.Path("a"), "2");
    EXPECT_EQ(a.List(), (std::vector<std::string>{"a", "z"}));
    EXPECT_TRUE(b.List().empty());
    dir = a.Dir();
  }
  EXPECT_FALSE(fs::exists(dir));
}

TEST(Files, ReadingAMissingFileGivesNothing) {
  // Neither reader tells a missing file from an empty one.
  EXPECT_EQ(ReadFile(TestPath("missing")), "");
  EXPECT_TRUE(ReadBytes(TestPath("missing")).empty());
}

}  // namespace
}  // namespace vd::test
