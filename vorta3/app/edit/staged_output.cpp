/*
 * Keeps an output under a temporary name until it is renamed over its final one; what was never
 * committed is deleted on destruction.
 */
#include "vorta3/app/edit/staged_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/replacement_file.h"
#include "vorta3/services/pages/file_copy.h"
#include "vorta3/services/pages/output_files.h"

namespace vorta3::edit {

StagedOutput::StagedOutput(const std::string& folder, const std::string& extension) : reserved_(1, folder) {
  if (reserved_.made()) path_ = reserved_.path() + "." + extension;
}

StagedOutput::~StagedOutput() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

bool StagedOutput::CopyOf(const std::string& file) {
  struct stat st {};
  // The mask drops the file type bits, so a mode of 0100644 is applied as 0644.
  return made() && ::stat(file.c_str(), &st) == 0 && pages::CopyFileAtomically(file, path_) &&
         ::chmod(path_.c_str(), st.st_mode & 07777) == 0;
}

bool StagedOutput::CommitTo(const std::string& output) {
  if (RenameTempToFormalWDirSecurity(path_, vd::platform::ReplacementTarget(output).string()) != 0) return false;
  // Emptied only after the rename succeeded; otherwise the destructor still unlinks the temporary
  // file.
  path_.clear();
  return true;
}

}  // namespace vorta3::edit
