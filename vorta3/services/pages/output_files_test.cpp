/*
 * Checks page counts, size totals, renames, PDF merging and atomic copying against real files in
 * scratch folders. PDF work goes to FakePdf, which knows page counts by full path and logs the
 * edits it is asked for, so the merge cases compare the planned calls and not PDF content. PdfEdit
 * still looks at the disk for size and existence, which is why a merge case needs both a file
 * there and an entry in the fake.
 */
#include "vorta3/services/pages/output_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/test_folder.h"
#include "vorta3/services/pages/file_copy.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pages/pdf_page_access.h"

namespace vorta3 {

namespace {

namespace fs = std::filesystem;

// A PDF access layer that keeps page counts in memory and records the edits.
class FakePdf : public IPdfPageAccess {
 public:
  std::map<std::string, int> pages;
  std::vector<std::string> calls;
  bool fail = false;

  int GetPageCount(const std::string& file) override {
    // Uses find, not the index operator, which would add an unknown file with 0 pages in place of
    // reporting -1.
    const auto it = pages.find(file);
    return it == pages.end() ? -1 : it->second;
  }
  bool InsertPages(const std::string& target, int after, const std::string& source, int first, int count) override {
    // Logged before the failure switch is looked at, so refused edits appear in the list too.
    calls.push_back("insert " + fs::path(target).filename().string() + " after " + std::to_string(after) + " from " +
                    fs::path(source).filename().string() + " " + std::to_string(first) + "+" + std::to_string(count));
    if (fail) return false;
    // Keeps the count current, so a later GetPageCount sees the added pages.
    pages[target] += count;
    return true;
  }
  bool ReplacePages(const std::string& target, int first, const std::string& source, int firstSource,
                    int count) override {
    calls.push_back("replace " + fs::path(target).filename().string() + " at " + std::to_string(first) + " from " +
                    fs::path(source).filename().string() + " " + std::to_string(firstSource) + "+" +
                    std::to_string(count));
    // Swapping pages one for one leaves the count as it is, so there is nothing to update.
    return !fail;
  }
};

TEST(GetFilePageCount, ByExtension) {
  const fs::path dir = vd::test::TestFolder();
  FakePdf pdf;
  // The PDF is known to the fake alone and does not exist on disk; its upper-case extension must
  // still reach the PDF layer.
  pdf.pages[(dir / "a.PDF").string()] = 7;
  // The smallest chain with one directory: an 8-byte header pointing at offset 8, then a directory
  // with no entries and no successor. The explicit length of 14 is needed because the text holds
  // zero bytes.
  vd::test::WriteFile(dir / "one.tif", std::string("II*\0\x08\0\0\0\0\0\0\0\0\0", 14));
  struct Case {
    std::string file;
    int count;
  } cases[] = {
      {(dir / "a.PDF").string(), 7},        {(dir / "scan.jpg").string(), 1},
      {(dir / "noext").string(), -1},       {(dir / "scan.tiff").string(), 1},
      {(dir / "one.tif").string(), 1},      {(dir / "missing.tif").string(), -1},
      {(dir / "dir.d" / "noext").string(), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(GetFilePageCount(c.file, &pdf), c.count) << c.file;
  EXPECT_EQ(GetFilePageCount((dir / "a.PDF").string(), nullptr), -1);
}

TEST(OutputFiles, TotalSizeIsSixtyFourBitAndCountsEachRunOnce) {
  const fs::path dir = vd::test::TestFolder();
  const fs::path big = dir / "big.tif";
  vd::test::WriteFile(big, "");
  // A sparse file just over 4 GiB: its size does not fit in 32 bits.
  const std::uint64_t bigSize = (std::uint64_t{1} << 32) + 10;
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(bigSize)), 0);
  vd::test::WriteFile(dir / "small.tif", "12345");
  CPageManager list;
  list.AddPath((big.string() + "(1)").c_str());
  list.AddPath((big.string() + "(2)").c_str());
  list.AddPath((dir / "missing.tif").string().c_str());  // cannot be read: counts nothing
  list.AddPath((dir / "small.tif").string().c_str());
  // The two references to big.tif form one run and count once, the missing file adds nothing and
  // small.tif adds 5. A sum kept in 32 bits would come out as 15.
  EXPECT_EQ(GetTotalFileSize(list), bigSize + 5);
  EXPECT_TRUE(FileExists(big.string()));
  EXPECT_FALSE(FileExists((dir / "none").string()));
}

TEST(OutputFiles, RenameReplacesTheFinalFileAtomically) {
  const fs::path dir = vd::test::TestFolder();
  const std::string temp = (dir / "t.tmp").string(), final = (dir / "f.tif").string();
  vd::test::WriteFile(temp, "NEW");
  EXPECT_EQ(RenameTempToFormalWDirSecurity(temp, final), 0);  // final did not exist
  EXPECT_EQ(vd::test::ReadFile(final), "NEW");
  vd::test::WriteFile(temp, "NEWER");
  EXPECT_EQ(RenameTempToFormalWDirSecurity(temp, final), 0);
  EXPECT_EQ(vd::test::ReadFile(final), "NEWER");
  // A failed rename leaves the final file whole.
  EXPECT_EQ(RenameTempToFormalWDirSecurity((dir / "gone.tmp").string(), final), -1);
  EXPECT_EQ(vd::test::ReadFile(final), "NEWER");
  EXPECT_EQ(RenameTempToFormalWDirSecurity("", final), -1);
}

TEST(PdfEdit, ModesPlaceTheNewPages) {
  struct Case {
    const char* what;
    int mode, index, targetPages, newPages;
    std::vector<std::string> calls;
  } cases[] = {
      {"append", 1, 0, 10, 3, {"insert t.pdf after 10 from n.pdf 1+3"}},
      {"insert after a page", 2, 4, 10, 3, {"insert t.pdf after 5 from n.pdf 1+3"}},
      {"replace inside", 3, 2, 10, 3, {"replace t.pdf at 2 from n.pdf 1+3"}},
      {"replace past the end", 3, 9, 10, 3,
       {"replace t.pdf at 9 from n.pdf 1+2", "insert t.pdf after 10 from n.pdf 3+1"}},
      {"unknown mode", 7, 0, 10, 3, {}},
  };
  // In the row that runs past the end, pages 9 and 10 of the target are replaced by new pages 1
  // and 2, and new page 3 goes in after page 10. The unknown mode makes no call, yet returns 0 and
  // hands over the new PDF like the others.
  for (const Case& c : cases) {
    const fs::path dir = vd::test::FreshFolder("case");
    const std::string target = (dir / "t.pdf").string(), added = (dir / "n.pdf").string();
    vd::test::WriteFile(target, "%PDF target");
    vd::test::WriteFile(added, "%PDF new");
    FakePdf pdf;
    pdf.pages[target] = c.targetPages;
    pdf.pages[added] = c.newPages;
    std::vector<std::string> temps;
    EXPECT_EQ(PdfEdit(pdf, target, added, c.mode, c.index, [&](const std::string& f) { temps.push_back(f); }), 0)
        << c.what;
    EXPECT_EQ(pdf.calls, c.calls) << c.what;
    EXPECT_EQ(temps, std::vector<std::string>{added}) << c.what;
  }
}

// The steps build on each other's files: the target created by the rename in the third step is the
// one the later edits work on, so their order matters.
TEST(PdfEdit, EmptyMissingAndFailingInputs) {
  const fs::path dir = vd::test::TestFolder();
  const std::string target = (dir / "t.pdf").string(), added = (dir / "n.pdf").string();
  FakePdf pdf;
  const auto none = [](const std::string&) {};

  // No new PDF: nothing to do.
  EXPECT_EQ(PdfEdit(pdf, target, added, 1, 0, none), 0);
  // An empty new PDF is removed and the target left alone.
  vd::test::WriteFile(added, "");
  EXPECT_EQ(PdfEdit(pdf, target, added, 1, 0, none), 0);
  EXPECT_FALSE(fs::exists(added));
  EXPECT_FALSE(fs::exists(target));
  // A missing target is the new PDF under its name: renamed, as a disk
  // full with the new pages has no room for a copy of them.
  vd::test::WriteFile(added, "%PDF new");
  EXPECT_EQ(PdfEdit(pdf, target, added, 1, 0, none), 0);
  EXPECT_EQ(vd::test::ReadFile(target), "%PDF new");
  EXPECT_FALSE(fs::exists(added));
  // None of the steps so far needed the PDF layer, since they ended before any page was counted.
  EXPECT_TRUE(pdf.calls.empty());
  // The rename used up the new PDF, so it has to be written again for the edits that follow.
  vd::test::WriteFile(added, "%PDF new");
  // An engine failure is reported, and the target is as it was.
  pdf.pages[target] = 1;
  pdf.pages[added] = 1;
  pdf.fail = true;
  EXPECT_EQ(PdfEdit(pdf, target, added, 1, 0, none), kErrPdfEdit);
  EXPECT_EQ(PdfEdit(pdf, target, added, 3, 1, none), kErrPdfEdit);
  EXPECT_EQ(vd::test::ReadFile(target), "%PDF new");
  // A new PDF that cannot be counted is a failed edit.
  pdf.fail = false;
  // Without its entry the fake reports -1 for a file that does exist on disk, and PdfEdit stops
  // before it edits.
  pdf.pages.erase(added);
  EXPECT_EQ(PdfEdit(pdf, target, added, 1, 0, none), kErrPdfEdit);
}

// Copying through a link must replace the file it points to, not the link, and keep that file's
// mode of 0640.
TEST(CopyFileAtomically, ReplacesTheFileALinkNamesKeepsItsPermissionsAndGivesANewOneTheUmasks) {
  const fs::path folder = vd::test::FreshFolder("copy");
  vd::test::WriteFile(folder / "source", "new bytes");
  vd::test::WriteFile(folder / "kept", "old");
  ASSERT_EQ(::chmod((folder / "kept").c_str(), 0640), 0);
  fs::create_symlink("kept", folder / "link");

  ASSERT_TRUE(pages::CopyFileAtomically(folder / "source", folder / "link"));
  EXPECT_TRUE(fs::is_symlink(folder / "link"));
  EXPECT_EQ(vd::test::ReadFile(folder / "kept"), "new bytes");
  struct stat st {};
  ASSERT_EQ(::stat((folder / "kept").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A new copy is the user's file like any other: the umask decides.
  const mode_t before = ::umask(027);
  // The umask of 027 takes group write and all rights of others from 0666, which leaves the 0640
  // expected below. It applies to the whole process, so the old value is put back after the copy.
  ASSERT_TRUE(pages::CopyFileAtomically(folder / "source", folder / "fresh"));
  ::umask(before);
  EXPECT_EQ(vd::test::ReadFile(folder / "fresh"), "new bytes");
  ASSERT_EQ(::stat((folder / "fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(pages::CopyFileAtomically(folder / "missing", folder / "other"));
  EXPECT_FALSE(fs::exists(folder / "other"));
  // Nothing staged is left beside the copies.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
}

}  // namespace

}  // namespace vorta3
