/*
 * Counts the directories that WalkTiffFile visits in a regular file and reports the count only
 * when the whole chain was sound.
 */
#include "vorta3/services/pages/tiff_page_count.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/tiff_directories.h"
#include "platform/unique_fd.h"

namespace vorta3 {

int CountTiffPages(std::string_view path) {
  namespace platform = vd::platform;
  platform::UniqueFd fd(::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  // A folder also opens read-only, so the file type needs its own check.
  if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  platform::TiffFileWindow file(fd.Get(), static_cast<std::uint64_t>(st.st_size));
  platform::TiffHeader header;
  int pages = 0;
  const auto status = platform::WalkTiffFile(file, header, [&](const platform::TiffDirectory&) {
    ++pages;
    return true;
  });
  return status == platform::TiffChainStatus::kOk ? pages : -1;
}

}  // namespace vorta3
