// The output file of a full save: written under a temporary name in the
// target's folder and put in place by one rename only once it is complete
// and on disk, so that a failed save never touches the file at the target
// (which may be the very file the document is read from).
#pragma once

#include <string>

#include "folvex/cos/file/writer.h"

namespace folvex {

class PdfSafeOutput {
 public:
  PdfSafeOutput() = default;
  ~PdfSafeOutput();  // removes the temporary file unless it was committed
  PdfSafeOutput(const PdfSafeOutput&) = delete;
  PdfSafeOutput& operator=(const PdfSafeOutput&) = delete;

  // Creates the temporary file next to target and opens writer on it.
  // 0, or the errno status (PdfErrnoToCode).
  int Open(const std::string& target, PdfWriter* writer);
  const std::string& tempPath() const { return temp_; }
  // Renames the (closed, synced) temporary file over the target and syncs
  // the folder. 0, or the errno status (PdfErrnoToCode) (the temporary file is then removed).
  int Commit();

 private:
  std::string target_;
  std::string temp_;
  bool committed_ = false;
};

}  // namespace folvex
