/*
 * Writes one page as a little-endian TIFF file with a single strip, in one pass over the pixel
 * data. The calls go Open, then SetField and AddTag, then WriteScanLines as often as needed, then
 * Close. The first scan line fixes the fields and reserves zeroed room at the start of the file;
 * coded or raw lines follow it. Close knows the final line and byte counts, writes the directory
 * back into that room and commits the replacement file. Abandon is the common reset behind Open
 * and Close.
 */
#include "filters/zelfpack/tiff_writer.h"

#include <algorithm>
#include <new>

#include "filters/zelfpack/byte_order.h"
#include "filters/zelfpack/writer_limits.h"

namespace vd::zelfpack {
namespace {

constexpr int kNoMemory = -4500;

// The count is the number of values, not bytes. Shorts keep only the low 16 bits of a value; every
// other type is stored as 32 bits.
TiffEntry MakeEntry(std::uint16_t tag, std::uint16_t type, std::span<const std::uint32_t> values) {
  TiffEntry e{tag, type, static_cast<std::uint32_t>(values.size()), {}};
  for (auto v : values) {
    if (type == kTiffShort) {
      PutLe16(e.value, static_cast<std::uint16_t>(v));
    } else {
      PutLe32(e.value, v);
    }
  }
  return e;
}

TiffEntry Short(std::uint16_t tag, std::uint32_t v) { return MakeEntry(tag, kTiffShort, std::span(&v, 1)); }
TiffEntry Long(std::uint16_t tag, std::uint32_t v) { return MakeEntry(tag, kTiffLong, std::span(&v, 1)); }
TiffEntry Rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den) {
  TiffEntry e{tag, kTiffRational, 1, {}};
  PutLe32(e.value, num);
  PutLe32(e.value, den);
  return e;
}

std::uint64_t RoundUp(std::uint64_t v, std::uint64_t to) { return (v + to - 1) / to * to; }

}  // namespace

// TIFF wants directory entries in ascending tag order. Callers here rely on the last entry
// winning: Begin adds 257 with the planned length, and Close can add it again with the lines
// really written.
void SortTiffEntries(std::vector<TiffEntry>& entries) {
  // A stable sort keeps entries of one tag in the order they were added, so
  // the last of each run is the one that stays.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
  std::vector<TiffEntry> kept;
  kept.reserve(entries.size());
  for (auto& e : entries) {
    if (!kept.empty() && kept.back().tag == e.tag) {
      kept.back() = std::move(e);
    } else {
      kept.push_back(std::move(e));
    }
  }
  entries = std::move(kept);
}

// Abandon also puts the fields back to their defaults, so SetField and AddTag must come after
// Open.
int TiffWriter::Open(std::string_view name, std::string_view mode) {
  Abandon();
  if (mode.empty() || mode.front() != 'w') return -1;
  switch (file_.Open(name)) {
    case platform::ReplaceStatus::kOk: return 0;
    // The name is there but may not be written: the page cannot be written,
    // as when the disk refuses it.
    case platform::ReplaceStatus::kNotAFile: return kTargetRefused;
    default: return platform::CheckReplaceable(name) == platform::ReplaceStatus::kDenied ? kTargetRefused : -1;
  }
}

// Values are only stored here; Begin checks them together at the first line. After that they are
// locked, because the line size and the data start were derived from them.
int TiffWriter::SetField(std::uint16_t tag, std::uint32_t value) {
  if (!IsOpen() || started_) return -1;
  switch (tag) {
    case 256: width_ = value; return 0;
    case 257: length_ = value; return 0;
    case 258: bits_ = value; return 0;
    case 259: compression_ = value; return 0;
    case 277: samples_ = value; return 0;
    case 282: x_resolution_ = value; return 0;
    case 283: y_resolution_ = value; return 0;
    default: return -1;
  }
}

// The value must hold exactly count items: three shorts need 6 bytes. Tags that Begin or Close
// also writes lose to those later entries.
int TiffWriter::AddTag(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                       std::span<const std::uint8_t> value) {
  const std::size_t size = TiffTypeSize(type);
  if (!IsOpen() || size == 0 || value.size() != size * count) return -1;
  try {
    entries_.push_back({tag, type, count, {value.begin(), value.end()}});
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

// Bits are rounded up to whole bytes: 13 one-bit pixels give (13 + 7) / 8 = 2.
std::size_t TiffWriter::LineBytes() const {
  return static_cast<std::size_t>(
      (static_cast<std::uint64_t>(width_) * samples_ * bits_ + 7) / 8);
}

// At the first line: the default directory entries, and the data start past
// the room the directory and its out-of-line values will take.
int TiffWriter::Begin() {
  // Compression 4 takes only one-bit, one-sample pages. Refusing width 0 also keeps LineBytes
  // above zero, which WriteScanLines divides by.
  if ((samples_ != 1 && samples_ != 3) || (bits_ != 1 && bits_ != 4 && bits_ != 8) ||
      (samples_ == 3 && bits_ == 1) || (compression_ != 1 && compression_ != 4) ||
      (compression_ == 4 && (bits_ != 1 || samples_ != 1)) || width_ == 0 ||
      width_ > kMaxLineWidth || length_ == 0) {
    return -1;
  }
  entries_.push_back(Long(254, 0));
  entries_.push_back(Long(256, width_));
  entries_.push_back(Long(257, length_));
  if (bits_ == 1 || samples_ == 1) {
    entries_.push_back(Short(258, bits_));
  } else {
    const std::uint32_t b[3] = {bits_, bits_, bits_};
    entries_.push_back(MakeEntry(258, kTiffShort, b));
  }
  entries_.push_back(Short(259, compression_));
  // Photometric: 0 means zero is white, 1 zero is black, 2 RGB.
  entries_.push_back(Short(262, bits_ == 1 ? 0 : (samples_ == 1 ? 1 : 2)));
  entries_.push_back(Short(274, 1));
  entries_.push_back(Short(277, samples_));
  entries_.push_back(Long(278, length_));
  entries_.push_back(Rational(282, x_resolution_, 1));
  entries_.push_back(Rational(283, y_resolution_, 1));
  entries_.push_back(Short(296, 2));
  // A placeholder that makes the entry count in the room; Close replaces it with the real strip
  // offset.
  entries_.push_back(Long(273, 0));
  SortTiffEntries(entries_);
  std::uint64_t out_of_line = 0;
  for (const auto& e : entries_) {
    if (e.value.size() > 4) out_of_line += RoundUp(e.value.size(), 16);
  }
  if (entries_.empty()) out_of_line = 512;
  // Adds 60 bytes for the header, rounding and the 279 entry still to come, then rounds up to 256.
  // With 13 entries and two rationals: 32 + 156 + 315 = 503, giving 256.
  data_start_ = (out_of_line + 12 * entries_.size() + 315) / 256 * 256;
  if (!file_.WriteZeros(data_start_)) return -1;
  if (compression_ == 4) {
    g4_ = std::make_unique<G4Encoder>(width_);
    if (!g4_->Ready()) return kNoMemory;
  }
  started_ = true;
  return 0;
}

int TiffWriter::WriteScanLines(std::span<const std::uint8_t> lines, std::uint32_t count) {
  if (!IsOpen()) return -1;
  if (!started_) {
    if (const int rc = Begin(); rc != 0) return rc;
  }
  const std::size_t line_bytes = LineBytes();
  // Subtracting and dividing, rather than adding and multiplying, keeps a huge count from wrapping
  // past these checks.
  if (count > length_ - lines_written_ || lines.size() / line_bytes < count) return -1;
  if (compression_ == 4) {
    for (std::uint32_t i = 0; i < count; ++i) {
      coded_.clear();
      if (const int rc = g4_->EncodeLine(lines.subspan(i * line_bytes, line_bytes), coded_); rc != 0) {
        return rc;
      }
      if (!file_.Write(coded_)) return -1;
      total_bytes_ += coded_.size();
    }
  } else if (samples_ == 3) {
    // Lines arrive blue-green-red; the file holds red-green-blue.
    std::vector<std::uint8_t> turned(line_bytes);
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto line = lines.subspan(i * line_bytes, line_bytes);
      for (std::size_t p = 0; p + 2 < line_bytes; p += 3) {
        turned[p] = line[p + 2];
        turned[p + 1] = line[p + 1];
        turned[p + 2] = line[p];
      }
      if (!file_.Write(turned)) return -1;
    }
    total_bytes_ += static_cast<std::uint64_t>(line_bytes) * count;
  } else {
    if (!file_.Write(lines.first(line_bytes * count))) return -1;
    total_bytes_ += static_cast<std::uint64_t>(line_bytes) * count;
  }
  lines_written_ += count;
  return 0;
}

int TiffWriter::Close() {
  if (!IsOpen() || !started_ || lines_written_ == 0) {
    Abandon();
    return -1;
  }
  if (g4_) {
    coded_.clear();
    g4_->Finish(coded_);
    if (!file_.Write(coded_)) {
      Abandon();
      return -1;
    }
    total_bytes_ += coded_.size();
  }
  // The strip's byte count goes into a 32-bit entry, so a larger strip cannot be described.
  if (total_bytes_ > UINT32_MAX) {
    Abandon();
    return -1;
  }
  // A page cut short still describes only the lines that are in the strip.
  if (lines_written_ < length_) {
    entries_.push_back(Long(257, lines_written_));
    entries_.push_back(Long(278, lines_written_));
  }
  entries_.push_back(Short(296, 2));
  entries_.push_back(Long(273, static_cast<std::uint32_t>(data_start_)));
  entries_.push_back(Long(279, static_cast<std::uint32_t>(total_bytes_)));
  SortTiffEntries(entries_);

  const std::size_t n = entries_.size();
  std::vector<std::uint8_t> head;
  head.push_back('I');
  head.push_back('I');
  PutLe16(head, 42);
  PutLe32(head, 8);
  PutLe16(head, static_cast<std::uint16_t>(n));
  std::vector<std::pair<std::uint64_t, const std::vector<std::uint8_t>*>> values;
  // Out-of-line values start after the 8-byte header, entry count, entries and next-directory
  // offset, on a 16-byte boundary. With 14 entries the directory ends at 182 and v is 192.
  std::uint64_t v = (12 * n + 39) / 16 * 16;
  for (const auto& e : entries_) {
    PutLe16(head, e.tag);
    PutLe16(head, e.type);
    PutLe32(head, e.count);
    if (e.value.size() <= 4) {
      for (std::size_t i = 0; i < 4; ++i) head.push_back(i < e.value.size() ? e.value[i] : 0);
    } else {
      PutLe32(head, static_cast<std::uint32_t>(v));
      // Points into entries_, which must stay unchanged until the values are written below.
      values.emplace_back(v, &e.value);
      v = RoundUp(v + e.value.size(), 16);
    }
  }
  PutLe32(head, 0);
  // Tags added after the first line can outgrow the reserved room; without this check the values
  // would overwrite pixel data.
  bool ok = v <= data_start_ && file_.WriteAt(0, head);
  for (const auto& [at, bytes] : values) ok = ok && file_.WriteAt(at, *bytes);
  ok = ok && file_.Commit() == platform::ReplaceStatus::kOk;
  Abandon();
  return ok ? 0 : -1;
}

// Width and length go back to 0, which Begin refuses, so each page must set both. The rest
// defaults to one uncompressed bit per pixel at 300 dots per inch.
void TiffWriter::Abandon() {
  file_.Abandon();
  entries_.clear();
  started_ = false;
  lines_written_ = 0;
  data_start_ = 0;
  total_bytes_ = 0;
  g4_.reset();
  width_ = length_ = 0;
  bits_ = samples_ = compression_ = 1;
  x_resolution_ = y_resolution_ = 300;
}

}  // namespace vd::zelfpack
