// The barcode-separation options: whether each separated document gets a
// folder of its own and whether every barcode separates. Opened from the
// batch-separation settings with the profile's values (written back on OK)
// or with a stored job's values (handed back to the caller only).
#pragma once

#include <utility>

namespace vorta3 {

class CBarcodeSepSetDialog {
 public:
  // The profile's values; OK writes them back.
  CBarcodeSepSetDialog();
  // A job's values; OK leaves the profile alone.
  CBarcodeSepSetDialog(int createFolder, int separateAlways);

  // The check boxes.
  void SetCreateFolder(bool on) { createFolder_ = on ? 1 : 0; }
  void SetSeparateAlways(bool on) { separateAlways_ = on ? 1 : 0; }
  bool WritesBack() const { return writeBack_; }
  void OnOK();
  // (create folder, separate always)
  std::pair<int, int> GetValues() const { return {createFolder_, separateAlways_}; }

  // The texts of the dialog's caption and controls, by text number.
  static constexpr int kCaptionText = 828;
  static constexpr int kCreateFolderText = 829;
  static constexpr int kSeparateAlwaysText = 830;
  static constexpr int kFirstNoteText = 831;
  static constexpr int kSecondNoteText = 832;
  static constexpr int kCancelText = 82;

 private:
  int createFolder_ = 0;
  int separateAlways_ = 0;
  bool writeBack_ = false;
};

}  // namespace vorta3
