// The JPEG, TIFF and PDF output settings: what each dialog shows, how its
// controls change the values and what OK stores. Each comes in two forms:
// the profile form reads General's values and writes them back on OK (the
// scan pipelines also build it unshown, only to read them); the job form
// starts from a job's values and only hands them back through GetSetting.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "vorta3/settings/jobfile/job_records.h"
#include "vorta3/settings/jobfile/ocr_language.h"

namespace vorta3 {

class CJpegSettingDialog {
 public:
  // Quality types: the radio buttons 1162..1165.
  static constexpr int kHighQuality = 0, kStandard = 1, kHighCompression = 2, kUser = 3;
  static constexpr int kTypeCount = 4;
  static constexpr std::array<int, kTypeCount> kRadioIds{1162, 1163, 1164, 1165};
  static constexpr std::array<int, kTypeCount> kRadioTexts{277, 278, 279, 280};
  static constexpr int kCaptionText = 820, kMemoText = 823, kGroupText = 252;
  static constexpr int kSmallerText = 236, kBetterText = 281;
  static constexpr int kMemoLabel = 1497, kGroup = 1168, kValueLabel = 1394, kLeftLabel = 1166, kRightLabel = 1167;
  static constexpr int kSlider = 1119;

  CJpegSettingDialog();                                   // profile form
  CJpegSettingDialog(int quality, int qualityType, int ownQuality);  // job form

  // A radio button: the slider goes to that type's quality.
  void OnChooseType(int type);
  // The slider moved to `quality`; in the user type the own quality follows.
  void OnSliderMoved(int quality);
  // The user let go of the slider or moved it with an arrow key.
  void OnSliderTakenByUser();
  // Profile form: stores the values; false when the profile refused them.
  bool OnOK();

  int Quality() const { return quality_; }
  int QualityType() const { return qualityType_; }
  int OwnQuality() const { return ownQuality_; }
  bool SavesToProfile() const { return save_; }
  JpegSetting GetSetting() const { return {quality_, qualityType_, ownQuality_}; }

 private:
  int PresetOf(int type) const;
  int quality_ = 75, qualityType_ = kStandard, ownQuality_ = 75;
  std::array<int, 3> presets_{};
  bool save_ = false;
};

class CTiffSettingDialog {
 public:
  static constexpr int kTabs = 3;  // black-and-white, gray, colour
  static constexpr int kTabControl = 1000, kList = 1001, kListLabel = 1002;
  static constexpr int kCaptionText = 78, kListLabelText = 213;
  static constexpr std::array<int, kTabs> kTabTexts{221, 76, 77};
  static constexpr std::array<int, kTabs> kListTexts{205, 757, 757};

  CTiffSettingDialog();                                  // profile form
  CTiffSettingDialog(int binary, int gray, int colour);  // job form

  // The compression numbers of a tab's list, in list order.
  static std::span<const int> Entries(int tab);

  // The list shows tab 0 with its value chosen.
  void OnInit();
  // The tab in front is about to change, then has changed.
  void OnTabChanging();
  void OnTabChanged(int tab);
  // Ctrl+Tab / Ctrl+Page Down (+1) and their reverse (-1), wrapping.
  void OnStepTab(int step);
  void OnSelect(int entry) { selected_ = entry; }
  bool OnOK();

  int FrontTab() const { return tab_; }
  int SelectedEntry() const { return selected_; }
  TiffSetting GetSetting() const { return {values_[0], values_[1], values_[2]}; }
  bool SavesToProfile() const { return save_; }

  // The compression of a page: the colour value unless the page has one
  // sample, then 1 bit black-and-white, 8 bits gray, anything else colour.
  int GetCompression(int samplesPerPixel, int bitsPerSample) const;

 private:
  void TakeSelection();
  std::array<int, kTabs> values_{};
  int tab_ = 0;
  int selected_ = -1;
  bool save_ = false;
};

class CPdfSettingDialog {
 public:
  static constexpr int kChoices = 3;
  static constexpr std::array<int, kChoices> kRadioIds{1109, 1110, 1287};
  static constexpr std::array<int, kChoices> kRadioTexts{279, 278, 811};
  static constexpr int kLanguages = static_cast<int>(kOcrLanguagesListed);
  static constexpr const std::array<int, kOcrLanguagesListed>& kLanguageTexts = kOcrLanguageTexts;
  static constexpr int kLanguageList = 1101, kLanguageLabel = 1102, kOcrCheck = 1112, kGroup = 1111,
                       kJpegCheck = 1275;
  static constexpr int kCaptionText = 232, kLanguageLabelText = 234, kOcrText = 235, kGroupText = 810,
                       kJpegText = 822;

  CPdfSettingDialog();  // profile form
  CPdfSettingDialog(int compression, int ocrLanguage, int ocrText, int jpegTransfer);  // job form

  // A language outside the list becomes the first; JPEG transfer is off and
  // cannot be chosen unless the scanner supports it.
  void OnInit(bool jpegTransferSupported);
  void SetCompression(int choice) { value_.CompType = choice; }
  void SetLanguage(int index) { value_.OCRLang = index; }
  void SetOcrText(bool on) { value_.OCRInfo = on ? 1 : 0; }
  void SetJpegTransfer(bool on) { value_.JpegTrans = on ? 1 : 0; }
  // Profile form: the four values, then the writer's two numbers.
  bool OnOK();

  bool JpegTransferSupported() const { return jpegSupported_; }
  PdfSetting GetSetting() const { return value_; }
  bool SavesToProfile() const { return save_; }

 private:
  PdfSetting value_;
  bool jpegSupported_ = false;
  bool save_ = false;
};

// The names of a list text: each entry followed by "|".
std::vector<std::string> SplitListText(std::string_view text);

}  // namespace vorta3
