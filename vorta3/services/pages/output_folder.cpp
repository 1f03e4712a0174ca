/*
 * Judges from the folder's own state whether it can take new files, and turns the verdict into
 * text for the user. The checks run from cheap to specific: existence, permissions, mount flags,
 * then free space, and the first trouble found is the one reported. After a failed write the same
 * checks run again with a larger demand for room.
 */
#include "vorta3/services/pages/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "vorta3/services/common/localize.h"

namespace vorta3 {

FolderTrouble CheckOutputFolder(const std::string& folder, std::uint64_t room) {
  struct stat st {};
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FolderTrouble::kMissing;
  // The folder can vanish after the stat call above, so ENOENT here still counts as missing rather
  // than read-only.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return errno == ENOENT ? FolderTrouble::kMissing : FolderTrouble::kReadOnly;
  }
  struct statvfs disk {};
  // Without disk figures nothing speaks against the folder, so it passes.
  if (::statvfs(folder.c_str(), &disk) != 0) return FolderTrouble::kNone;
  if ((disk.f_flag & ST_RDONLY) != 0) return FolderTrouble::kReadOnly;
  // Blocks free to the user (not those kept for root), and a name to put.
  const std::uint64_t free = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
  // Some file systems report no inode total (f_files of 0); their f_favail says nothing and must
  // not be read as full.
  if (free < room || (disk.f_files != 0 && disk.f_favail == 0)) return FolderTrouble::kFull;
  return FolderTrouble::kNone;
}

FolderTrouble WhyWritingFailed(const std::string& folder) {
  struct statvfs disk {};
  std::uint64_t room = kFolderRoomForAPage;
  // A disk of 1,000,000 blocks of 4096 bytes asks for 10,000 blocks, about 41 MB, instead of 1
  // MiB. If the call fails, the 1 MiB floor stands.
  if (::statvfs(folder.c_str(), &disk) == 0)
    room = std::max(room, static_cast<std::uint64_t>(disk.f_blocks) / 100 * disk.f_frsize);
  return CheckOutputFolder(folder, room);
}

std::string FolderTroubleMessage(FolderTrouble trouble, const std::string& name) {
  int text = 0;
  switch (trouble) {
    case FolderTrouble::kNone: return {};
    case FolderTrouble::kMissing: text = kTextFolderMissing; break;
    case FolderTrouble::kReadOnly: text = kTextFolderReadOnly; break;
    case FolderTrouble::kFull: text = kTextDiskFull; break;
  }
  return name + "\n" + GetLocalize().GetMessageText(text);
}

}  // namespace vorta3
