/*
 * Puts one page file's log rows back from an earlier copy of the log: both logs are loaded into
 * memory, rows are matched through RecordFile, and one Save at the end writes the result.
 */
#include "vorta3/app/edit/log_revert.h"

#include "vorta3/services/common/page_reference.h"
#include "vorta3/settings/datalog/log_data.h"
#include "vorta3/settings/datalog/log_date_time.h"
#include "vorta3/settings/datalog/log_markers.h"

namespace vorta3::edit {

std::string RecordFile(const std::string& fileName) {
  std::string file = FileOfReference(fileName);
  // The page suffix is already off here, since the marker is looked for only at the very end of
  // the name.
  const std::string_view marker = datalog::kCorrectMarker;
  if (file.size() >= marker.size() && std::string_view(file).substr(file.size() - marker.size()) == marker)
    file.resize(file.size() - marker.size());
  return file;
}

int RevertLogRowsOfFile(const std::string& logPath, const std::string& firstState, const std::string& file) {
  const LogDateTimeSource now = [] { return datalog::LogDateTimeNow(); };
  CLogData current(now), first(now);
  // Both logs must load before a row changes, so a failure here leaves the log as it was.
  if (current.Load(logPath) < 0 || first.Load(firstState) < 0) return -1;
  current.Analize();
  first.Analize();
  // The file's present rows are marked deleted (Save leaves them out), its
  // first rows come back after the others, in their old order.
  const int count = static_cast<int>(current.Entries().size());
  for (int i = 0; i < count; ++i) {
    const std::string& name = current.Entries()[static_cast<std::size_t>(i)].FileName;
    if (RecordFile(name) == file) current.ReviseFileNameAt(i, name + std::string(datalog::kDeleteMarker));
  }
  // The name goes in with its page suffix and any marker, and with its old date; the stripped name
  // serves only to compare.
  for (const datalog::LogDataEntry& entry : first.Entries())
    if (RecordFile(entry.FileName) == file) current.Add(entry.FileName, entry.Text, entry.DateTime);
  return current.Save(logPath);
}

}  // namespace vorta3::edit
