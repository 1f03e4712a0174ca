#include "platform/staging_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/temp_file.h"
#include "platform/unique_fd.h"

namespace vd::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kJournalSuffix = ".list";
constexpr std::size_t kMaxPathBytes = PATH_MAX;
// A journal past this size is not read (it is not one of ours).
constexpr std::size_t kMaxJournalBytes = 16u * 1024u * 1024u;

std::optional<fs::path> JournalFolder() {
  const auto data = UserDataFolder();
  if (!data) return std::nullopt;
  const fs::path dir = *data / "staging";
  if (!EnsurePrivateFolder(dir)) return std::nullopt;
  return dir;
}

// This process's journal: made under a name the cleaners do not read, locked,
// then given its journal name, so no cleaner ever takes it for an ended
// process's.
struct OwnJournal {
  std::mutex mutex;
  UniqueFd fd{-1};
  bool tried = false;

  bool Open() {
    if (fd) return true;
    if (tried) return false;
    tried = true;
    const auto dir = JournalFolder();
    if (!dir) return false;
    auto made = CreateTempFile(*dir, "." + std::to_string(::getpid()) + "-", ".new", 0600);
    if (!made) return false;
    if (::flock(made->fd.Get(), LOCK_EX | LOCK_NB) != 0) {
      ::unlink(made->path.c_str());
      return false;
    }
    fs::path named = made->path;
    named.replace_filename(made->path.filename().string().substr(1));
    named.replace_extension(kJournalSuffix);
    // A link, never a rename: a journal of that name (another process's)
    // is never replaced.
    const bool linked = ::link(made->path.c_str(), named.c_str()) == 0;
    ::unlink(made->path.c_str());
    if (!linked) return false;
    fd = std::move(made->fd);
    return true;
  }
};

// The lock lasts as long as the process, or as the plug-in module holding
// this copy of the journal stays loaded (nothing it reserved is written
// once it is gone).
OwnJournal& Own() {
  static OwnJournal journal;
  return journal;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Entries are "<length> <path>\n": a path may hold any byte but NUL.
std::vector<fs::path> ReadEntries(const std::string& text) {
  std::vector<fs::path> entries;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    if (space == std::string::npos) break;
    std::size_t length = 0;
    for (std::size_t i = at; i < space; ++i) {
      if (text[i] < '0' || text[i] > '9' || length > kMaxPathBytes) return entries;
      length = length * 10 + static_cast<std::size_t>(text[i] - '0');
    }
    if (space == at || length == 0 || length > text.size() - space - 1) break;
    entries.emplace_back(text.substr(space + 1, length));
    at = space + 1 + length;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  return entries;
}

bool IsRegularFile(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The reserved name and the names made from it by adding an extension.
int RemoveReserved(const fs::path& reserved) {
  int removed = 0;
  if (IsRegularFile(reserved) && ::unlink(reserved.c_str()) == 0) ++removed;
  const std::string stem = reserved.filename().string() + ".";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(reserved.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > stem.size() && name.starts_with(stem) && name.find('.', stem.size()) == std::string::npos &&
        IsRegularFile(entry.path()) && ::unlink(entry.path().c_str()) == 0)
      ++removed;
  }
  return removed;
}

}  // namespace

void RecordStagingName(const fs::path& reserved) {
  if (reserved.empty() || !reserved.is_absolute()) return;
  OwnJournal& own = Own();
  std::lock_guard lock(own.mutex);
  if (!own.Open()) return;
  const std::string name = reserved.string();
  WriteAll(own.fd.Get(), std::to_string(name.size()) + " " + name + "\n");
}

int RemoveAbandonedStagingFiles() {
  const auto dir = JournalFolder();
  if (!dir) return 0;
  struct Journal {
    fs::path path;
    UniqueFd fd{-1};
    std::vector<fs::path> entries;
  };
  std::vector<Journal> ended;
  std::set<fs::path> live;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(*dir, ec)) {
    if (entry.path().extension() != kJournalSuffix || !IsRegularFile(entry.path())) continue;
    UniqueFd fd(::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) continue;
    std::string text;
    if (ReadWholeFile(entry.path(), kMaxJournalBytes, text) != ReadStatus::kOk) continue;
    std::vector<fs::path> entries = ReadEntries(text);
    // A journal whose lock can be had belongs to a process that ended (or
    // to this one, whose own lock is on another open of the file).
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
      ended.push_back({entry.path(), std::move(fd), std::move(entries)});
    } else {
      live.insert(entries.begin(), entries.end());
    }
  }
  int removed = 0;
  for (Journal& j : ended) {
    // Read again under the lock: nothing was added since.
    std::string text;
    if (ReadWholeFile(j.path, kMaxJournalBytes, text) == ReadStatus::kOk) j.entries = ReadEntries(text);
    for (const fs::path& reserved : j.entries)
      if (!live.count(reserved)) removed += RemoveReserved(reserved);
    ::unlink(j.path.c_str());
  }
  return removed;
}

}  // namespace vd::platform
