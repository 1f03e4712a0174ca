// A staging name beside an output file: a reserved "~~$" name of the same
// folder with the output's extension (the page writers pick the file type
// by it). The staged file goes with the holder unless it was committed.
#pragma once

#include <string>

#include "vorta3/services/common/temp_files.h"

namespace vorta3::edit {

class StagedOutput {
 public:
  StagedOutput(const std::string& folder, const std::string& extension);
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  bool made() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // Starts the staged file as a flushed copy of `file` with its permission
  // bits; false when it cannot be made.
  bool CopyOf(const std::string& file);
  // Renames the staged file over `output` (the file a link names, for a
  // link); true when done.
  bool CommitTo(const std::string& output);

 private:
  CTempFileName reserved_;
  std::string path_;
};

}  // namespace vorta3::edit
