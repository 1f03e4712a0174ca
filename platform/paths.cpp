/*
 * Works out the suite's folders from the environment, the user's account and the running program,
 * and creates those that must be private. EnvFolder decides which variables count, and the home
 * and XDG helpers add the defaults. PrivateTempFolder and KeptFolder pass their candidates through
 * EnsurePrivateFolder, so a path they return has just been checked for owner and mode. The other
 * lookups only compute a path and do not create it.
 */
#include "platform/paths.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_io.h"
#include "platform/limits.h"

namespace vd::platform {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSuiteFolder = "vortadesk";

// An environment folder counts only when it is set and absolute, as the XDG
// rules ask.
std::optional<fs::path> EnvFolder(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

fs::path HomeFolder() {
  if (auto home = EnvFolder("HOME")) return *home;
  // Without a usable HOME the account database is asked, and the root folder is the last resort,
  // so callers get an absolute path to build on.
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
    return pw->pw_dir;
  return "/";
}

fs::path CacheHome() {
  if (auto dir = EnvFolder("XDG_CACHE_HOME")) return *dir;
  return HomeFolder() / ".cache";
}

fs::path DataHome() {
  if (auto dir = EnvFolder("XDG_DATA_HOME")) return *dir;
  return HomeFolder() / ".local" / "share";
}

bool IsPrivateDir(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

}  // namespace

fs::path ProgramPath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

fs::path ProgramFolder() { return ProgramPath().parent_path(); }

fs::path LibraryFolder() { return ProgramFolder(); }

fs::path ModuleFolderOf(const void* address) {
  Dl_info info{};
  // The loader may report the path an object was loaded by, which can be relative; that is refused
  // instead of being resolved against the current folder.
  if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] != '/')
    return {};
  std::error_code ec;
  // Links are resolved so that companions are looked for beside the real file, not beside a link
  // to it.
  const fs::path file = fs::canonical(info.dli_fname, ec);
  return ec ? fs::path() : file.parent_path();
}

bool EnsurePrivateFolder(const fs::path& dir) {
  if (dir.empty() || !dir.is_absolute()) return false;
  struct stat st {};
  // lstat does not follow a link in the last component, so a symbolic link fails the directory
  // test below even when it points to a suitable folder.
  if (::lstat(dir.c_str(), &st) != 0) {
    std::error_code ec;
    fs::create_directories(dir.parent_path(), ec);
    // EEXIST is accepted because another process may have made the folder since the lstat; the
    // second lstat then judges whatever is there. A failure to make the parents shows up here as
    // well.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (::lstat(dir.c_str(), &st) != 0) return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  // The umask can take bits from mkdir's mode and a setgid parent can add one, so the mode is set
  // outright and then read back.
  if ((st.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) return false;
  if (::lstat(dir.c_str(), &st) != 0) return false;
  return IsPrivateDir(st);
}

std::optional<fs::path> PrivateTempFolder() {
  // A runtime folder that is set but cannot be made private is not an error; the cache folder is
  // tried next.
  if (auto runtime = EnvFolder("XDG_RUNTIME_DIR")) {
    const fs::path dir = *runtime / kSuiteFolder;
    if (EnsurePrivateFolder(dir)) return dir;
  }
  const fs::path dir = CacheHome() / kSuiteFolder / "tmp";
  if (EnsurePrivateFolder(dir)) return dir;
  return std::nullopt;
}

fs::path ConfigHome() {
  if (auto dir = EnvFolder("XDG_CONFIG_HOME")) return *dir;
  return HomeFolder() / ".config";
}

fs::path ProfileHome() {
  if (auto dir = EnvFolder("VORTADESK_HOME")) return *dir;
  return ConfigHome() / kSuiteFolder;
}

fs::path MachineProfileHome() {
  if (auto dir = EnvFolder("VORTADESK_MACHINE_HOME")) return *dir;
  return fs::path("/etc") / kSuiteFolder;
}

std::optional<fs::path> KeptFolder(const fs::path& in_home, const fs::path& at_xdg) {
  if (!EnvFolder("VORTADESK_HOME")) {
    if (EnsurePrivateFolder(at_xdg)) return at_xdg;
    return std::nullopt;
  }
  // The folder moved under the home: the first time, what was kept at the
  // old place is copied over, so that a user's settings are found as before
  // (the old place stays as it was for other homes that shared it).
  std::error_code ec;
  // This must be asked before EnsurePrivateFolder creates the folder. Only a new folder receives
  // the copy, so a file the user later deletes under the home does not come back from the old
  // place.
  const bool made = !fs::exists(in_home, ec);
  if (!EnsurePrivateFolder(in_home)) return std::nullopt;
  if (made && fs::is_directory(at_xdg, ec) && !fs::is_empty(at_xdg, ec)) {
    fs::copy(at_xdg, in_home, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
  }
  return in_home;
}

std::optional<fs::path> UserDataFolder() { return KeptFolder(ProfileHome() / "data", DataHome() / kSuiteFolder); }

std::optional<fs::path> ApplicationDataFolder() {
  return KeptFolder(ProfileHome() / "Diruro" / "Vorta3", ConfigHome() / "Diruro" / "Vorta3");
}

fs::path PicturesFolder() {
  const fs::path home = HomeFolder();
  std::string text;
  if (ReadWholeFile(ConfigHome() / "user-dirs.dirs", kMaxIniFileBytes, text) == ReadStatus::kOk) {
    // Lines look like: XDG_PICTURES_DIR="$HOME/Pictures"
    std::string_view rest(text);
    while (!rest.empty()) {
      const std::size_t eol = rest.find('\n');
      std::string_view line = rest.substr(0, eol);
      // The last line may lack a line end; the rest then becomes empty and the loop stops after
      // this line.
      rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
      constexpr std::string_view key = "XDG_PICTURES_DIR=\"";
      if (!line.starts_with(key)) continue;
      line.remove_prefix(key.size());
      const std::size_t close = line.find('"');
      if (close == std::string_view::npos) continue;
      std::string_view value = line.substr(0, close);
      if (value.starts_with("$HOME")) {
        value.remove_prefix(5);
        if (value.empty()) continue;  // "$HOME" alone means "disabled"
        // The strings are joined because the / operator would drop the home before an absolute
        // right side. With home /home/u, the value "$HOME/Bilder" leaves "/Bilder" and gives
        // /home/u/Bilder.
        return fs::path(home.string() + std::string(value));
      }
      if (value.starts_with('/')) return fs::path(value);
    }
  }
  return home / "Pictures";
}

std::string PrivateFileNameFor(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : name) {
    const unsigned char b = static_cast<unsigned char>(c);
    // The percent sign is not plain, so different names never give the same file name. A dot is
    // plain except in first place: ".." becomes "%2E.", which is neither a parent reference nor a
    // hidden file, and "a/b" becomes "a%2Fb".
    const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' ||
                       b == '-' || (b == '.' && !out.empty());
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace vd::platform
