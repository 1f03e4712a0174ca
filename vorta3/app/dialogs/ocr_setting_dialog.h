// The OCR settings: whether scanned pages are read by OCR, in which
// language, and (through the area dialog) which part of the page. The
// profile form keeps General\OCREnable and OCRLanguage (a language code);
// the client form edits the client's record and writes nothing.
#pragma once

#include <functional>

#include "vorta3/services/ocr/ocr_text.h"
#include "vorta3/settings/jobfile/job_records.h"
#include "vorta3/settings/jobfile/ocr_language.h"

namespace vorta3 {

class COCRSettingDialog {
 public:
  static constexpr int kOcrCheck = 1488, kLanguageLabel = 1361, kLanguageList = 1000, kAreaLabel = 1362,
                       kAreaButton = 1360, kBack = 1490;
  static constexpr int kCaptionText = 552, kOcrCheckText = 799, kLanguageLabelText = 234, kAreaLabelText = 554,
                       kAreaButtonText = 555;
  static constexpr int kUnitPixels = 0, kUnitInches = 1, kUnitMillimetres = 2;

  // The area dialog run over this one: it gets the unit and the area and,
  // when confirmed, hands them back changed and returns true. In the profile
  // form it stores a confirmed area itself.
  using AreaDialog = std::function<bool(int& unit, OcrArea& area, bool clientMode)>;
  // The stored area (the scanner's page when none is stored): 0 or negative.
  using LoadArea = std::function<int(OcrArea& area)>;
  using SaveArea = std::function<void(const OcrArea& area)>;

  COCRSettingDialog();

  void SetClientParam(const OCRSettings* settings, bool showBack, bool backEnabled);
  void GetClientParam(OCRSettings* settings) const;
  bool ClientMode() const { return clientMode_; }
  bool ShowBack() const { return showBack_; }
  bool BackEnabled() const { return backEnabled_; }

  // A language the list does not show becomes its first entry.
  void OnInitDialog();
  int LanguageIndex() const { return language_; }
  void OnSelectLanguage(int index) { language_ = index; }
  bool OcrOn() const { return ocrOn_ != 0; }
  void OnCheck(bool on) { ocrOn_ = on ? 1 : 0; }
  int Unit() const { return unit_; }
  const OcrArea& Area() const { return area_; }

  // The area button. The profile form puts the loaded area back when the
  // area dialog was not confirmed, unless it could not be loaded: a failed
  // load must not replace the stored area with nothing.
  void OnArea(const AreaDialog& run, const LoadArea& load = LoadOcrArea, const SaveArea& save = SaveOcrArea);

  // The profile form writes both values. True closes the dialog.
  bool OnOK();
  void OnBack() { confirmed_ = 0; }
  int Confirmed() const { return confirmed_; }

 private:
  int language_ = 0;
  int ocrOn_ = 0;
  OcrArea area_;
  int unit_ = kUnitPixels;
  bool clientMode_ = false, showBack_ = false, backEnabled_ = false;
  int confirmed_ = 0;
};

}  // namespace vorta3
