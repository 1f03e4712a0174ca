/*
 * Tests the wildcard matcher on its own and then the numbering search on real folders. The file
 * cases run from a table, one folder setup per row, while the folder test adds entries step by
 * step and watches the highest number change.
 */
#include "testing/files.h"
#include "testing/test_folder.h"
#include "vorta3/services/pages/find_highest_number.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>


namespace vorta3 {

using vorta3::pages::MatchesWildcard;

namespace {

namespace fs = std::filesystem;

// Square brackets are in the table because they must match as plain characters, so "AB[1]*" takes
// "AB[1].tif" but not "AB1.tif". The long row of "a" ends in a mismatch that would cost a matcher
// retrying every star a great deal of work.
TEST(MatchesWildcard, StarAndQuestionMarkOnlyIgnoringCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"AB_000003.tif", "AB*.tif", true}, {"ab.TIF", "AB*.tif", true},   {"AB.tiff", "AB*.tif", false},
      {"XAB.tif", "AB*.tif", false},      {"AB[1].tif", "AB[1]*", true}, {"AB1.tif", "AB[1]*", false},
      {"a", "?", true},                   {"", "*", true},               {"abc", "a*b*c*", true},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(FindHighestNumber, FileSearchCountsPrefixUnderscoreNumbers) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    int highest;
  } cases[] = {
      {"empty folder", {}, -1},
      {"plain name counts 0", {"AB.tif"}, 0},
      {"numbered and plain", {"AB.tif", "AB_000003.tif"}, 3},
      {"zero after underscore is ignored", {"AB_0.tif"}, -1},
      {"middle not starting with underscore", {"ABC.tif", "AB-7.tif"}, -1},
      {"case-insensitive prefix", {"ab_000012.TIF", "Ab_5.tif"}, 12},
      {"other extension does not match the pattern", {"AB_000009.pdf"}, -1},
      {"leading number of the middle part", {"AB_42x.tif"}, 42},
  };
  for (const Case& c : cases) {
    // The expected numbers hold only in a folder that starts empty: a leftover "ab_000012.TIF"
    // would raise the result of the rows after it.
    const fs::path dir = vd::test::FreshFolder("case");
    for (const std::string& f : c.files) vd::test::WriteFile(dir / f, "x");
    fs::create_directory(dir / "AB_000050.tif");  // a folder never counts in a file search
    EXPECT_EQ(FindHighestNumber(false, (dir / "AB*.tif").string(), "AB"), c.highest) << c.what;
  }
}

// The missing prefix folder gives -1, the exact name "INV" gives 0, and "INV_0004" beats
// "inv_0002" to give 4. The file "INV_0009" is skipped for its type, and "INVOICE" because no
// underscore follows the prefix.
TEST(FindHighestNumber, FolderSearchCountsOnlyFolders) {
  const fs::path dir = vd::test::TestFolder();
  const std::string pattern = (dir / "INV*").string();
  EXPECT_EQ(FindHighestNumber(true, pattern, "INV"), -1);
  fs::create_directory(dir / "INV");
  EXPECT_EQ(FindHighestNumber(true, pattern, "INV"), 0);
  fs::create_directory(dir / "INV_0004");
  fs::create_directory(dir / "inv_0002");
  vd::test::WriteFile(dir / "INV_0009", "a file, not a folder");
  fs::create_directory(dir / "INVOICE");
  EXPECT_EQ(FindHighestNumber(true, pattern, "INV"), 4);
  // A folder that cannot be opened gives the same -1 as one without a counting entry.
  EXPECT_EQ(FindHighestNumber(true, (dir / "missing" / "INV*").string(), "INV"), -1);
}

}  // namespace

}  // namespace vorta3
