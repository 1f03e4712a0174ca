// Output folder capacity limits: up to five monitored folders, each with a
// size limit, checked when a batch starts and after every page it keeps.
// The start measures each folder once; after that a page only adds the bytes
// it wrote to that measure, and the folder is walked again only when the
// sum says the limit is reached, just before the user would be asked.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "vorta3/app/scan/step/step_limits.h"

namespace vorta3 {

struct FolderCapacityEntry {
  std::string path;         // General\MaxFolderPath%d
  std::uint64_t limit = 0;  // General\MaxFolderSize%d megabytes, in bytes
  std::uint64_t size = 0;   // measured at the start, plus what the batch wrote since
  int active = 0;           // monitored in this run
};

// Localised texts of the two questions.
inline constexpr int kTextFolderOverLimitAtStart = 509;
inline constexpr int kTextFolderReachedLimit = 779;

class CFolderCapacity {
 public:
  // Reads the five entries, measures the monitored folders and asks about
  // each one already above its limit: 1 go on, 0 the user cancelled.
  int InitFolderSizeCheck();
  // After a page that the batch keeps in `outputFolder`, having written
  // `bytesWritten` bytes there. Asks when a folder holding the output has
  // reached its limit; Cancel sets `stopRequest` to 1.
  void CheckFolderSize(const std::string& outputFolder, std::uint64_t bytesWritten, int& stopRequest);

  const FolderCapacityEntry& Entry(int i) const { return entries_[static_cast<std::size_t>(i)]; }

 private:
  std::array<FolderCapacityEntry, scanstep::kFolderCapacityEntries> entries_;
};

}  // namespace vorta3
