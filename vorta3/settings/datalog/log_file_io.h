// The file operations under the data logs: read a whole log, append one
// page's lines, replace a log whole, and test that a log can be opened.
// New logs are private to the user (mode 0600): they hold page contents.
#pragma once

#include <string>
#include <string_view>

namespace vorta3::datalog {

// Result codes follow the calls that use them (see data_log_file.h).
inline constexpr int kIoOk = 0;

// Reads the whole file. A missing file is created empty and reads as empty.
// 0; -1 it cannot be opened or read; -2 it is too large to hold.
int ReadLogFile(const std::string& path, std::string& out);

// Appends `bytes` in one write. A write that fails part-way is taken back, so
// the file never ends in half a record. 0; -3 cannot be opened or created;
// -5 the write failed; -6 the close failed.
int AppendToLogFile(const std::string& path, std::string_view bytes);

// Replaces the file whole: the bytes go to a new file in the same folder,
// which is flushed and renamed over the log, so a failure at any point leaves
// the old log as it was. A log reached through a symbolic link is replaced at
// the link's target. 0, or -5 when the log could not be replaced.
int ReplaceLogFile(const std::string& path, std::string_view bytes);

// Opens the file for reading and writing (creating it when missing) and
// closes it again. 0, or the system's error number.
int ProbeLogFile(const std::string& path);

// Where a log lives when the user has named none: the user's own data
// folder (private to the user), never the shared temporary folder. Empty
// when the data folder cannot be had.
std::string DefaultLogPath(std::string_view fileName);

}  // namespace vorta3::datalog
