// The dialog frame off-screen: every template builds with all its control
// ids in the language's font, an unknown template shows nothing, and the
// owner rules (disabled while the dialog runs, enabled again unless it was
// disabled before, activation given back only from an active dialog).
#include "vorta3/app/dialogs/dialog_frame.h"

#include <QFontInfo>

#include "vorta3/app/dialogs/dialog_qt_test_support.h"
#include "vorta3/app/dialogs/file_exists.h"
#include "vorta3/app/dialogs/output_settings.h"
#include "vorta3/app/dialogs/page_options.h"

namespace vorta3 {
namespace {

using dialog_testing::QtDialogTest;
using DialogFrameTest = QtDialogTest;

// Checks the listed templates in both directions: each expected id must resolve to a control, and
// the number of registered controls must equal the number of ids, so an extra control fails as
// well as a dropped one. An id written twice in a list would break the count, because the control
// map holds it once.
TEST_F(DialogFrameTest, EveryTemplateHasItsControlsAndTheLanguagesFont) {
  using J = CJpegSettingDialog;
  using T = CTiffSettingDialog;
  using P = CPdfSettingDialog;
  using F = CFileExistsDialog;
  using W = CWarningDialog;
  struct Case {
    int number;
    std::vector<int> ids;
  } const cases[] = {
      {kTemplateJpegSetting,
       {IDOK, IDCANCEL, 1162, 1163, 1164, 1165, J::kSlider, J::kValueLabel, J::kLeftLabel, J::kRightLabel,
        J::kMemoLabel, J::kGroup, 1127, 1128, 1169}},
      {kTemplateTiffSetting, {IDOK, IDCANCEL, T::kTabControl, T::kList, T::kListLabel}},
      {kTemplatePdfSetting,
       {IDOK, IDCANCEL, 1109, 1110, 1287, P::kLanguageList, P::kLanguageLabel, P::kOcrCheck, P::kGroup, P::kJpegCheck}},
      {kTemplateFileExists, {IDOK, IDCANCEL, F::kMessageLabel, F::kAllButton, F::kRenameButton}},
      {kTemplateWarning, {IDOK, W::kIcon, W::kMessageLabel, W::kStopCheck}},
      {kTemplateSplitSetting, {IDOK, IDCANCEL, 1262, 1263, 1264, CSplitSettingDialog::kPicture}},
      {kTemplateRotateSetting, {IDOK, IDCANCEL, 1313, 1314, 1496, CRotateSettingDialog::kPicture}},
      {kTemplateSelectScanner, {IDOK, IDCANCEL, 1470, 1494, 1495, 1496}},
      {kTemplateBatchSepPage, {1511, 1000, 1512, 1307, 1308}},
      {kTemplateNamingSchema,
       {IDOK, IDCANCEL, 1356, 1223, 1224, 1225, 1226, 1227, 1228, 1229, 1230, 1462, 1359, 1326, 1327, 1465, 1358,
        1357, 1360, 1464, 1410, 1421}},
  };
  for (const Case& c : cases) {
    CVortaDialog dialog(c.number);
    ASSERT_TRUE(dialog.HasTemplate()) << c.number;
    for (int id : c.ids) EXPECT_NE(dialog.Control(id), nullptr) << c.number << " control " << id;
    EXPECT_EQ(dialog.Controls().size(), c.ids.size()) << c.number;
    EXPECT_EQ(dialog.font().family(), "Sans Serif") << "the face of text 326";
    EXPECT_EQ(dialog.font().pointSize(), 9);
    // Looks at a control rather than the dialog, because the font is set on the dialog alone and
    // must reach the children by inheritance.
    EXPECT_EQ(dialog.Control(c.ids.back())->font().pointSize(), 9) << "controls take the dialog's font";
  }
}

TEST_F(DialogFrameTest, UnknownTemplateShowsNothing) {
  QWidget owner;
  owner.show();
  // No table entry has the number 999, so the build fails. The dialog without an owner meets the
  // check in DoModal, the owned one the check in DoModalWithParent, which comes before the owner
  // is disabled.
  CVortaDialog plain(999);
  EXPECT_FALSE(plain.HasTemplate());
  EXPECT_EQ(plain.DoModal(), kDialogNoTemplate);
  CVortaDialog owned(999, &owner);
  EXPECT_EQ(owned.DoModal(), kDialogNoTemplate);
  EXPECT_TRUE(owner.isEnabled()) << "the owner is not touched";
  EXPECT_FALSE(plain.isVisible());
}

TEST_F(DialogFrameTest, ChildPageSitsInsideItsParent) {
  QWidget parent;
  parent.show();
  CVortaDialog page(kTemplateFileExists);
  ASSERT_TRUE(page.Create(&parent));
  EXPECT_EQ(page.parentWidget(), &parent);
  EXPECT_FALSE(page.isWindow());
  EXPECT_TRUE(page.isVisible());
  CVortaDialog missing(999);
  EXPECT_FALSE(missing.Create(&parent));
  // Create gives up before setParent, so a failed page is left without a parent.
  EXPECT_EQ(missing.parentWidget(), nullptr);
}

TEST_F(DialogFrameTest, OwnerIsDisabledWhileTheDialogRuns) {
  // The second round starts with a disabled owner, which the dialog must neither enable during the
  // run nor enable afterwards.
  for (const bool disabledBefore : {false, true}) {
    QWidget owner;
    owner.show();
    owner.setEnabled(!disabledBefore);
    CVortaDialog dialog(kTemplateWarning, &owner);
    // Both flags start at the opposite of the expected value, so the case fails if the action
    // never runs.
    bool ownerEnabledDuring = true;
    bool dialogEnabledDuring = false;
    const int result = QtDialogTest::WhileModal([&] { return dialog.DoModal(); }, [&](CVortaDialog& shown) {
      ownerEnabledDuring = owner.isEnabled();
      dialogEnabledDuring = shown.isEnabled();
      Click(shown, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(dialogEnabledDuring) << "the dialog is not the owner's child";
    EXPECT_EQ(owner.isEnabled(), !disabledBefore) << "an owner disabled by somebody else stays disabled";
  }
}

TEST_F(DialogFrameTest, ActivationGoesBackOnlyFromAnActiveDialog) {
  for (const bool dialogActive : {true, false}) {
    QWidget owner, other;
    owner.show();
    other.show();
    // The owner goes to DoModalWithParent instead of the constructor, which covers the other way
    // of naming one.
    CVortaDialog dialog(kTemplateWarning);
    QtDialogTest::WhileModal([&] { return dialog.DoModalWithParent(&owner); }, [&](CVortaDialog& shown) {
      if (dialogActive) {
        shown.activateWindow();
      } else {
        other.activateWindow();
      }
      // Lets the activation take effect before the click, because done samples isActiveWindow at
      // the moment of closing.
      QApplication::processEvents();
      Click(shown, IDOK);
    });
    // activateWindow is only a request; its result can be seen once the events are handled.
    QApplication::processEvents();
    if (dialogActive) {
      EXPECT_EQ(QApplication::activeWindow(), &owner);
    } else {
      EXPECT_NE(QApplication::activeWindow(), &owner);
    }
  }
}

TEST_F(DialogFrameTest, WithoutOwnerTheDialogRunsOnItsOwnAndCancelIsCancel) {
  QWidget bystander;
  bystander.show();
  CVortaDialog dialog(kTemplateFileExists);
  // Starts false, so only a look at the bystander during the modal loop can turn it true.
  bool bystanderEnabled = false;
  const int result = QtDialogTest::WhileModal([&] { return dialog.DoModal(); }, [&](CVortaDialog& shown) {
    bystanderEnabled = bystander.isEnabled();
    shown.reject();  // Escape or the close box
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(bystanderEnabled);
}

}  // namespace
}  // namespace vorta3
