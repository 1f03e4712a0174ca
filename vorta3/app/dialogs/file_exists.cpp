/*
 * Keeps the answers to a clash of output names and the choice to silence the warning, free of
 * widget code. An accepted rename rewrites path, folder and title together, so the getters then
 * describe one file. The warning's flag travels through the profile: CWarningDialog writes it, and
 * a CWarningCheck built later reads it once, in its constructor.
 */
#include "vorta3/app/dialogs/file_exists.h"

#include <utility>

#include "platform/profile.h"
#include "platform/text_codec.h"
#include "vorta3/services/common/string_helpers.h"

namespace vorta3 {

using vd::platform::EqualsIgnoreCase;

CFileExistsDialog::CFileExistsDialog(std::string path, std::string folder, std::string title, std::string extension,
                                     bool renameAllowed)
    : path_(std::move(path)),
      folder_(std::move(folder)),
      title_(std::move(title)),
      extension_(std::move(extension)),
      renameAllowed_(renameAllowed) {}

std::string CFileExistsDialog::MessageText(std::string_view question) const {
  return path_ + "\n" + std::string(question);
}

std::string CFileExistsDialog::RenameFilter() const {
  const std::string_view ext = extension_;
  if (EqualsIgnoreCase(ext, "bmp")) return "bmp|*.bmp|";
  // Only the last three characters count, so "xPdF" is a pdf. The size test must come first: for
  // "df" the subtraction would wrap and substr would throw.
  if (ext.size() >= 3 && EqualsIgnoreCase(ext.substr(ext.size() - 3), "pdf")) return "pdf|*.pdf|";
  if (EqualsIgnoreCase(ext, "jpg")) return "jpg|*.jpg|";
  return "tif|*.tif|";
}

bool CFileExistsDialog::OnRename(const std::optional<std::string>& chosen) {
  // Set before the choice is checked, so a cancelled rename leaves kRename behind until OnYes or
  // OnAll replaces it.
  result_ = kRename;
  if (!chosen || chosen->empty()) return false;
  const std::string& typed = *chosen;
  const std::string name = GetFileNameFromPath(typed);
  // A name without a dot has no extension (a dot in a folder name does not count).
  const std::string typedExt = name.find('.') == std::string::npos ? std::string() : GetFileExtension(name);
  path_ = EqualsIgnoreCase(typedExt, extension_) ? typed : typed + "." + extension_;
  // Folder and title come from the final path, after any append: "/new/doc.jpg" becomes
  // "/new/doc.jpg.tif" and the title "doc.jpg".
  folder_ = GetFileDirectory(path_);
  title_ = RemoveFileExtension(GetFileNameFromPath(path_));
  return true;
}

bool CWarningDialog::OnOK() const { return vd::platform::WriteProfileInt("General", "KEIKOKU", stopShowing_); }

// The default 0 makes the warning show when no flag has been stored.
CWarningCheck::CWarningCheck() : flag_(vd::platform::GetProfileInt("General", "KEIKOKU", 0)) {}

}  // namespace vorta3
