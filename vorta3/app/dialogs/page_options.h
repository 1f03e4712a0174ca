// The split and rotate options: which way scanned pages are split and how
// they are turned. The profile form starts from General's values and stores
// the choice on OK; the job form starts from a caller's value and only hands
// the choice back. Callers may preset the type and clear the write flag.
#pragma once

#include <array>

namespace vorta3 {

class CSplitSettingDialog {
 public:
  static constexpr int kVertical = 0, kHorizontal = 1, kBoth = 2;
  static constexpr int kRadioCount = 3;  // the third (both ways) is never shown
  static constexpr std::array<int, kRadioCount> kRadioIds{1262, 1263, 1264};
  static constexpr std::array<int, 2> kRadioTexts{453, 454};
  static constexpr int kCaptionText = 451, kPicture = 1265;

  CSplitSettingDialog();                        // profile form
  CSplitSettingDialog(int enable, int type);   // job form; `enable` is not used

  // The picture of the chosen type (its drawing's number).
  int PictureNumber() const;
  // The page counts down and across for the chosen type.
  std::array<int, 2> Parts() const;
  // Profile form: stores the parts; false when the profile refused them.
  bool OnOK() const;

  int m_nType = 0;
  bool m_bWriteProfile = false;
};

class CRotateSettingDialog {
 public:
  static constexpr int kLeft = 0, kRight = 1, kHalfTurn = 2;
  static constexpr int kRadioCount = 3;
  static constexpr std::array<int, kRadioCount> kRadioIds{1313, 1314, 1496};
  static constexpr std::array<int, kRadioCount> kRadioTexts{578, 579, 813};
  static constexpr int kCaptionText = 577, kPicture = 1265;

  CRotateSettingDialog();                       // profile form
  CRotateSettingDialog(int enable, int type);  // job form; `enable` is not used

  int PictureNumber() const;
  bool OnOK() const;

  int m_nType = 0;
  bool m_bWriteProfile = false;
};

}  // namespace vorta3
