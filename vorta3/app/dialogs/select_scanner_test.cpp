// The scanner choice over a catalogue made in the test: the sorted list and
// the current entry in any case, OK and the driver settings only with a
// choice, and "Model" in SETSCAN.INI written by OK alone: a selection does
// not write it and Cancel puts back what the settings button wrote.
#include "vorta3/app/dialogs/select_scanner.h"

#include <memory>

#include "vorta3/app/dialogs/dialog_test_support.h"

namespace vorta3 {
namespace {

using dialog_testing::DialogTest;

class SelectScannerTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    catalogue_.SetEnumerator([this] { return entries_; });
    ini_ = std::make_unique<CSetScanIni>(folder_ / "SETSCAN.INI");
  }
  std::string Model(const char* driver) const { return ini_->GetString(driver, "Model"); }

  std::vector<PxnEntry> entries_{{"Zeta 9", "sane:zeta"}, {"alpha", "SIMTEST"}, {"Beta", "sane:test:0"}};
  CPxnScanner catalogue_;
  std::unique_ptr<CSetScanIni> ini_;  // in the case's folder, known once SetUp ran
};

TEST_F(SelectScannerTest, ListIsSortedAndTheCurrentNameIsFoundInAnyCase) {
  struct Case {
    const char* current;
    int entry;
    const char* name;
  } const cases[] = {{"ALPHA", 0, "alpha"}, {"zeta 9", 2, "Zeta 9"}, {"Gamma", -1, "Gamma"}, {"", -1, ""}};
  for (const Case& c : cases) {
    CSelectScannerDialog dialog(c.current, catalogue_, *ini_);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.Names(), (std::vector<std::string>{"alpha", "Beta", "Zeta 9"}));
    EXPECT_EQ(dialog.CurrentEntry(), c.entry) << c.current;
    EXPECT_EQ(dialog.CanConfirm(), c.entry >= 0) << c.current;
    EXPECT_EQ(dialog.GetScannerName(), c.name);
  }
}

// The list is kept for the run; the user's "look again" asks the drivers
// anew and keeps the chosen scanner when it is still there.
TEST_F(SelectScannerTest, LookAgainListsWhatIsThereNow) {
  CSelectScannerDialog dialog("Beta", catalogue_, *ini_);
  dialog.OnInitDialog();
  entries_.push_back({"Delta", "sane:delta"});
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.Names().size(), 3u) << "kept, not asked again";
  dialog.OnLookAgain();
  EXPECT_EQ(dialog.Names(), (std::vector<std::string>{"alpha", "Beta", "Delta", "Zeta 9"}));
  EXPECT_EQ(dialog.GetScannerName(), "Beta");
  EXPECT_EQ(dialog.CurrentEntry(), 1);
}

TEST_F(SelectScannerTest, WithoutAChoiceOnlyCancelCloses) {
  entries_.clear();
  catalogue_.SetEnumerator([this] { return entries_; });
  CSelectScannerDialog dialog("alpha", catalogue_, *ini_);
  dialog.OnInitDialog();
  EXPECT_TRUE(dialog.Names().empty());
  EXPECT_FALSE(dialog.CanConfirm());
  dialog.OnSelect(0);  // nothing to select
  EXPECT_FALSE(dialog.OnOK());
  int configured = 0;
  dialog.OnSettings(0, [&](const std::string&, intptr_t) { ++configured; });
  EXPECT_EQ(configured, 0);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "SETSCAN.INI"));
}

TEST_F(SelectScannerTest, OnlyOkKeepsTheModel) {
  ASSERT_TRUE(ini_->SetString("SIMTEST", "Model", "Old Model"));
  {
    CSelectScannerDialog dialog("Beta", catalogue_, *ini_);
    dialog.OnInitDialog();
    dialog.OnSelect(0);
    EXPECT_EQ(dialog.GetScannerName(), "alpha");
    EXPECT_EQ(Model("SIMTEST"), "Old Model") << "a selection writes nothing";
    std::string configuredDriver;
    std::string modelSeenByDriver;
    dialog.OnSettings(77, [&](const std::string& driver, intptr_t owner) {
      configuredDriver = driver;
      modelSeenByDriver = Model(driver.c_str());
      EXPECT_EQ(owner, 77);
    });
    EXPECT_EQ(configuredDriver, "SIMTEST");
    EXPECT_EQ(modelSeenByDriver, "alpha") << "the driver's dialog knows the model";
    dialog.OnSelect(1);
    dialog.OnSettings(0, [](const std::string&, intptr_t) {});
    dialog.OnCancel();
    EXPECT_EQ(Model("SIMTEST"), "Old Model");
    EXPECT_EQ(Model("sane:test:0"), "");
  }
  {
    CSelectScannerDialog dialog("alpha", catalogue_, *ini_);
    dialog.OnInitDialog();
    dialog.OnSelect(2);
    ASSERT_TRUE(dialog.OnOK());
    dialog.OnCancel();  // after OK there is nothing left to put back
    EXPECT_EQ(Model("sane:zeta"), "Zeta 9");
    EXPECT_EQ(Model("SIMTEST"), "Old Model");
  }
}

}  // namespace
}  // namespace vorta3
