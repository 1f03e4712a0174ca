/*
 * Runs registration scripts against a key tree stored in a profile in the test folder, then reads
 * the keys back. Two tests go through ServerModule, which makes the script text from a one-class
 * table; the other two hand script text straight to RunRegistrationScript. Between them they check
 * what registering writes, that a second registration replaces the class key, what unregistering
 * leaves behind, and that a malformed script leaves the store empty.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/com/com_script.h"
#include "platform/com/com_server.h"
#include "platform/com/testing/com_probe.h"
#include "testing/test_folder.h"

namespace vd::com {
namespace {

KeyTree FreshTree() { return KeyTree(platform::Profile(vd::test::TestFolder() / "Classes.conf")); }

const ClassEntry kClasses[] = {{testing::CLSID_Probe, "CProbe", &testing::CProbe::Create}};
const TypeLibraryEntry kLib{testing::LIBID_Probe, "1.0", "Probe 1.0 Type Library"};

TEST(ComScript, RegistrationWritesTheClassKeys) {
  const KeyTree tree = FreshTree();
  ServerModule module("VdProbe", kLib, kClasses);
  ASSERT_EQ(module.Register("/opt/vd/lib/probe.so", tree), S_OK);
  const std::string clsid = "CLSID\\{6a1f0c3e-2b7d-4e59-9c41-0d8e3f27a6b1}";
  EXPECT_EQ(tree.GetString("VdProbe.CProbe.1"), "CProbe Class");
  EXPECT_EQ(tree.GetString("VdProbe.CProbe.1\\CLSID"), "{6a1f0c3e-2b7d-4e59-9c41-0d8e3f27a6b1}");
  EXPECT_EQ(tree.GetString("VdProbe.CProbe\\CurVer"), "VdProbe.CProbe.1");
  EXPECT_EQ(tree.GetString(clsid), "CProbe Class");
  EXPECT_EQ(tree.GetString(clsid + "\\ProgID"), "VdProbe.CProbe.1");
  EXPECT_EQ(tree.GetString(clsid + "\\VersionIndependentProgID"), "VdProbe.CProbe");
  EXPECT_EQ(tree.GetString(clsid + "\\InprocServer32"), "/opt/vd/lib/probe.so");
  EXPECT_EQ(tree.GetString(clsid + "\\InprocServer32", "ThreadingModel"), "Free");
  EXPECT_TRUE(tree.Exists(clsid + "\\Programmable"));
  EXPECT_EQ(tree.GetString(clsid + "\\TypeLib"), "{6a1f0c40-2b7d-4e59-9c41-0d8e3f27a6b1}");
}

TEST(ComScript, RegisteringTwiceLeavesOneKeyAndUnregisteringKeepsTheClsidRoot) {
  const KeyTree tree = FreshTree();
  ServerModule module("VdProbe", kLib, kClasses);
  // A neighbour under CLSID is planted first, so that the last check can tell removing one class
  // from removing the whole CLSID key.
  tree.SetString("CLSID\\{00000000-0000-0000-0000-000000000001}", {}, "someone else");
  ASSERT_EQ(module.Register("/a/probe.so", tree), S_OK);
  // A stale subkey the first registration did not write goes with the rewrite.
  tree.SetString("CLSID\\{6a1f0c3e-2b7d-4e59-9c41-0d8e3f27a6b1}\\Stale", {}, "x");
  // The path differs from the first registration's, so the InprocServer32 check below shows which
  // of the two wrote the value.
  ASSERT_EQ(module.Register("/b/probe.so", tree), S_OK);
  const auto clsids = tree.Subkeys("CLSID");
  EXPECT_EQ(std::count_if(clsids.begin(), clsids.end(),
                          [](const std::string& k) { return k == "{6a1f0c3e-2b7d-4e59-9c41-0d8e3f27a6b1}"; }),
            1);
  EXPECT_FALSE(tree.Exists("CLSID\\{6a1f0c3e-2b7d-4e59-9c41-0d8e3f27a6b1}\\Stale"));
  // The script wrote this GUID in lower case and the lookup spells it in upper case, so the check
  // also relies on key names matching without regard to case.
  EXPECT_EQ(tree.GetString("CLSID\\{6A1F0C3E-2B7D-4E59-9C41-0D8E3F27A6B1}\\InprocServer32"), "/b/probe.so");

  ASSERT_EQ(module.Unregister("/b/probe.so", tree), S_OK);
  EXPECT_FALSE(tree.Exists("CLSID\\{6a1f0c3e-2b7d-4e59-9c41-0d8e3f27a6b1}"));
  EXPECT_FALSE(tree.Exists("VdProbe.CProbe.1"));
  EXPECT_FALSE(tree.Exists("VdProbe.CProbe"));
  EXPECT_TRUE(tree.Exists("CLSID"));  // NoRemove, and another class's key below it stays
  EXPECT_EQ(tree.GetString("CLSID\\{00000000-0000-0000-0000-000000000001}"), "someone else");
}

TEST(ComScript, MalformedScriptsWriteNothing) {
  const struct {
    const char* what;
    const char* script;
  } cases[] = {
      {"unknown root", "HKLM\n{\n  A = s 'x'\n}\n"},
      {"unclosed block", "HKCR\n{\n  A = s 'x'\n  {\n"},
      {"unterminated quote", "HKCR\n{\n  A = s 'x\n}\n"},
      {"unknown value type", "HKCR\n{\n  A = q 'x'\n}\n"},
      {"number that is not one", "HKCR\n{\n  A = d '12a'\n}\n"},
      {"unknown replacement", "HKCR\n{\n  A = s '%NOPE%'\n}\n"},
      {"val outside a key", "HKCR\n{\n  val A = s 'x'\n}\n"},
      {"key path in a name", "HKCR\n{\n  A\\B = s 'x'\n}\n"},
      {"too deep", "HKCR { a { b { c { d { e { f { g { h { i { j { k { l { m { n { o { p { q { r { } } } } } } } } } } "
                   "} } } } } } } } }"},
  };
  for (const auto& c : cases) {
    // A tree for each case, so the check for an empty store looks at that case's script alone.
    const KeyTree tree = FreshTree();
    EXPECT_EQ(RunRegistrationScript(c.script, true, {{"MODULE", "/m.so"}}, tree), E_INVALIDARG) << c.what;
    // The error code alone would not show this: a script that failed halfway could return
    // E_INVALIDARG after writing its first keys.
    EXPECT_TRUE(tree.store().SectionNames().empty()) << c.what;
  }
}

TEST(ComScript, QuotesPercentAndNumbers) {
  const KeyTree tree = FreshTree();
  // Three rules in one value: '' becomes one quote, %% becomes one percent sign, and %MODULE%
  // becomes /m.so from the table.
  ASSERT_EQ(RunRegistrationScript("HKCR\n{\n  A = s 'it''s 100%% %MODULE%'\n  {\n    val N = d '12'\n  }\n}\n", true,
                                  {{"MODULE", "/m.so"}}, tree),
            S_OK);
  EXPECT_EQ(tree.GetString("A"), "it's 100% /m.so");
  // A d value is read back as a number, while the quoted text in the script was '12'.
  EXPECT_EQ(tree.store().GetDword("A", "N"), 12u);
}

}  // namespace
}  // namespace vd::com
