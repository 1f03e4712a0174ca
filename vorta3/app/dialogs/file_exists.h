// The prompt about an output file that exists already (overwrite it,
// overwrite every later one of the run too, choose another name, or cancel)
// and the one-time warning shown when several page windows open.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorta3 {

class CFileExistsDialog {
 public:
  static constexpr int kOverwrite = 0, kOverwriteAll = 1, kRename = 2;
  static constexpr int kMessageLabel = 1399, kAllButton = 1397, kRenameButton = 1398;
  static constexpr int kCaptionText = 109, kMessageText = 42, kYesText = 110, kAllText = 111, kRenameText = 778;

  CFileExistsDialog(std::string path, std::string folder, std::string title, std::string extension,
                    bool renameAllowed);

  // The label: the path, a line break, then the question.
  std::string MessageText(std::string_view question) const;
  bool RenameAllowed() const { return renameAllowed_; }

  void OnYes() { result_ = kOverwrite; }
  void OnAll() { result_ = kOverwriteAll; }
  // The save-file dialog's filter for the stored extension.
  std::string RenameFilter() const;
  // Rename with the path chosen in the save-file dialog; none (cancelled)
  // keeps the prompt open: false. A chosen name whose extension is not the
  // stored one gets the stored one appended.
  bool OnRename(const std::optional<std::string>& chosen);

  int ResultCode() const { return result_; }
  const std::string& Path() const { return path_; }
  const std::string& Folder() const { return folder_; }
  const std::string& Title() const { return title_; }
  const std::string& Extension() const { return extension_; }

 private:
  std::string path_, folder_, title_, extension_;
  bool renameAllowed_;
  int result_ = kOverwrite;
};

// The warning with its "do not show again" box (General\KEIKOKU).
class CWarningDialog {
 public:
  static constexpr int kIcon = 1272, kMessageLabel = 1273, kStopCheck = 1274;
  static constexpr int kCaptionText = 458, kMessageText = 460, kStopText = 459;

  void SetStopShowing(bool on) { stopShowing_ = on ? 1 : 0; }
  int StopShowing() const { return stopShowing_; }
  // Stores the box's state; false when the profile refused it.
  bool OnOK() const;

 private:
  int stopShowing_ = 0;
};

class CWarningCheck {
 public:
  CWarningCheck();  // reads the flag
  int Flag() const { return flag_; }
  bool ShouldShow() const { return flag_ == 0; }

 private:
  int flag_;
};

}  // namespace vorta3
