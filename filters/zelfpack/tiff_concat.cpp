#include "filters/zelfpack/tiff_concat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "filters/zelfpack/byte_order.h"
#include "filters/zelfpack/tiff_chain_end.h"
#include "filters/zelfpack/tiff_writer.h"
#include "filters/zelfpack/writer_limits.h"
#include "platform/file_io.h"
#include "platform/replacement_file.h"
#include "platform/tiff_directories.h"
#include "platform/unique_fd.h"

namespace vd::zelfpack {
namespace {

constexpr int kBadFile = 1;
constexpr int kTooLarge = -15003;
constexpr int kIoError = -1;

// Fields whose values are offsets of data in the file.
bool IsOffsetTag(std::uint16_t tag) {
  switch (tag) {
    case 273:  // StripOffsets
    case 288:  // FreeOffsets
    case 324:  // TileOffsets
    case 513:  // JPEGInterchangeFormat
    case 519:  // JPEGQTables
    case 520:  // JPEGDCTables
    case 521:  // JPEGACTables
      return true;
    default:
      return false;
  }
}

// Fields whose values are offsets of further image directories.
bool IsDirectoryTag(std::uint16_t tag) {
  switch (tag) {
    case 330:    // SubIFDs
    case 34665:  // Exif IFD
    case 34853:  // GPS IFD
    case 40965:  // Interoperability IFD
      return true;
    default:
      return false;
  }
}

bool ReadAll(int fd, std::vector<std::uint8_t>& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<std::uint64_t>(st.st_size) > kMaxConcatBytes) {
    return false;
  }
  out.resize(static_cast<std::size_t>(st.st_size));
  return platform::ReadAllAt(fd, 0, out);
}

bool IsLittleEndianTiff(std::span<const std::uint8_t> d) {
  return d.size() >= 8 && d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0;
}

// The target's chain of directories, read one directory at a time:
// `ifds[k]` is the offset of page k + 1, `links[k]` the field that points at
// it, and `links.back()` the last next-directory field (the one holding 0).
struct Chain {
  std::vector<std::size_t> links;
  std::vector<std::uint32_t> ifds;
};

// False for a file that is not a little-endian TIFF file or a chain that
// leaves the file, loops or never ends.
bool ReadChain(int fd, std::uint64_t size, Chain& chain) {
  platform::TiffFileWindow file(fd, size);
  platform::TiffHeader header;
  const auto status = platform::WalkTiffFile(file, header, [&](const platform::TiffDirectory& dir) {
    if (!header.little_endian || dir.entries > kMaxTiffEntries) return false;
    chain.links.push_back(dir.from);
    chain.ifds.push_back(dir.offset);
    if (dir.next == 0) chain.links.push_back(dir.link);
    return true;
  });
  return status == platform::TiffChainStatus::kOk && !chain.ifds.empty();  // a TIFF file has a page
}

// Moves every offset in the appended file's bytes by `shift`, directory by
// directory: the chain links, each out-of-line value's offset, the data
// offsets that offset fields hold, and sub-directories. Each 4-byte place is
// moved once at most, whatever a hostile file points at twice.
class Relocator {
 public:
  Relocator(std::span<std::uint8_t> d, std::uint32_t shift) : d_(d), shift_(shift) {}

  // The last next-directory field of the moved file's own chain, its last
  // directory (as moved) and its number of directories.
  std::size_t LastLink() const { return last_link_; }
  std::uint32_t LastDirectory() const { return last_ifd_; }
  std::size_t Pages() const { return pages_; }

  bool Run() {
    platform::TiffMemory file(d_);
    platform::TiffHeader header;
    const auto status = platform::WalkTiffFile(file, header, [&](const platform::TiffDirectory& dir) {
      ++pages_;
      last_link_ = dir.link;
      last_ifd_ = static_cast<std::uint32_t>(dir.offset + shift_);  // fits once Move has moved its link
      return header.little_endian && Move(dir.from) && Directory(dir.offset, 0);
    });
    return status == platform::TiffChainStatus::kOk && pages_ > 0;
  }

 private:
  bool Move(std::size_t at) {
    const std::uint64_t moved = std::uint64_t{LoadLe32(d_.subspan(at))} + shift_;
    if (moved > UINT32_MAX) return false;
    if (moved_.insert(at).second) StoreLe32(d_.subspan(at), static_cast<std::uint32_t>(moved));
    return true;
  }

  // A sub-directory and the chain that may follow it.
  bool SubDirectories(std::size_t from, std::uint32_t first, int depth) {
    platform::TiffMemory file(d_);
    const auto status = platform::WalkTiffChain(file, true, from, first, [&](const platform::TiffDirectory& dir) {
      return Directory(dir.offset, depth) && (dir.next == 0 || Move(dir.link));
    });
    return status == platform::TiffChainStatus::kOk;
  }

  bool MoveShortOrLong(std::size_t at, std::uint16_t type) {
    if (type == kTiffShort) {
      const std::uint32_t v = LoadLe16(d_.subspan(at)) + shift_;
      if (v > 0xFFFF) return false;  // cannot hold the moved offset
      if (moved_.insert(at).second) StoreLe16(d_.subspan(at), static_cast<std::uint16_t>(v));
      return true;
    }
    if (type == kTiffLong || type == 13) return Move(at);
    return false;
  }

  // One directory's entries; the walk has checked that they lie in the file.
  bool Directory(std::uint32_t ifd, int depth) {
    if (depth > kMaxTiffSubDirectoryDepth || !dirs_.insert(ifd).second) return false;
    const std::size_t n = LoadLe16(d_.subspan(ifd));
    if (n > kMaxTiffEntries) return false;
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t e = ifd + 2 + 12 * k;
      const std::uint16_t tag = LoadLe16(d_.subspan(e));
      const std::uint16_t type = LoadLe16(d_.subspan(e + 2));
      const std::uint32_t count = LoadLe32(d_.subspan(e + 4));
      const std::size_t size = TiffTypeSize(type);
      if (size == 0) return false;  // an unknown type: its size, so its place, is unknown
      const std::uint64_t bytes = static_cast<std::uint64_t>(size) * count;
      std::size_t values = e + 8;
      if (bytes > 4) {
        const std::uint32_t at = LoadLe32(d_.subspan(e + 8));
        if (at > d_.size() || d_.size() - at < bytes) return false;
        values = at;
        if (!Move(e + 8)) return false;
      }
      if (IsOffsetTag(tag) || IsDirectoryTag(tag)) {
        for (std::uint32_t i = 0; i < count; ++i) {
          const std::size_t at = values + i * size;
          const std::uint32_t old = type == kTiffShort ? LoadLe16(d_.subspan(at)) : LoadLe32(d_.subspan(at));
          if (!MoveShortOrLong(at, type)) return false;
          if (IsDirectoryTag(tag) && old != 0 && !SubDirectories(at, old, depth + 1)) return false;
        }
      }
    }
    return true;
  }

  std::span<std::uint8_t> d_;
  std::uint32_t shift_;
  std::set<std::size_t> moved_;
  std::set<std::uint32_t> dirs_;
  std::size_t last_link_ = 0;
  std::uint32_t last_ifd_ = 0;
  std::size_t pages_ = 0;
};

// The recorded end of the chain is still there: the last directory's entry
// count leads to the recorded next field, inside the file, holding 0.
bool ChainEndsAt(int fd, std::uint64_t size, const ChainEnd& end) {
  std::array<std::uint8_t, 2> count{};
  std::array<std::uint8_t, 4> next{};
  if (end.last_ifd < 8 || std::uint64_t{end.last_ifd} + 2 > size || !platform::ReadAllAt(fd, end.last_ifd, count)) {
    return false;
  }
  const std::uint64_t link = std::uint64_t{end.last_ifd} + 2 + 12 * std::uint64_t{LoadLe16(count)};
  return link == end.last_link && link + 4 <= size && platform::ReadAllAt(fd, link, next) && LoadLe32(next) == 0;
}

// Pages added after the last one grow the target where it lies, so the cost
// of a page does not grow with the file: the new pages go past the old end
// and reach the disk first, and only then does the last directory's 4-byte
// next field (0 until now) point at them. A kill before that leaves the old
// pages and some unreachable bytes at the end; a failure reported puts the
// old bytes back.
int AppendInPlace(int fd, std::uint64_t old_size, std::uint64_t shift, std::span<const std::uint8_t> added,
                  std::size_t last_link, std::uint32_t first_added,
                  const std::function<bool(ConcatStep)>& failing) {
  static constexpr std::uint8_t kPad[1] = {0};
  std::uint8_t link[4];
  StoreLe32(link, first_added);
  bool linked = false;
  const auto undo = [&] {
    static constexpr std::uint8_t kEnd[4] = {0, 0, 0, 0};
    if (linked) platform::WriteAllAt(fd, last_link, kEnd);
    if (::ftruncate(fd, static_cast<off_t>(old_size)) == 0) ::fdatasync(fd);
    return kIoError;
  };
  if (failing(ConcatStep::kTargetCopied)) return kIoError;
  if (!platform::WriteAllAt(fd, old_size, std::span(kPad).first(shift - old_size)) ||
      !platform::WriteAllAt(fd, shift, added) ||
      ::fdatasync(fd) != 0 || failing(ConcatStep::kSourceAppended)) {
    return undo();
  }
  linked = true;
  if (!platform::WriteAllAt(fd, last_link, link) || failing(ConcatStep::kLinked)) return undo();
  if (failing(ConcatStep::kFlushed) || ::fdatasync(fd) != 0) return undo();
  return 0;
}

// Builds the spliced file beside the target and renames it over the target
// when complete: pages put before the end move the target's chain, which
// cannot be done in place safely.
int SpliceStaged(std::string_view target, int fd, std::uint64_t old_size, std::uint64_t shift,
                 std::span<const std::uint8_t> added, std::size_t link_at, std::uint32_t first_added,
                 const std::function<bool(ConcatStep)>& failing) {
  platform::ReplacementFile out;
  if (out.Open(target) != platform::ReplaceStatus::kOk || !out.CopyModeFrom(fd)) return kIoError;
  if (!out.AppendFrom(fd, old_size) || !out.WriteZeros(shift - old_size) ||
      failing(ConcatStep::kTargetCopied)) {
    return kIoError;
  }
  if (!out.Write(added) || failing(ConcatStep::kSourceAppended)) return kIoError;
  std::vector<std::uint8_t> link;
  PutLe32(link, first_added);
  if (!out.WriteAt(link_at, link) || failing(ConcatStep::kLinked)) return kIoError;
  if (failing(ConcatStep::kFlushed)) return kIoError;
  return out.Commit() == platform::ReplaceStatus::kOk ? 0 : kIoError;
}

// The target opened for growing in place: a regular file of one name that
// the user may write (a symbolic link grows the file it names). Anything
// else is opened for reading only and takes the staged way, whose rules then
// decide; a second name keeps the file as it was.
platform::UniqueFd OpenTarget(const std::string& name, bool& in_place) {
  in_place = false;
  const std::filesystem::path real = platform::ReplacementTarget(name);
  if (platform::CheckReplaceable(real) == platform::ReplaceStatus::kOk) {
    platform::UniqueFd rw(::open(real.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (rw && ::fstat(rw.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) {
      in_place = true;
      return rw;
    }
  }
  return platform::UniqueFd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
}

}  // namespace

int SpliceTiff(std::string_view target, std::string_view source, std::uint32_t page, SpliceMode mode,
               const ConcatFaultHook& fault) {
  const auto failing = [&](ConcatStep step) { return fault && fault(step); };
  const std::string target_name(target);
  const std::string source_name(source);
  bool in_place = false;
  const platform::UniqueFd t = OpenTarget(target_name, in_place);
  const platform::UniqueFd s(::open(source_name.c_str(), O_RDONLY | O_CLOEXEC));
  if (!t || !s) return kBadFile;
  struct stat ts {}, ss {};
  if (::fstat(t.Get(), &ts) != 0 || ::fstat(s.Get(), &ss) != 0) return kIoError;
  if (static_cast<std::uint64_t>(ts.st_size) + static_cast<std::uint64_t>(ss.st_size) +
          kConcatSpareBytes > kMaxConcatBytes) {
    return kTooLarge;
  }
  // Only the added file is read whole; of the target, its directories.
  std::vector<std::uint8_t> added;
  if (!ReadAll(s.Get(), added)) return kIoError;
  if (failing(ConcatStep::kOpened)) return kIoError;

  const auto old_size = static_cast<std::uint64_t>(ts.st_size);
  const std::size_t wanted = page == 0 ? 1 : page;
  // Pages going after the last one of a file this process grew need only
  // where its chain ends, which it may have recorded; anything else walks
  // the chain.
  const std::optional<ChainEnd> recorded = in_place ? KnownChainEnd(ts) : std::nullopt;
  const bool known = recorded && wanted > recorded->pages && ChainEndsAt(t.Get(), old_size, *recorded);
  const ChainEnd end = known ? *recorded : ChainEnd{};
  Chain chain;
  if ((!known && !ReadChain(t.Get(), old_size, chain)) || !IsLittleEndianTiff(added)) return kBadFile;
  // The added file starts on a word boundary, as TIFF wants of offsets.
  const std::uint64_t shift = (old_size + 1) / 2 * 2;
  Relocator relocate(added, static_cast<std::uint32_t>(shift));
  if (!relocate.Run()) return kBadFile;
  const std::uint32_t first_added = LoadLe32(std::span<const std::uint8_t>(added).subspan(4));

  // Where the new pages go: after page `at` of the target, followed by the
  // target's page `resume` + 1 (none past the last). A replaced page stays in
  // the file's bytes but leaves the chain.
  const std::size_t pages = known ? end.pages : chain.ifds.size();
  std::size_t at = pages;
  std::size_t resume = pages;
  if (mode == SpliceMode::kInsert && wanted <= pages) {
    at = wanted - 1;
    resume = at;
  } else if (mode == SpliceMode::kReplace && wanted <= pages) {
    at = wanted - 1;
    resume = at + 1;
  }
  StoreLe32(std::span(added).subspan(relocate.LastLink()), resume < pages ? chain.ifds[resume] : 0);
  const std::size_t link_at = known ? end.last_link : chain.links[at];

  if (!in_place || at != pages) {
    return SpliceStaged(target, t.Get(), old_size, shift, added, link_at, first_added, failing);
  }
  const int rc = AppendInPlace(t.Get(), old_size, shift, added, link_at, first_added, failing);
  struct stat grown {};
  if (rc == 0 && ::fstat(t.Get(), &grown) == 0) {
    RememberChainEnd(grown, {relocate.LastDirectory(), shift + relocate.LastLink(), pages + relocate.Pages()});
  }
  return rc;
}

int ConcatTiff(std::string_view target, std::string_view source, const ConcatFaultHook& fault) {
  return SpliceTiff(target, source, 0xFFFFFFFFu, SpliceMode::kInsert, fault);
}

}  // namespace vd::zelfpack
