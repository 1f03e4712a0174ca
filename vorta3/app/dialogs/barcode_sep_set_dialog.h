// The barcode-separation options: whether each separated document gets a
// folder of its own and whether every barcode separates. Opened from the
// batch-separation settings with the profile's values (written back on OK)
// or with a stored job's values (handed back to the caller only).
#pragma once

#include <utility>

namespace vorta3 {

class CBarcodeSepSetDialog {
 public:
  static constexpr int kCreateFolderCheck = 1508, kSeparateAlwaysCheck = 1509, kFirstNote = 1510,
                       kSecondNote = 1513;
  static constexpr int kCaptionText = 828, kCreateFolderText = 829, kSeparateAlwaysText = 830,
                       kFirstNoteText = 831, kSecondNoteText = 832, kCancelText = 82;

  // The profile's values; OK writes them back.
  CBarcodeSepSetDialog();
  // A job's values; OK leaves the profile alone.
  CBarcodeSepSetDialog(int createFolder, int separateAlways);

  // The check boxes.
  void SetCreateFolder(bool on) { createFolder_ = on ? 1 : 0; }
  void SetSeparateAlways(bool on) { separateAlways_ = on ? 1 : 0; }
  bool WritesBack() const { return writeBack_; }
  // Profile form: stores both values; false (the dialog stays) when the
  // profile refused them.
  bool OnOK();
  // (create folder, separate always)
  std::pair<int, int> GetValues() const { return {createFolder_, separateAlways_}; }

 private:
  int createFolder_ = 0;
  int separateAlways_ = 0;
  bool writeBack_ = false;
};

}  // namespace vorta3
