#include "vorta3/app/scan/step/folder_size.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "vorta3/app/scan/step/step_limits.h"

namespace vorta3 {

namespace {

using FileId = std::pair<dev_t, ino_t>;

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Opens a folder of the tree without following a link in its place.
DirHandle OpenFolder(const std::string& path, bool followLink) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return nullptr;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) ::close(fd);
  return DirHandle(dir);
}

std::uint64_t AddClamped(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The path's components as written, with "." dropped and ".." taking back
// the component before it (links are not looked at).
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    const std::size_t slash = path.find('/', i);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    const std::string_view part = path.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (path[0] != '/') {
        parts.push_back(part);  // above a relative start: keep it
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  return parts;
}

}  // namespace

void GetFolderSize(const std::string& folder, std::uint64_t& total) {
  struct Pending {
    std::string path;
    int depth;
  };
  // The folder the user named may itself be a link; nothing below it is followed.
  struct stat root {};
  if (::stat(folder.c_str(), &root) != 0 || !S_ISDIR(root.st_mode)) return;
  std::set<FileId> seen{{root.st_dev, root.st_ino}};
  std::vector<Pending> pending{{folder, 0}};
  std::uint64_t entries = 0;
  while (!pending.empty()) {
    Pending current = std::move(pending.back());
    pending.pop_back();
    DirHandle dir = OpenFolder(current.path, current.depth == 0);
    if (!dir) continue;
    const int dirFd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      if (++entries > scanstep::kMaxFolderWalkEntries) return;
      struct stat st {};
      if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;  // links, devices, sockets
      // Only folders and files with more than one name can be met twice.
      const bool shared = S_ISDIR(st.st_mode) || st.st_nlink > 1;
      if (shared && !seen.insert({st.st_dev, st.st_ino}).second) continue;
      if (S_ISREG(st.st_mode)) {
        total = AddClamped(total, static_cast<std::uint64_t>(st.st_size));
      } else if (current.depth + 1 <= scanstep::kMaxFolderWalkDepth) {
        pending.push_back({current.path + "/" + entry->d_name, current.depth + 1});
      }
    }
  }
}

bool IsInFolder(std::string_view outputFolder, std::string_view monitored) {
  if (outputFolder == monitored) return true;
  // An absolute and a relative path never contain one another.
  if (outputFolder.empty() || monitored.empty() || (outputFolder[0] == '/') != (monitored[0] == '/')) return false;
  const std::vector<std::string_view> out = Components(outputFolder);
  const std::vector<std::string_view> mon = Components(monitored);
  if (mon.size() > out.size()) return false;
  for (std::size_t i = 0; i < mon.size(); ++i) {
    if (out[i] != mon[i]) return false;
  }
  return true;
}

}  // namespace vorta3
