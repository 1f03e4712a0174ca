// Temporary output file, renamed over the target on success, through the
// suite's one file replacement.
#include "folvex/cos/save/safe_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "folvex/cos/file/file_input.h"
#include "folvex/cos/status.h"

namespace folvex {
int PdfReplaceStatusCode(vd::platform::ReplaceStatus status, int error) {
  switch (status) {
    case vd::platform::ReplaceStatus::kOk: return kPdfOk;
    case vd::platform::ReplaceStatus::kDenied: return PdfErrnoToCode(EACCES);
    case vd::platform::ReplaceStatus::kNotAFile: return PdfErrnoToCode(EISDIR);
    case vd::platform::ReplaceStatus::kNoSpace: return PdfErrnoToCode(ENOSPC);
    case vd::platform::ReplaceStatus::kFailed: break;
  }
  return PdfErrnoToCode(error != 0 ? error : EIO);
}

int PdfSafeOutput::Open(const std::string& target, PdfWriter* writer) {
  if (writer == nullptr || target.empty() || file_.IsOpen()) return kPdfBadArgument;
  // Saving through a symbolic link replaces the file it names and keeps the
  // link; a file the user may not write is refused, as a write would be.
  errno = 0;
  const vd::platform::ReplaceStatus opened = file_.Open(target, 0666);
  if (opened != vd::platform::ReplaceStatus::kOk) return PdfReplaceStatusCode(opened, errno);
  // The writer gets a descriptor of its own on the staged file, which it
  // closes when done; the staged file itself stays with the replacement.
  const int fd = file_.FlushedFd() < 0 ? -1 : ::fcntl(file_.FlushedFd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    const int error = errno;
    file_.Abandon();
    return PdfErrnoToCode(error);
  }
  temp_ = file_.StagingPath().string();
  PdfWriterAdopt(writer, fd, 0);
  return kPdfOk;
}

int PdfSafeOutput::Commit() {
  if (!file_.IsOpen()) return kPdfBadArgument;
  errno = 0;
  return PdfReplaceStatusCode(file_.Commit(), errno);
}

}  // namespace folvex
