/*
 * Runs the mail hand-over against shell scripts that take the place of xdg-email and xdg-mime, so
 * no real mail program starts. The fixture gives each test its own folder and puts the scripts
 * first on PATH. The fake xdg-email leaves three traces beside each other: the arguments, a line
 * per attachment found, and a mark that it ran; the tests read these back. Senders are made
 * locally, and their destructors delete the copies, so a check on a copy has to come while its
 * sender is alive.
 */
#include "vorta3/services/mail/mail_sender.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace vorta3::mail {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

void WriteScript(const fs::path& path, const std::string& body) {
  WriteText(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0700);
}

// A private folder with fake desktop mail tools first on PATH. The fake
// "xdg-email" writes each argument on a line of its own and, for every
// attachment, whether the file is there while the mail program has it.
class MailSenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run side by side out of each other's folders.
    root_ = fs::temp_directory_path() / ("vd-mail-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier run may have ended before TearDown under the same process id, and its record
    // files would be read as this test's.
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "scans");
    // Copied into a string because the setenv that follows may invalidate the pointer from getenv.
    if (const char* old = std::getenv("PATH")) oldPath_ = old;
    ::setenv("PATH", ((root_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    SetHandler("mail-program.desktop");
    SetMailExit(0);
  }
  void TearDown() override {
    ::setenv("PATH", oldPath_.c_str(), 1);
    fs::remove_all(root_);
  }

  // The script answers the one query that Logon makes and exits with 2 on anything else. An empty
  // handler prints a blank line with exit code 0, so Logon has to look at the output to see that
  // there is none.
  void SetHandler(const std::string& handler) {
    WriteScript(root_ / "bin" / "xdg-mime",
                "[ \"$1 $2 $3\" = 'query default x-scheme-handler/mailto' ] || exit 2\necho '" + handler + "'\n");
  }
  // The first loop records the arguments, the second walks them again and tests the path after
  // each "--attach". The ".ran" mark is a file of its own because a call without arguments writes
  // no record. The exit comes last, so a failing run leaves its traces too.
  void SetMailExit(int code) {
    WriteScript(root_ / "bin" / "xdg-email",
                "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + Record().string() +
                    "'; done\n"
                    "while [ $# -gt 0 ]; do if [ \"$1\" = --attach ]; then shift; [ -f \"$1\" ] && echo present >> '" +
                    Record().string() + ".files'; fi; shift; done\n"
                    "touch '" + Record().string() + ".ran'\nexit " + std::to_string(code) + "\n");
  }
  fs::path Record() const { return root_ / "record.txt"; }
  bool MailProgramRan() const { return fs::exists(Record().string() + ".ran"); }
  // One entry per line; when the script was given no arguments there is no record file and the
  // list is empty.
  std::vector<std::string> RecordedArguments() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(Record()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  fs::path Scan(const std::string& name, const std::string& content) {
    fs::path path = root_ / "scans" / name;
    fs::create_directories(path.parent_path());
    WriteText(path, content);
    return path;
  }

  fs::path root_;
  std::string oldPath_;
};

TEST_F(MailSenderTest, CheckNeedsTheToolsAndAMailtoHandler) {
  CMailSender sender(root_ / "attach");
  EXPECT_EQ(CheckMailClient(sender), 0);
  SetHandler("");
  EXPECT_EQ(CheckMailClient(sender), -1);
  SetHandler("mail-program.desktop");
  // With the fake gone, PATH is cut down to the test's own folder, or an xdg-email installed on
  // the machine would be found instead.
  fs::remove(root_ / "bin" / "xdg-email");
  ::setenv("PATH", (root_ / "bin").string().c_str(), 1);
  EXPECT_EQ(CheckMailClient(sender), -1);
  EXPECT_FALSE(MailProgramRan());
}

TEST_F(MailSenderTest, AwkwardNamesAreAttachedAsAbsoluteCopiesThatOutliveTheCommand) {
  // Passed through a shell unquoted, these names would split in two, open a quote, or run a
  // command; the third looks like an option if the folder is left off.
  const std::vector<std::string> names = {"two words.tif", "it's \"quoted\".pdf", "-leading-dash.jpg",
                                          "$(touch pwned).tif"};
  std::vector<std::string> files;
  for (const std::string& name : names) files.push_back(Scan(name, "pages of " + name).string());
  CMailSender sender(root_ / "attach");

  ASSERT_EQ(SendMailWithFiles(files, sender), 0);

  std::vector<std::string> args = RecordedArguments();
  // The exact count shows that no name was split and that nothing besides the attachment pairs was
  // passed.
  ASSERT_EQ(args.size(), 2 * names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(args[2 * i], "--attach");
    fs::path attached = args[2 * i + 1];
    EXPECT_TRUE(attached.is_absolute()) << attached;
    EXPECT_EQ(attached.filename().string(), names[i]);
    EXPECT_NE(attached, fs::path(files[i])) << "the scan's own file was handed over";
    EXPECT_EQ(ReadText(attached), "pages of " + names[i]);
  }
  EXPECT_EQ(ReadText(Record().string() + ".files"), "present\npresent\npresent\npresent\n");
  // A command run from the last name would leave "pwned" in the working folder or beside the
  // scans.
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(root_ / "scans" / "pwned"));
  // The scan's own files are only read.
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ReadText(files[i]), "pages of " + names[i]);
}

TEST_F(MailSenderTest, SameNameFromTwoFoldersGivesTwoAttachments) {
  std::vector<std::string> files = {Scan("a/page.tif", "first").string(), Scan("b/page.tif", "second").string()};
  CMailSender sender(root_ / "attach");
  ASSERT_EQ(SendMailWithFiles(files, sender), 0);
  std::vector<std::string> args = RecordedArguments();
  ASSERT_EQ(args.size(), 4u);
  // The second copy finds page.tif taken and goes into the subfolder "1", keeping its file name.
  EXPECT_NE(args[1], args[3]);
  EXPECT_EQ(ReadText(args[1]), "first");
  EXPECT_EQ(ReadText(args[3]), "second");
}

TEST_F(MailSenderTest, FailuresStopTheSequenceAndAreReported) {
  std::vector<std::string> files = {Scan("page.tif", "x").string()};
  {
    SetHandler("");
    CMailSender sender(root_ / "attach");
    EXPECT_EQ(SendMailWithFiles(files, sender), -1);
    EXPECT_FALSE(MailProgramRan()) << "mail program started without a logon";
    SetHandler("mail-program.desktop");
  }
  {
    CMailSender sender(root_ / "attach");
    EXPECT_EQ(SendMailWithFiles({(root_ / "scans" / "missing.tif").string()}, sender), -1);
    EXPECT_FALSE(MailProgramRan()) << "mail program started with a missing attachment";
  }
  {
    // This case has to stay last: the ".ran" mark remains in the test's folder, and the cases
    // before it expect that there is none.
    SetMailExit(1);
    CMailSender sender(root_ / "attach");
    EXPECT_EQ(SendMailWithFiles(files, sender), -1);
    EXPECT_TRUE(MailProgramRan());
  }
}

TEST_F(MailSenderTest, EmptyListStillOpensTheMailProgram) {
  CMailSender sender(root_ / "attach");
  EXPECT_EQ(SendMailWithFiles({}, sender), 0);
  EXPECT_TRUE(MailProgramRan());
  EXPECT_TRUE(RecordedArguments().empty());
}

TEST_F(MailSenderTest, AttachmentCopiesGoWhenTheSenderEnds) {
  std::vector<std::string> files = {Scan("page.tif", "x").string()};
  fs::path attached;
  {
    CMailSender sender(root_ / "attach");
    ASSERT_EQ(SendMailWithFiles(files, sender), 0);
    // Entry 0 is "--attach", entry 1 the path of the copy.
    attached = RecordedArguments().at(1);
    ASSERT_TRUE(fs::exists(attached));
    struct stat st {};
    ASSERT_EQ(::stat((root_ / "attach").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  EXPECT_FALSE(fs::exists(attached));
  EXPECT_TRUE(fs::exists(files[0]));
}

// With no private temporary folder to be had, the attachments go into a
// folder made new for this run in the shared one, never a fixed name there
// that someone else could have made or linked first.
TEST_F(MailSenderTest, WithoutAPrivateFolderAttachmentsGetAFolderOfTheirOwn) {
  // An empty value stands for a variable that was not set, so that it is unset again afterwards
  // and not set to an empty text.
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"XDG_RUNTIME_DIR", {}}, {"XDG_CACHE_HOME", {}}, {"TMPDIR", {}}};
  for (Saved& s : saved)
    if (const char* v = std::getenv(s.name)) s.value = v;
  const fs::path shared = root_ / "shared-tmp";
  fs::create_directories(shared);
  // Open to everyone with the sticky bit, as a shared temporary folder usually is.
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  // A plain file used as the cache folder's path makes creating any folder below it fail.
  WriteText(root_ / "not-a-folder", "");
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("XDG_CACHE_HOME", (root_ / "not-a-folder").c_str(), 1);  // no private folder can be made
  ::setenv("TMPDIR", shared.c_str(), 1);
  fs::create_directories(shared / "vorta3-mail");  // planted by someone else

  // The fallback folder is a static made once per process, so this must be the first call to reach
  // it, while TMPDIR points at the test's folder. The other tests pass their own sender and so do
  // not trigger it.
  const fs::path root = MailAttachmentsRoot();

  // The environment is put back before the checks, because a failing ASSERT leaves the test at
  // once.
  for (const Saved& s : saved) s.value ? (void)::setenv(s.name, s.value->c_str(), 1) : (void)::unsetenv(s.name);
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(root.parent_path(), shared);
  EXPECT_NE(root, shared / "vorta3-mail");
  EXPECT_TRUE(root.filename().string().starts_with("vorta3-mail-")) << root;
  struct stat st {};
  // lstat does not follow links, so a link to a folder would fail the next check.
  ASSERT_EQ(::lstat(root.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
}

TEST(AttachmentFileName, TakesThePartAfterTheLastSeparator) {
  struct Case {
    // A backslash wins over a slash even when the slash comes later, hence "b/c.tif" in the third
    // case.
    std::string_view path, name;
  } cases[] = {
      {"/home/u/scans/page.tif", "page.tif"}, {"C:\\scans\\page.tif", "page.tif"}, {"a\\b/c.tif", "b/c.tif"},
      {"page.tif", "page.tif"},               {"/scans/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AttachmentFileName(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace vorta3::mail
