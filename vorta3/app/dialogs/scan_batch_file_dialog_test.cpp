/*
 * Checks the batch options against a made-up scanner whose answers come from fixture members. A
 * test stores profile values first, then opens a dialog through Dialog(), acts on it, and compares
 * its members, the messages shown, or the values written back.
 */
#include "vorta3/app/dialogs/scan_batch_file_dialog.h"

#include <gtest/gtest.h>

#include "vorta3/app/dialogs/dialog_test_support.h"

namespace vorta3 {
namespace {

using dialog_testing::RecordingBoxes;

// The callbacks capture the fixture, so a test can alter binary_ even after a dialog was built,
// and the fixture must outlive the dialogs.
class ScanBatchFileDialogTest : public dialog_testing::DialogTest {
 protected:
  ScanSettingServices Services() {
    ScanSettingServices s;
    s.isBinaryImage = [this] { return binary_; };
    s.jobRunning = [] { return false; };
    // Filled by position, so the order of the lambdas must follow the members of batchSep. The two
    // lists differ in their last entry, 200 against 3, which tells a mix-up of them apart.
    s.batchSep = {[this](std::vector<uint16_t>& list) {
                    list = {0, 1, 200};
                    return scannerMode_;
                  },
                  [](int mode) { return "mode " + std::to_string(mode); },
                  [](std::vector<uint16_t>& list) {
                    list = {0, 1, 3};
                    return 0;
                  },
                  [this](int mode) {
                    sent_.push_back(mode);
                    return 0;
                  }};
    return s;
  }
  // Repeats the steps of opening the dialog, so Store has to be called before it. The default
  // scanner offers two streams with neither detection nor folding on, which leaves multi-stream
  // usable.
  CScanBatchFileDialog Dialog(BatchScannerState scanner = {true, false, false}) {
    CScanBatchFileDialog dialog(Services(), scanner);
    dialog.LoadSettings();
    dialog.RebuildMultiPage();
    dialog.RebuildSeparationLists();
    return dialog;
  }
  bool binary_ = false;
  int scannerMode_ = 0;
  // The modes passed to the scanner, in the order they were sent.
  std::vector<int> sent_;
  RecordingBoxes boxes_;
};

// The visit to BMP overwrites mode 1 with 0, and the way back to TIFF widens the choices again
// without restoring the 1.
TEST_F(ScanBatchFileDialogTest, SinglePageTypesForceOneFilePerPage) {
  Store("MultiPage", 1);
  CScanBatchFileDialog dialog = Dialog();
  dialog.OnTypeChange(1);  // BMP
  EXPECT_EQ(dialog.RebuildMultiPage().texts, std::vector<int>{666});
  EXPECT_EQ(dialog.m_nMultiPage, 0);
  dialog.OnTypeChange(0);  // back to TIFF: all three, mode 0 stays
  EXPECT_EQ(dialog.RebuildMultiPage().texts, (std::vector<int>{666, 667, 668}));
  EXPECT_EQ(dialog.m_nMultiPage, 0);
}

TEST_F(ScanBatchFileDialogTest, PagesPerFileLeavesNoSeparation) {
  Store("MultiPage", 2);
  Store("BatchSeparateItemValue", 1);
  StoreText("PagesPerFile", "");
  CScanBatchFileDialog dialog = Dialog();
  EXPECT_EQ(dialog.m_strPagesPerFile, "2") << "an empty count shows 2";
  // Mode 2 rules out separation, so the stored 1 is not offered and a single entry with value 0
  // remains.
  ASSERT_EQ(dialog.m_Lists.SeparateEntries().size(), 1u);
  EXPECT_EQ(dialog.m_Lists.SeparateEntries()[0].value, 0);
  ASSERT_EQ(dialog.m_Lists.BatchEntries().size(), 1u);

  // An empty count is refused when typed, although an empty stored one was replaced by 2 on
  // loading.
  for (const char* count : {"0", "1", ""}) {
    boxes_.shown.clear();
    dialog.m_strPagesPerFile = count;
    std::string path = (folder_ / "scan").string();
    EXPECT_FALSE(dialog.OnFileNameOK(path)) << count;
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0], GetLocalize().GetMessageText(674));
  }
  // Both ends of the accepted range; the second round overwrites the first, so 9999 is what stays
  // stored.
  for (const char* count : {"2", "9999"}) {
    dialog.m_strPagesPerFile = count;
    std::string path = (folder_ / "scan").string();
    EXPECT_TRUE(dialog.OnFileNameOK(path)) << count;
  }
  EXPECT_EQ(Stored("PagesPerFile"), 9999);
}

// Stored values that the scanner cannot honour are replaced on opening, while those it still
// offers, such as 200, are found again by value.
TEST_F(ScanBatchFileDialogTest, StoredChoicesComeBackAsTheScannerAllows) {
  Store("MultiPage", 0);
  Store("BatchSeparateItemValue", 200);
  Store("DetectJobsep", 7);
  Store("MultiStream", 1);
  CScanBatchFileDialog dialog = Dialog({false, false, false});
  EXPECT_EQ(dialog.m_nMultiStream, 0) << "a scanner without two streams";
  EXPECT_EQ(dialog.m_Lists.SeparateEntries()[static_cast<size_t>(dialog.m_Lists.SeparateIndex())].value, 200);
  EXPECT_TRUE(dialog.m_Lists.BarcodeButtonEnabled());
  // The stored 7 lies beyond the three entries 0, 1 and 3.
  EXPECT_EQ(dialog.m_Lists.BatchIndex(), 0) << "a stored index past the list shows the first";

  // Automatic page-type detection rules out two streams.
  CScanBatchFileDialog detecting = Dialog({true, true, false});
  EXPECT_FALSE(detecting.MultiStreamUsable());
  EXPECT_EQ(detecting.m_nMultiStream, 0);
}

TEST_F(ScanBatchFileDialogTest, TheScannerTakesANewSeparateModeAtOnce) {
  Store("MultiPage", 0);
  CScanBatchFileDialog dialog = Dialog();
  dialog.OnSeparateChanged(1);
  // Exactly one mode was sent, so loading and rebuilding did not send any themselves.
  EXPECT_EQ(sent_, std::vector<int>{1});
  dialog.OnBatchChanged(2);
  std::string path = (folder_ / "scan").string();
  ASSERT_TRUE(dialog.OnFileNameOK(path));
  EXPECT_EQ(Stored("BatchSeparateItemValue"), 1);
  // The position 2 is stored, not the value 3 found there.
  EXPECT_EQ(Stored("DetectJobsep"), 2);
}

TEST_F(ScanBatchFileDialogTest, NamesAndPaths) {
  // Mode 0 keeps the pages-per-file check out of these cases.
  Store("MultiPage", 0);
  struct Case {
    std::string name;
    int type;
    bool binary;
    bool accepted;
    // Accepted cases compare the whole path, so "scan.TIF" must keep its capitals; refused ones
    // turn this into a number with stoi.
    std::string result;  // the file name, or the message's text number
  } cases[] = {
      {"scan.TIF", 0, false, true, "scan.TIF"},
      {"scan", 0, false, true, "scan.tif"},
      {"scan.tif", 2, false, true, "scan.tif.pdf"},
      {"photo", 3, true, false, "261"},
      {"photo", 3, false, true, "photo.jpg"},
      {"a;b", 0, false, false, "160"},
      {std::string(250, 'n'), 0, false, false, "283"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the count of one below covers this case alone.
    boxes_.shown.clear();
    binary_ = c.binary;
    CScanBatchFileDialog dialog = Dialog();
    dialog.OnTypeChange(c.type);
    std::string path = (folder_ / c.name).string();
    EXPECT_EQ(dialog.OnFileNameOK(path), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(path, (folder_ / c.result).string());
    } else {
      ASSERT_EQ(boxes_.shown.size(), 1u) << c.name;
      // Searches within the message, since ShowFileNameError is given the name as well as the
      // text.
      EXPECT_NE(boxes_.shown[0].find(GetLocalize().GetMessageText(std::stoi(c.result))), std::string::npos)
          << boxes_.shown[0];
    }
  }
}

}  // namespace
}  // namespace vorta3
