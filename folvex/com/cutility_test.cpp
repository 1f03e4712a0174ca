/*
 * Checks the version lookups at three levels: the digit conversion alone, the two tree searches on
 * key trees built for each row, and the COM object reading the machine tree. The last test points
 * the machine folder at a test folder through an environment variable before it makes any call.
 */
#include "folvex/com/cutility.h"

#include "folvex/com/folvex_com_test_support.h"

namespace folvex::com {
namespace {

using namespace vd::com;
using namespace folvex::com::testing;

TEST(CUtilityVersions, DigitsOfAVersionText) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"6.0", 600}, {"5.05", 505}, {"7", 700}, {"10.0", 100}, {"", 0}, {"abc", 0}, {"v1.2.3.4", 123}};
  for (const auto& c : cases) EXPECT_EQ(ParseVersionDigits(c.text), c.value) << c.text;
}

// Each row lists the keys to create and the two results expected from the same tree, so it also
// shows that neither search picks up the other's product.
TEST(CUtilityVersions, ProductKeysOfTheMachineTree) {
  const struct {
    const char* what;
    std::vector<const char*> keys;
    int acrobat, reader;
  } cases[] = {
      {"nothing installed", {}, 0, 0},
      {"version with two subkeys counts", {"Adobe\\Adobe Acrobat\\6.0\\A", "Adobe\\Adobe Acrobat\\6.0\\B",
                                           "Adobe\\Adobe Acrobat\\5.0\\A"}, 600, 0},
      {"one subkey does not", {"Adobe\\Adobe Acrobat\\5.0\\A"}, 0, 0},
      {"10.0 is above 9.0", {"Adobe\\Acrobat\\9.0\\A", "Adobe\\Acrobat\\9.0\\B", "Adobe\\Acrobat\\10.0\\A",
                             "Adobe\\Acrobat\\10.0\\B"}, 100, 0},
      {"reader's first version key", {"Adobe\\Acrobat Reader\\7.0\\X"}, 0, 700},
      {"reader without version keys: its name's tail", {"Adobe\\Acrobat Reader 5.1"}, 0, 510},
  };
  for (const auto& c : cases) {
    const KeyTree tree(vd::platform::Profile(vd::test::FreshFolder("machine") / "SOFTWARE.conf"));
    // A key that cannot be created ends the whole test, while a wrong version is reported and the
    // remaining rows still run.
    for (const char* key : c.keys) ASSERT_TRUE(tree.Create(key));
    EXPECT_EQ(FindAcrobatVersion(tree), c.acrobat) << c.what;
    EXPECT_EQ(FindAcrobatReaderVersion(tree), c.reader) << c.what;
  }
}

TEST_F(FolvexCom, UtilityReadsTheMachineTree) {
  const auto machine = vd::test::TestFolder() / "machine";
  std::filesystem::create_directories(machine);
  ::setenv("VORTADESK_MACHINE_HOME", machine.c_str(), 1);
  auto utility = CreateByProgId(u"Folvex.CUtility");
  ASSERT_TRUE(utility);
  RunRows(utility.get(), {{"none", "CheckAcrobatReader", {}, "0", 0}});
  const KeyTree tree(vd::platform::Profile::ForMachineKeyTree("SOFTWARE"));
  ASSERT_TRUE(tree.Create("Adobe\\Acrobat Reader\\7.0"));
  // The object that answered 0 above now answers 700, since each call opens the tree again. The
  // 7.0 key has no subkeys, which is enough for the reader search.
  RunRows(utility.get(), {{"reader 7", "CheckAcrobatReader", {}, "700", 0}, {"no full product", "CheckAcrobat", {}, "0", 0}});
}

}  // namespace
}  // namespace folvex::com
