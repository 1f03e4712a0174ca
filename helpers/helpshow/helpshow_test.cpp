/*
 * Checks the path planning twice: directly, with tables of inputs and expected results, and
 * through the built Helpshow program. The program tests write a fake opener and a registration
 * into a test folder, run Helpshow with an environment of their own, and then read back what the
 * opener recorded and what went to stderr. The registration and the opener must be in place before
 * the run, and the launched programs may still be working after Helpshow has exited, so their
 * records are polled for.
 */
#include "helpers/helpshow/helpshow_plan.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "testing/test_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vd::helpshow::MakePlan;

// The cases cover a cut at "_", with a "." or "@" part after it, and texts without any separator.
// Both Chinese locales give 'C' because the country is ignored, while the locale named "C" gives
// 'E': the table is searched by language code, not by letter.
TEST(HelpshowPlanTest, LanguageLetters) {
  struct Case { const char* locale; char letter; };
  const Case cases[] = {
      {"ja_JP.UTF-8", 'J'}, {"fr_FR.UTF-8", 'F'}, {"it_IT", 'I'}, {"de_DE@euro", 'G'},
      {"es_ES.UTF-8", 'S'}, {"nl_NL.UTF-8", 'D'}, {"ru_RU.KOI8-R", 'R'}, {"ko_KR.UTF-8", 'K'},
      {"zh_TW.UTF-8", 'C'}, {"zh_CN.GB18030", 'C'}, {"en_US.UTF-8", 'E'}, {"pt_BR", 'E'},
      {"C", 'E'}, {"POSIX", 'E'}, {"", 'E'},
  };
  for (const auto& c : cases) EXPECT_EQ(vd::helpshow::LanguageLetter(c.locale), c.letter) << c.locale;
}

// In "docs/Guide.v2.pdf" the last dot splits off "pdf", the folder "docs/" is dropped from the
// rest, and the letter lands after "Guide.v2". The lone quote is too short to be unquoted, so it
// ends up as the extension.
TEST(HelpshowPlanTest, DocumentPaths) {
  struct Case { const char* argument; const char* folder; char letter; const char* document; bool patch; };
  const Case cases[] = {
      {"Guide.pdf", "/opt/vd", 'J', "/opt/vd/GuideJ.pdf", false},
      {"Guide.pdf", "/opt/vd", 'E', "/opt/vd/GuideE.pdf", false},
      {"\"Guide.pdf\"", "/opt/vd", 'E', "/opt/vd/GuideE.pdf", false},
      {"docs/Guide.v2.pdf", "/opt/vd", 'G', "/opt/vd/Guide.v2G.pdf", false},
      {"ReadmePATCH.txt", "/opt/vd", 'J', "/opt/vd/ReadmePATCH.txt", true},
      // No dot: no base name, the whole argument is the extension.
      {"Manual", "/opt/vd", 'E', "/opt/vd/E.Manual", false},
      {".hidden", "/opt/vd", 'E', "/opt/vd/E.hidden", false},
      // No installed folder: the path starts at the separator.
      {"Guide.pdf", "", 'E', "/GuideE.pdf", false},
      {"\"", "/opt/vd", 'E', "/opt/vd/E.\"", false},
  };
  for (const auto& c : cases) {
    auto plan = MakePlan(c.argument, c.folder, c.letter);
    EXPECT_EQ(plan.document, c.document) << c.argument;
    EXPECT_EQ(plan.patch, c.patch) << c.argument;
    // The program path is filled in for PATCH arguments and stays empty otherwise.
    EXPECT_EQ(plan.program, c.patch ? std::string(c.folder) + "/Vorta3" : "") << c.argument;
  }
}

// A slash in first place yields an empty folder just as a missing slash does, so a program
// directly under the root has no folder text.
TEST(HelpshowPlanTest, FolderOfTheInstalledProgram) {
  EXPECT_EQ(vd::helpshow::FolderOf("/opt/vd/Vorta3"), "/opt/vd");
  EXPECT_EQ(vd::helpshow::FolderOf("/Vorta3"), "");
  EXPECT_EQ(vd::helpshow::FolderOf("Vorta3"), "");
  EXPECT_EQ(vd::helpshow::FolderOf(""), "");
}

// The program itself, with a recording "xdg-open" first on PATH and an
// installed Vorta3 registered in a machine profile of the test's own.
class HelpshowProgramTest : public ::testing::Test {
 protected:
  // "bin" holds the fake opener, "machine" and "user" hold the two registration profiles, and
  // "install" stands for the folder of Vorta3. The record file is not created here, because
  // Opened() takes its existence as the sign that the opener ran.
  void SetUp() override {
    root_ = vd::test::TestFolder();
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "machine");
    fs::create_directories(root_ / "user");
    fs::create_directories(root_ / "install");
    record_ = root_ / "opened.txt";
  }

  // The script appends each argument on a line of its own, so a second launch or a split argument
  // would show up as an extra line. Its exit code is what OpenDocument gets to see for a PATCH
  // document.
  void FakeXdgOpen(int exit_code) {
    auto script = root_ / "bin" / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record_.string()
                          << "'\nexit " << exit_code << "\n";
    // The script needs the execute permission, or it could not be spawned as a program.
    fs::permissions(script, fs::perms::owner_all);
  }

  void Register(const fs::path& program) {
    vd::platform::Profile store(root_ / "machine" / "App Paths.conf");
    ASSERT_TRUE(store.SetString("Vorta3", "@", program.string()));
  }

  // Runs Helpshow with `argument` under `locale`; its exit code and stderr.
  int Run(const std::string& argument, const std::string& locale, std::string* error_text) {
    auto program = fs::path(VD_BINARY_DIR) / "bin" / "Helpshow";
    auto err = root_ / "stderr.txt";
    std::string path = "PATH=" + (root_ / "bin").string() + ":/usr/bin:/bin";
    std::string machine = "VORTADESK_MACHINE_HOME=" + (root_ / "machine").string();
    std::string user = "VORTADESK_HOME=" + (root_ / "user").string();
    std::string lang = "LANG=" + locale;
    // The child sees these four variables and nothing inherited. Without LC_ALL and LC_MESSAGES
    // the language comes from LANG, and without DISPLAY and WAYLAND_DISPLAY an error is printed to
    // stderr instead of opening a box.
    std::vector<char*> env = {path.data(), machine.data(), user.data(), lang.data(), nullptr};
    std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                               const_cast<char*>(argument.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Redirects stderr in the child alone; the test's own stays as it is.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // -1 lies outside the exit codes 0 to 255, so a failed start or a death by signal cannot pass
    // for a normal exit.
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(err);
    error_text->assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // What the fake opener was given, waiting a little for a detached one.
  std::vector<std::string> Opened() {
    // Gives up after 100 rounds of 50 ms, about 5 seconds, and then returns an empty list.
    for (int i = 0; i < 100 && !fs::exists(record_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The shell creates the record file before printf writes to it, so seeing the file does not
    // yet mean the line is in it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::string> lines;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path root_, record_;
};

TEST_F(HelpshowProgramTest, OpensTheManualInTheUsersLanguage) {
  FakeXdgOpen(0);
  // Vorta3 itself is not created: the plan uses just the folder part of the registered text.
  Register(root_ / "install" / "Vorta3");
  std::string errors;
  EXPECT_EQ(Run("\"Guide.pdf\"", "ja_JP.UTF-8", &errors), 0);
  EXPECT_EQ(Opened(), std::vector<std::string>{(root_ / "install" / "GuideJ.pdf").string()});
  EXPECT_EQ(errors, "");
}

TEST_F(HelpshowProgramTest, APatchFileOpensWithoutALetter) {
  FakeXdgOpen(0);
  Register(root_ / "install" / "Vorta3");
  std::string errors;
  EXPECT_EQ(Run("ReadmePATCH.txt", "de_DE.UTF-8", &errors), 0);
  EXPECT_EQ(Opened(), std::vector<std::string>{(root_ / "install" / "ReadmePATCH.txt").string()});
  EXPECT_EQ(errors, "");
}

TEST_F(HelpshowProgramTest, APatchFileNobodyOpensGoesToVorta3) {
  // An exit status of 4 is passed on as result 4, which is not above 32 and so leads to the start
  // of Vorta3.
  FakeXdgOpen(4);  // the desktop could not open it
  auto vorta = root_ / "install" / "Vorta3";
  auto got = root_ / "vorta3-args.txt";
  std::ofstream(vorta) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << got.string() << "'\n";
  fs::permissions(vorta, fs::perms::owner_all);
  Register(vorta);
  std::string errors;
  EXPECT_EQ(Run("FixPATCH.bin", "en_US.UTF-8", &errors), 0);
  // StartProgram does not wait for Vorta3, so its output file may appear after Helpshow has ended.
  for (int i = 0; i < 100 && !fs::exists(got); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(got);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, (root_ / "install" / "FixPATCH.bin").string());
  EXPECT_EQ(errors, "");
}

TEST_F(HelpshowProgramTest, BothPatchLaunchesFailingShowTheError) {
  FakeXdgOpen(2);
  Register(root_ / "install" / "Vorta3");  // no such program
  std::string errors;
  EXPECT_EQ(Run("FixPATCH.bin", "en_US.UTF-8", &errors), 0);
  EXPECT_EQ(errors, "Error=2\n");  // ENOENT from the start of the missing program
}

// The registration the program writes for its user comes before an
// installer's machine-wide one.
TEST_F(HelpshowProgramTest, TheUsersRegistrationComesFirst) {
  FakeXdgOpen(0);
  Register(root_ / "install" / "Vorta3");
  // The machine profile already names "install", so a result under "own" shows that the user's
  // entry won. Neither folder needs the document, as the fake opener just records the path.
  vd::platform::Profile user(root_ / "user" / "App Paths.conf");
  ASSERT_TRUE(user.SetString("Vorta3", "@", (root_ / "own" / "Vorta3").string()));
  std::string errors;
  EXPECT_EQ(Run("Guide.pdf", "en_US.UTF-8", &errors), 0);
  EXPECT_EQ(Opened(), std::vector<std::string>{(root_ / "own" / "GuideE.pdf").string()});
}

TEST_F(HelpshowProgramTest, WithoutARegistrationThePathStartsAtTheRoot) {
  FakeXdgOpen(0);
  std::string errors;
  EXPECT_EQ(Run("Guide.pdf", "fr_FR.UTF-8", &errors), 0);
  // An empty folder, the "/" that MakePlan adds and the name with its letter give "/GuideF.pdf".
  EXPECT_EQ(Opened(), std::vector<std::string>{"/GuideF.pdf"});
}

}  // namespace
