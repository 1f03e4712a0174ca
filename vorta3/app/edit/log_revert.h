// Reverting one file's rows of a data log. The logs' first states are kept
// per log, not per page file; putting a whole log back when one file is
// reverted would also undo the rows of other files whose edits were kept.
// So only the reverted file's rows go back to their first state.
#pragma once

#include <string>


namespace vorta3::edit {

// The page file a record's file-name field belongs to (page suffix and
// correct marker removed).
std::string RecordFile(const std::string& fileName);

// Replaces the rows of `file` in the log at `logPath` with its rows in
// `firstState` (a copy of the log before the first edit); the other rows
// stay as they are. The log is replaced whole. 0; -1 a log could not be
// read; -5 the log could not be replaced.
int RevertLogRowsOfFile(const std::string& logPath, const std::string& firstState, const std::string& file);

}  // namespace vorta3::edit
