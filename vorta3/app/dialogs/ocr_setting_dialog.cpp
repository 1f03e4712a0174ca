/*
 * Holds the OCR choices between construction and OK, in a profile form and a client form chosen by
 * SetClientParam. The language is kept as a list index and converted to a code only when it leaves
 * the object.
 */
#include "vorta3/app/dialogs/ocr_setting_dialog.h"

#include "platform/profile.h"

namespace vorta3 {

namespace {

using vd::platform::GetProfileInt;
using vd::platform::WriteProfileInt;

constexpr char kSection[] = "General";

}  // namespace

COCRSettingDialog::COCRSettingDialog()
    : language_(OcrLanguageIndex(GetProfileInt(kSection, "OCRLanguage", 2))),
      ocrOn_(GetProfileInt(kSection, "OCREnable", 0)) {}

void COCRSettingDialog::SetClientParam(const OCRSettings* settings, bool showBack, bool backEnabled) {
  if (settings == nullptr) return;
  clientMode_ = true;
  showBack_ = showBack;
  backEnabled_ = backEnabled;
  language_ = OcrLanguageIndex(settings->Language);
  ocrOn_ = settings->Enable;
  unit_ = settings->Unit;
  area_ = {settings->BeginX, settings->BeginY, settings->EndX, settings->EndY};
}

void COCRSettingDialog::GetClientParam(OCRSettings* settings) const {
  if (settings == nullptr) return;
  settings->Enable = ocrOn_;
  settings->Language = OcrLanguageCode(language_);
  settings->Unit = unit_;
  settings->BeginX = area_.beginX;
  settings->BeginY = area_.beginY;
  settings->EndX = area_.endX;
  settings->EndY = area_.endY;
}

void COCRSettingDialog::OnInitDialog() {
  // Code 11 converts to index 10, which the list does not show, so it ends up as 0.
  if (language_ < 0 || language_ >= static_cast<int>(kOcrLanguagesListed)) language_ = 0;
}

void COCRSettingDialog::OnArea(const AreaDialog& run, const LoadArea& load, const SaveArea& save) {
  if (!run) return;
  if (clientMode_) {
    // The callback works on copies, so whatever it changed before a cancel is dropped.
    int unit = unit_;
    OcrArea area = area_;
    if (!run(unit, area, true)) return;
    unit_ = unit;
    area_ = area;
    return;
  }
  OcrArea loaded;
  const bool haveArea = load(loaded) >= 0;
  area_ = loaded;
  int unit = unit_;
  OcrArea area = loaded;
  // The area dialog runs first. `loaded` is a separate copy from `area`, so it still holds the
  // values from before the run.
  if (!run(unit, area, false) && haveArea) save(loaded);
}

bool COCRSettingDialog::OnOK() {
  if (!clientMode_) {
    // Stored in a variable first so that a failed write here does not skip the language.
    const bool enable = WriteProfileInt(kSection, "OCREnable", ocrOn_);
    if (!(WriteProfileInt(kSection, "OCRLanguage", OcrLanguageCode(language_)) && enable)) return false;
  }
  confirmed_ = 1;
  return true;
}

}  // namespace vorta3
