/*
 * Keeps a data log as a list of records plus an index from file name to record positions. Load
 * only fetches the file's bytes; Analize turns them into records and kept lines, and Save writes
 * both back. In between, edits change records in place or append them, so positions stay valid
 * until the next Analize. A change of file name must update the index too, since lookups go
 * through it alone.
 */
#include "vorta3/settings/datalog/log_data.h"

#include <algorithm>
#include <utility>

#include "vorta3/settings/datalog/log_file_io.h"
#include "vorta3/settings/datalog/log_markers.h"
#include "vorta3/settings/datalog/log_text.h"

namespace vorta3 {

using datalog::LogDataEntry;

CLogData::CLogData(LogDateTimeSource now) : now_(std::move(now)) {}

int CLogData::Load(const std::string& path) { return datalog::ReadLogFile(path, loaded_); }

// The loaded text is kept, so a second call drops edits made since and rebuilds from the same
// bytes.
int CLogData::Analize() {
  datalog::ParsedLog parsed = datalog::ParseLog(loaded_);
  raw_ = std::move(parsed.Raw);
  entries_ = std::move(parsed.Entries);
  byName_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) Index(i);
  return static_cast<int>(entries_.size());
}

// Marked records are skipped while writing, not erased from entries_, because the kept lines in
// raw_ are placed by record number.
int CLogData::Save(const std::string& path) const {
  // Only the file-name field marks a record for removal: page text that
  // happens to hold a marker is content and stays.
  const std::string out = datalog::FormatLog(entries_, raw_, [](const LogDataEntry& e) {
    return e.FileName.find(datalog::kDeleteMarker) == std::string::npos &&
           e.FileName.find(datalog::kReplaceMarker) == std::string::npos;
  });
  return datalog::ReplaceLogFile(path, out);
}

void CLogData::Index(std::size_t entry) {
  auto& list = byName_[entries_[entry].FileName];
  // A renamed record can belong in the middle: 2 put into {0, 5} gives {0, 2, 5}, so back() is
  // still the newest.
  list.insert(std::upper_bound(list.begin(), list.end(), entry), entry);
}

// Must run before FileName changes, as the current name is the key to the list.
void CLogData::Unindex(std::size_t entry) {
  const auto it = byName_.find(entries_[entry].FileName);
  if (it == byName_.end()) return;
  auto& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), entry), list.end());
  // FindNewest calls back() on a list it finds, so no empty list may remain.
  if (list.empty()) byName_.erase(it);
}

int CLogData::Add(std::string_view fileName, std::string_view text, std::string_view dateTime) {
  entries_.push_back(LogDataEntry{dateTime.empty() ? now_() : std::string(dateTime),
                                  std::string(fileName), std::string(text)});
  Index(entries_.size() - 1);
  return 0;
}

int CLogData::FindNewest(std::string_view reference) const {
  const auto it = byName_.find(std::string(reference));
  return it == byName_.end() ? -1 : static_cast<int>(it->second.back());
}

int CLogData::ReviseFileNameAt(int index, std::string_view newName) {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return Add(newName, {});
  const auto at = static_cast<std::size_t>(index);
  Unindex(at);
  entries_[at].FileName = std::string(newName);
  Index(at);
  return 0;
}

int CLogData::ReviseFileName(std::string_view reference, std::string_view newName) {
  return ReviseFileNameAt(FindNewest(reference), newName);
}

int CLogData::ReviseStringAt(int index, std::string_view text) {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return -3;
  entries_[static_cast<std::size_t>(index)].Text = std::string(text);
  return 0;
}

int CLogData::ReviseString(std::string_view reference, std::string_view text) {
  return ReviseStringAt(FindNewest(reference), text);
}

int CLogData::GetString(std::string_view reference, std::string& out, std::size_t size) const {
  if (entries_.empty()) return 0;
  const int index = FindNewest(reference);
  if (index < 0) return -3;
  const std::string& text = entries_[static_cast<std::size_t>(index)].Text;
  // The test for 0 stops size - 1 from wrapping round to a huge limit.
  out = std::string(datalog::CutWhole(text, size == 0 ? 0 : size - 1));
  return 0;
}

void CLogData::RenameAll(std::string_view reference, std::string_view newName) {
  const auto it = byName_.find(std::string(reference));
  if (it == byName_.end()) {
    Add(newName, {});
    return;
  }
  if (reference == newName) return;
  // Taken out before the erase, which destroys the list; the lookup of newName below may also
  // rehash the map.
  std::vector<std::size_t> moved = std::move(it->second);
  byName_.erase(it);
  for (const std::size_t i : moved) entries_[i].FileName = std::string(newName);
  auto& list = byName_[std::string(newName)];
  const std::size_t middle = list.size();
  list.insert(list.end(), moved.begin(), moved.end());
  // Both halves are ascending, so a merge restores the order: {1} joined by {0, 2} becomes {0, 1,
  // 2}.
  std::inplace_merge(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(middle), list.end());
}

}  // namespace vorta3
