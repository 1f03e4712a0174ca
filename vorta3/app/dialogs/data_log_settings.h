// The data-log settings: the barcode log and the OCR log switched on or off
// and their ".csv" files, one tab per log. The profile form reads and writes
// General's values; the client form edits the client's record instead and
// leaves the profile alone. Only OK (after its checks) keeps anything.
#pragma once

#include <array>
#include <string>

#include "vorta3/services/common/ui_port.h"
#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3 {

class CDataLogSettingDialog {
 public:
  static constexpr int kTab = 1219, kCheck = 1471, kNameLabel = 1474, kNameEdit = 1304, kBrowse = 1472,
                       kFolderEdit = 1402, kBack = 1490;
  static constexpr int kCaptionText = 786, kBarcodeTabText = 787, kOcrTabText = 788, kCheckText = 789,
                       kNameLabelText = 476, kBrowseText = 341, kBackText = 800, kNextText = 801,
                       kTooLongText = 283, kSameFileText = 798, kNoNameText = 850, kFilterText = 472,
                       kChooserCaptionText = 474;
  static constexpr int kBarcode = 0, kOcr = 1;
  static constexpr std::size_t kMaxPathBytes = 200;

  struct Log {
    int enable = 0;
    std::string name;  // the file's name without its folder
    std::string path;  // the full path
  };

  // Profile form: General's five values; a log without a path lives in the
  // user's data folder.
  CDataLogSettingDialog();

  // Client form: the record's values; a null record changes nothing.
  void SetClientParam(const BarcodeOcrSetting* setting, bool showBack, bool backEnabled);
  void GetClientParam(BarcodeOcrSetting* setting) const;
  bool ClientMode() const { return clientMode_; }
  bool ShowBack() const { return showBack_; }
  bool BackEnabled() const { return backEnabled_; }
  // Set by the opener: whether the loaded scanner reads barcodes.
  void SetBarcodeSupport(bool supported) { barcodeSupport_ = supported; }
  // Where messages are owned.
  void SetOwner(WindowRef owner) { owner_ = owner; }

  // The current tab into the edit copies and the enables applied.
  void OnInitDialog();
  int CurrentTab() const { return tab_; }
  const Log& Shown() const { return edit_; }
  const Log& Stored(int tab) const { return logs_[Index(tab)]; }
  // The shown path's folder: all before its last separator.
  std::string Folder() const;
  bool CheckEnabled() const { return tab_ == kOcr || barcodeSupport_; }
  bool FileControlsEnabled() const { return edit_.enable != 0; }

  void OnCheck(bool on);
  // The typed name with every character a file name cannot hold removed
  // (emptied when it starts with a blank), and the path made anew.
  void OnNameEdited(std::string name);
  void OnTabChanged(int tab);
  // The name the file chooser starts with (the default one for an empty name).
  std::string BrowseName();
  // A file chosen with the chooser; ".csv" appended unless it has it.
  void OnBrowsed(std::string path);

  // Checks both paths and, in the profile form, writes the five values.
  // True closes the dialog; false after a message, the dialog stays.
  bool OnOK();
  // Closes without checks and without the shown tab's edits.
  void OnBack() { okFlag_ = 0; }
  int OkFlag() const { return okFlag_; }

  // The name part of a path: after its last separator; empty when it ends in one.
  static std::string NameOf(const std::string& path);
  // The name without the characters a file name cannot hold; empty when it
  // then starts with a blank.
  static std::string CleanName(std::string name);
  // The path with ".csv" behind it unless its extension is csv in any case.
  static std::string WithCsvExtension(std::string path);

 private:
  static std::size_t Index(int tab) { return tab == kOcr ? 1 : 0; }
  void UpdateEnables();
  void Rebuild();
  bool Refuse(const std::string& message);

  std::array<Log, 2> logs_;
  Log edit_;
  int tab_ = kBarcode;
  bool barcodeSupport_ = false;
  bool clientMode_ = false, showBack_ = false, backEnabled_ = false;
  int okFlag_ = 0;
  WindowRef owner_ = nullptr;
};

}  // namespace vorta3
