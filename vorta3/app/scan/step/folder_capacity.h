// Output folder capacity limits: up to five monitored folders, each with a
// size limit, checked when a batch starts and after every page it keeps.
// Each check walks the folder afresh: what a page added is not known from
// the page's own file (a multi-page batch writes its pages to a staging
// file until the end), and other programs may fill the folder meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "vorta3/app/scan/step/step_limits.h"

namespace vorta3 {

struct FolderCapacityEntry {
  std::string path;         // General\MaxFolderPath%d
  std::uint64_t limit = 0;  // General\MaxFolderSize%d megabytes, in bytes
  std::uint64_t size = 0;   // measured at the start
  int active = 0;           // monitored in this run
};

// Localised texts of the two questions.
inline constexpr int kTextFolderOverLimitAtStart = 509;
inline constexpr int kTextFolderReachedLimit = 779;

class CFolderCapacity {
 public:
  // Where the entries and the answers come from: the application profile
  // and the user unless a client of the scanning server sets its own.
  // Entry i: true when monitored, with its folder and limit in megabytes.
  using EntrySource = std::function<bool(std::size_t i, std::string& path, std::uint32_t& megabytes)>;
  // Asks about a folder over its limit: true goes on.
  using Question = std::function<bool(const std::string& text)>;
  void SetEntrySource(EntrySource source) { source_ = std::move(source); }
  void SetQuestion(Question question) { question_ = std::move(question); }

  // Reads the five entries, measures the monitored folders and asks about
  // each one already above its limit: 1 go on, 0 the user cancelled.
  int InitFolderSizeCheck();
  // After a page that the batch keeps in `outputFolder`: measures each
  // monitored folder holding the output and asks when one has reached its
  // limit; Cancel sets `stopRequest` to 1.
  void CheckFolderSize(const std::string& outputFolder, int& stopRequest);

  const FolderCapacityEntry& Entry(int i) const { return entries_[static_cast<std::size_t>(i)]; }

 private:
  bool ReadEntry(std::size_t i, std::string& path, std::uint32_t& megabytes) const;
  bool Confirm(const std::string& text) const;

  std::array<FolderCapacityEntry, scanstep::kFolderCapacityEntries> entries_;
  EntrySource source_;
  Question question_;
};

}  // namespace vorta3
