// The batch-separation page over a scanner made in the test: the lists by
// separation allowed, barcode mode and page mode, the stored barcode choice,
// the detection value each list choice gives, and the new-file mode reaching
// the scanner only when the owner confirms; the barcode-separation options
// in their profile and job forms.
#include "vorta3/app/dialogs/batch_sep_page.h"

#include <filesystem>

#include "platform/profile.h"
#include "vorta3/app/dialogs/barcode_sep_set_dialog.h"

#include "vorta3/app/dialogs/dialog_test_support.h"

namespace vorta3 {
namespace {

using dialog_testing::DialogTest;

// Stands in for the scanner through plain fields. The callbacks capture the fixture and read
// modes_, detect_ and current_ at the moment of the call, so a test may change them after building
// a page and see the effect at the next RebuildLists. sent_ keeps the modes set, in order, to show
// what reached the scanner and when.
class BatchSepPageTest : public DialogTest {
 protected:
  BatchSepScanner Scanner() {
    return {[this](std::vector<uint16_t>& list) {
              // The new-file modes are appended, as the callback's contract says, while the
              // detection list below is replaced whole.
              list.insert(list.end(), modes_.begin(), modes_.end());
              return current_;
            },
            [](int mode) { return "mode " + std::to_string(mode); },
            [this](std::vector<uint16_t>& list) {
              list = detect_;
              return 0;
            },
            [this](int mode) {
              sent_.push_back(mode);
              // The sent mode becomes the current one, so a later rebuild would read back what was
              // applied.
              current_ = mode;
              return 0;
            }};
  }
  static std::vector<int> Values(const std::vector<CBatchSepPage::Entry>& entries) {
    std::vector<int> values;
    for (const auto& e : entries) values.push_back(e.value);
    return values;
  }

  // 200 is the page's kBarcodeItem, the entry that enables the barcode button.
  std::vector<uint16_t> modes_{0, 1, 2, 200};
  std::vector<uint16_t> detect_{0, 1, 2, 3};
  int current_ = 1;
  std::vector<int> sent_;
};

TEST_F(BatchSepPageTest, ListsFollowTheScannerAndTheDetectValue) {
  CBatchSepPage page(Scanner());
  page.SetDetectValue(3);
  EXPECT_EQ(Values(page.SeparateEntries()), (std::vector<int>{0, 1, 2, 200}));
  EXPECT_EQ(page.SeparateIndex(), 1) << "the scanner's current mode";
  EXPECT_EQ(page.m_nSeparateItemValue, 1);
  EXPECT_FALSE(page.BarcodeButtonEnabled());
  EXPECT_EQ(Values(page.BatchEntries()), (std::vector<int>{0, 1, 2, 3}));
  // Value 3 sits at index 3 of detect_, so the stored value is turned into a list position.
  EXPECT_EQ(page.BatchIndex(), 3);
  EXPECT_EQ(page.BatchEntries()[1].name, "Patch code sheet");
  page.OnBatchChanged(2);
  EXPECT_EQ(page.DetectValue(), 2);
}

// current_ stays 1 for the first page, so its single None entries come from the separation rule
// and not from the scanner's mode.
TEST_F(BatchSepPageTest, NoSeparationLeavesOnlyNone) {
  CBatchSepPage page(Scanner());
  page.SetSeparationAllowed(false);
  ASSERT_EQ(page.SeparateEntries().size(), 1u);
  EXPECT_EQ(page.SeparateEntries()[0].name, "None");
  ASSERT_EQ(page.BatchEntries().size(), 1u);
  EXPECT_EQ(page.BatchEntries()[0].name, "None");
  // Mode 0 chosen: the batch list holds only None as well.
  CBatchSepPage zero(Scanner());
  // The page was built while current_ was 1, so RebuildLists itself has to read the mode again for
  // the batch list to shrink.
  current_ = 0;
  zero.RebuildLists();
  EXPECT_EQ(Values(zero.BatchEntries()), (std::vector<int>{0}));
}

// The job form brings its own stored value: 200 wins over the scanner's current mode 0 as long as
// the scanner offers that entry.
TEST_F(BatchSepPageTest, StoredBarcodeChoiceIsCurrentAndEnablesItsButton) {
  current_ = 0;
  CBatchSepPage page(1, 200, 1, 0, Scanner());
  page.RebuildLists();
  EXPECT_EQ(page.SeparateEntries()[static_cast<size_t>(page.SeparateIndex())].value, 200);
  EXPECT_TRUE(page.BarcodeButtonEnabled());
  // Without 200 in the list the stored choice has nothing to point at, and the value falls to 0,
  // which is also the scanner's current mode here.
  modes_ = {0, 1};
  page.RebuildLists();
  EXPECT_EQ(page.m_nSeparateItemValue, 0) << "no barcode entry to choose";
}

TEST_F(BatchSepPageTest, BarcodeModeOffersTwoDetectionsCountedFromOne) {
  CBatchSepPage page(Scanner());
  page.m_bBarcodeMode = true;
  // Pairs of detection value and expected GetBatchIndex. The list has two entries and the result
  // adds 1: value 2 is entry 1 and gives 2, value 1 is entry 0 and gives 1. Value 3 has no entry
  // here, so the first one is taken, which gives 1 again.
  for (const auto& [detect, index] : {std::pair{2, 2}, {1, 1}, {3, 1}}) {
    page.SetDetectValue(detect);
    EXPECT_EQ(Values(page.SeparateEntries()), (std::vector<int>{200}));
    EXPECT_FALSE(page.BarcodeButtonEnabled());
    ASSERT_EQ(page.BatchEntries().size(), 2u);
    EXPECT_EQ(page.GetBatchIndex(), index) << detect;
  }
  // The loop ended with detection value 3, so the 2 below must come from this choice: entry 1 plus
  // 1 is position 2 of detect_, which holds 2.
  page.OnBatchChanged(1);
  EXPECT_EQ(page.DetectValue(), 2);
}

TEST_F(BatchSepPageTest, FixedListsShowTheFirstEntryAndKeepTheValue) {
  CBatchSepPage page(Scanner());
  page.SetPageMode(CBatchSepPage::kFixedListsMode);
  page.SetDetectValue(2);
  EXPECT_FALSE(page.ListsEnabled());
  // Mode 1 stands at index 1 of modes_, yet index 0 is shown; the value itself stays 1, so the
  // display and the kept setting differ on purpose in this mode.
  EXPECT_EQ(page.SeparateIndex(), 0);
  EXPECT_EQ(page.m_nSeparateItemValue, 1);
  EXPECT_EQ(page.BatchIndex(), 0);
}

TEST_F(BatchSepPageTest, NewFileModeReachesTheScannerOnlyWhenApplied) {
  CBatchSepPage page(Scanner());
  page.SetDetectValue(0);
  // Index 3 of modes_ is mode 200.
  page.OnSeparateChanged(3);  // barcode separation
  EXPECT_TRUE(page.BarcodeButtonEnabled());
  // The scanner still reports mode 1 during this rebuild, so a page that reread it without regard
  // to the pending choice would fall back to 1.
  page.SetDetectValue(1);  // a rebuild keeps the choice not yet sent
  EXPECT_EQ(page.m_nSeparateItemValue, 200);
  EXPECT_TRUE(sent_.empty()) << "nothing reaches the scanner before OK";
  EXPECT_EQ(page.ApplyToScanner(), 0);
  EXPECT_EQ(sent_, (std::vector<int>{200}));
  // The first call used up the pending choice, so this one has nothing to send and reports 0.
  EXPECT_EQ(page.ApplyToScanner(), 0);
  EXPECT_EQ(sent_.size(), 1u) << "sent once";
}

// ---- the barcode-separation options ---------------------------------------------------

using BarcodeSepSet = DialogTest;

TEST_F(BarcodeSepSet, OptionsWriteBackOnlyTheProfilesOwn) {
  Store("BarcodeSepSet_CreateDir", 1);
  Store("BarcodeSepSet_SeparateAlways", 0);
  CBarcodeSepSetDialog fromProfile;
  EXPECT_TRUE(fromProfile.WritesBack());
  // The pair holds the create-folder option first, then separate-always.
  EXPECT_EQ(fromProfile.GetValues(), std::make_pair(1, 0));
  fromProfile.SetSeparateAlways(true);
  EXPECT_TRUE(fromProfile.OnOK());
  EXPECT_EQ(Stored("BarcodeSepSet_SeparateAlways"), 1);
  // The job form starts from 0 and 0 although the profile now holds 1 for both. Its
  // separate-always stays 0, so a write to the profile would show in the last check.
  CBarcodeSepSetDialog forJob(0, 0);
  EXPECT_FALSE(forJob.WritesBack());
  forJob.SetCreateFolder(true);
  EXPECT_TRUE(forJob.OnOK());
  EXPECT_EQ(forJob.GetValues(), std::make_pair(1, 0));
  EXPECT_EQ(Stored("BarcodeSepSet_CreateDir"), 1);
  EXPECT_EQ(Stored("BarcodeSepSet_SeparateAlways"), 1);
}

// Both options are stored as 1 and set to 0 in the dialog, so a write that got through would
// change what is read at the end.
TEST_F(BarcodeSepSet, AProfileThatRefusesTheValuesKeepsTheDialogOpenAndTheOldValues) {
  Store("BarcodeSepSet_CreateDir", 1);
  Store("BarcodeSepSet_SeparateAlways", 1);
  CBarcodeSepSetDialog options;
  options.SetCreateFolder(false);
  options.SetSeparateAlways(false);
  // A profile grown past what the store reads is left alone by every write.
  const std::filesystem::path file = vd::platform::ApplicationProfile().path();
  // The size is kept so that cutting the file back removes just the added tail and leaves the
  // original bytes.
  const auto size = std::filesystem::file_size(file);
  std::filesystem::resize_file(file, 64u * 1024u * 1024u);
  EXPECT_FALSE(options.OnOK());
  // The file must have its old size again before Stored reads it, since the store does not read
  // one this large.
  std::filesystem::resize_file(file, size);
  EXPECT_EQ(Stored("BarcodeSepSet_CreateDir"), 1);
  EXPECT_EQ(Stored("BarcodeSepSet_SeparateAlways"), 1);
}

}  // namespace
}  // namespace vorta3
