// Whether a folder can take the files a scan writes, and the program's own
// message when it cannot: a folder that is missing, one the user may not
// write in, and a disk without room. Batches ask before the first sheet is
// fed, and again after a writer failed, to tell the user what to do rather
// than a status code (which goes to the debug log).
#pragma once

#include <cstdint>
#include <string>

namespace vorta3 {

enum class FolderTrouble { kNone, kMissing, kReadOnly, kFull };

// The room a folder needs before a batch starts: less than this and not
// even a small page fits.
inline constexpr std::uint64_t kFolderRoomToStart = 64 * 1024;
// After a writer failed: the room below which the disk is taken for full
// (a page of a scan would not fit), or a hundredth of the disk if more.
inline constexpr std::uint64_t kFolderRoomForAPage = 1024 * 1024;

// What keeps `folder` from taking a new file of `room` bytes, if anything.
// Permissions are those of the effective ids, as for the writers' opens.
FolderTrouble CheckOutputFolder(const std::string& folder, std::uint64_t room = kFolderRoomToStart);

// Why a writer failed in `folder`, as far as the folder shows it: kNone
// when it looks usable (the failure was something else).
FolderTrouble WhyWritingFailed(const std::string& folder);

// The program's text for the trouble, after the file or folder it names:
// "name\ntext"; empty for kNone.
std::string FolderTroubleMessage(FolderTrouble trouble, const std::string& name);

// The text numbers of the messages.
inline constexpr int kTextFolderMissing = 601;
inline constexpr int kTextFolderReadOnly = 880;
inline constexpr int kTextDiskFull = 881;

}  // namespace vorta3
