/*
 * Copies file bytes in two ways: CopyAndSync between descriptors the caller owns, and
 * CopyFileAtomically through a ReplacementFile that takes the target's name at Commit.
 */
#include "vorta3/services/pages/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "platform/file_io.h"
#include "platform/replacement_file.h"
#include "platform/unique_fd.h"

namespace vorta3::pages {

bool CopyAndSync(int from, int to) {
  if (::lseek(from, 0, SEEK_SET) < 0) return false;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0) {
      // A signal that interrupts the read is no error; the same read is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    if (!vd::platform::WriteAll(to, std::string_view(buffer, static_cast<std::size_t>(got)))) return false;
  }
  return ::fsync(to) == 0;
}

bool CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target) {
  vd::platform::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  // The size is asked of the open descriptor, so it belongs to the file being read even if the
  // path is renamed meanwhile.
  if (!in || ::fstat(in.Get(), &st) != 0) return false;
  vd::platform::ReplacementFile copy;
  // The chain stops at the first failure, so Commit runs only after the full append succeeded.
  return copy.Open(target) == vd::platform::ReplaceStatus::kOk &&
         copy.AppendFrom(in.Get(), static_cast<std::uint64_t>(st.st_size)) &&
         copy.Commit() == vd::platform::ReplaceStatus::kOk;
}

}  // namespace vorta3::pages
