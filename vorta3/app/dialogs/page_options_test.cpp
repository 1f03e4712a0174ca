// The split and rotate options: what each form opens with, the pictures and
// page counts by type, and what OK stores (nothing in the job form or with
// the write flag cleared).
#include "vorta3/app/dialogs/page_options.h"

#include "vorta3/app/dialogs/dialog_test_support.h"

namespace vorta3 {
namespace {

using dialog_testing::DialogTest;
using PageOptionsTest = DialogTest;

// With nothing stored the across count defaults to 1, which opens as kVertical. Anything above 1
// opens as kHorizontal, so 7 is treated like 2.
TEST_F(PageOptionsTest, SplitOpensFromTheAcrossCount) {
  const std::pair<int, int> cases[] = {{1, CSplitSettingDialog::kVertical}, {2, CSplitSettingDialog::kHorizontal},
                                       {7, CSplitSettingDialog::kHorizontal}, {0, CSplitSettingDialog::kVertical}};
  EXPECT_EQ(CSplitSettingDialog().m_nType, CSplitSettingDialog::kVertical) << "nothing stored";
  for (const auto& [across, type] : cases) {
    Store("BUNKATSU_YOKO", across);
    Store("BUNKATSU_TATE", 9);  // read by nobody
    EXPECT_EQ(CSplitSettingDialog().m_nType, type) << across;
  }
}

TEST_F(PageOptionsTest, SplitStoresItsPartsByType) {
  // The last two rows are types without a radio. They fall to the default branches: picture 148,
  // but one part each way.
  struct Case {
    int type, picture, down, across;
  } const cases[] = {{0, 148, 2, 1}, {1, 149, 1, 2}, {2, 150, 2, 2}, {3, 148, 1, 1}, {-1, 148, 1, 1}};
  for (const Case& c : cases) {
    CSplitSettingDialog dialog;
    dialog.m_nType = c.type;
    EXPECT_EQ(dialog.PictureNumber(), c.picture) << c.type;
    ASSERT_TRUE(dialog.OnOK());
    EXPECT_EQ(Stored("BUNKATSU_TATE"), c.down) << c.type;
    EXPECT_EQ(Stored("BUNKATSU_YOKO"), c.across) << c.type;
  }
  // An across count of 2 is written by both kHorizontal and kBoth, and reopening settles on
  // kHorizontal. OK then stores 1 down and 2 across.
  Store("BUNKATSU_YOKO", 2);
  CSplitSettingDialog reopened;
  EXPECT_EQ(reopened.m_nType, CSplitSettingDialog::kHorizontal);
  ASSERT_TRUE(reopened.OnOK());
  EXPECT_EQ(Stored("BUNKATSU_TATE"), 1);
  EXPECT_EQ(Stored("BUNKATSU_YOKO"), 2);
}

// Both ways of clearing the write flag are covered for both dialogs. OnOK must still return true,
// as a false result means that the profile refused the value.
TEST_F(PageOptionsTest, JobFormsAndAClearedFlagStoreNothing) {
  CSplitSettingDialog job(1, CSplitSettingDialog::kBoth);
  EXPECT_FALSE(job.m_bWriteProfile);
  EXPECT_EQ(job.PictureNumber(), 150);
  ASSERT_TRUE(job.OnOK());
  EXPECT_EQ(job.m_nType, CSplitSettingDialog::kBoth);
  CRotateSettingDialog rotateJob(1, CRotateSettingDialog::kHalfTurn);
  ASSERT_TRUE(rotateJob.OnOK());
  CSplitSettingDialog cleared;
  cleared.m_bWriteProfile = false;
  ASSERT_TRUE(cleared.OnOK());
  CRotateSettingDialog rotateCleared;
  rotateCleared.m_bWriteProfile = false;
  ASSERT_TRUE(rotateCleared.OnOK());
  // Checked once after all four OnOK calls, so a write by any of them would show as something
  // other than -12345.
  for (const char* name : {"BUNKATSU_TATE", "BUNKATSU_YOKO", "KAITEN_TYPE"}) EXPECT_EQ(Stored(name), -12345) << name;
}

// Type 5 has no radio and gets the same picture as kRight. Unlike the split, the rotation is
// stored as the type itself, so 2 reopens as 2.
TEST_F(PageOptionsTest, RotateKeepsItsTypeAndPicture) {
  const std::pair<int, int> pictures[] = {{0, 150}, {1, 151}, {2, 303}, {5, 151}};
  for (const auto& [type, picture] : pictures) EXPECT_EQ(CRotateSettingDialog(0, type).PictureNumber(), picture);
  EXPECT_EQ(CRotateSettingDialog().m_nType, 0);
  Store("KAITEN_TYPE", 2);
  CRotateSettingDialog dialog;
  EXPECT_EQ(dialog.m_nType, 2);
  dialog.m_nType = 1;
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(Stored("KAITEN_TYPE"), 1);
}

}  // namespace
}  // namespace vorta3
