// Output folder capacity: the size walk, the "inside a monitored folder"
// test, and the questions at batch start and after pages.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/profile.h"
#include "platform/unique_fd.h"
#include "testing/files.h"
#include "vorta3/app/scan/step/folder_capacity.h"
#include "vorta3/app/scan/step/folder_size.h"
#include "vorta3/app/scan/step/step_test_support.h"
#include "vorta3/app/scan/step/scan_run.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/pages/page_manager.h"

namespace vorta3 {
namespace {

namespace fs = std::filesystem;
using scanstep::testing::ScanStepTest;

// The limits are entered in megabytes of 1024 * 1024 bytes, so a setting of 600 becomes a limit of
// 600 * 1048576 bytes.
constexpr std::uint64_t kMiB = 1048576;

// A file of `size` bytes that takes (almost) no disk space.
void Sparse(const fs::path& file, std::uint64_t size) {
  // O_CREAT makes only the file itself, so its folders must exist before the open.
  fs::create_directories(file.parent_path());
  vd::platform::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd.Valid()) << file;
  // Growing an empty file with ftruncate writes no data, yet st_size reports the full length, and
  // that is the number the walk adds up. A failed ASSERT leaves only this helper, not the calling
  // test.
  ASSERT_EQ(::ftruncate(fd.Get(), static_cast<off_t>(size)), 0) << file;
}

void Put(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  vd::test::WriteFile(file, content);
}

// GetFolderSize adds to the total it is handed and leaves it alone when the folder can't be read,
// so the count has to start at zero.
std::uint64_t SizeOf(const fs::path& folder) {
  std::uint64_t total = 0;
  GetFolderSize(folder.string(), total);
  return total;
}

class ScanStepFolderSize : public ScanStepTest {};

// 123 is 100 + 20 + 3. The hard link shares device and inode number with a.tif, so whichever name
// is met second is skipped. The two symbolic links are neither regular files nor folders to a stat
// that doesn't follow them, so the 5000 bytes outside stay out.
TEST_F(ScanStepFolderSize, CountsFilesOfTheTreeOnce) {
  const fs::path root = folder_ / "tree";
  Put(root / "a.tif", std::string(100, 'a'));
  Put(root / "sub/b.tif", std::string(20, 'b'));
  Put(root / "sub/deeper/c.tif", std::string(3, 'c'));
  Put(folder_ / "outside.bin", std::string(5000, 'x'));
  fs::create_hard_link(root / "a.tif", root / "sub/a-again.tif");
  fs::create_symlink(folder_ / "outside.bin", root / "link-to-outside");
  fs::create_symlink(folder_, root / "sub/link-to-parent");
  EXPECT_EQ(SizeOf(root), 123u);
  // Starting at 7 shows that the walk adds to the total rather than setting it: 7 + 123 = 130.
  std::uint64_t total = 7;
  GetFolderSize(root.string(), total);
  EXPECT_EQ(total, 130u) << "adds to the total it is given";
}

// Each link here would lead back into the tree if it were opened. The walk drops links by their
// type before it queues a folder, so only the five bytes of page.tif count.
TEST_F(ScanStepFolderSize, SymbolicLinkLoopsEndTheWalk) {
  const fs::path root = folder_ / "loop";
  Put(root / "x/page.tif", "12345");
  fs::create_symlink(root, root / "x/back-to-root");
  fs::create_symlink(".", root / "x/self");
  fs::create_symlink("../..", root / "x/up");
  fs::create_symlink(root / "x/y", root / "x/y");  // a link to itself
  EXPECT_EQ(SizeOf(root), 5u);
}

// The root is examined with a stat that follows links, unlike everything below it. A missing root
// fails that stat and a plain file fails the folder test; both return before anything is added.
TEST_F(ScanStepFolderSize, MissingAndLinkedRoots) {
  EXPECT_EQ(SizeOf(folder_ / "missing"), 0u);
  Put(folder_ / "real/p.tif", "123");
  fs::create_symlink(folder_ / "real", folder_ / "named");
  EXPECT_EQ(SizeOf(folder_ / "named"), 3u) << "the folder the user named is followed";
  EXPECT_EQ(SizeOf(folder_ / "real/p.tif"), 0u) << "a file is no folder";
}

// Each size fits in 64 bits only in part of the cases a 32-bit count would survive: 4,500,000,000
// is already above 4,294,967,295, and so is the sum of 7,500,000,000.
TEST_F(ScanStepFolderSize, SizesBeyondFourGigabytes) {
  Sparse(folder_ / "big/one.bin", 4'500'000'000ULL);
  Sparse(folder_ / "big/two.bin", 3'000'000'000ULL);
  EXPECT_EQ(SizeOf(folder_ / "big"), 7'500'000'000ULL);
}

// The root has depth 0. A folder at exactly kMaxFolderWalkDepth is still opened, so the two bytes
// of last-counted are found, while the folder one level deeper is never queued. The file too-deep
// lies three levels past the limit, and its seven bytes are missing from the result.
TEST_F(ScanStepFolderSize, DeepTreesStopAtTheDepthLimit) {
  fs::path deep = folder_ / "deep";
  for (int depth = 1; depth <= scanstep::kMaxFolderWalkDepth + 3; ++depth) {
    deep /= "d";
    if (depth == scanstep::kMaxFolderWalkDepth) Put(deep / "last-counted", "12");
  }
  Put(deep / "too-deep", "1234567");
  EXPECT_EQ(SizeOf(folder_ / "deep"), 2u);
}

// Equal strings match at once; other pairs are split into components, and the monitored ones must
// all lead the output's. "/" has no components, so it holds every absolute path.
// "/data/Scan/../Other" becomes data, Other and fails at the second one. An empty path, or a
// relative one against an absolute one, is refused before the split.
TEST(ScanStepInFolder, ComparesWholePathComponents) {
  struct Case {
    const char* output;
    const char* monitored;
    bool inside;
  };
  const Case cases[] = {
      {"/data/Scan", "/data/Scan", true},
      {"/data/Scan/2026/Jan", "/data/Scan", true},
      {"/data/Scan/", "/data/Scan", true},
      {"/data/Scan", "/data/Scan/", true},
      {"/data//Scan/x", "/data/Scan", true},
      {"/data/anything", "/", true},
      // A folder beside the monitored one whose name merely begins the same.
      {"/data/Other/../Scan/x", "/data/Scan", true},
      {"/data/./Scan", "/data/Scan", true},
      {"/data/Scan/../Other", "/data/Scan", false},
      {"/data/Scan2", "/data/Scan", false},
      {"/data/Scan2/x", "/data/Scan", false},
      {"/data/scan", "/data/Scan", false},
      {"/data", "/data/Scan", false},
      {"data/Scan", "/data/Scan", false},
      {"/data/Scan", "", false},
      {"", "/data/Scan", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsInFolder(c.output, c.monitored), c.inside) << c.output << " in " << c.monitored;
}

class ScanStepCapacity : public ScanStepTest {
 protected:
  // Writes the three profile keys of entry i, which InitFolderSizeCheck reads, so it must be
  // called before that. The default check of 1 is the value that turns monitoring on.
  void Monitor(int i, const fs::path& path, int megabytes, int check = 1) {
    const std::string n = std::to_string(i);
    vd::platform::WriteProfileInt("General", "MaxFolderCheck" + n, check);
    vd::platform::WriteProfileString("General", "MaxFolderPath" + n, path.string());
    vd::platform::WriteProfileInt("General", "MaxFolderSize" + n, megabytes);
  }
  std::string Text(int id) { return GetLocalize().GetMessageText(id); }

  CFolderCapacity capacity_;
  int stop_ = 0;
};

// The two checks draw the line differently: the start asks only when the size is above the limit,
// a page already when the size reaches it. A folder of exactly 600 MiB therefore starts without a
// question, and one more byte in it brings the first one.
TEST_F(ScanStepCapacity, ExactlyAtTheLimitStartsSilentlyAndTheFirstPageAsks) {
  const fs::path scan = folder_ / "Scan";
  Sparse(scan / "old.bin", 600 * kMiB);
  Monitor(0, scan, 600);
  ASSERT_EQ(capacity_.InitFolderSizeCheck(), 1);
  EXPECT_TRUE(port_.shown.empty());
  EXPECT_EQ(capacity_.Entry(0).size, 600 * kMiB);
  EXPECT_EQ(capacity_.Entry(0).limit, 600 * kMiB);

  Put(scan / "page.tif", "p");
  capacity_.CheckFolderSize(scan.string(), stop_);
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(port_.shown[0], scan.string() + Text(kTextFolderReachedLimit));
  EXPECT_EQ(port_.types[0], MB_OKCANCEL);
  EXPECT_EQ(stop_, 0) << "OK lets the scan go on";
  // OK also takes the folder out of monitoring, which is why the next check stays silent although
  // the folder is still over its limit.
  EXPECT_EQ(capacity_.Entry(0).active, 0);
  // Let pass once: not asked again in this run.
  capacity_.CheckFolderSize(scan.string(), stop_);
  EXPECT_EQ(port_.shown.size(), 1u);
}

TEST_F(ScanStepCapacity, LimitsBeyondFourGigabytes) {
  const fs::path scan = folder_ / "Big";
  Sparse(scan / "old.bin", 4'500'000'000ULL);
  // 5000 * 1048576 = 5,242,880,000 bytes, more than 32 bits can hold. The folder starts below that
  // with 4,500,000,000 bytes, and the later 800,000,000 bring it to 5,300,000,000.
  Monitor(0, scan, 5000);
  ASSERT_EQ(capacity_.InitFolderSizeCheck(), 1);
  EXPECT_EQ(capacity_.Entry(0).limit, 5'242'880'000ULL);
  EXPECT_EQ(capacity_.Entry(0).size, 4'500'000'000ULL);
  capacity_.CheckFolderSize(scan.string(), stop_);
  EXPECT_TRUE(port_.shown.empty());
  // One more page reaches it.
  Sparse(scan / "new.bin", 800'000'000ULL);
  capacity_.CheckFolderSize(scan.string(), stop_);
  EXPECT_EQ(port_.shown.size(), 1u);
}

// 2 MiB against a limit of 1 MiB is above it, so the question comes before any page is scanned,
// and Cancel makes the start return 0.
TEST_F(ScanStepCapacity, OverTheLimitAtStart) {
  const fs::path scan = folder_ / "Full";
  Sparse(scan / "old.bin", 2 * kMiB);
  Monitor(0, scan, 1);
  port_.answers = {IDCANCEL};
  EXPECT_EQ(capacity_.InitFolderSizeCheck(), 0);
  ASSERT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(port_.shown[0], scan.string() + "\r\n" + Text(kTextFolderOverLimitAtStart));

  // The single scripted Cancel has been used up, so the port now answers OK. The second start
  // reads the entries again and asks again; the earlier Cancel is not remembered.
  port_.shown.clear();
  EXPECT_EQ(capacity_.InitFolderSizeCheck(), 1) << "OK starts the batch";
  EXPECT_EQ(capacity_.Entry(0).active, 0);
  capacity_.CheckFolderSize(scan.string(), stop_);
  EXPECT_EQ(port_.shown.size(), 1u) << "a folder let pass is not checked again";
}

// The folder of entry 0 is over its limit on purpose: if a check value of 2 counted as monitored,
// a question would appear.
TEST_F(ScanStepCapacity, EntriesLeftOut) {
  const fs::path scan = folder_ / "Full";
  Sparse(scan / "old.bin", 2 * kMiB);
  Monitor(0, scan, 1, 2);  // MaxFolderCheck 2 is not 1
  // Entries 1 and 2 are left unset, so this also shows that a gap doesn't end the reading of the
  // entries. A missing folder stays monitored with size 0.
  Monitor(3, folder_ / "missing", 1);
  ASSERT_EQ(capacity_.InitFolderSizeCheck(), 1);
  EXPECT_TRUE(port_.shown.empty());
  EXPECT_EQ(capacity_.Entry(0).active, 0);
  EXPECT_EQ(capacity_.Entry(3).active, 1);
  EXPECT_EQ(capacity_.Entry(3).size, 0u) << "a missing folder holds nothing";
}

// Every page measures the folder afresh: bytes placed there behind the
// scan's back count at the next page, files gone meanwhile no longer do.
TEST_F(ScanStepCapacity, EveryPageMeasuresTheFolderAfresh) {
  // The sizes in MiB run 500 at the start, 590 after behind.bin, 100 once old.bin is gone and
  // kept.bin has come, and 600 with more.bin. Only the last reaches the limit. A running total
  // that never dropped the removed file would have asked at the second page.
  const fs::path scan = folder_ / "Scan";
  Sparse(scan / "old.bin", 500 * kMiB);
  Monitor(0, scan, 600);
  ASSERT_EQ(capacity_.InitFolderSizeCheck(), 1);
  Sparse(scan / "behind.bin", 90 * kMiB);
  capacity_.CheckFolderSize(scan.string(), stop_);
  EXPECT_TRUE(port_.shown.empty()) << "590 MiB";

  fs::remove(scan / "old.bin");
  Sparse(scan / "kept.bin", 10 * kMiB);
  capacity_.CheckFolderSize(scan.string(), stop_);
  EXPECT_TRUE(port_.shown.empty()) << "100 MiB";

  Sparse(scan / "more.bin", 500 * kMiB);
  capacity_.CheckFolderSize(scan.string(), stop_);
  EXPECT_EQ(port_.shown.size(), 1u) << "600 MiB";
}

// Cancel ends the loop over the entries. Entry 1 is just as full, so going on would show a second
// question; its flag still being 1 proves it was not reached.
TEST_F(ScanStepCapacity, CancelDuringABatchStopsAndLooksNoFurther) {
  const fs::path scan = folder_ / "Scan";
  Sparse(scan / "old.bin", 1 * kMiB);
  // Two entries on the same folder, both exactly full.
  Monitor(0, scan, 1);
  Monitor(1, scan, 1);
  ASSERT_EQ(capacity_.InitFolderSizeCheck(), 1);
  ASSERT_TRUE(port_.shown.empty());
  port_.answers = {IDCANCEL};
  capacity_.CheckFolderSize(scan.string(), stop_);
  EXPECT_EQ(stop_, 1);
  EXPECT_EQ(port_.shown.size(), 1u);
  EXPECT_EQ(capacity_.Entry(1).active, 1);
}

// Scan is full and would ask if it were checked. Comparing plain string beginnings would take
// Scan2 for a part of it; comparing components doesn't.
TEST_F(ScanStepCapacity, OutputOutsideAMonitoredFolderIsNotItsConcern) {
  Sparse(folder_ / "Scan/old.bin", 1 * kMiB);
  fs::create_directories(folder_ / "Scan2");
  Monitor(0, folder_ / "Scan", 1);
  ASSERT_EQ(capacity_.InitFolderSizeCheck(), 1);
  capacity_.CheckFolderSize((folder_ / "Scan2").string(), stop_);
  EXPECT_TRUE(port_.shown.empty());
}

// The scan run measures the output folder, not the listed page's file: a
// multi-page batch lists its file while the pages grow a staging file
// beside it.
TEST_F(ScanStepCapacity, ScanRunCountsPagesNotYetInTheListedFile) {
  const fs::path scan = folder_ / "Scan";
  fs::create_directories(scan);
  Monitor(0, scan, 1);
  CPageManager pages;
  CScanRun run;
  run.SetPageList(&pages);
  run.m_csOutputFolder = scan.string();
  ASSERT_EQ(run.InitFolderSizeCheck(), 1);

  const fs::path listed = scan / "Scan.tif";
  // The listed file stays at zero bytes throughout, so a check that measured only that file would
  // never ask.
  Sparse(listed, 0);
  const fs::path staging = scan / "~~$staging.tmp";
  for (int page = 1; page <= 3; ++page) {
    // The staging file is recreated at its new full length each time: 409,600 bytes, then 819,200,
    // then 1,228,800. The limit is 1,048,576, so the third page is the first to reach it.
    Sparse(staging, static_cast<std::uint64_t>(page) * 400 * 1024);
    pages.AddPath((listed.string() + "(" + std::to_string(page) + ")").c_str());
    run.m_nCurrentPage = page - 1;
    // Assigning the list anew leaves exactly one Cancel waiting, whichever page brings the
    // question.
    port_.answers = {IDCANCEL};
    run.CheckFolderSize();
  }
  ASSERT_EQ(port_.shown.size(), 1u) << "1.2 MB in the folder";
  EXPECT_EQ(run.m_nStopRequest, 1);
}

}  // namespace
}  // namespace vorta3
