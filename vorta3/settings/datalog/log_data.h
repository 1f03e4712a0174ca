// CLogData: the whole of one data log in memory, for the rewrites after page
// edits and for the correction dialog. Records keep their place; additions go
// to the end; the newest record of a page reference is the one that counts.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vorta3/settings/datalog/log_csv.h"

namespace vorta3 {

// Gives the date-time text of a record written now.
using LogDateTimeSource = std::function<std::string()>;

class CLogData {
 public:
  explicit CLogData(LogDateTimeSource now);

  // 0; -1 the file cannot be read; -2 too large. A missing file is created
  // empty.
  int Load(const std::string& path);
  // Replaces the entries by the records of the loaded text; their number.
  int Analize();
  // Writes every entry back, leaving out records whose file-name field marks
  // them deleted or replaced. The log is replaced whole or not at all.
  // 0, or -5 when the log could not be replaced.
  int Save(const std::string& path) const;

  int Add(std::string_view fileName, std::string_view text, std::string_view dateTime = {});
  int ReviseFileNameAt(int index, std::string_view newName);
  int ReviseFileName(std::string_view reference, std::string_view newName);
  int ReviseStringAt(int index, std::string_view text);
  int ReviseString(std::string_view reference, std::string_view text);
  // Copies the newest text of the reference, cut to size - 1 bytes. 0 also
  // when the table is empty (out unchanged); -3 no record of that reference.
  int GetString(std::string_view reference, std::string& out, std::size_t size) const;

  // Renames every record of `reference`, history included, so that an older
  // record of a page never outlives its move; adds an empty record under the
  // new name when there is none. Used by the page-edit rewrites.
  void RenameAll(std::string_view reference, std::string_view newName);

  // The newest record of the reference, or -1.
  int FindNewest(std::string_view reference) const;

  const std::vector<datalog::LogDataEntry>& Entries() const { return entries_; }

 private:
  void Index(std::size_t entry);
  void Unindex(std::size_t entry);

  LogDateTimeSource now_;
  std::string loaded_;
  std::vector<datalog::RawLine> raw_;
  std::vector<datalog::LogDataEntry> entries_;
  // File-name field -> indices of its records, ascending. A rewrite renames
  // once per page of the file, so a lookup must not walk the whole table.
  std::unordered_map<std::string, std::vector<std::size_t>> byName_;
};

}  // namespace vorta3
