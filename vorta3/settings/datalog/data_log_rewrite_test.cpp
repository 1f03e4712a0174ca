/*
 * Checks that the records of a data log follow their pages when an image file is edited. A table
 * case writes records to a private log file, sets the page count the log object will be told, runs
 * one edit and compares the records read back from disk. Other tests cover a scan that logged
 * nothing, the date on added records, edits that must leave the file as it was, and a save that
 * fails. The fixture wires a log object to its file, a fixed clock and a map of page counts.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testing/file_size_limit.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "vorta3/settings/datalog/data_log_file.h"
#include "vorta3/settings/datalog/log_csv.h"

namespace vorta3 {

namespace {


constexpr const char* kNow = "2099/09/09 09:09:09";

struct Record {
  std::string name;
  std::string text;
  bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Record& r) {
  return out << "{" << r.name << ", " << r.text << "}";
}

// A log with the given records, dated in file order so that a test can tell
// a kept record from one added now.
std::string LogOf(const std::vector<Record>& records) {
  std::string file;
  int second = 0;
  for (const Record& r : records) {
    char when[32];
    std::snprintf(when, sizeof when, "2024/01/31 09:05:%02d", second++ % 60);
    file += datalog::FormatRecordLine(when, r.name, r.text);
  }
  return file;
}

// Drops the dates, so the table comparisons cover names, texts and order but not when a record was
// made.
std::vector<Record> RecordsIn(const std::string& file) {
  std::vector<Record> out;
  for (const auto& e : datalog::ParseLog(file).Entries) out.push_back({e.FileName, e.Text});
  return out;
}

// A log that wrote nothing during a scan: enabled, but no barcode or text
// was read (the barcode log of a scanner that reports none, the text log
// with recognition off).
class QuietLog final : public CDataLogFile {
 public:
  // Holds even after the fixture's SetEnable(1), which is how a switched-on log without results is
  // modelled.
  bool IsEnable() const override { return false; }
};

// One log object over a private file, with the page counts a test sets.
template <class Log = CDataLogFile>
struct LogFixture {
  std::filesystem::path path = vd::test::FreshFolder("log") / "log.csv";
  std::map<std::string, int> pages;
  Log log;

  explicit LogFixture(const std::vector<Record>& records) {
    vd::test::WriteFile(path, LogOf(records));
    log.SetFilePath(path);
    log.SetEnable(1);
    log.SetDateTimeSource([] { return std::string(kNow); });
    // The callback captures this, so a fixture must not be copied or moved once built. A file
    // without an entry in pages answers -1, the unknown count that one of the refused cases relies
    // on.
    log.SetPageCountSource([this](const std::string& file) {
      const auto it = pages.find(file);
      return it == pages.end() ? -1 : it->second;
    });
  }
  std::vector<Record> Records() const { return RecordsIn(vd::test::ReadFile(path)); }
};
using Fixture = LogFixture<>;

const std::string F = "/s/a.tif";
// Page 1 goes by the bare file name and later pages add their number: R(1) is /s/a.tif, R(3) is
// /s/a.tif(3).
std::string R(int n) { return n == 1 ? F : F + "(" + std::to_string(n) + ")"; }
// A name form that newly scanned records can carry until ReWritting4Scan renames them. C(1) ends
// in the marker alone, C(2) adds (2); with a scan put in at page 3, C(2) becomes R(3) and C(3)
// becomes R(4).
std::string C(int n) { return F + "---correct---" + (n == 1 ? "" : "(" + std::to_string(n) + ")"); }

TEST(DataLogRewrite, PageEditsMoveEveryPagesRecords) {
  // A text that holds a quote-comma-quote and a line break.
  const std::string hostile = "a\",\"b\r\n\"2024/01/01 10:00:00\",\"/s/a.tif\",\"x";
  // pagesNow is the count after the edit: deleting page 2 of 3 sets 2, inserting into a file of
  // two pages sets 3.
  struct Case {
    const char* what;
    std::vector<Record> before;
    int pagesNow;
    std::function<int(CDataLogFile&)> edit;
    std::vector<Record> after;
  };
  // Renamed records keep their place in the log: moving page 1 to 3 turns the names 1, 2, 3 into
  // 3, 1, 2. Records for inserted pages go to the end. For ReWritting4Scan, pages before plus
  // pages scanned minus pages now gives the number replaced: 3 + 2 - 4 = 1, so R(4) and R(5)
  // become R(3) and R(4), and the older record of page 3 stays in front of them as history.
  const std::vector<Case> cases = {
      {"delete page 2 of 3", {{R(1), "1"}, {R(2), "2"}, {R(3), "3"}}, 2,
       [](CDataLogFile& l) { return l.PageDelete(R(2), 2); },
       {{R(1), "1"}, {R(2), "3"}}},
      {"delete page 1 of 2 whose page 2 has no record", {{R(1), "1"}}, 1,
       [](CDataLogFile& l) { return l.PageDelete(R(1), 1); },
       {{R(1), ""}}},
      {"delete takes the page's history with it",
       {{R(2), "2"}, {R(1), "1 old"}, {R(1), "1 new"}}, 1,
       [](CDataLogFile& l) { return l.PageDelete(F, 1); },
       {{R(1), "2"}}},
      {"move page 1 to 3", {{R(1), "1"}, {R(2), "2"}, {R(3), "3"}}, 3,
       [](CDataLogFile& l) { return l.PageChange(R(1), 1, 3); },
       {{R(3), "1"}, {R(1), "2"}, {R(2), "3"}}},
      {"move page 3 to 1", {{R(1), "1"}, {R(2), "2"}, {R(3), "3"}}, 3,
       [](CDataLogFile& l) { return l.PageChange(R(3), 3, 1); },
       {{R(2), "1"}, {R(3), "2"}, {R(1), "3"}}},
      {"move onto itself", {{R(1), "1"}, {R(2), "2"}}, 2,
       [](CDataLogFile& l) { return l.PageChange(R(2), 2, 2); },
       {{R(1), "1"}, {R(2), "2"}}},
      {"insert at 1 from another file", {{R(1), "1"}, {R(2), "2"}, {"/s/b.tif", "from b"}}, 3,
       [](CDataLogFile& l) { return l.PageInsert("/s/b.tif(1)", F, 1); },
       {{R(2), "1"}, {R(3), "2"}, {"/s/b.tif", "from b"}, {R(1), "from b"}}},
      {"insert a page that has no record", {{R(1), "1"}}, 2,
       [](CDataLogFile& l) { return l.PageInsert("/s/none.tif", F, 2); },
       {{R(1), "1"}, {R(2), ""}}},
      {"replace a page that has no record", {{"/s/b.tif(2)", "b2"}}, 3,
       [](CDataLogFile& l) { return l.PageReplace("/s/b.tif(2)", F, 3); },
       {{"/s/b.tif(2)", "b2"}, {R(3), "b2"}}},
      {"replace a page's newest text", {{R(1), "old"}, {"/s/b.tif", "b"}}, 1,
       [](CDataLogFile& l) { return l.PageReplace("/s/b.tif", F, 1); },
       {{R(1), "b"}, {"/s/b.tif", "b"}}},
      {"pages added at the end by scanning", {{R(1), "1"}, {R(2), "2"}, {C(2), "s3"}, {C(3), "s4"}}, 4,
       [](CDataLogFile& l) { return l.ReWritting4Scan(F, 2, 2, 3); },
       {{R(1), "1"}, {R(2), "2"}, {R(3), "s3"}, {R(4), "s4"}}},
      {"a page added in the middle by scanning",
       {{R(1), "1"}, {R(2), "2"}, {R(3), "3"}, {C(1), "s2"}}, 4,
       [](CDataLogFile& l) { return l.ReWritting4Scan(F, 3, 1, 2); },
       {{R(1), "1"}, {R(3), "2"}, {R(4), "3"}, {R(2), "s2"}}},
      {"pages replaced by scanning, one more than replaced",
       {{R(1), "1"}, {R(2), "2"}, {R(3), "3"}, {R(4), "s3"}, {R(5), "s4"}}, 4,
       [](CDataLogFile& l) { return l.ReWritting4Scan(F, 3, 2, 3); },
       {{R(1), "1"}, {R(2), "2"}, {R(3), "3"}, {R(3), "s3"}, {R(4), "s4"}}},
      {"a file written anew from its pages 3 and 1 and another file's page",
       {{R(1), "1 old"}, {R(1), "1"}, {R(2), "2"}, {R(3), "3"}, {"/s/b.tif", "b"}}, 3,
       [](CDataLogFile& l) { return l.PagesRewritten(F, 3, {R(3), R(1), "/s/b.tif(1)", "/s/none.tif"}); },
       {{"/s/b.tif", "b"}, {R(1), "3"}, {R(2), "1"}, {R(3), "b"}}},
      {"a text with quote-comma and a line break survives a move",
       {{R(1), hostile}, {R(2), "2"}}, 2,
       [](CDataLogFile& l) { return l.PageChange(R(1), 1, 2); },
       {{R(2), hostile}, {R(1), "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx(c.before);
    // F alone gets a count; /s/b.tif stays unknown, so copying from it must work without one.
    fx.pages[F] = c.pagesNow;
    EXPECT_EQ(c.edit(fx.log), 0);
    EXPECT_EQ(fx.Records(), c.after);
  }
}

// Pages scanned into a file while the log read nothing: the older pages'
// records still follow their pages, and a replaced page loses its records.
TEST(DataLogRewrite, AScanThatLoggedNothingStillMovesTheOlderPagesRecords) {
  struct Case {
    const char* what;
    int pagesNow, before, scanned, position;
    std::vector<Record> after;
  };
  // Here too, before + scanned - pagesNow pages are replaced, beginning at position. "Pages 2 and
  // 3 replaced" gives 3 + 2 - 3 = 2, so their records go; "two pages added after page 2" gives 0,
  // so old page 3 becomes 5. Unlike after a scan that logged, a replaced page keeps no history.
  const std::vector<Case> cases = {
      {"two pages added after page 2", 5, 3, 2, 3, {{R(1), "1"}, {R(2), "2"}, {R(5), "3"}}},
      {"one page added in front", 4, 3, 1, 1, {{R(2), "1"}, {R(3), "2"}, {R(4), "3"}}},
      {"two pages added at the end", 5, 3, 2, 4, {{R(1), "1"}, {R(2), "2"}, {R(3), "3"}}},
      {"pages 2 and 3 replaced", 3, 3, 2, 2, {{R(1), "1"}}},
      {"page 3 replaced, one added behind it", 4, 3, 2, 3, {{R(1), "1"}, {R(2), "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogFixture<QuietLog> fx({{R(1), "1"}, {R(2), "2"}, {R(3), "3"}});
    fx.pages[F] = c.pagesNow;
    EXPECT_EQ(fx.log.ReWritting4Scan(F, c.before, c.scanned, c.position), 0);
    EXPECT_EQ(fx.Records(), c.after);
  }
  // No log file: none is made.
  LogFixture<QuietLog> fx({});
  // The constructor has already written a log, even for an empty list, so it is removed to reach
  // the missing-file case.
  std::filesystem::remove(fx.path);
  fx.pages[F] = 4;
  EXPECT_EQ(fx.log.ReWritting4Scan(F, 3, 1, 1), 0);
  EXPECT_FALSE(std::filesystem::exists(fx.path));
}

// Deleting page 1 when page 2 has no record leaves page 1 with a new, empty record, and that one
// takes its date from the date source.
TEST(DataLogRewrite, RecordsAddedByARewriteAreDatedNow) {
  Fixture fx({{R(1), "1"}});
  fx.pages[F] = 1;
  ASSERT_EQ(fx.log.PageDelete(F, 1), 0);
  EXPECT_NE(vd::test::ReadFile(fx.path).find(kNow), std::string::npos);
}

// The result tells two kinds of refusal apart: 0 when the log is switched off or in its compatible
// form, and -1 for bad arguments, an unknown page count or an unreadable log.
TEST(DataLogRewrite, RefusedEditsLeaveTheLogUntouched) {
  const std::vector<Record> records = {{R(1), "1"}, {R(2), "2"}};
  struct Case {
    const char* what;
    std::function<void(Fixture&)> setup;
    std::function<int(CDataLogFile&)> edit;
    int result;
  };
  const auto none = [](Fixture&) {};
  // With two pages now, the file had three before a deletion, so 4 is out of range there, while 3
  // is already too far for a move, a replacement or a scan position.
  const std::vector<Case> cases = {
      {"not enabled", [](Fixture& fx) { fx.log.SetEnable(0); },
       [](CDataLogFile& l) { return l.PageDelete(R(1), 1); }, 0},
      {"compatible form", [](Fixture& fx) { fx.log.SetCompatible(1); },
       [](CDataLogFile& l) { return l.PageChange(F, 1, 2); }, 0},
      {"compatible form, scan", [](Fixture& fx) { fx.log.SetCompatible(1); },
       [](CDataLogFile& l) { return l.ReWritting4Scan(F, 1, 1, 2); }, 0},
      {"empty reference", none, [](CDataLogFile& l) { return l.PageDelete("", 1); }, -1},
      {"delete past the end", none, [](CDataLogFile& l) { return l.PageDelete(F, 4); }, -1},
      {"delete page 0", none, [](CDataLogFile& l) { return l.PageDelete(F, 0); }, -1},
      {"move past the end", none, [](CDataLogFile& l) { return l.PageChange(F, 1, 3); }, -1},
      {"move from page 0", none, [](CDataLogFile& l) { return l.PageChange(F, 0, 1); }, -1},
      {"replace past the end", none, [](CDataLogFile& l) { return l.PageReplace("/s/b.tif", F, 3); },
       -1},
      {"insert at page 0", none, [](CDataLogFile& l) { return l.PageInsert("/s/b.tif", F, 0); }, -1},
      {"scan position past the end", none,
       [](CDataLogFile& l) { return l.ReWritting4Scan(F, 1, 1, 3); }, -1},
      {"more pages scanned than the file holds", none,
       [](CDataLogFile& l) { return l.ReWritting4Scan(F, 0, 9, 1); }, -1},
      {"unknown page count", [](Fixture& fx) { fx.pages.clear(); },
       [](CDataLogFile& l) { return l.PageChange(F, 1, 2); }, -1},
      {"log cannot be read", [](Fixture& fx) { fx.log.SetFilePath(fx.path.parent_path()); },
       [](CDataLogFile& l) { return l.PageChange(F, 1, 2); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx(records);
    fx.pages[F] = 2;
    // Runs after the page count is set so that it can take the count away. The file is then read
    // through fx.path, which still names the real log when the log object has been pointed at the
    // folder.
    c.setup(fx);
    const std::string before = vd::test::ReadFile(fx.path);
    EXPECT_EQ(c.edit(fx.log), c.result);
    EXPECT_EQ(vd::test::ReadFile(fx.path), before);
  }
}

TEST(DataLogRewrite, FailedSaveIsReportedAndTheOldLogStays) {
  // Two texts of 300 bytes make the rewritten log far larger than the 100-byte limit below, so
  // saving it has to fail.
  Fixture fx({{R(1), std::string(300, '1')}, {R(2), std::string(300, '2')}});
  fx.pages[F] = 2;
  const std::string before = vd::test::ReadFile(fx.path);
  const std::vector<std::function<int(CDataLogFile&)>> edits = {
      [](CDataLogFile& l) { return l.PageChange(F, 1, 2); },
      [](CDataLogFile& l) { return l.PageInsert(R(1), F, 1); },
      [](CDataLogFile& l) { return l.ReWritting4Scan(F, 1, 1, 2); },
  };
  for (const auto& edit : edits) {
    vd::test::FileSizeLimit limit(100);
    EXPECT_EQ(edit(fx.log), -5);
  }
  EXPECT_EQ(vd::test::ReadFile(fx.path), before);
}

}  // namespace

}  // namespace vorta3
