// Paths, temporary files, named mutexes and the library loader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "platform/library_loader.h"
#include "platform/named_event.h"
#include "platform/named_mutex.h"
#include "platform/paths.h"
#include "platform/temp_file.h"

namespace vd::platform {
namespace {
namespace fs = std::filesystem;

// Uses lstat, so a symbolic link reports its own mode and not its target's. The mask drops the
// file type and keeps the permission bits, with set-user-ID, set-group-ID and sticky.
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(PathsTest, PrivateTempFolderIsPrivateAndUnderRuntimeDir) {
  const auto dir = PrivateTempFolder();
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(*dir, fs::path(std::getenv("XDG_RUNTIME_DIR")) / "vortadesk");
  EXPECT_EQ(ModeOf(*dir), 0700u);
  // Loosened permissions are tightened again.
  ::chmod(dir->c_str(), 0755);
  // The folder exists by now, so this shows that the permissions are put right on a later call
  // too, not just when the folder is made.
  ASSERT_TRUE(PrivateTempFolder().has_value());
  EXPECT_EQ(ModeOf(*dir), 0700u);
}

TEST(PathsTest, RefusesALinkInPlaceOfThePrivateFolder) {
  const fs::path base = fs::path(std::getenv("XDG_CACHE_HOME")) / "linktest";
  // Clears what an earlier run left, as creating the link again would otherwise fail.
  fs::remove_all(base);
  fs::create_directories(base / "elsewhere");
  fs::create_directory_symlink(base / "elsewhere", base / "private");
  // The link's target is an ordinary folder of the same user; it is refused because it is reached
  // through a link.
  EXPECT_FALSE(EnsurePrivateFolder(base / "private"));
  EXPECT_TRUE(EnsurePrivateFolder(base / "fresh"));
  EXPECT_EQ(ModeOf(base / "fresh"), 0700u);
  EXPECT_FALSE(EnsurePrivateFolder("relative/path"));
}

// Sets an environment variable for the scope (unset: nullptr).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // The optional tells a variable that was unset from one that was empty, so each is restored as
  // it was.
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  // A copy would restore the variable a second time, perhaps after a later change.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Kept as a pointer, so the name must outlive the object; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

// A file that cannot be opened reads as an empty string, so a missing file fails the comparison
// with expected text.
std::string Read(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Everything the program keeps lies under the one home VORTADESK_HOME names:
// the scanner settings lay in the XDG data folder, which two copies with
// different homes shared. A user's settings from the old place are found.
TEST(PathsTest, KeptFoldersLieUnderTheOneHome) {
  const fs::path base = fs::path(std::getenv("XDG_CACHE_HOME")) / "kept";
  fs::remove_all(base);
  const fs::path home = base / "home", xdgData = base / "xdg-data", xdgConfig = base / "xdg-config";
  // The old settings exist before the first call, as they would for a user who ran the program
  // without a home folder.
  fs::create_directories(xdgData / "vortadesk");
  std::ofstream(xdgData / "vortadesk" / "SetScanFile.dat") << "[SimScanner]\nXRes=600\n";
  ScopedEnv data("XDG_DATA_HOME", xdgData.c_str());
  ScopedEnv config("XDG_CONFIG_HOME", xdgConfig.c_str());
  {
    ScopedEnv vortadesk("VORTADESK_HOME", home.c_str());
    const auto dir = UserDataFolder();
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(*dir, home / "data");
    EXPECT_EQ(ModeOf(*dir), 0700u);
    EXPECT_EQ(Read(*dir / "SetScanFile.dat"), "[SimScanner]\nXRes=600\n") << "the settings kept before";
    // Copied once: what the home holds from then on is its own.
    std::ofstream(*dir / "SetScanFile.dat") << "[SimScanner]\nXRes=200\n";
    // Added to the old place after the first call. If the copy were repeated, this file would
    // appear in the home and the changed XRes=200 would be overwritten.
    std::ofstream(xdgData / "vortadesk" / "later.dat") << "x";
    ASSERT_TRUE(UserDataFolder().has_value());
    EXPECT_EQ(Read(*dir / "SetScanFile.dat"), "[SimScanner]\nXRes=200\n");
    EXPECT_FALSE(fs::exists(*dir / "later.dat"));
    EXPECT_EQ(Read(xdgData / "vortadesk" / "SetScanFile.dat"), "[SimScanner]\nXRes=600\n") << "the old place stays";
    const auto app = ApplicationDataFolder();
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(*app, home / "Diruro" / "Vorta3");
    EXPECT_FALSE(fs::exists(xdgConfig / "Diruro")) << "nothing made outside the home";
  }
  {
    // The block above has ended and restored its value; nullptr now removes the variable, while
    // the two XDG folders stay set.
    ScopedEnv vortadesk("VORTADESK_HOME", nullptr);
    EXPECT_EQ(UserDataFolder(), xdgData / "vortadesk") << "without a home: the XDG places";
    EXPECT_EQ(ApplicationDataFolder(), xdgConfig / "Diruro" / "Vorta3");
  }
}

TEST(PathsTest, ProgramAndLibraryFolders) {
  EXPECT_TRUE(fs::exists(ProgramPath()));
  EXPECT_EQ(ProgramFolder(), ProgramPath().parent_path());
  EXPECT_EQ(LibraryFolder(), ProgramFolder());
}

TEST(PathsTest, PicturesFolderFollowsUserDirs) {
  const fs::path config = ConfigHome();
  const fs::path dirs = config / "user-dirs.dirs";
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/";
  // The first case is a missing file, which gives Pictures under the home folder.
  fs::remove(dirs);
  EXPECT_EQ(PicturesFolder(), fs::path(home) / "Pictures");
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // PicturesFolder reads it.
  std::ofstream(dirs) << "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(PicturesFolder(), fs::path(home + "/Bilder"));
  std::ofstream(dirs) << "XDG_PICTURES_DIR=\"/srv/pics\"\n";
  EXPECT_EQ(PicturesFolder(), fs::path("/srv/pics"));
  // Without its closing quote the value is not used, and the result falls back as if there were no
  // file.
  std::ofstream(dirs) << "XDG_PICTURES_DIR=\"unterminated\n";
  EXPECT_EQ(PicturesFolder(), fs::path(home) / "Pictures");
  // Later tests in the same process must not find this setting.
  fs::remove(dirs);
}

TEST(TempFileTest, UniqueExclusiveNamesKeepPrefixAndSuffix) {
  const auto dir = PrivateTempFolder();
  ASSERT_TRUE(dir.has_value());
  std::set<fs::path> names;
  // The files stay in place during the loop, so each new name has to avoid those already there.
  for (int i = 0; i < 20; ++i) {
    auto file = CreateTempFile(*dir, "~~$", ".tmp");
    ASSERT_TRUE(file.has_value());
    const std::string name = file->path.filename().string();
    EXPECT_TRUE(name.starts_with("~~$")) << name;
    EXPECT_TRUE(name.ends_with(".tmp")) << name;
    // The prefix of 3 characters, 6 that make the name unique and the suffix of 4 give 13.
    EXPECT_EQ(name.size(), 3u + 6u + 4u);
    EXPECT_EQ(ModeOf(file->path), 0600u);
    EXPECT_TRUE(names.insert(file->path).second);
  }
  for (const fs::path& p : names) fs::remove(p);
  // A prefix with a slash would lead into another folder, so it is refused; so is a folder that
  // does not exist.
  EXPECT_FALSE(CreateTempFile(*dir, "a/b").has_value());
  EXPECT_FALSE(CreateTempFile(*dir / "missing", "x").has_value());
}

// Scratch folders: each new, only this user's, and gone with all they hold
// when their owner ends.
TEST(TempFileTest, OwnedTempFoldersAreNewPrivateAndRemoved) {
  auto dir = PrivateTempFolder();
  ASSERT_TRUE(dir.has_value());
  fs::path first_path;
  {
    auto first = OwnedTempFolder::Create(*dir, "job-");
    auto second = OwnedTempFolder::Create(*dir, "job-");
    ASSERT_TRUE(first && second);
    // Remembered outside the block, since the owners are gone when the removal is checked.
    first_path = first->path();
    EXPECT_NE(first->path(), second->path());
    EXPECT_TRUE(first->path().filename().string().starts_with("job-"));
    EXPECT_EQ(ModeOf(first->path()), 0700u);
    // With a file inside, removing the folder itself is not enough; its contents have to go first.
    std::ofstream(first->path() / "inner") << "x";
    // The new owner takes over the removal. The emptied one must not delete the folder when it
    // ends, and the check below runs while both still exist.
    auto moved = std::move(*first);
    EXPECT_TRUE(fs::exists(moved.path() / "inner")) << "a move keeps the folder";
  }
  EXPECT_FALSE(fs::exists(first_path));
  EXPECT_FALSE(CreateTempFolder(*dir, "a/b").has_value());
  EXPECT_FALSE(CreateTempFolder(*dir / "missing", "x").has_value());
}

TEST(NamedMutexTest, ExcludesOtherHoldersUntilReleased) {
  // Two objects with one name in the same process exclude each other as well, not just separate
  // processes.
  auto first = NamedMutex::Open("Vortadesk 3.0");
  auto second = NamedMutex::Open("Vortadesk 3.0");
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->TryLock());
  EXPECT_FALSE(second->TryLock());
  first->Unlock();
  EXPECT_TRUE(second->TryLock());
  {
    // The lock is per process too: a child cannot take it while we hold it.
    const pid_t child = ::fork();
    // The child opens the name afresh instead of using the objects it inherited, and ends with
    // _exit so that it does not run the parent's test clean-up.
    if (child == 0) {
      auto m = NamedMutex::Open("Vortadesk 3.0");
      ::_exit(m && !m->TryLock() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child exits with 0 when its TryLock was refused, which is the expected result here
    // because second holds the lock.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_FALSE(NamedMutex::Open("").has_value());
  // Linux file systems commonly allow 255 bytes in a file name, so 300 characters cannot become a
  // lock file.
  EXPECT_FALSE(NamedMutex::Open(std::string(300, 'x')).has_value());
}

TEST(NamedMutexTest, AnyNameBecomesOnePlainFileName) {
  struct Case {
    const char* name;
    const char* file;
  };
  // Characters outside the plain set become % and two hex digits: a space is %20 and a slash %2F.
  // A dot is coded at the start but kept later, so "../" becomes "%2E.%2F" and cannot climb out of
  // the folder.
  const Case cases[] = {
      {"Vortadesk 3.0", "Vortadesk%203.0.lock"},
      {"../etc/passwd", "%2E.%2Fetc%2Fpasswd.lock"},
      {"12-PAGE-3", "12-PAGE-3.lock"},
  };
  for (const Case& c : cases) EXPECT_EQ(NamedMutex::FileNameFor(c.name), c.file);
}

TEST(NamedEventTest, HoldersShareTheStateAcrossProcesses) {
  auto made = NamedEvent::Create("Global\\Draw 1", true);
  ASSERT_TRUE(made);
  auto opened = NamedEvent::Open("Global\\Draw 1");
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->IsSet());
  // Changed through one object and read through the other, which shows that both look at the same
  // state.
  made->Reset();
  EXPECT_FALSE(opened->IsSet());
  // Creating it again opens it as it stands.
  auto again = NamedEvent::Create("Global\\Draw 1", true);
  ASSERT_TRUE(again);
  // The initial value true is ignored because the event exists already; it stays reset.
  EXPECT_FALSE(again->IsSet());
  // Another process sets it.
  const pid_t child = ::fork();
  if (child == 0) {
    auto e = NamedEvent::Open("Global\\Draw 1");
    // The child's exit code tells whether it could open the event; that the state was really set
    // is checked in the parent.
    if (e) e->Set();
    ::_exit(e ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(made->IsSet());
  // The name goes with its creator.
  made.reset();
  // The name is gone although again is still alive: that object came from Create but found the
  // event existing, so it does not own the name.
  EXPECT_FALSE(NamedEvent::Open("Global\\Draw 1"));
  EXPECT_TRUE(opened->IsSet()) << "holders keep what they opened";
}

TEST(NamedEventTest, NamesAndFilesThatAreNoEventAreRefused) {
  // An empty name, one too long for a file and one that nobody created.
  for (const std::string& bad : {std::string(), std::string(300, 'x'), std::string("none such")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(NamedEvent::Open(bad));
  }
  EXPECT_FALSE(NamedEvent::Create("", true));
  // A name that looks like a path stays one file of the events folder.
  auto dotted = NamedEvent::Create("../../escape", false);
  ASSERT_TRUE(dotted);
  const fs::path events = *PrivateTempFolder() / "events";
  // The slashes and the leading dot are coded, so the file lies directly in the events folder.
  EXPECT_TRUE(fs::exists(events / "%2E.%2F..%2Fescape.event"));
  // A file too short to hold the state is no event (mapping it would fault).
  std::ofstream(events / "short.event") << "x";
  EXPECT_FALSE(NamedEvent::Open("short"));
  EXPECT_FALSE(NamedEvent::Create("short", true));
  // A folder can bear the right name and still not be an event.
  fs::create_directory(events / "folder.event");
  EXPECT_FALSE(NamedEvent::Open("folder"));
}

TEST(LibraryLoaderTest, LoadsOnlyPlainNamesFromTheLibraryFolder) {
  std::string error;
  // The requested name differs in case and ends in .DLL, yet it must find VdLoaderProbe.so: the
  // case is ignored and the extension replaced.
  auto lib = Library::Load("VDLOADERPROBE.DLL", &error);
  ASSERT_TRUE(lib.has_value()) << error;
  EXPECT_EQ(lib->path(), LibraryFolder() / "VdLoaderProbe.so");
  using ProbeFn = int (*)();
  const auto probe = lib->Function<ProbeFn>("VdLoaderProbeAnswer");
  ASSERT_NE(probe, nullptr);
  // Calling the function proves that the symbol came from the intended library and not merely that
  // some address was found.
  EXPECT_EQ(probe(), 42);
  EXPECT_EQ(lib->Symbol("NoSuchSymbol"), nullptr);

  // Names with a slash or backslash, absolute or relative, are refused along with empty and
  // missing ones, so a caller cannot reach a library outside the folder.
  for (const char* bad : {"", "..", "../VdLoaderProbe", "/tmp/VdLoaderProbe.dll",
                          "sub\\VdLoaderProbe.dll", "Missing.dll"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Library::Load(bad, &error).has_value());
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace vd::platform
