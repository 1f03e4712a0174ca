/*
 * Runs CDataLogFile on real files in fresh folders and compares return codes and the exact bytes
 * left on disk. A fixed time source makes the date column predictable where new records are
 * compared. Failures are brought about by the file system itself: a missing folder, a folder or
 * pipe in place of the log, a size limit or a read-only file. A new log is not enabled, so
 * SetEnable(1) has to come before a call that is meant to write.
 */
#include "vorta3/settings/datalog/data_log_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "testing/killed_child.h"
#include "testing/file_size_limit.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "vorta3/settings/datalog/log_date_time.h"
#include "vorta3/settings/datalog/log_file_io.h"

namespace vorta3 {

namespace {


constexpr const char* kWhen = "2024/01/31 09:05:03";

void UseFixedTime(CDataLogFile& log) {
  log.SetDateTimeSource([] { return std::string(kWhen); });
}

TEST(DataLogDateTime, FixedFormatFromTheClock) {
  // The values 250 and 3 after the seconds must leave no trace in the text.
  vd::platform::FixedClock clock({2024, 1, 31, 9, 5, 3, 250, 3});
  EXPECT_EQ(datalog::LogDateTimeNow(clock), kWhen);
  // A three-digit year is padded to four digits, which keeps the date column at a fixed width.
  clock.Set({999, 12, 1, 23, 59, 0, 0, 0});
  EXPECT_EQ(datalog::LogDateTimeNow(clock), "0999/12/01 23:59:00");
}

TEST(DataLogWriteLine, AppendsOneRecordPerPage) {
  const auto path = vd::test::FreshFolder("log") / "barcode.csv";
  CDataLogFile log;
  UseFixedTime(log);
  log.SetFilePath(path);
  log.SetEnable(1);
  // The CR LF inside the text must reach the file as a bare LF within the quoted field, so one
  // record may span two lines.
  EXPECT_EQ(log.WriteLine("/s/a.tif", "123\r\nABC"), 0);
  // Quotes in the text are doubled. As this text ends in a quote, the record ends in three: two
  // for the doubled one and one that closes the field.
  EXPECT_EQ(log.WriteLine("/s/a.tif(2)", "say \"x\",\"y\""), 0);
  EXPECT_EQ(vd::test::ReadFile(path),
            "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"123\nABC\"\n"
            "\"2024/01/31 09:05:03\",\"/s/a.tif(2)\",\"say \"\"x\"\",\"\"y\"\"\"\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "page contents are private to the user";

  log.SetCompatible(1);
  EXPECT_EQ(log.WriteLine("/s/b.tif", "1\r\n2"), 0);
  // The compatible form has no quotes and repeats date and name for each line of the text, so two
  // lines of text give two lines in the log. The leading line break in the search pins the first
  // of them to the start of a line.
  EXPECT_NE(vd::test::ReadFile(path).find("\n2024/01/31 09:05:03,/s/b.tif,1\n2024/01/31 09:05:03,/s/b.tif,2\n"),
            std::string::npos);
}

TEST(DataLogWriteLine, SwitchesAndErrors) {
  const auto dir = vd::test::FreshFolder("log");
  CDataLogFile log;
  log.SetFilePath(dir / "off.csv");
  EXPECT_EQ(log.WriteLine("/s/a.tif", "x"), 0) << "not enabled";
  EXPECT_FALSE(std::filesystem::exists(dir / "off.csv"));
  // The switch goes on before the path is cleared, since a log that is not enabled answers 0
  // before it looks at the path.
  log.SetEnable(1);
  log.SetFilePath("");
  EXPECT_EQ(log.WriteLine("/s/a.tif", "x"), -2);
  log.SetFilePath(dir / "missing" / "log.csv");
  EXPECT_EQ(log.WriteLine("/s/a.tif", "x"), -3);
  log.SetFilePath(dir);
  EXPECT_EQ(log.WriteLine("/s/a.tif", "x"), -3) << "a folder is not a log";
  ASSERT_EQ(::mkfifo((dir / "pipe.csv").c_str(), 0600), 0);
  log.SetFilePath(dir / "pipe.csv");
  EXPECT_EQ(log.WriteLine("/s/a.tif", "x"), -3) << "a pipe is refused, without waiting for a reader";
  // Without an argument the test uses the path already set, here the pipe. No reporter is set, so
  // the error text goes to AppMessageBox.
  EXPECT_EQ(log.CheckFile(), -1);
}

TEST(DataLogWriteLine, FailedWriteLeavesNoHalfRecord) {
  const auto path = vd::test::FreshFolder("log") / "log.csv";
  const std::string before = "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"t\"\n";
  vd::test::WriteFile(path, before);
  CDataLogFile log;
  log.SetFilePath(path);
  log.SetEnable(1);
  {
    // The log holds 37 bytes and the limit is 47, which leaves room for 10 of the 136 bytes of the
    // new record.
    vd::test::FileSizeLimit limit(before.size() + 10);
    EXPECT_EQ(log.WriteLine("/s/b.tif", std::string(100, 'x')), -5);
  }
  EXPECT_EQ(vd::test::ReadFile(path), before);
}

TEST(DataLogWriteLine, TextLimitsKeepCharactersWhole) {
  const auto path = vd::test::FreshFolder("log") / "log.csv";
  CDataLogFile log;
  UseFixedTime(log);
  log.SetFilePath(path);
  log.SetEnable(1);
  // 4094 bytes and a two-byte character: the character would end past the
  // appended limit of 4095 bytes and goes whole.
  const std::string text = std::string(4094, 'a') + "\xC3\xA9" + "tail";
  ASSERT_EQ(log.WriteLine("/s/a.tif", text), 0);
  std::string out;
  // GetString cuts to size - 1 bytes, so a size of 10000 makes sure that only the limit on writing
  // can shorten the text.
  ASSERT_EQ(log.GetString("/s/a.tif", out, 10000), 0);
  EXPECT_EQ(out, std::string(4094, 'a'));

  // A revision keeps one byte more.
  ASSERT_EQ(log.ReviseString("/s/a.tif", std::string(5000, 'b')), 0);
  ASSERT_EQ(log.GetString("/s/a.tif", out, 10000), 0);
  EXPECT_EQ(out.size(), 4096u);
}

TEST(DataLogRevise, TextAndNameOfThePagesNewestRecord) {
  const auto path = vd::test::FreshFolder("log") / "ocr.csv";
  // Both records name the same page; the later one counts as its newest, and the revisions below
  // must leave the earlier one alone.
  vd::test::WriteFile(path,
                "\"2020/01/01 00:00:00\",\"/s/a.tif\",\"old\"\n"
                "\"2020/01/01 00:00:01\",\"/s/a.tif\",\"new\"\n");
  CDataLogFile log;
  UseFixedTime(log);
  log.SetFilePath(path);
  EXPECT_EQ(log.ReviseString("/s/a.tif", "x"), 0) << "not enabled: nothing happens";
  log.SetEnable(1);
  // After its line break the text looks like the start of a record for /s/b.tif. Doubled quotes
  // must keep it inside the field when the log is saved and loaded again.
  EXPECT_EQ(log.ReviseString("/s/a.tif", "line\r\n\"2024/01/01 10:00:00\",\"/s/b.tif\",\"forged"), 0);
  // /s/c.tif has no record, so the revision adds one at the end with the fixed time, while a
  // revised record keeps its old date.
  EXPECT_EQ(log.ReviseString("/s/c.tif", "added"), 0);
  // Only the newest record is renamed, so the one with the text "old" still names /s/a.tif.
  EXPECT_EQ(log.ReviseFileName("/s/a.tif", "/s/a2.tif"), 0);
  EXPECT_EQ(vd::test::ReadFile(path),
            "\"2020/01/01 00:00:00\",\"/s/a.tif\",\"old\"\n"
            "\"2020/01/01 00:00:01\",\"/s/a2.tif\",\"line\n\"\"2024/01/01 10:00:00\"\",\"\"/s/b.tif\"\",\"\"forged\"\n"
            "\"2024/01/31 09:05:03\",\"/s/c.tif\",\"added\"\n");
  std::string out;
  EXPECT_EQ(log.GetString("/s/b.tif", out, 100), -3) << "the text forged no record";

  log.SetFilePath("");
  EXPECT_EQ(log.ReviseString("/s/a.tif", "x"), -2);
  EXPECT_EQ(log.ReviseFileName("/s/a.tif", "/s/b.tif"), -2);
}

TEST(DataLogRevise, ALogInTheCompatibleFormKeepsItsLines) {
  const auto path = vd::test::FreshFolder("log") / "barcode.csv";
  const std::string old = "2024/01/31 09:05:03,/s/a.tif,123\n";
  vd::test::WriteFile(path, old);
  CDataLogFile log;
  UseFixedTime(log);
  log.SetFilePath(path);
  log.SetEnable(1);
  // The compatible line does not count as a record of /s/a.tif, so the correction is added behind
  // it in the quoted form.
  EXPECT_EQ(log.ReviseString("/s/a.tif", "corrected"), 0);
  EXPECT_EQ(vd::test::ReadFile(path), old + "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"corrected\"\n");

  // Lines of the compatible form written after normal records (the setting
  // switched on later) stay where they are, apart from the record before them.
  const std::string mixed = "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"t\"\n" + old + old +
                            "\"2024/01/31 09:05:03\",\"/s/b.tif\",\"u\"\n";
  vd::test::WriteFile(path, mixed);
  // Loading must not take the two compatible lines for a part of the text of /s/a.tif before them,
  // and saving must put them back in the same place.
  EXPECT_EQ(log.ReviseString("/s/b.tif", "v"), 0);
  EXPECT_EQ(vd::test::ReadFile(path), "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"t\"\n" + old + old +
                               "\"2024/01/31 09:05:03\",\"/s/b.tif\",\"v\"\n");
}

TEST(DataLogRevise, FailedSaveIsReportedAndTheOldLogStays) {
  const auto path = vd::test::FreshFolder("log") / "log.csv";
  const std::string before = "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"t\"\n";
  vd::test::WriteFile(path, before);
  CDataLogFile log;
  log.SetFilePath(path);
  log.SetEnable(1);
  {
    // The limit equals the 37 bytes of the old log, so a log with a 200-byte text in place of "t"
    // cannot be written in full.
    vd::test::FileSizeLimit limit(before.size());
    EXPECT_EQ(log.ReviseString("/s/a.tif", std::string(200, 'y')), -5);
  }
  EXPECT_EQ(vd::test::ReadFile(path), before);
  // A revision has to load the log first, so a folder as the path gives the load's -1, where
  // WriteLine answers -3.
  log.SetFilePath(path.parent_path());
  EXPECT_EQ(log.ReviseString("/s/a.tif", "y"), -1) << "a log that cannot be read";
}

// A log its owner made read-only is not rewritten, though its folder would
// allow the replacement; run as an ordinary user, as root would override.
TEST(DataLogRevise, ReadOnlyLogIsRefusedByEveryRewrite) {
  struct Case {
    const char* name;
    std::function<int(CDataLogFile&)> call;
  };
  const Case cases[] = {
      {"ReviseString", [](CDataLogFile& log) { return log.ReviseString("/s/a.tif", "new text"); }},
      {"ReviseFileName", [](CDataLogFile& log) { return log.ReviseFileName("/s/a.tif", "/s/b.tif"); }},
      {"PageDelete", [](CDataLogFile& log) { return log.PageDelete("/s/a.tif", 1); }},
      {"WriteLine", [](CDataLogFile& log) { return log.WriteLine("/s/a.tif", "more"); }},
  };
  const std::filesystem::path folder = vd::test::MakeSharedFolder();
  ASSERT_FALSE(folder.empty());
  const std::string before = "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"t\"\n";
  for (const Case& c : cases) {
    // The log is created inside the call, so it belongs to the same ordinary user who then tries
    // to change it. The outcome comes back as an exit code: 0 for refused and unchanged, 1 or 2 as
    // the message below explains.
    const int result = vd::test::RunUnprivileged(
        [&] {
          const auto path = folder / "log.csv";
          // The log of the case before is read-only and could not be written over; removing it
          // needs only write access to the folder.
          std::filesystem::remove(path);
          vd::test::WriteFile(path, before);
          ::chmod(path.c_str(), 0444);
          CDataLogFile log;
          log.SetFilePath(path);
          log.SetEnable(1);
          // Any negative result counts as a refusal, as the calls do not share one error code.
          if (c.call(log) >= 0) return 1;
          return vd::test::ReadFile(path) == before ? 0 : 2;
        }).exit_code;
    EXPECT_EQ(result, 0) << c.name << " (1 reported success, 2 log changed)";
  }
  std::filesystem::remove_all(folder);
}

TEST(DataLogCheckFile, ReportsTheSystemTextWhenTheFileCannotBeOpened) {
  const auto dir = vd::test::FreshFolder("log");
  CDataLogFile log;
  std::string reported;
  log.SetErrorReporter([&](const std::string& text) { reported = text; });
  // CheckFile returns before it takes the path or tests the file, so the reporter stays silent.
  EXPECT_EQ(log.CheckFile((dir / "missing" / "log.csv").string()), 0) << "not enabled";
  EXPECT_TRUE(reported.empty());
  log.SetEnable(1);
  // The folder exists but the file does not; the test of the file creates it, as the next line
  // checks.
  EXPECT_EQ(log.CheckFile((dir / "log.csv").string()), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "log.csv"));
  EXPECT_EQ(log.CheckFile(), 0) << "an empty path keeps the old one";
  EXPECT_EQ(log.GetFilePath(), (dir / "log.csv").string());
  EXPECT_EQ(log.CheckFile((dir / "missing" / "log.csv").string()), -1);
  EXPECT_FALSE(reported.empty());
}

}  // namespace

namespace {

TEST(DataLogDefaults, LogsLiveInTheUsersOwnDataFolder) {
  const std::string path = datalog::DefaultLogPath("barcodelog.csv");
  const char* home = std::getenv("VORTADESK_HOME");
  // Building a path from a null pointer is undefined, so the test stops here when the variable is
  // not set.
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(path, (std::filesystem::path(home) / "data" / "barcodelog.csv").string()) << "under the one home";
  struct stat st {};
  ASSERT_EQ(::stat(std::filesystem::path(path).parent_path().c_str(), &st), 0);
  // The mask covers the group's and the others' bits; the owner's own bits are left open.
  EXPECT_EQ(st.st_mode & 0077, 0u) << "no one else may read the folder";
}

}  // namespace

}  // namespace vorta3
