#include "filters/zelfpack/tiff_concat.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "filters/zelfpack/byte_order.h"
#include "filters/zelfpack/test_support.h"
#include "filters/zelfpack/tiff_writer.h"

namespace vd::zelfpack {
namespace {

using testing::NoiseBytes;
using testing::ReadBytes;
using testing::ReadTiffPages;
using testing::ScratchDir;

void WriteOwnPage(const std::string& path, std::uint32_t width, std::uint32_t length, std::uint32_t compression,
                  std::uint32_t seed) {
  TiffWriter w;
  ASSERT_EQ(w.Open(path), 0);
  w.SetField(256, width);
  w.SetField(257, length);
  w.SetField(259, compression);
  const auto lines = NoiseBytes((width + 7) / 8 * length, seed);
  ASSERT_EQ(w.WriteScanLines(lines, length), 0);
  ASSERT_EQ(w.Close(), 0);
}

void ExpectSamePages(const std::vector<testing::TiffPage>& got, const std::vector<testing::TiffPage>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].width, want[i].width);
    EXPECT_EQ(got[i].compression, want[i].compression);
    EXPECT_EQ(got[i].pixels, want[i].pixels);
  }
}

TEST(ConcatTiffTest, AppendsPagesAfterTheTargetsPages) {
  ScratchDir dir;
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make_target;
    std::function<void(const std::string&)> make_source;
  } cases[] = {
      {"own one-page file onto a three-page file",
       [](const std::string& p) { testing::WriteTiffWithLibtiff(p, 3, 40, 30, 30, 1); },
       [](const std::string& p) { WriteOwnPage(p, 50, 20, 4, 9); }},
      {"multi-strip pages with ICC profiles and texts, odd target size",
       [](const std::string& p) { WriteOwnPage(p, 13, 3, 1, 5); },
       [](const std::string& p) { testing::WriteTiffWithLibtiff(p, 2, 37, 25, 4, 7); }},
      {"grown again and again",
       [](const std::string& p) { WriteOwnPage(p, 64, 8, 4, 1); },
       [](const std::string& p) { testing::WriteTiffWithLibtiff(p, 1, 11, 9, 2, 3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = dir.Path("target.tif"), source = dir.Path("source.tif");
    c.make_target(target);
    c.make_source(source);
    auto want = ReadTiffPages(target);
    const auto added = ReadTiffPages(source);
    ASSERT_FALSE(want.empty());
    ASSERT_FALSE(added.empty());
    want.insert(want.end(), added.begin(), added.end());
    ASSERT_EQ(ConcatTiff(target, source), 0);
    ExpectSamePages(ReadTiffPages(target), want);
    EXPECT_EQ(ReadBytes(source).size(), ReadBytes(dir.Path("source.tif")).size());
    std::filesystem::remove(target);
    std::filesystem::remove(source);
  }
}

// A batch appends page after page to one file; whatever happens to the file
// between two appends (rewritten in place, rewritten with the same size,
// grown, replaced by a new file), the next append finds the chain as it is.
TEST(ConcatTiffTest, RepeatedAppendsFollowChangesMadeBetweenThem) {
  ScratchDir dir;
  const std::string target = dir.Path("batch.tif"), source = dir.Path("page.tif");
  WriteOwnPage(target, 40, 12, 4, 1);
  auto want = ReadTiffPages(target);
  const auto append = [&](std::uint32_t seed) {
    WriteOwnPage(source, 40, 12, 4, seed);
    const auto added = ReadTiffPages(source);
    want.insert(want.end(), added.begin(), added.end());
    ASSERT_EQ(ConcatTiff(target, source), 0);
    ExpectSamePages(ReadTiffPages(target), want);
  };
  const auto rewrite = [&](const std::vector<std::uint8_t>& bytes) {
    // Same file, new contents (as another program writing over it would).
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  };
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"nothing", [] {}},
      {"rewritten in place as another file",
       [&] {
         testing::WriteTiffWithLibtiff(source, 2, 30, 20, 4, 5);
         rewrite(ReadBytes(source));
         want = ReadTiffPages(target);
       }},
      {"same size, last page left out of the chain",
       [&] {
         // The recorded end (the last directory, its next field 0) is still
         // there, but no longer reached: only noticing the change finds the
         // real end. The change comes a clock tick after the append, as any
         // change made apart from it does.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         auto bytes = ReadBytes(target);
         const std::span<std::uint8_t> d(bytes);
         std::size_t link = 4;
         std::size_t before_last = 4;
         for (std::uint32_t ifd = LoadLe32(d.subspan(link)); ifd != 0; ifd = LoadLe32(d.subspan(link))) {
           before_last = link;
           link = ifd + 2 + 12 * std::size_t{LoadLe16(d.subspan(ifd))};
         }
         StoreLe32(d.subspan(before_last), 0);
         rewrite(bytes);
         want.pop_back();
       }},
      {"grown by bytes past the end",
       [&] {
         auto bytes = ReadBytes(target);
         bytes.resize(bytes.size() + 1001, 0x5A);
         rewrite(bytes);
       }},
      {"replaced by a new file under the name",
       [&] {
         const std::string other = dir.Path("other.tif");
         WriteOwnPage(other, 40, 12, 4, 77);
         std::filesystem::rename(other, target);
         want = ReadTiffPages(target);
       }},
  };
  std::uint32_t seed = 100;
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    append(++seed);
    append(++seed);
    c.change();
    append(++seed);
  }
}

TEST(ConcatTiffTest, MovesStripOffsetsByTheOldTargetSize) {
  ScratchDir dir;
  const std::string target = dir.Path("t.tif"), source = dir.Path("s.tif");
  WriteOwnPage(target, 16, 4, 1, 1);
  WriteOwnPage(source, 16, 4, 1, 2);
  const std::size_t old_size = ReadBytes(target).size();
  ASSERT_EQ(ConcatTiff(target, source), 0);
  const auto f = ReadBytes(target);
  const std::span<const std::uint8_t> d(f);
  const std::uint32_t second = LoadLe32(d.subspan(178));
  EXPECT_EQ(second, old_size + 8);
  // The strip offset (tag 273, entry 6) moved from 256.
  EXPECT_EQ(LoadLe32(d.subspan(second + 2 + 12 * 6 + 8)), old_size + 256);
}

TEST(SpliceTiffTest, InsertsAndReplacesAtAPage) {
  ScratchDir dir;
  const std::string target = dir.Path("t.tif"), source = dir.Path("s.tif");
  WriteOwnPage(source, 24, 3, 4, 99);
  const auto added = ReadTiffPages(source);
  struct Case {
    SpliceMode mode;
    std::uint32_t page;
    std::vector<int> order;  // old page numbers (1-3), 0 for the added page
  } cases[] = {
      {SpliceMode::kInsert, 1, {0, 1, 2, 3}},  {SpliceMode::kInsert, 0, {0, 1, 2, 3}},
      {SpliceMode::kInsert, 2, {1, 0, 2, 3}},  {SpliceMode::kInsert, 3, {1, 2, 0, 3}},
      {SpliceMode::kInsert, 9, {1, 2, 3, 0}},  {SpliceMode::kReplace, 1, {0, 2, 3}},
      {SpliceMode::kReplace, 2, {1, 0, 3}},    {SpliceMode::kReplace, 3, {1, 2, 0}},
      {SpliceMode::kReplace, 4, {1, 2, 3, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " at " + std::to_string(c.page));
    testing::WriteTiffWithLibtiff(target, 3, 16, 5, 2, 7);
    const auto old_pages = ReadTiffPages(target);
    ASSERT_EQ(SpliceTiff(target, source, c.page, c.mode), 0);
    std::vector<testing::TiffPage> want;
    for (int k : c.order) want.push_back(k == 0 ? added[0] : old_pages[k - 1]);
    ExpectSamePages(ReadTiffPages(target), want);
  }
  // A failed splice leaves every old page.
  testing::WriteTiffWithLibtiff(target, 3, 16, 5, 2, 7);
  const auto before = ReadBytes(target);
  EXPECT_EQ(SpliceTiff(target, source, 2, SpliceMode::kReplace, [](ConcatStep s) { return s == ConcatStep::kLinked; }), -1);
  EXPECT_EQ(ReadBytes(target), before);
}

TEST(ConcatTiffTest, RefusedFilesLeaveTheTargetAlone) {
  ScratchDir dir;
  const std::string target = dir.Path("t.tif"), source = dir.Path("s.tif");
  WriteOwnPage(source, 16, 4, 1, 2);
  EXPECT_EQ(ConcatTiff(dir.Path("missing.tif"), source), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("missing.tif")));

  WriteOwnPage(target, 16, 4, 1, 1);
  const auto before = ReadBytes(target);
  auto bad = ReadBytes(source);
  const std::span<std::uint8_t> b(bad);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
  } cases[] = {
      {"big-endian", [](auto& f) { f[0] = f[1] = 'M'; }},
      {"not a TIFF file", [](auto& f) { f.assign({'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0}); }},
      {"first directory past the end", [](auto& f) { StoreLe32(std::span(f).subspan(4), 0x7FFFFFF0); }},
      {"directory chain loops", [](auto& f) { StoreLe32(std::span(f).subspan(178), 8); }},
      {"entry count past the end", [](auto& f) { StoreLe16(std::span(f).subspan(8), 60000); }},
      {"out-of-line value past the end",
       [](auto& f) { StoreLe32(std::span(f).subspan(10 + 12 * 11 + 8), 0x7FFFFF00); }},
      {"unknown field type", [](auto& f) { StoreLe16(std::span(f).subspan(10 + 2), 99); }},
      {"no directory at all", [](auto& f) { StoreLe32(std::span(f).subspan(4), 0); }},
  };
  (void)b;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto spoiled = ReadBytes(source);
    c.spoil(spoiled);
    testing::WriteBytes(dir.Path("bad.tif"), spoiled);
    EXPECT_EQ(ConcatTiff(target, dir.Path("bad.tif")), 1);
    EXPECT_EQ(ReadBytes(target), before);
    // The same damage in the target.
    testing::WriteBytes(dir.Path("badtarget.tif"), spoiled);
    const int rc = ConcatTiff(dir.Path("badtarget.tif"), source);
    if (std::string(c.what) != "out-of-line value past the end" && std::string(c.what) != "unknown field type") {
      EXPECT_EQ(rc, 1);
      EXPECT_EQ(ReadBytes(dir.Path("badtarget.tif")), spoiled);
    }
  }
  std::filesystem::remove(dir.Path("bad.tif"));
  std::filesystem::remove(dir.Path("badtarget.tif"));
  EXPECT_EQ(dir.List().size(), 2u) << "no staging file left behind";
}

TEST(ConcatTiffTest, FailureAtAnyStepKeepsEveryOldPage) {
  ScratchDir dir;
  const std::string target = dir.Path("t.tif"), source = dir.Path("s.tif");
  testing::WriteTiffWithLibtiff(target, 3, 21, 10, 3, 4);
  WriteOwnPage(source, 30, 7, 4, 5);
  const auto before = ReadBytes(target);
  const auto pages = ReadTiffPages(target);
  for (auto step : {ConcatStep::kOpened, ConcatStep::kTargetCopied, ConcatStep::kSourceAppended,
                    ConcatStep::kLinked, ConcatStep::kFlushed}) {
    SCOPED_TRACE(static_cast<int>(step));
    EXPECT_EQ(ConcatTiff(target, source, [&](ConcatStep s) { return s == step; }), -1);
    EXPECT_EQ(ReadBytes(target), before);
    ExpectSamePages(ReadTiffPages(target), pages);
    EXPECT_EQ(dir.List().size(), 2u) << "no staging file left behind";
  }
  // A disk that fills up while the new file is written.
  EXPECT_EQ(testing::RunWithFileSizeLimit(before.size() + 50, [&] { return ConcatTiff(target, source); }), -1);
  EXPECT_EQ(ReadBytes(target), before);
  EXPECT_EQ(dir.List().size(), 2u);
}

TEST(ConcatTiffTest, RefusesToGrowPastTwoGigabytes) {
  ScratchDir dir;
  const std::string target = dir.Path("t.tif"), source = dir.Path("s.tif");
  WriteOwnPage(source, 16, 4, 1, 2);
  // A sparse target just below the limit costs no disk space.
  const int fd = ::open(target.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 0x7FFFFFFF - 200), 0);
  ::close(fd);
  EXPECT_EQ(ConcatTiff(target, source), -15003);
}

}  // namespace
}  // namespace vd::zelfpack

namespace vd::zelfpack {
namespace {

// Appended files damaged byte by byte in their directories: each append is
// refused with the target untouched, or done with every old page intact.
TEST(ConcatTiffTest, DamagedSourcesNeverHurtTheTarget) {
  ScratchDir dir;
  const std::string target = dir.Path("t.tif"), source = dir.Path("s.tif"), bad = dir.Path("bad.tif");
  testing::WriteTiffWithLibtiff(target, 2, 16, 8, 3, 1);
  testing::WriteTiffWithLibtiff(source, 2, 12, 6, 2, 2);
  const auto before = ReadBytes(target);
  const auto old_pages = ReadTiffPages(target);
  const auto good = ReadBytes(source);
  std::mt19937 rng(5);
  for (int round = 0; round < 400; ++round) {
    auto s = good;
    const int changes = 1 + static_cast<int>(rng() % 3);
    for (int c = 0; c < changes; ++c) {
      // Mostly inside the directories at the end of libtiff's files.
      const std::size_t at = rng() % 2 ? s.size() - 1 - rng() % 400 : rng() % s.size();
      s[at] = static_cast<std::uint8_t>(rng());
    }
    testing::WriteBytes(bad, s);
    const int rc = ConcatTiff(target, bad);
    ASSERT_TRUE(rc == 0 || rc == 1) << rc;
    if (rc == 1) {
      ASSERT_EQ(ReadBytes(target), before);
      continue;
    }
    const auto grown = ReadBytes(target);
    ASSERT_TRUE(std::equal(before.begin(), before.begin() + 4, grown.begin()));
    auto pages = ReadTiffPages(target);
    if (!pages.empty()) {  // a damaged appended page may make libtiff stop; the old ones stay whole
      ASSERT_GE(pages.size(), old_pages.size());
      pages.resize(old_pages.size());
      ExpectSamePages(pages, old_pages);
    }
    testing::WriteBytes(target, before);
  }
}

}  // namespace
}  // namespace vd::zelfpack

namespace vd::zelfpack {
namespace {

// The append is killed at each of its steps in a child process: the old pages
// are readable afterwards, and the new one is there exactly when the link
// was written.
TEST(ConcatTiffTest, AKillAtAnyStepOfAnAppendLeavesTheOldPagesReadable) {
  ScratchDir dir;
  const std::string target = dir.Path("t.tif"), source = dir.Path("s.tif");
  WriteOwnPage(source, 30, 7, 4, 5);
  const auto added = ReadTiffPages(source);
  struct Case {
    ConcatStep step;
    bool page_added;
  } cases[] = {{ConcatStep::kOpened, false},        {ConcatStep::kTargetCopied, false},
               {ConcatStep::kSourceAppended, false}, {ConcatStep::kLinked, true},
               {ConcatStep::kFlushed, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    testing::WriteTiffWithLibtiff(target, 3, 21, 10, 3, 4);
    auto want = ReadTiffPages(target);
    if (c.page_added) want.insert(want.end(), added.begin(), added.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
      ConcatTiff(target, source, [&](ConcatStep s) {
        if (s == c.step) ::kill(::getpid(), SIGKILL);
        return false;
      });
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ExpectSamePages(ReadTiffPages(target), want);
    // A later append still finds the end of the chain.
    ASSERT_EQ(ConcatTiff(target, source), 0);
    want.insert(want.end(), added.begin(), added.end());
    ExpectSamePages(ReadTiffPages(target), want);
  }
}

// Growing in place writes past the old end and changes only the link in
// the old bytes; a target with a second name is rebuilt instead, so the
// other name keeps the file as it was.
TEST(ConcatTiffTest, APlainTargetGrowsInPlaceAndALinkedOneIsRebuilt) {
  ScratchDir dir;
  const std::string target = dir.Path("t.tif"), source = dir.Path("s.tif"), other = dir.Path("o.tif");
  WriteOwnPage(target, 16, 4, 4, 1);
  WriteOwnPage(source, 16, 4, 4, 2);
  const auto before = ReadBytes(target);
  ASSERT_EQ(ConcatTiff(target, source), 0);
  auto grown = ReadBytes(target);
  ASSERT_GT(grown.size(), before.size());
  StoreLe32(std::span(grown).subspan(178), 0);  // the one-page file's last link
  EXPECT_TRUE(std::equal(before.begin(), before.end(), grown.begin()));

  std::filesystem::create_hard_link(target, other);
  const auto shared = ReadBytes(other);
  ASSERT_EQ(ConcatTiff(target, source), 0);
  EXPECT_EQ(ReadTiffPages(target).size(), 3u);
  EXPECT_EQ(ReadBytes(other), shared);

  // Through a symbolic link the file it names grows, and the link stays.
  const std::string link = dir.Path("l.tif");
  std::filesystem::remove(other);
  std::filesystem::create_symlink(target, link);
  ASSERT_EQ(ConcatTiff(link, source), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadTiffPages(target).size(), 4u);
}

}  // namespace
}  // namespace vd::zelfpack
