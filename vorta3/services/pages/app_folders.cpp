/*
 * Turns the platform layer's folder lookups into the path strings the program uses, with nullopt
 * where a place cannot be had. Folder results pass through WithSlash, so a file name can be
 * appended directly, while GetShellFoldersPath and GetAppPath return bare paths. Nothing is kept
 * between calls: the two job file functions build on the lookups above them and ask afresh.
 */
#include "vorta3/services/pages/app_folders.h"

#include <filesystem>
#include <system_error>

#include "platform/paths.h"
#include "platform/text_codec.h"
#include "vorta3/services/common/app_log.h"

namespace vorta3 {

namespace fs = std::filesystem;

namespace {

// Text that already ends in a slash, such as the root "/", is left alone, so no double slash
// arises.
std::string WithSlash(const fs::path& folder) {
  std::string text = folder.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

}  // namespace

std::optional<std::string> GetTempFolder() {
  const auto base = vd::platform::PrivateTempFolder();
  if (!base) return std::nullopt;
  const fs::path folder = *base / "Vorta3";
  if (!vd::platform::EnsurePrivateFolder(folder)) return std::nullopt;
  return WithSlash(folder);
}

std::optional<std::string> GetApplicationDataPath4Vorta() {
  const auto folder = vd::platform::ApplicationDataFolder();
  if (!folder) {
    WriteAppLog(" GetApplicationDataPath4Vorta Error ");
    return std::nullopt;
  }
  return WithSlash(*folder);
}

std::optional<std::string> GetMyPicturePath() {
  const fs::path folder = vd::platform::PicturesFolder();
  std::error_code ec;
  // The error_code overload reports failure as false instead of throwing, so a folder that cannot
  // be examined counts as missing.
  if (folder.empty() || !fs::is_directory(folder, ec)) {
    WriteAppLog(" GetMyPicturePath Error");
    return std::nullopt;
  }
  return WithSlash(folder);
}

std::optional<std::string> GetJobFilePath() {
  const auto folder = GetApplicationDataPath4Vorta();
  if (!folder) return std::nullopt;
  return *folder + kJobFileName;
}

std::optional<std::string> GetShellFoldersPath(std::string_view valueName) {
  if (!vd::platform::EqualsIgnoreCase(valueName, "MY PICTURES")) return std::nullopt;
  const fs::path folder = vd::platform::PicturesFolder();
  if (folder.empty()) return std::nullopt;
  return folder.string();
}

std::optional<std::string> GetAppPath(std::string_view programFileName) {
  if (!vd::platform::EqualsIgnoreCase(programFileName, "Vorta3.exe")) return std::nullopt;
  const fs::path program = vd::platform::ProgramPath();
  if (program.empty()) return std::nullopt;
  return program.string();
}

std::string GetJobFilePathInAppFolder() {
  const std::string registered = GetAppPath("Vorta3.exe").value_or(std::string());
  std::error_code ec;
  // A registered path that is a regular file gives its parent folder; other text is taken as the
  // folder itself.
  const fs::path folder = fs::is_regular_file(registered, ec) ? fs::path(registered).parent_path() : fs::path(registered);
  return WithSlash(folder) + kJobFileName;
}

}  // namespace vorta3
