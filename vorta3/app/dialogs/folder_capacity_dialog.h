// The folder-size warning settings: up to five watched folders, each on or
// off with a limit in megabytes. The profile form keeps them in General
// (MaxFolderCheck/Path/Size/Title + index, SelFolderNum); the client form
// edits the client's block and never the folder entries of the profile. The
// size check itself is the scan's CFolderCapacity.
#pragma once

#include <array>
#include <string>

#include "vorta3/services/common/ui_port.h"
#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3 {

class CFolderCapacityDialog {
 public:
  static constexpr int kListLabel = 1395, kList = 1000, kCheck = 1331, kPathLabel = 1324, kPathEdit = 1325,
                       kBrowse = 1328, kSizeLabel = 1326, kSizeEdit = 1327, kUnitLabel = 1501, kBack = 1490;
  static constexpr int kCaptionText = 567, kListLabelText = 563, kCheckText = 564, kPathLabelText = 565,
                       kSizeLabelText = 566, kBrowseText = 341, kChooseFolderText = 510, kNoFolderText = 601;
  static constexpr int kEntries = 5;
  static constexpr int kSizeChars = 9;
  static constexpr int kDefaultMegabytes = 600;

  struct Entry {
    int check = 0;
    std::string size;   // megabytes as typed
    std::string title;  // "1".."5"
    std::string path;
  };

  CFolderCapacityDialog();

  // Client form from the client's block; a null block changes nothing.
  void SetClientParam(const KeikokuSettings* settings, bool showBack, bool backEnabled);
  void GetClientParam(KeikokuSettings* settings) const;
  bool ClientMode() const { return clientMode_; }
  bool ShowBack() const { return showBack_; }
  bool BackEnabled() const { return backEnabled_; }
  void SetOwner(WindowRef owner) { owner_ = owner; }

  // The entries (profile form: from General) and the one shown.
  void OnInitDialog();
  const Entry& At(int index) const { return entries_[static_cast<std::size_t>(index)]; }
  // A list item: the title, behind "* " when the entry is watched.
  std::string ItemText(int index) const;
  int Selected() const { return selected_; }
  // The edit copies of the entry shown.
  const Entry& Shown() const { return edit_; }
  void SetPathText(std::string path) { edit_.path = std::move(path); }
  void SetSizeText(std::string size) { edit_.size = std::move(size); }
  // Path, size and browse are usable only for a watched entry.
  bool FieldsEnabled() const { return selected_ >= 0 && At(selected_).check != 0; }

  // Another entry chosen; false (after a message) when the shown one has a
  // folder that does not exist: the list goes back to it.
  bool OnSelect(int index);
  void OnCheck(bool on);
  // The folder the chooser starts in: the shown entry's stored path.
  std::string BrowseStart() const;
  // Checks the shown entry and every watched one; the profile form writes
  // the five entries. False (after a message) keeps the dialog open.
  bool OnOK();
  void OnBack() { okFlag_ = 0; }
  int OkFlag() const { return okFlag_; }

  // The size text as megabytes: 0 when it holds no number.
  static int Megabytes(const std::string& size);

 private:
  bool Valid() const;

  std::array<Entry, kEntries> entries_;
  Entry edit_;
  int selected_ = -1;
  bool clientMode_ = false, showBack_ = false, backEnabled_ = false;
  int okFlag_ = 0;
  WindowRef owner_ = nullptr;
};

}  // namespace vorta3
