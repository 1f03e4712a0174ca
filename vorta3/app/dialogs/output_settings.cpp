/*
 * Keeps the values behind the JPEG, TIFF and PDF output dialogs, without touching any control. The
 * default constructors read the profile and set save_; the others take a job's values and leave it
 * false, which makes OnOK succeed without writing. Control events change the members, and OnOK
 * passes them to WriteAll as one batch. The TIFF dialog differs in that its list selection reaches
 * values_ only through TakeSelection, on a tab change or on OK.
 */
#include "vorta3/app/dialogs/output_settings.h"

#include <algorithm>

#include "platform/profile.h"
#include "vorta3/settings/jobfile/pdf_setting_convert.h"

namespace vorta3 {

namespace {

using vd::platform::GetProfileInt;
using vd::platform::WriteProfileInt;

constexpr std::string_view kSection = "General";

// Writes every pair; false when any write failed (all are still tried).
bool WriteAll(std::initializer_list<std::pair<std::string_view, int>> values) {
  bool ok = true;
  // The write stands left of && so that it runs even when ok is already false.
  for (const auto& [name, value] : values) ok = WriteProfileInt(kSection, name, value) && ok;
  return ok;
}

std::array<int, 3> ReadJpegPresets() {
  return {GetProfileInt(kSection, "JPEG_ValueQuality", 90), GetProfileInt(kSection, "JPEG_ValueNormal", 75),
          GetProfileInt(kSection, "JPEG_ValueCompress", 10)};
}

constexpr int kTiffBinaryEntries[] = {4, 1};
constexpr int kTiffContoneEntries[] = {6, 7, 1};

}  // namespace

// A bar at the end adds no empty name: "a|b|" and "a|b" both give a and b, while "a||b" gives an
// empty name in the middle. Empty text gives no names.
std::vector<std::string> SplitListText(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    const size_t bar = text.find('|');
    names.emplace_back(text.substr(0, bar));
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
  return names;
}

// ---- JPEG -------------------------------------------------------------------

CJpegSettingDialog::CJpegSettingDialog()
    : quality_(GetProfileInt(kSection, "JPEG_Value", 75)),
      qualityType_(GetProfileInt(kSection, "JPEG_QType", 1)),
      ownQuality_(GetProfileInt(kSection, "JPEG_ValueAny", 75)),
      presets_(ReadJpegPresets()),
      save_(true) {}

// The job form still takes the three preset qualities from the profile; only the current values
// come from the job.
CJpegSettingDialog::CJpegSettingDialog(int quality, int qualityType, int ownQuality)
    : quality_(quality), qualityType_(qualityType), ownQuality_(ownQuality), presets_(ReadJpegPresets()) {}

// Types 0 to 2 have a preset; the user type, and any number out of range, gives the own quality.
int CJpegSettingDialog::PresetOf(int type) const {
  return type >= 0 && type < 3 ? presets_[static_cast<size_t>(type)] : ownQuality_;
}

void CJpegSettingDialog::OnChooseType(int type) {
  if (type < 0 || type >= kTypeCount) return;
  qualityType_ = type;
  // A stored preset may lie outside the slider's range, so 120 becomes 100 here.
  quality_ = std::clamp(PresetOf(type), 0, 100);
}

void CJpegSettingDialog::OnSliderMoved(int quality) {
  quality_ = std::clamp(quality, 0, 100);
  // Under a preset type the own quality stays as it was, so it is still there when the user type
  // is chosen again.
  if (qualityType_ == kUser) ownQuality_ = quality_;
}

void CJpegSettingDialog::OnSliderTakenByUser() {
  qualityType_ = kUser;
  // The slider repaints as it lets go, which is when the own quality follows.
  ownQuality_ = quality_;
}

bool CJpegSettingDialog::OnOK() {
  if (!save_) return true;
  return WriteAll({{"JPEG_Value", quality_}, {"JPEG_QType", qualityType_}, {"JPEG_ValueAny", ownQuality_}});
}

// ---- TIFF -------------------------------------------------------------------

CTiffSettingDialog::CTiffSettingDialog() : save_(true) {
  const TiffSetting s = ReadProfileTiffSetting();
  values_ = {s.Binary, s.Gray, s.Color};
}

CTiffSettingDialog::CTiffSettingDialog(int binary, int gray, int colour) : values_{binary, gray, colour} {}

std::span<const int> CTiffSettingDialog::Entries(int tab) {
  if (tab == 0) return kTiffBinaryEntries;
  return kTiffContoneEntries;
}

void CTiffSettingDialog::OnInit() { OnTabChanged(0); }

// Turns the selected list position into a compression number: position 1 on tab 1 stores 7. With
// no selection, or one past the end of the list, the old value stays.
void CTiffSettingDialog::TakeSelection() {
  const auto entries = Entries(tab_);
  if (tab_ >= 0 && tab_ < kTabs && selected_ >= 0 && static_cast<size_t>(selected_) < entries.size())
    values_[static_cast<size_t>(tab_)] = entries[static_cast<size_t>(selected_)];
}

void CTiffSettingDialog::OnTabChanging() { TakeSelection(); }

// Must follow OnTabChanging, because it overwrites tab_ and selected_, and a choice not yet taken
// would be lost.
void CTiffSettingDialog::OnTabChanged(int tab) {
  tab_ = std::clamp(tab, 0, kTabs - 1);
  const auto entries = Entries(tab_);
  const auto found = std::find(entries.begin(), entries.end(), values_[static_cast<size_t>(tab_)]);
  // A stored value the list does not offer shows the first entry.
  selected_ = found == entries.end() ? 0 : static_cast<int>(found - entries.begin());
}

void CTiffSettingDialog::OnStepTab(int step) {
  OnTabChanging();
  // % keeps the sign in C++, so 3 is added before the second %: from tab 0 a step of -1 gives -1,
  // then 2.
  OnTabChanged(((tab_ + step) % kTabs + kTabs) % kTabs);
}

bool CTiffSettingDialog::OnOK() {
  // The tab in front has not been left, so its selection is not in values_ yet. This happens in
  // the job form too, before GetSetting is read.
  TakeSelection();
  if (!save_) return true;
  return WriteAll({{"TIFFCOMP_B", values_[0]}, {"TIFFCOMP_G", values_[1]}, {"TIFFCOMP_C", values_[2]}});
}

int CTiffSettingDialog::GetCompression(int samplesPerPixel, int bitsPerSample) const {
  return TiffCompressionOf(GetSetting(), samplesPerPixel, bitsPerSample);
}

// ---- PDF --------------------------------------------------------------------

CPdfSettingDialog::CPdfSettingDialog() : value_(ReadProfilePdfSetting()), save_(true) {}

CPdfSettingDialog::CPdfSettingDialog(int compression, int ocrLanguage, int ocrText, int jpegTransfer)
    : value_{compression, ocrLanguage, ocrText, jpegTransfer} {}

// Has to run before the dialog is shown, since it corrects the values the controls start from.
// Without scanner support a stored JPEG transfer is cleared, and OK then stores it as 0.
void CPdfSettingDialog::OnInit(bool jpegTransferSupported) {
  if (value_.OCRLang < 0 || value_.OCRLang >= kLanguages) value_.OCRLang = 0;
  jpegSupported_ = jpegTransferSupported;
  if (!jpegSupported_) value_.JpegTrans = 0;
}

bool CPdfSettingDialog::OnOK() {
  if (!save_) return true;
  int mode1 = 0, mode2 = 0;
  // Derives both mode numbers from the current values, so they are written in the same batch and
  // match the other four.
  ConvertPdfSettings(value_, mode1, mode2);
  return WriteAll({{"PDF_Compress", value_.CompType},
                   {"PDF_Language", value_.OCRLang},
                   {"PDF_OCRInfo", value_.OCRInfo},
                   {"PDF_Jpeg", value_.JpegTrans},
                   {"PDF_Mode1", mode1},
                   {"PDF_Mode2", mode2}});
}

}  // namespace vorta3
