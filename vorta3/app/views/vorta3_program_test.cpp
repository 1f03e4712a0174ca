// The program Vorta3 itself, started twice: the second copy hands its files
// to the running one and ends, or runs beside it when the running copy
// allows that; a copy killed with SIGKILL leaves nothing that stops the next.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile.h"
#include "testing/program_home.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"
#include "vorta3/app/shell/instance_channel.h"
#include "vorta3/app/views/views_test_support.h"

extern char** environ;

namespace fs = std::filesystem;
using vorta3::views_testing::Fixtures;

namespace {

fs::path Program() { return fs::path(std::getenv("VD_BINARY_DIR")) / "bin" / "Vorta3"; }

// A running copy of the program, killed when the test ends.
class Running {
 public:
  explicit Running(const std::vector<std::string>& args) {
    std::vector<std::string> all{Program().string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  }
  ~Running() { Kill(SIGKILL); }
  void Kill(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  bool Alive() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each case its own runtime folder (lock and socket) and profile.
    program_home_ = std::make_unique<vd::test::ProgramHome>();
    home_ = program_home_->home();
    vd::platform::WriteProfileInt("General", "APP_LOG", 1);
  }
  void TearDown() override { program_home_.reset(); }
  fs::path Socket() const { return home_ / "run" / "vortadesk" / vorta3::kInstanceSocketName; }
  // Waits until the running copy serves its socket.
  bool WaitServing() const {
    for (int i = 0; i < 300; ++i) {
      if (fs::exists(Socket())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string Log() const {
    std::ifstream in(home_ / "run" / "vortadesk" / "Vorta3App.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Waits until the log holds `what`.
  bool WaitLog(const std::string& what) const {
    for (int i = 0; i < 200; ++i) {
      if (Log().find(what) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::unique_ptr<vd::test::ProgramHome> program_home_;
  fs::path home_;
};

}  // namespace

TEST_F(ProgramTest, SecondStartHandsItsFilesToTheRunningCopy) {
  const fs::path blank = home_ / "a page.tif";
  fs::copy_file(Fixtures() / "three.tif", blank);
  const fs::path jpeg = Fixtures() / "photo.jpg";
  Running first({});
  ASSERT_TRUE(WaitServing());
  const vd::test::ToolRun second = vd::test::RunTool({Program().string(), blank.string(), jpeg.string()});
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_TRUE(WaitLog("OnOpenFiles " + jpeg.string()));
  EXPECT_NE(Log().find("OnOpenFiles " + blank.string()), std::string::npos);
  EXPECT_NE(Log().find("OnBringToFront"), std::string::npos);
  EXPECT_TRUE(first.Alive());
}

// A name relative to the folder the second copy was started in names the
// file there, not in the running copy's own working folder.
TEST_F(ProgramTest, RelativeNamesAreHandedOverWhole) {
  const fs::path elsewhere = home_ / "elsewhere";
  fs::create_directories(elsewhere / "sub");
  fs::copy_file(Fixtures() / "three.tif", elsewhere / "a page.tif");
  fs::copy_file(Fixtures() / "photo.jpg", elsewhere / "sub" / "photo.jpg");
  Running first({});
  ASSERT_TRUE(WaitServing());
  const vd::test::ToolRun second = vd::test::RunTool({Program().string(), "a page.tif", "sub/photo.jpg"},
                                                     {.cwd = elsewhere, .stdout_file = {}});
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_TRUE(WaitLog("OnOpenFiles " + (elsewhere / "sub" / "photo.jpg").string()));
  EXPECT_NE(Log().find("OnOpenFiles " + (elsewhere / "a page.tif").string()), std::string::npos);
  EXPECT_TRUE(first.Alive());
}

// From its start, before any writer plug-in is loaded, the program ignores
// SIGXFSZ: a write past a file-size limit fails and is told instead of
// ending the program. Started under such a limit (its log outgrows it at
// once), it keeps serving.
TEST_F(ProgramTest, AFileSizeLimitDoesNotEndTheProgram) {
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  limit.rlim_cur = 2048;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  Running first({});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_TRUE(WaitServing());
  std::ifstream status("/proc/" + std::to_string(first.Pid()) + "/status");
  std::string line, ignored;
  while (std::getline(status, line))
    if (line.rfind("SigIgn:", 0) == 0) ignored = line.substr(7);
  ASSERT_FALSE(ignored.empty());
  const unsigned long long mask = std::stoull(ignored, nullptr, 16);
  EXPECT_NE(mask & (1ULL << (SIGXFSZ - 1)), 0u);
  EXPECT_TRUE(first.Alive());
}

TEST_F(ProgramTest, WithDuplexEnableTheSecondCopyRunsOnItsOwn) {
  vd::platform::WriteProfileInt("General", "DuplexEnable", 1);
  Running first({});
  ASSERT_TRUE(WaitServing());
  Running second({(Fixtures() / "photo.jpg").string()});
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_TRUE(second.Alive()) << "the second copy keeps running";
  EXPECT_TRUE(first.Alive());
  EXPECT_EQ(Log().find("OnOpenFiles"), std::string::npos);
}

TEST_F(ProgramTest, AfterKillTheNextStartWorks) {
  {
    Running first({});
    ASSERT_TRUE(WaitServing());
    first.Kill(SIGKILL);
  }
  ASSERT_TRUE(fs::exists(Socket())) << "the killed copy left its socket behind";
  Running next({});
  // The new copy replaces the stale socket and serves hand-offs.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(next.Alive());
  const vd::test::ToolRun second = vd::test::RunTool({Program().string(), (Fixtures() / "photo.jpg").string()});
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_TRUE(WaitLog("OnOpenFiles " + (Fixtures() / "photo.jpg").string()));
}
