// The working and target names of batch pages in their three forms, the
// continuation of an existing file under barcode separation, and the safe
// replacement a multi-page file is written under.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/unique_fd.h"
#include "testing/files.h"
#include "testing/tool_run.h"
#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/app/scan/step/step_test_support.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pages/safe_file_replace.h"

namespace vorta3 {
namespace {

namespace fs = std::filesystem;
using scanstep::testing::RecordingStepPort;
using scanstep::testing::ScanStepTest;

// Runs the naming code with a page list, two safe replacements and a recording port of its own, in
// place of the globals that the CScanRun constructor picks. A test therefore sees only the pages
// and replacements it caused itself.
class ScanStepNames : public ScanStepTest {
 protected:
  // The base class goes first because out_ is built from its folder_. The defaults set here are a
  // batch to files named Scan.tif, and m_nMultiPage stays 0, so a test that sets nothing more gets
  // one file per page.
  void SetUp() override {
    ScanStepTest::SetUp();
    out_ = folder_ / "out";
    fs::create_directories(out_);
    run_.SetPort(&port_steps_);
    run_.SetPageList(&pages_);
    run_.SetSafeReplacements(&first_, &second_);
    run_.m_nScanState = kScanBatchToFiles;
    run_.m_csOutputFolder = out_.string();
    run_.m_csFileTitle = "Scan";
    run_.m_csExt = "tif";
    // The list of temporary files belongs to no object of the fixture. It is emptied before and
    // after each test so that DeleteTempFiles in one test does not act on names noted by another.
    EmptyTempFileList();
  }
  // A test may finish with a replacement still active, as the barcode tests do, so both are ended
  // before the base class tears down.
  void TearDown() override {
    first_.End(true);
    second_.End(true);
    EmptyTempFileList();
    ScanStepTest::TearDown();
  }
  // A TIFF of `pages` white pages.
  void MakeTiff(const fs::path& file, int pages) {
    std::vector<std::string> args{"convert", "-size", "16x16"};
    // Each xc:white argument is one input image, and convert writes them all into one TIFF: pages
    // = 3 gives a file of three pages.
    for (int i = 0; i < pages; ++i) args.emplace_back("xc:white");
    args.insert(args.end(), {"-compress", "Group4", file.string()});
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(vd::test::RunToolChecked(args));
  }
  std::string Target(const char* name) const { return (out_ / name).string(); }

  fs::path out_;
  RecordingStepPort port_steps_;
  CPageManager pages_;
  CSafeFileReplace first_, second_;
  // Declared last so that it is destroyed first: it holds pointers to the port, page list and
  // replacements above.
  CScanRun run_;
};

TEST_F(ScanStepNames, OneFilePerPageWritesToATemporaryNameTheScanRemoves) {
  std::string working, target;
  run_.MakeFileName(working, target);
  EXPECT_EQ(target, Target("Scan.tif"));
  const fs::path w(working);
  EXPECT_EQ(w.parent_path(), out_);
  // rfind with start position 0 can match only at the front, so a result of 0 means the name
  // begins with the prefix.
  EXPECT_EQ(w.filename().string().rfind("~~$", 0), 0u) << working;
  EXPECT_EQ(w.extension(), ".tif");
  EXPECT_FALSE(fs::exists(w));
  // Written but never renamed by the page step: gone with the scan's
  // temporary files.
  vd::test::WriteFile(w, "page");
  // The test wrote the file itself, so the clean-up can know it only because MakeFileName noted
  // the name in the temporary-file list.
  DeleteTempFiles();
  EXPECT_FALSE(fs::exists(w));
  EXPECT_EQ(first_.IsActive(), 0);
}

TEST_F(ScanStepNames, NoTemporaryNameLeavesTheWorkingNameEmpty) {
  run_.m_csOutputFolder = (out_ / "missing").string();
  // The old text shows that a failure clears the working name; a name left over from an earlier
  // page would otherwise be written again.
  std::string working = "old", target;
  run_.MakeFileName(working, target);
  EXPECT_TRUE(working.empty());
}

TEST_F(ScanStepNames, MultiPageFileIsWrittenUnderASafeReplacementOfItsName) {
  run_.m_nMultiPage = 1;
  MakeTiff(out_ / "Scan.tif", 2);
  const std::string before = vd::test::ReadFile(out_ / "Scan.tif");
  std::string working, target;
  run_.MakeFileName(working, target);
  EXPECT_EQ(working, Target("Scan.tif"));
  // Both names are the final one here. The temporary name is held by the replacement and not
  // handed out as the working name.
  EXPECT_EQ(target, working);
  EXPECT_EQ(first_.IsActive(), 1);
  EXPECT_EQ(first_.GetTargetName(), target);
  // Until the replacement ends the old file is whole.
  EXPECT_EQ(vd::test::ReadFile(out_ / "Scan.tif"), before);

  // The next page of the same file starts nothing new.
  run_.m_nPageCounter[0] = 1;
  // Counter 1 against a copy of 0 marks a later page: the counter is neither 0 nor equal to its
  // copy. An unchanged temporary name proves that the replacement was not restarted.
  run_.m_nPageCounterAtStart[0] = 0;
  const std::string temp = first_.GetTempName();
  run_.MakeFileName(working, target);
  EXPECT_EQ(first_.GetTempName(), temp);
}

TEST_F(ScanStepNames, ARefusedSafeReplacementLeavesNoTemporaryFileBehind) {
  struct Case {
    const char* name;
    bool folder;  // the target's name is a folder, so copying it fails
  } cases[] = {{"the target held by another writer", false}, {"the target unreadable as a file", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, since Scan.tif is a file in one and a folder in the other, and
    // the final listing must show this case's leftovers only.
    fs::remove_all(out_);
    fs::create_directories(out_);
    run_.m_nMultiPage = 1;
    run_.m_nPageCounter[0] = 0;
    // Declared outside the branch so that the lock lasts through MakeFileName. It is dropped at
    // the end of the pass, before the next one empties the folder.
    vd::platform::UniqueFd other;
    if (c.folder) {
      fs::create_directory(out_ / "Scan.tif");
    } else {
      MakeTiff(out_ / "Scan.tif", 2);
      other = vd::platform::UniqueFd(::open((out_ / "Scan.tif").c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_TRUE(other.Valid());
      // A flock lock belongs to the open file description, so it also conflicts with a second open
      // of the file in this same process. That lets one test play both writers.
      ASSERT_EQ(::flock(other.Get(), LOCK_EX), 0);
    }
    std::string working, target;
    run_.MakeFileName(working, target);
    EXPECT_EQ(first_.IsActive(), 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out_)) names.push_back(e.path().filename().string());
    // The target must be the only entry left; a stray temporary file would add a second name.
    EXPECT_EQ(names, std::vector<std::string>{"Scan.tif"});
  }
}

// With counter 3 and copy 3, the batch, append and replace states start a new file, while mail
// does not. With counter 4 and copy 3 a batch is inside its file already. A counter of 0 starts a
// file even for mail.
TEST_F(ScanStepNames, NewFileRuleByScanState) {
  struct Case {
    const char* what;
    int state, counter, atStart;
    bool newFile;
  };
  const Case cases[] = {
      {"counter 0", kScanToMail, 0, 0, true},
      {"batch: first page of this batch into a file with pages", kScanBatchToFiles, 3, 3, true},
      {"append: same", kScanAppendPages, 3, 3, true},
      {"replace: same", kScanReplacePages, 3, 3, true},
      {"mail: counter equals copy but mail never carries on", kScanToMail, 3, 3, false},
      {"batch: later page", kScanBatchToFiles, 4, 3, false},
  };
  for (const Case& c : cases) {
    // Ends what the previous case started, so that IsActive tells about this case alone.
    first_.End(true);
    run_.m_nMultiPage = 2;
    run_.m_nScanState = c.state;
    run_.m_nPageCounter[0] = c.counter;
    run_.m_nPageCounterAtStart[0] = c.atStart;
    std::string working, target;
    run_.MakeFileName(working, target);
    EXPECT_EQ(first_.IsActive() == 1, c.newFile) << c.what;
    if (c.newFile) {
      // Starting the file resets the copy. With 3 and 3 it becomes 0, so the same counter no
      // longer equals its copy and the next call does not start the file again.
      EXPECT_EQ(run_.m_nPageCounterAtStart[0], 0) << c.what;
    }
  }
}

// The three pages found on disk are taken over as if just scanned: the counters become 3, and the
// current page becomes 2 because it counts from 0. The list references count from 1, so index 0 is
// "(1)" and index 2 is "(3)".
TEST_F(ScanStepNames, BarcodeSeparationCarriesOnInAFileOnDisk) {
  run_.m_nMultiPage = 1;
  run_.m_nSepMode = kSeparationByBarcode;
  MakeTiff(out_ / "Scan.tif", 3);
  std::string working, target;
  run_.MakeFileName(working, target);
  EXPECT_EQ(run_.m_nPageCounter[0], 3);
  EXPECT_EQ(run_.m_nDocPageCount, 3);
  EXPECT_EQ(run_.m_nCurrentPage, 2);
  ASSERT_EQ(pages_.GetCount(), 3);
  EXPECT_EQ(std::string(pages_.GetFileName(0)), target + "(1)");
  EXPECT_EQ(std::string(pages_.GetFileName(2)), target + "(3)");
  EXPECT_EQ(port_steps_.thumbnails.size(), 3u);
  EXPECT_EQ(first_.IsActive(), 1);
}

// Once the list holds pages of the file, the list decides: two are listed, so the counter becomes
// 2 although the file has three pages. Nothing is listed or shown a second time.
TEST_F(ScanStepNames, BarcodeSeparationCountsPagesAlreadyListed) {
  run_.m_nMultiPage = 1;
  run_.m_nSepMode = kSeparationByBarcode;
  MakeTiff(out_ / "Scan.tif", 3);
  pages_.AddPath((Target("Scan.tif") + "(1)").c_str());
  pages_.AddPath((Target("Scan.tif") + "(2)").c_str());
  std::string working, target;
  run_.MakeFileName(working, target);
  EXPECT_EQ(run_.m_nPageCounter[0], 2);
  EXPECT_EQ(pages_.GetCount(), 2);
  EXPECT_TRUE(port_steps_.thumbnails.empty());
}

// With m_nSepAlways set the file on disk is not continued: the counter stays 0, nothing is listed,
// and a replacement starts as for a new file.
TEST_F(ScanStepNames, SeparateAlwaysDoesNotCountAnExistingFile) {
  run_.m_nMultiPage = 1;
  run_.m_nSepMode = kSeparationByBarcode;
  run_.m_nSepAlways = 1;
  MakeTiff(out_ / "Scan.tif", 3);
  std::string working, target;
  run_.MakeFileName(working, target);
  EXPECT_EQ(run_.m_nPageCounter[0], 0);
  EXPECT_EQ(pages_.GetCount(), 0);
  EXPECT_EQ(first_.IsActive(), 1);
}

// The stream word goes between title and extension, so Scan, Sec and jpg give ScanSec.jpg. Only a
// multi-page TIFF is written under its target name, the primary through first_ and the secondary
// through second_. A multi-page PDF gets a temporary name and no replacement.
TEST_F(ScanStepNames, StreamFormsTableOfCases) {
  struct Case {
    const char* what;
    std::uint8_t primary;
    const char* word;
    int multiPage;
    const char* ext;
    const char* target;
    bool workingIsTarget;
    int activeObject;  // -1 none
  };
  const Case cases[] = {
      {"primary, one file per page", 1, "Pri", 0, "tif", "ScanPri.tif", false, -1},
      {"secondary, one file per page", 0, "Sec", 0, "jpg", "ScanSec.jpg", false, -1},
      {"primary, multi-page TIFF", 1, "Pri", 1, "tif", "ScanPri.tif", true, 0},
      {"secondary, multi-page TIFF", 0, "Sec", 1, "tif", "ScanSec.tif", true, 1},
      {"secondary, multi-page PDF merged later", 0, "Sec", 1, "pdf", "ScanSec.pdf", false, -1},
  };
  for (const Case& c : cases) {
    first_.End(true);
    second_.End(true);
    run_.m_nMultiStream = 1;
    run_.m_csStreamWord = c.word;
    run_.m_nMultiPage = c.multiPage;
    run_.m_csExt = c.ext;
    // All three counters go back to 0, so each case is the first page of its file whichever stream
    // it uses.
    run_.m_nPageCounter = {0, 0, 0};
    std::string working, target;
    run_.MakeFileName(c.primary, working, target);
    EXPECT_EQ(target, Target(c.target)) << c.what;
    EXPECT_EQ(working == target, c.workingIsTarget) << c.what;
    if (!c.workingIsTarget) {
      EXPECT_EQ(fs::path(working).filename().string().rfind("~~$", 0), 0u) << c.what;
    }
    EXPECT_EQ(first_.IsActive(), c.activeObject == 0 ? 1 : 0) << c.what;
    EXPECT_EQ(second_.IsActive(), c.activeObject == 1 ? 1 : 0) << c.what;
  }
}

TEST_F(ScanStepNames, PdfFormKeepsThePendingFile) {
  run_.m_csExt = "pdf";
  run_.m_nMultiPage = 2;
  std::string working, target;
  run_.MakeFileName(working, target, 1);
  EXPECT_EQ(target, Target("Scan.pdf"));
  EXPECT_EQ(run_.m_szPdfTarget, target);
  EXPECT_EQ(run_.m_szPdfPages, working);
  const std::string pages = working;

  // Later pages of the file go to the pages file.
  std::string w2, t2 = "untouched";
  // With newFile 0 the working name comes from m_szPdfPages, and the caller's target string is
  // left as it was.
  run_.MakeFileName(w2, t2, 0);
  EXPECT_EQ(w2, pages);
  EXPECT_EQ(t2, "untouched");

  // A new file while one is pending carries on with it.
  run_.m_bPdfPending = 1;
  std::string w3, t3;
  // While a PDF is pending, newFile 1 makes no new names: both come back as the first call set
  // them.
  run_.MakeFileName(w3, t3, 1);
  EXPECT_EQ(w3, pages);
  EXPECT_EQ(t3, target);
}

TEST_F(ScanStepNames, PdfFormOverwriteAllRemovesOnlyTheMultiPageTarget) {
  struct Case {
    const char* what;
    int multiPage;
    int overwriteAll;
    const char* previousTarget;
    bool removed;
  };
  const Case cases[] = {
      {"multi-page, overwrite all, new target", 1, 1, "", true},
      {"multi-page, no overwrite all", 1, 0, "", false},
      {"multi-page, same target as before", 1, 1, "Scan.pdf", false},
      {"one file per page: the target is never written", 0, 1, "", false},
  };
  for (const Case& c : cases) {
    // Written again for every case, because the case before may have removed it.
    vd::test::WriteFile(out_ / "Scan.pdf", "old");
    run_.m_csExt = "pdf";
    run_.m_nMultiPage = c.multiPage;
    run_.m_nOverwriteAll = c.overwriteAll;
    run_.m_bPdfPending = 0;
    // The target of the previous PDF. When it equals the new one, as in the third case, the file
    // stays even with overwrite all set.
    run_.m_szPdfTarget = *c.previousTarget ? Target(c.previousTarget) : "";
    std::string working, target;
    run_.MakeFileName(working, target, 1);
    EXPECT_EQ(!fs::exists(out_ / "Scan.pdf"), c.removed) << c.what;
  }
}

}  // namespace
}  // namespace vorta3
