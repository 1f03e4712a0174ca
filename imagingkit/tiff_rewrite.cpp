/*
 * Copies chosen pages of a TIFF into a new file image in a chosen order. Parse walks the directory
 * chain, and ReadDirectory turns each directory into a Page whose spans point into the input
 * buffer, so that buffer must outlive the parsed pages. WritePage lays down a page's data blocks,
 * then its long values, then the directory, because the later parts hold offsets of the earlier
 * ones. RewriteTiffBytes links the directories and parses its own result; RewriteTiffPages also
 * has libtiff read it before the file on disk is replaced.
 */
#include "imagingkit/tiff_rewrite.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "imagingkit/kit_limits.h"
#include "imagingkit/tiff_file.h"
#include "platform/byte_reader.h"
#include "platform/file_io.h"
#include "platform/tiff_directories.h"
#include "platform/tiff_format.h"

namespace vd::pixkit {

namespace {

// Largest TIFF file the rewriter loads (classic offsets are 32-bit).
constexpr size_t kMaxTiffFileBytes = size_t{0xFFFFFFFF};

// Moved data makes the old offsets under these tags wrong, so WritePage builds new ones; the JPEG
// length is copied because its block keeps its size.
enum : uint16_t {
  kStripOffsets = 273, kStripByteCounts = 279, kTileOffsets = 324, kTileByteCounts = 325,
  kJpegInterchange = 513, kJpegInterchangeLength = 514,
  kJpegQTables = 519, kJpegDcTables = 520, kJpegAcTables = 521,
};

// Copied as they are, these tags would leave offsets into the old file that land on unrelated
// bytes in the new one.
bool Dropped(uint16_t tag) {
  // Pointers to directories or space this copy does not carry.
  return tag == 288 || tag == 289 || tag == 330 || tag == 34665 || tag == 34853 || tag == 40965;
}

using Input = platform::ByteReader;

struct Entry {
  uint16_t tag = 0, type = 0;
  uint32_t count = 0;
  std::span<const uint8_t> value;  // count * type size bytes, in the file's byte order
};

struct Page {
  std::vector<Entry> entries;
  std::vector<std::span<const uint8_t>> strips;  // strips or tiles
  bool tiled = false;
  std::optional<std::span<const uint8_t>> jpeg;  // JPEGInterchangeFormat block
  uint32_t jpeg_offset = 0;
  // Old-style JPEG tables: offset inside the JPEG block, or a block of their own.
  struct Table {
    std::optional<uint32_t> inside_jpeg;
    std::span<const uint8_t> block;
  };
  std::map<uint16_t, std::vector<Table>> tables;
};

// Decodes an array of SHORT (type 3) or LONG (type 4) values, widened to 32 bits; any other type
// gives nullopt. Positions count from the start of the entry's value, so the third SHORT is read
// at byte 4.
std::optional<std::vector<uint32_t>> Numbers(const Input& in, const Entry& e) {
  if (e.type != 3 && e.type != 4) return std::nullopt;
  std::vector<uint32_t> out;
  out.reserve(e.count);
  const Input v(e.value, in.little_endian());
  for (uint32_t i = 0; i < e.count; ++i) {
    if (e.type == 3) {
      const auto n = v.U16(i * 2u);
      if (!n) return std::nullopt;
      out.push_back(*n);
    } else {
      const auto n = v.U32(i * 4u);
      if (!n) return std::nullopt;
      out.push_back(*n);
    }
  }
  return out;
}

// The pointer is into p.entries and is good only until another entry is added; ReadDirectory keeps
// such pointers only after its entry loop has ended.
const Entry* FindEntry(const Page& p, uint16_t tag) {
  for (const Entry& e : p.entries)
    if (e.tag == tag) return &e;
  return nullptr;
}

struct Parsed {
  bool le = true;
  std::vector<Page> pages;
};

// Fills an empty page from the directory at offset `at`. A value or data block that reaches past
// the input fails the whole page, so WritePage can copy the spans unchecked.
pix_status ReadDirectory(const Input& in, uint32_t at, Page& page) {
  const auto n = in.U16(at);
  if (!n || *n == 0 || *n > platform::kMaxTiffEntries) return PIX_ERR_FORMAT;
  for (uint32_t i = 0; i < *n; ++i) {
    // Two bytes of entry count, then 12 bytes an entry: in a directory at 8, entry 1 starts at 22.
    // The sum is 64-bit so an offset near the 32-bit end cannot wrap to a valid place.
    const uint64_t e = uint64_t{at} + 2 + uint64_t{i} * 12;
    const auto tag = in.U16(e), type = in.U16(e + 2);
    const auto count = in.U32(e + 4);
    if (!tag || !type || !count) return PIX_ERR_FORMAT;
    const auto size = static_cast<uint32_t>(platform::TiffTypeSize(*type));
    if (size == 0) continue;  // a type this reader does not know is not copied
    // In 32 bits a count of 0x40000000 LONGs would multiply to 0 and pass as a short inline value.
    const uint64_t bytes = uint64_t{*count} * size;
    std::optional<std::span<const uint8_t>> value;
    // Up to four bytes are stored in the entry itself: two SHORTs fit, three take 6 bytes and are
    // reached through an offset.
    if (bytes <= 4) {
      value = in.Slice(e + 8, bytes);
    } else {
      const auto off = in.U32(e + 8);
      if (!off) return PIX_ERR_FORMAT;
      value = in.Slice(*off, bytes);
    }
    if (!value) return PIX_ERR_FORMAT;
    // A tag given twice counts once (the first), as readers take it; an
    // entry that points at another directory cannot be carried over.
    if (*type == 13 || FindEntry(page, *tag)) continue;
    page.entries.push_back(Entry{*tag, *type, *count, *value});
  }
  if (page.entries.empty()) return PIX_ERR_FORMAT;  // nothing this reader can carry

  // The data the directory points to.
  const Entry* offsets = FindEntry(page, kStripOffsets);
  const Entry* counts = FindEntry(page, kStripByteCounts);
  // Strips win when a directory names both layouts: the tile tags are looked up only when there
  // are no strip offsets, and WritePage leaves out the layout not chosen.
  if (!offsets) {
    offsets = FindEntry(page, kTileOffsets);
    counts = FindEntry(page, kTileByteCounts);
    page.tiled = offsets != nullptr;
  }
  if (offsets) {
    const auto o = Numbers(in, *offsets);
    const auto c = counts ? Numbers(in, *counts) : std::nullopt;
    if (!o || !c || o->size() != c->size()) return PIX_ERR_FORMAT;
    for (size_t i = 0; i < o->size(); ++i) {
      const auto block = in.Slice((*o)[i], (*c)[i]);
      if (!block) return PIX_ERR_FORMAT;
      page.strips.push_back(*block);
    }
  }
  if (const Entry* j = FindEntry(page, kJpegInterchange)) {
    const Entry* jl = FindEntry(page, kJpegInterchangeLength);
    const auto o = Numbers(in, *j);
    const auto l = jl ? Numbers(in, *jl) : std::nullopt;
    if (!o || !l || o->size() != 1 || l->size() != 1) return PIX_ERR_FORMAT;
    // Must be set before the table loop below, which decides by it whether a table lies inside
    // this block.
    page.jpeg = in.Slice((*o)[0], (*l)[0]);
    if (!page.jpeg) return PIX_ERR_FORMAT;
    page.jpeg_offset = (*o)[0];
  }
  for (const uint16_t tag : {kJpegQTables, kJpegDcTables, kJpegAcTables}) {
    const Entry* t = FindEntry(page, tag);
    if (!t) continue;
    const auto offs = Numbers(in, *t);
    if (!offs) return PIX_ERR_FORMAT;
    for (const uint32_t off : *offs) {
      Page::Table table;
      // With the JPEG block at 1000 and 500 bytes long, a table at 1100 is kept as inside offset
      // 100. The >= test comes first so the unsigned subtraction cannot wrap.
      if (page.jpeg && off >= page.jpeg_offset && off - page.jpeg_offset < page.jpeg->size()) {
        table.inside_jpeg = off - page.jpeg_offset;
      } else {
        // A quantization table is 64 bytes. A Huffman table is 16 code-length counts followed by
        // as many symbols as they add up to, so counts summing to 12 give a block of 28 bytes.
        uint64_t size = 64;
        if (tag != kJpegQTables) {
          const auto head = in.Slice(off, 16);
          if (!head) return PIX_ERR_FORMAT;
          size = 16;
          for (const uint8_t c : *head) size += c;
        }
        const auto block = in.Slice(off, size);
        if (!block) return PIX_ERR_FORMAT;
        table.block = *block;
      }
      page.tables[tag].push_back(table);
    }
  }
  // A directory without picture data (only an EXIF pointer, say) is no page:
  // a copy of it would be a directory no reader takes.
  if (page.strips.empty() && !page.jpeg) return PIX_ERR_FORMAT;
  return PIX_OK;
}

// Reads the pages of the chain into `out`, whose spans refer to `bytes`. The callback stores its
// reason in status before it stops the walk, and the kStopped case returns that reason.
pix_status Parse(std::span<const uint8_t> bytes, Parsed& out) {
  platform::TiffMemory file(bytes);
  platform::TiffHeader header;
  pix_status status = PIX_OK;
  const auto walked = platform::WalkTiffFile(file, header, [&](const platform::TiffDirectory& dir) {
    if (static_cast<int64_t>(out.pages.size()) >= kMaxFilePages) {
      status = PIX_ERR_LIMIT;
      return false;
    }
    Page page;
    status = ReadDirectory(Input(bytes, header.little_endian), dir.offset, page);
    if (status < 0) return false;
    out.pages.push_back(std::move(page));
    return true;
  });
  out.le = header.little_endian;
  switch (walked) {
    case platform::TiffChainStatus::kOk: return out.pages.empty() ? PIX_ERR_FORMAT : PIX_OK;
    case platform::TiffChainStatus::kStopped: return status;
    case platform::TiffChainStatus::kBigTiff: return PIX_ERR_UNSUPPORTED;
    case platform::TiffChainStatus::kTooLong: return PIX_ERR_LIMIT;
    case platform::TiffChainStatus::kNotTiff:
    case platform::TiffChainStatus::kDamaged: return PIX_ERR_FORMAT;
  }
  return PIX_ERR_FORMAT;
}

// The new file as it grows. It is written in the source's byte order because entry values are
// copied raw and would otherwise need swapping by type.
class Output {
 public:
  explicit Output(bool le) : le_(le) {}
  // Cut to 32 bits, so past 4 GiB the offsets taken from it are wrong; WritePage tests overflow()
  // on the full size at its end and fails before such a page is linked.
  uint32_t size() const { return static_cast<uint32_t>(b_.size()); }
  bool overflow() const { return b_.size() >= kMaxTiffFileBytes; }
  // TIFF wants directories and out-of-line values at even offsets; 13 bytes become 14.
  void Align() {
    if (b_.size() & 1) b_.push_back('\0');
  }
  uint32_t Block(std::span<const uint8_t> data) {
    Align();
    const uint32_t at = size();
    b_.append(reinterpret_cast<const char*>(data.data()), data.size());
    return at;
  }
  void Put16(uint16_t v) {
    if (le_) b_ += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    else b_ += {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
  }
  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      const int shift = le_ ? 8 * i : 8 * (3 - i);
      b_ += static_cast<char>((v >> shift) & 0xFF);
    }
  }
  void Patch32(uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      const int shift = le_ ? 8 * i : 8 * (3 - i);
      b_[at + static_cast<uint32_t>(i)] = static_cast<char>((v >> shift) & 0xFF);
    }
  }
  std::string& bytes() { return b_; }

 private:
  std::string b_;
  bool le_;
};

// A directory entry as it will be written: raw value bytes, or numbers to
// write as LONGs.
struct OutEntry {
  uint16_t tag, type;
  uint32_t count;
  std::span<const uint8_t> raw;
  std::vector<uint32_t> longs;
};

// Appends one page and sets ifd_at to the offset of its directory. The data goes first so that its
// new offsets are known when the entries are built, and the next-directory field goes last, where
// the caller finds it.
pix_status WritePage(const Input& in, const Page& page, Output& out, uint32_t& ifd_at) {
  std::vector<OutEntry> entries;
  std::vector<uint32_t> strip_offsets;
  for (const auto& s : page.strips) strip_offsets.push_back(out.Block(s));
  std::optional<uint32_t> jpeg_at;
  if (page.jpeg) jpeg_at = out.Block(*page.jpeg);
  std::map<uint16_t, std::vector<uint32_t>> table_offsets;
  // A table inside the JPEG block follows it: a block now at 5000 and an inside offset of 100 give
  // 5100. ReadDirectory sets inside_jpeg only when page.jpeg is set, so jpeg_at has a value there.
  for (const auto& [tag, tables] : page.tables)
    for (const Page::Table& t : tables)
      table_offsets[tag].push_back(t.inside_jpeg ? *jpeg_at + *t.inside_jpeg : out.Block(t.block));

  for (const Entry& e : page.entries) {
    if (Dropped(e.tag)) continue;
    // The offsets of the other data layout would point into the old file.
    const bool other_layout = page.tiled ? (e.tag == kStripOffsets || e.tag == kStripByteCounts)
                                         : (e.tag == kTileOffsets || e.tag == kTileByteCounts);
    if (other_layout) continue;
    const bool data_offsets = e.tag == (page.tiled ? kTileOffsets : kStripOffsets);
    const bool data_counts = e.tag == (page.tiled ? kTileByteCounts : kStripByteCounts);
    if (data_offsets) {
      // Written as LONG even if the source used SHORT, since a new offset may exceed 65535.
      entries.push_back({e.tag, 4, static_cast<uint32_t>(strip_offsets.size()), {}, strip_offsets});
    } else if (data_counts) {
      std::vector<uint32_t> counts;
      for (const auto& s : page.strips) counts.push_back(static_cast<uint32_t>(s.size()));
      entries.push_back({e.tag, 4, static_cast<uint32_t>(counts.size()), {}, counts});
    } else if (e.tag == kJpegInterchange && jpeg_at) {
      entries.push_back({e.tag, 4, 1, {}, {*jpeg_at}});
    } else if (table_offsets.contains(e.tag)) {
      const auto& offs = table_offsets[e.tag];
      entries.push_back({e.tag, 4, static_cast<uint32_t>(offs.size()), {}, offs});
    } else {
      entries.push_back({e.tag, e.type, e.count, e.value, {}});
    }
  }
  if (entries.empty()) return PIX_ERR_FORMAT;
  // TIFF wants entries in ascending tag order. Tags are unique here because ReadDirectory keeps
  // the first of each.
  std::sort(entries.begin(), entries.end(), [](const OutEntry& a, const OutEntry& b) { return a.tag < b.tag; });

  // Out-of-line values first, then the directory that points at them.
  std::vector<uint32_t> value_at(entries.size(), 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const OutEntry& e = entries[i];
    if (!e.longs.empty() || e.raw.size() <= 4) continue;
    value_at[i] = out.Block(e.raw);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    OutEntry& e = entries[i];
    if (e.longs.size() <= 1) continue;
    out.Align();
    value_at[i] = out.size();
    for (const uint32_t v : e.longs) out.Put32(v);
  }
  out.Align();
  ifd_at = out.size();
  out.Put16(static_cast<uint16_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const OutEntry& e = entries[i];
    out.Put16(e.tag);
    out.Put16(e.type);
    out.Put32(e.count);
    if (!e.longs.empty()) {
      out.Put32(e.longs.size() == 1 ? e.longs[0] : value_at[i]);
    } else if (e.raw.size() <= 4) {
      // Short values sit at the start of the field in either byte order, so a SHORT is its two
      // bytes followed by two zeros.
      out.bytes().append(reinterpret_cast<const char*>(e.raw.data()), e.raw.size());
      out.bytes().append(4 - e.raw.size(), '\0');
    } else {
      out.Put32(value_at[i]);
    }
  }
  out.Put32(0);  // next directory, patched by the caller
  (void)in;
  return out.overflow() ? PIX_ERR_LIMIT : PIX_OK;
}

// Whether a rewritten file may replace the old one: libtiff reads it with the
// pages asked for, each naming its image data, and without errors unless the
// old file already raised them (the pages are copied as they are).
bool ReadsBack(std::span<const uint8_t> old, std::span<const uint8_t> rewritten, int32_t pages) {
  pix_status status = PIX_OK;
  auto file = TiffFile::OpenBytes(rewritten, status);
  int32_t count = 0;
  if (!file || file->PageCount(count) < 0 || count != pages || !file->EveryPageHasImageData()) return false;
  if (!file->had_error()) return true;
  auto before = TiffFile::OpenBytes(old, status);
  int32_t oldCount = 0;
  // Errors are held against the copy only when the old file reads through without one.
  return !before || before->PageCount(oldCount) < 0 || !before->EveryPageHasImageData() || before->had_error();
}

pix_status Load(const std::string& path, std::string& bytes) {
  switch (platform::ReadWholeFile(path, kMaxTiffFileBytes, bytes)) {
    case platform::ReadStatus::kOk: return PIX_OK;
    case platform::ReadStatus::kMissing: return PIX_ERR_OPEN;
    case platform::ReadStatus::kTooLarge: return PIX_ERR_LIMIT;
    case platform::ReadStatus::kError: return PIX_ERR_READ;
  }
  return PIX_ERR_READ;
}

}  // namespace

// Parses each page in full, not only the chain, so a directory whose data lies outside the file
// fails the count; `count` is set only on success.
pix_status CountTiffPages(const std::string& path, int32_t& count) {
  std::string bytes;
  if (const pix_status s = Load(path, bytes); s < 0) return s;
  Parsed parsed;
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (const pix_status s = Parse(data, parsed); s < 0) return s;
  count = static_cast<int32_t>(parsed.pages.size());
  return PIX_OK;
}

pix_status RewriteTiffBytes(std::span<const uint8_t> data, const std::vector<int32_t>& pages, std::string& result) {
  Parsed parsed;
  if (const pix_status s = Parse(data, parsed); s < 0) return s;
  if (pages.empty()) return PIX_ERR_PARAM;
  std::set<int32_t> used;
  for (const int32_t p : pages)
    if (p < 0 || p >= static_cast<int32_t>(parsed.pages.size()) || !used.insert(p).second)
      return PIX_ERR_PAGE_NUMBER;

  const Input in(data, parsed.le);
  Output out(parsed.le);
  // The length is given because the text holds a zero byte, at which a plain conversion would
  // stop.
  out.bytes() = parsed.le ? std::string("II*\0", 4) : std::string("MM\0*", 4);
  out.Put32(0);
  uint32_t link = 4;  // where the offset of the next directory goes
  for (const int32_t p : pages) {
    uint32_t ifd = 0;
    if (const pix_status s = WritePage(in, parsed.pages[static_cast<size_t>(p)], out, ifd); s < 0) return s;
    // The first directory's offset goes into header bytes 4 to 7; from then on the link is the
    // four zero bytes WritePage leaves at the end. Those of the last page stay zero, which ends
    // the chain.
    out.Patch32(link, ifd);
    link = out.size() - 4;
  }
  // The new file must read back with the pages asked for before it may
  // take the place of the old one.
  Parsed back;
  const std::span<const uint8_t> written(reinterpret_cast<const uint8_t*>(out.bytes().data()), out.bytes().size());
  if (Parse(written, back) < 0 || back.pages.size() != pages.size()) return PIX_ERR_FORMAT;
  result = std::move(out.bytes());
  return PIX_OK;
}

// The file on disk is untouched until the final call; a failure to load, rewrite or read back
// returns before it.
pix_status RewriteTiffPages(const std::string& path, const std::vector<int32_t>& pages) {
  std::string bytes;
  if (const pix_status s = Load(path, bytes); s < 0) return s;
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::string rewritten;
  if (const pix_status s = RewriteTiffBytes(data, pages, rewritten); s < 0) return s;
  const std::span<const uint8_t> written(reinterpret_cast<const uint8_t*>(rewritten.data()), rewritten.size());
  if (!ReadsBack(data, written, static_cast<int32_t>(pages.size()))) return PIX_ERR_FORMAT;
  return platform::WriteFileAtomically(path, rewritten) ? PIX_OK : PIX_ERR_WRITE;
}

}  // namespace vd::pixkit
