// The one TIFF directory walk: every chain, in memory and in a file, gives
// the same directories and the same verdict.
#include "platform/tiff_directories.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/unique_fd.h"
#include "testing/files.h"
#include "testing/test_folder.h"

namespace vd::platform {
namespace {

// A classic TIFF file in either byte order, built field by field.
class TiffBytes {
 public:
  // Writes only the byte order and the 42. The caller must append the first directory's offset
  // next, which completes the 8-byte header.
  explicit TiffBytes(bool big) : big_(big) {
    bytes_ += big ? "MM" : "II";
    U16(42);
  }
  TiffBytes& U16(std::uint32_t v) {
    // Each cast to char keeps the low 8 bits, so the shifts alone choose the byte: 42 becomes 00
    // 2A in big-endian order and 2A 00 in little-endian.
    if (big_) bytes_ += {char(v >> 8), char(v)};
    else bytes_ += {char(v), char(v >> 8)};
    return *this;
  }
  TiffBytes& U32(std::uint32_t v) {
    if (big_) bytes_ += {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    else bytes_ += {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return *this;
  }
  // A directory of `entries` ImageWidth entries whose next field holds `next`.
  TiffBytes& Directory(std::uint16_t entries, std::uint32_t next) {
    U16(entries);
    // Tag, type, count and value take 2 + 2 + 4 + 4 = 12 bytes, so a directory of n entries takes
    // 6 + 12n bytes. At() relies on that size.
    for (std::uint16_t i = 0; i < entries; ++i) U16(256).U16(4).U32(1).U32(1);
    return U32(next);
  }
  std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }
  const std::string& bytes() const { return bytes_; }
  std::string Cut(std::size_t n) const { return bytes_.substr(0, n); }

 private:
  bool big_;
  std::string bytes_;
};

// Offset of directory `i` in a chain of directories with `entries` entries.
std::uint32_t At(std::uint32_t i, std::uint16_t entries) { return 8 + i * (6 + 12u * entries); }

// `count` directories of `entries` entries linked in order; `last_next` ends
// the chain (0) or sends it elsewhere.
std::string Chain(bool big, std::uint32_t count, std::uint16_t entries, std::uint32_t last_next = 0) {
  TiffBytes t(big);
  // The directories must follow this offset directly, since At() puts the first one at byte 8.
  // With one entry each they start at 8, 26 and 44. A count of 0 writes offset 0, which is a chain
  // without directories.
  t.U32(count == 0 ? 0 : At(0, entries));
  for (std::uint32_t i = 0; i < count; ++i) t.Directory(entries, i + 1 < count ? At(i + 1, entries) : last_next);
  return t.bytes();
}

// What one walk produced, kept so that tests can check it after the source is gone.
struct Walked {
  TiffChainStatus status;
  std::vector<TiffDirectory> dirs;
  TiffHeader header;
};

Walked WalkMemory(const std::string& bytes) {
  Walked w;
  TiffMemory source({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  w.status = WalkTiffFile(source, w.header, [&](const TiffDirectory& d) {
    // The walk reuses one TiffDirectory for the whole chain, so each visit has to store a copy.
    w.dirs.push_back(d);
    return true;
  });
  return w;
}

// Gives the same result as WalkMemory, but through a file on disk. Each call writes its bytes
// under the same name, and `fd` is declared before the source because the source keeps only the
// descriptor number and reads through it during the walk.
Walked WalkFile(const std::string& bytes) {
  const auto path = vd::test::TestPath("walk.tif");
  vd::test::WriteFile(path, bytes);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_TRUE(fd.Valid());
  Walked w;
  TiffFileWindow source(fd.Get(), bytes.size());
  w.status = WalkTiffFile(source, w.header, [&](const TiffDirectory& d) {
    w.dirs.push_back(d);
    return true;
  });
  return w;
}

TEST(TiffDirectoriesTest, ChainsAreWalkedOrRefusedAlikeInMemoryAndInAFile) {
  const std::string three = Chain(false, 3, 1);
  // A directory is counted once its own next field has been read, so a bad link shows up one step
  // later: the loop of three gives 3 visits and then kDamaged. With 300 entries a directory takes
  // 3606 bytes against a window of 486, so its next field needs a second read. Cutting 2 bytes
  // from `three` leaves the third directory 16 of its 18 bytes, hence 2 visits.
  struct Case {
    const char* what;
    std::string bytes;
    TiffChainStatus status;
    std::size_t directories;  // visited before the verdict
  } cases[] = {
      {"little-endian, three directories", three, TiffChainStatus::kOk, 3},
      {"big-endian, two directories", Chain(true, 2, 3), TiffChainStatus::kOk, 2},
      {"no directory at all", Chain(false, 0, 1), TiffChainStatus::kOk, 0},
      {"directories of no entries", Chain(true, 4, 0), TiffChainStatus::kOk, 4},
      {"directory larger than one read", Chain(false, 2, 300), TiffChainStatus::kOk, 2},
      {"loop back to the first", Chain(false, 3, 1, At(0, 1)), TiffChainStatus::kDamaged, 3},
      {"directory naming itself", Chain(true, 1, 2, At(0, 2)), TiffChainStatus::kDamaged, 1},
      {"next offset past the end", Chain(false, 2, 1, 100'000), TiffChainStatus::kDamaged, 2},
      {"first offset past the end", TiffBytes(false).U32(4000).bytes(), TiffChainStatus::kDamaged, 0},
      {"count at the last byte", TiffBytes(false).U32(8).U16(1).Cut(9), TiffChainStatus::kDamaged, 0},
      {"next field cut short", three.substr(0, three.size() - 2), TiffChainStatus::kDamaged, 2},
      {"entries run past the end", Chain(false, 1, 300).substr(0, 1000), TiffChainStatus::kDamaged, 0},
      {"BigTIFF", std::string("II+\0\x08\0\0\0\0\0\0\0\0\0\0\0", 16), TiffChainStatus::kBigTiff, 0},
      {"wrong magic", std::string("II\x2a\x01\x08\0\0\0", 8), TiffChainStatus::kNotTiff, 0},
      {"JPEG data", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), TiffChainStatus::kNotTiff, 0},
      {"header only", std::string("MM\0*", 4), TiffChainStatus::kNotTiff, 0},
      {"empty", std::string(), TiffChainStatus::kNotTiff, 0},
  };
  for (const Case& c : cases) {
    // Both sources must agree, since the walk's checks use only the size and the windows they
    // return.
    for (const bool in_file : {false, true}) {
      const Walked w = in_file ? WalkFile(c.bytes) : WalkMemory(c.bytes);
      EXPECT_EQ(w.status, c.status) << c.what << (in_file ? " (file)" : " (memory)");
      EXPECT_EQ(w.dirs.size(), c.directories) << c.what << (in_file ? " (file)" : " (memory)");
    }
  }
}

TEST(TiffDirectoriesTest, EachDirectoryNamesWhereItIsAndWhatLinksIt) {
  for (const bool big : {false, true}) {
    // 50 entries make a directory of 606 bytes, more than one window, so the separate read of the
    // next field is covered in both byte orders.
    const Walked w = WalkMemory(Chain(big, 3, 50));
    ASSERT_EQ(w.status, TiffChainStatus::kOk);
    EXPECT_EQ(w.header.little_endian, !big);
    ASSERT_EQ(w.dirs.size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
      const TiffDirectory& d = w.dirs[i];
      EXPECT_EQ(d.offset, At(i, 50));
      EXPECT_EQ(d.entries, 50);
      // The first directory is named by the header field at byte 4, and each later one by its
      // predecessor's next field. Here the first link is 8 + 2 + 600 = 610, and the second
      // directory starts at 614.
      EXPECT_EQ(d.from, i == 0 ? 4u : w.dirs[i - 1].link);
      EXPECT_EQ(d.link, At(i, 50) + 2 + 12u * 50);
      EXPECT_EQ(d.next, i < 2 ? At(i + 1, 50) : 0u);
    }
  }
}

TEST(TiffDirectoriesTest, AVisitStopsTheWalkAndAChainHasABound) {
  const std::string bytes = Chain(false, 5, 1);
  TiffMemory source({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  TiffHeader header;
  int visits = 0;
  // The first visit returns true and the second false, so the walk ends there with three
  // directories unvisited.
  EXPECT_EQ(WalkTiffFile(source, header, [&](const TiffDirectory&) { return ++visits < 2; }),
            TiffChainStatus::kStopped);
  EXPECT_EQ(visits, 2);

  // As many distinct directories as the bound are followed; one more is too many.
  const auto bound = static_cast<std::uint32_t>(kMaxTiffDirectories);
  // The bound is tested only while the next offset is not 0, so a chain of exactly that length
  // ends normally. Directories without entries keep the input small, at 6 bytes each.
  EXPECT_EQ(WalkMemory(Chain(false, bound, 0)).status, TiffChainStatus::kOk);
  const Walked over = WalkMemory(Chain(false, bound + 1, 0));
  EXPECT_EQ(over.status, TiffChainStatus::kTooLong);
  // The refusal comes after the permitted directories have already been visited, so a caller must
  // not take visits as proof of a good chain.
  EXPECT_EQ(over.dirs.size(), kMaxTiffDirectories);
}

TEST(TiffDirectoriesTest, ASubChainStartsWhereTheCallerSays) {
  // The file's own chain is one directory; a second chain of two lies after it.
  TiffBytes t(false);
  t.U32(8).Directory(1, 0);
  // Taken before the second chain is appended, so it is that chain's start: 8 + 18 = 26. Its first
  // directory has two entries and takes 30 bytes, which puts the next at `sub` + 30.
  const std::uint32_t sub = t.size();
  t.Directory(2, sub + 30).Directory(0, 0);
  // Made after the last append, because the source only points into the bytes of `t` and growing
  // them could move them.
  TiffMemory source({reinterpret_cast<const std::uint8_t*>(t.bytes().data()), t.size()});
  std::vector<std::uint32_t> seen;
  // The walk starts at `sub`; the 14 is only recorded as the first directory's `from` and is not
  // read.
  EXPECT_EQ(WalkTiffChain(source, true, 14, sub,
                          [&](const TiffDirectory& d) {
                            seen.push_back(d.offset);
                            return true;
                          }),
            TiffChainStatus::kOk);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{sub, sub + 30}));
}

}  // namespace
}  // namespace vd::platform
