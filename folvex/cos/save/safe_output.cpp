// Temporary output file, renamed over the target on success.
#include "folvex/cos/save/safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "folvex/cos/file/file_input.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

std::string FolderOf(const std::string& target) {
  const std::filesystem::path parent = std::filesystem::path(target).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

PdfSafeOutput::~PdfSafeOutput() {
  if (!temp_.empty() && !committed_) ::unlink(temp_.c_str());
}

int PdfSafeOutput::Open(const std::string& target, PdfWriter* writer) {
  if (writer == nullptr || target.empty() || !temp_.empty()) return kPdfBadArgument;
  // Saving through a symbolic link replaces the file it names; the link stays.
  // (A target that does not exist yet is no link.)
  std::error_code error;
  const bool link = std::filesystem::symlink_status(target, error).type() == std::filesystem::file_type::symlink;
  std::filesystem::path resolved = target;
  if (link) {
    resolved = std::filesystem::canonical(target, error);
    if (error) return PdfErrnoToCode(error.value());
  }
  target_ = resolved.string();
  const std::string name = resolved.filename().string();
  std::string pattern = FolderOf(target_) + "/." + name + ".saving-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return PdfErrnoToCode(errno);
  temp_.assign(buffer.data());
  // A new file gets the target's permissions when it replaces one, so
  // saving does not widen or narrow who may read the document.
  struct stat st {};
  const mode_t mode = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  (void)::fchmod(fd, mode);
  if (writer->fd >= 0) ::close(writer->fd);
  writer->fd = fd;
  writer->count = 0;
  writer->written = 0;
  return kPdfOk;
}

int PdfSafeOutput::Commit() {
  if (temp_.empty() || committed_) return kPdfBadArgument;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return PdfErrnoToCode(errno);
  committed_ = true;
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return kPdfOk;
}

}  // namespace folvex
