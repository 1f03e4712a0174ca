// The output file of a full save: written under a temporary name in the
// target's folder and put in place by one rename only once it is complete
// and on disk, so that a failed save never touches the file at the target
// (which may be the very file the document is read from).
#pragma once

#include <string>

#include "folvex/cos/file/writer.h"
#include "platform/replacement_file.h"

namespace folvex {

// The errno status saves report for a refused or failed replacement step;
// `error` is errno after the step (EIO when it is 0).
int PdfReplaceStatusCode(vd::platform::ReplaceStatus status, int error);

class PdfSafeOutput {
 public:
  PdfSafeOutput() = default;
  ~PdfSafeOutput() = default;  // the temporary file goes unless it was committed
  PdfSafeOutput(const PdfSafeOutput&) = delete;
  PdfSafeOutput& operator=(const PdfSafeOutput&) = delete;

  // Creates the temporary file next to target and opens writer on it.
  // 0, or the errno status (PdfErrnoToCode).
  int Open(const std::string& target, PdfWriter* writer);
  const std::string& tempPath() const { return temp_; }
  // Syncs the temporary file, renames it over the target (the file a link
  // names) and syncs the folder. 0, or the errno status (PdfErrnoToCode)
  // (the temporary file is then removed). A target the user may not write
  // is refused at Open with the status of EACCES.
  int Commit();

 private:
  vd::platform::ReplacementFile file_;
  std::string temp_;
};

}  // namespace folvex
