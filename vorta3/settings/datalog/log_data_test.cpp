/*
 * Checks the log table both in memory and through real files. The in-memory tests build records
 * with Add and look at positions, lookups and return codes; the file tests work in a folder from
 * FreshFolder and compare what Save leaves on disk with exact bytes. Tests that start from an
 * existing log call Load, then Analize, before they edit or save.
 */
#include "testing/file_size_limit.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "vorta3/settings/datalog/log_data.h"

#include <gtest/gtest.h>


namespace vorta3 {

namespace {


// A fixed clock lets the expected files and dates be written out literally.
CLogData Table() {
  return CLogData([] { return std::string("2024/01/31 09:05:03"); });
}

TEST(LogData, MissingFileIsCreatedEmptyAndSavesEmpty) {
  const auto path = vd::test::FreshFolder("log") / "log.csv";
  CLogData table = Table();
  EXPECT_EQ(table.Load(path), 0);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(table.Analize(), 0);
  EXPECT_EQ(table.Save(path), 0);
  EXPECT_EQ(vd::test::ReadFile(path), "");
}

TEST(LogData, LoadErrors) {
  const auto dir = vd::test::FreshFolder("log");
  CLogData table = Table();
  EXPECT_EQ(table.Load(dir), -1) << "a folder is not a log";
  // Load creates a missing log file, but not the folder it should stand in.
  EXPECT_EQ(table.Load(dir / "no-such-folder" / "log.csv"), -1);
}

TEST(LogData, SaveLeavesOutMarkedRecordsOnlyByTheirFileName) {
  const auto path = vd::test::FreshFolder("log") / "log.csv";
  CLogData table = Table();
  table.Add("/s/a.tif", "kept");
  // The markers are tried at the end of one name and in the middle of another, since Save looks
  // for them anywhere in the field.
  table.Add("/s/a.tif(2)---delete---", "gone");
  table.Add("/s/---replace---b.tif", "gone");
  table.Add("/s/c.tif", "OCR text that reads ---delete--- and ---replace---");
  ASSERT_EQ(table.Save(path), 0);
  EXPECT_EQ(vd::test::ReadFile(path),
            "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"kept\"\n"
            "\"2024/01/31 09:05:03\",\"/s/c.tif\",\"OCR text that reads ---delete--- and ---replace---\"\n");
}

TEST(LogData, NewestRecordOfAReferenceCounts) {
  CLogData table = Table();
  std::string out = "untouched";
  EXPECT_EQ(table.GetString("/s/a.tif", out, 100), 0) << "empty table";
  EXPECT_EQ(out, "untouched");

  // Positions from here on: 0 is "old", 1 is "b", 2 is "new". The newest is the one with the
  // highest position; its date is not compared.
  table.Add("/s/a.tif", "old", "2020/01/01 00:00:00");
  table.Add("/s/b.tif", "b");
  table.Add("/s/a.tif", "new");
  EXPECT_EQ(table.GetString("/s/a.tif", out, 100), 0);
  EXPECT_EQ(out, "new");
  EXPECT_EQ(table.GetString("/s/A.TIF", out, 100), -3) << "file names are exact on this system";
  // A size of 3 leaves room for two bytes of "new".
  EXPECT_EQ(table.GetString("/s/a.tif", out, 3), 0);
  EXPECT_EQ(out, "ne") << "cut to size - 1";

  EXPECT_EQ(table.ReviseString("/s/a.tif", "newer"), 0);
  EXPECT_EQ(table.Entries()[2].Text, "newer");
  EXPECT_EQ(table.Entries()[0].Text, "old");
  EXPECT_EQ(table.ReviseString("/s/none.tif", "x"), -3);
  EXPECT_EQ(table.ReviseStringAt(-1, "x"), -3);
  // With three records the last valid index is 2, so 3 is the first one past the end.
  EXPECT_EQ(table.ReviseStringAt(3, "x"), -3);

  // Renaming the newest keeps its place; a missing reference adds an empty
  // record dated now.
  EXPECT_EQ(table.ReviseFileName("/s/a.tif", "/s/z.tif"), 0);
  EXPECT_EQ(table.Entries()[2].FileName, "/s/z.tif");
  // Only record 2 was renamed, which makes record 0 the newest one left under the old name.
  EXPECT_EQ(table.Entries()[0].FileName, "/s/a.tif");
  EXPECT_EQ(table.ReviseFileName("/s/none.tif", "/s/y.tif"), 0);
  ASSERT_EQ(table.Entries().size(), 4u);
  EXPECT_EQ(table.Entries()[3].FileName, "/s/y.tif");
  EXPECT_EQ(table.Entries()[3].Text, "");
  EXPECT_EQ(table.Entries()[3].DateTime, "2024/01/31 09:05:03");
  // An index out of range adds a record here, whereas ReviseStringAt refuses it with -3.
  EXPECT_EQ(table.ReviseFileNameAt(99, "/s/x.tif"), 0);
  EXPECT_EQ(table.Entries().size(), 5u);
}

TEST(LogData, CutKeepsCharactersWhole) {
  CLogData table = Table();
  table.Add("/s/a.tif", "ab\xE6\x97\xA5");  // "ab" and one three-byte character
  std::string out;
  // The text is five bytes long. Sizes 3 to 5 allow two to four bytes, which never hold the whole
  // last character, so it is dropped entirely; size 6 allows all five.
  for (std::size_t size = 3; size <= 5; ++size) {
    EXPECT_EQ(table.GetString("/s/a.tif", out, size), 0);
    EXPECT_EQ(out, "ab") << size;
  }
  EXPECT_EQ(table.GetString("/s/a.tif", out, 6), 0);
  EXPECT_EQ(out, "ab\xE6\x97\xA5");
}

TEST(LogData, RenameAllMovesHistoryAndKeepsPlaces) {
  CLogData table = Table();
  table.Add("/s/a.tif(2)", "old 2");
  table.Add("/s/a.tif(3)", "3");
  table.Add("/s/a.tif(2)", "new 2");
  // The new name already has record 1, and records 0 and 2 join it. The joined list must be sorted
  // as {0, 1, 2}, or the lookup below could return "3" or "old 2" instead of "new 2".
  table.RenameAll("/s/a.tif(2)", "/s/a.tif(3)");
  ASSERT_EQ(table.Entries().size(), 3u);
  EXPECT_EQ(table.Entries()[0].FileName, "/s/a.tif(3)");
  EXPECT_EQ(table.Entries()[2].FileName, "/s/a.tif(3)");
  std::string out;
  EXPECT_EQ(table.GetString("/s/a.tif(3)", out, 100), 0);
  EXPECT_EQ(out, "new 2");
  EXPECT_EQ(table.GetString("/s/a.tif(2)", out, 100), -3);
  // With no record to rename, an empty one is appended under the new name.
  table.RenameAll("/s/none.tif", "/s/n.tif");
  EXPECT_EQ(table.Entries().back().FileName, "/s/n.tif");
}

TEST(LogData, LoadSaveKeepsEveryRecordAndLinesBeforeThem) {
  const auto path = vd::test::FreshFolder("log") / "log.csv";
  // The first line is unquoted, so it is kept as a raw line before record 0 and only the second
  // counts as a record. That record holds doubled quotes, a line break and a comma, which must all
  // survive the round trip.
  const std::string original =
      "2024/01/31 09:05:03,/s/a.tif,old form\n"
      "\"2024/01/31 09:05:03\",\"/s/b.tif\",\"x \"\"q\"\"\nline, two\"\n";
  vd::test::WriteFile(path, original);
  CLogData table = Table();
  ASSERT_EQ(table.Load(path), 0);
  EXPECT_EQ(table.Analize(), 1);
  // In memory the quotes are single and the LF has become CR LF; Save turns both back.
  EXPECT_EQ(table.Entries()[0].Text, "x \"q\"\r\nline, two");
  ASSERT_EQ(table.Save(path), 0);
  EXPECT_EQ(vd::test::ReadFile(path), original);
}

TEST(LogData, FailedSaveLeavesTheOldLogWhole) {
  const auto path = vd::test::FreshFolder("log") / "log.csv";
  const std::string original = "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"t\"\n";
  vd::test::WriteFile(path, original);
  CLogData table = Table();
  ASSERT_EQ(table.Load(path), 0);
  table.Analize();
  // The 4000-byte text makes the new log larger than the 1024 set below, so writing it has to
  // fail.
  table.Add("/s/b.tif", std::string(4000, 'x'));
  {
    vd::test::FileSizeLimit limit(1024);
    EXPECT_EQ(table.Save(path), -5);
  }
  EXPECT_EQ(vd::test::ReadFile(path), original);
  // The folder held just the log before the save, so a count other than 1 means something was
  // added or lost.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()),
                          std::filesystem::directory_iterator{}),
            1)
      << "no temporary file is left behind";
}

TEST(LogData, SaveThroughASymbolicLinkKeepsTheLink) {
  const auto dir = vd::test::FreshFolder("log");
  vd::test::WriteFile(dir / "real.csv", "");
  std::filesystem::create_symlink(dir / "real.csv", dir / "link.csv");
  CLogData table = Table();
  // Save needs no earlier Load: it writes whatever records the table holds.
  table.Add("/s/a.tif", "t");
  ASSERT_EQ(table.Save(dir / "link.csv"), 0);
  // Putting a new file at the link's own path would turn the link into a plain file and leave
  // real.csv empty; this check and the next rule out both.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.csv"));
  EXPECT_EQ(vd::test::ReadFile(dir / "real.csv"), "\"2024/01/31 09:05:03\",\"/s/a.tif\",\"t\"\n");
}

}  // namespace

}  // namespace vorta3
