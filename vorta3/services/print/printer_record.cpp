/*
 * Packs a printer's names and settings into two byte blocks and reads them back. ReadPrinterRecord
 * takes the names first, because the settings are then filled into the record they produce; if
 * either block is refused, the result is nullopt. ReadDevMode accepts two settings layouts and
 * tells them apart by the leading magic, while MakeDevMode writes only the versioned one. Numbers
 * are stored low byte first, and the small word helpers index without checks, so callers must
 * check the bounds beforehand.
 */
#include "vorta3/services/print/printer_record.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vorta3::print {

namespace {

// Old device-mode layout (single-byte names): only the fields a print job uses.
constexpr size_t kSizeOffset = 36;
constexpr size_t kExtraOffset = 38;
constexpr size_t kFieldsOffset = 40;
constexpr size_t kOrientationOffset = 44;
constexpr size_t kPaperSizeOffset = 46;
constexpr size_t kPaperLengthOffset = 48;
constexpr size_t kPaperWidthOffset = 50;
constexpr size_t kCopiesOffset = 54;
constexpr size_t kQualityOffset = 58;
constexpr size_t kYResolutionOffset = 64;
// The fields read above end here; a shorter block holds none of them.
constexpr size_t kDevModeFieldsEnd = 66;

// Bits of the old block's field mask: a setting counts only when its bit is set, whatever its
// bytes hold.
constexpr uint32_t kHasOrientation = 0x1;
constexpr uint32_t kHasPaperSize = 0x2;
constexpr uint32_t kHasPaperLength = 0x4;
constexpr uint32_t kHasPaperWidth = 0x8;
constexpr uint32_t kHasCopies = 0x100;
constexpr uint32_t kHasQuality = 0x400;
constexpr uint32_t kHasYResolution = 0x2000;

// The versioned settings block: "VDPR", the version, the header size, then
// entries of a 16-bit key and a 32-bit value. Keys a reader does not know
// are skipped, so later versions of the same layout add keys; a new version
// number means a layout this reader cannot take.
constexpr uint8_t kRecordMagic[4] = {'V', 'D', 'P', 'R'};
constexpr uint16_t kRecordVersion = 1;
constexpr size_t kRecordHeaderBytes = 8;
constexpr size_t kRecordEntryBytes = 6;
// With the 8-byte header this leaves room for 681 entries.
constexpr size_t kMaxRecordBytes = 4096;
// These numbers are written into the blocks, so changing one would make existing blocks read as a
// different setting.
enum RecordKey : uint16_t {
  kKeyOrientation = 1,
  kKeyPaperSize = 2,
  kKeyPaperLength = 3,
  kKeyPaperWidth = 4,
  kKeyCopies = 5,
  kKeyResolution = 6,
  kKeyDuplex = 7,
  kKeyColour = 8,
};

// Device-names layout: four 16-bit offsets (in bytes here, single-byte
// characters), then the NUL-ended names.
constexpr size_t kDevNamesHeaderBytes = 8;
// Longer names are cut so that every offset fits its 16-bit field.
constexpr size_t kMaxWrittenNameBytes = 4096;

// Needs at + 1 to be inside the block. Bytes 0x58 0x02 give 0x0258 = 600.
uint16_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
// Gives the sign back to a stored word: 0xFFFE reads as -2.
int16_t Short(const std::vector<uint8_t>& bytes, size_t at) { return static_cast<int16_t>(Word(bytes, at)); }
uint32_t DWord(const std::vector<uint8_t>& bytes, size_t at) {
  // The high word is widened to unsigned before the shift, as shifting it as a plain int could run
  // into the sign bit.
  return uint32_t{Word(bytes, at)} | uint32_t{Word(bytes, at + 2)} << 16;
}
// Keeps only the low 16 bits and does not grow the vector, so the caller must make room first.
void PutWord(std::vector<uint8_t>& bytes, size_t at, int value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}
void PutDWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  PutWord(bytes, at, static_cast<int>(value & 0xFFFF));
  PutWord(bytes, at + 2, static_cast<int>(value >> 16));
}

// The NUL-ended name at `offset`, or nullopt when it runs past the block.
std::optional<std::string> NameAt(const std::vector<uint8_t>& bytes, size_t offset) {
  // Offsets below 8 would read the offset table as text. The upper check also keeps the
  // subtraction on the next line from wrapping around.
  if (offset < kDevNamesHeaderBytes || offset >= bytes.size()) return std::nullopt;
  const void* end = std::memchr(bytes.data() + offset, 0, bytes.size() - offset);
  if (end == nullptr) return std::nullopt;
  const char* first = reinterpret_cast<const char*>(bytes.data() + offset);
  return std::string(first, static_cast<const char*>(end));
}

}  // namespace

// An empty driver or port is accepted, but an empty device is not, so a record without a device
// does not survive a round trip.
std::optional<PrinterRecord> ReadDevNames(const std::vector<uint8_t>& devNames) {
  if (devNames.size() < kDevNamesHeaderBytes) return std::nullopt;
  auto driver = NameAt(devNames, Word(devNames, 0));
  auto device = NameAt(devNames, Word(devNames, 2));
  auto port = NameAt(devNames, Word(devNames, 4));
  if (!driver || !device || !port || device->empty()) return std::nullopt;
  PrinterRecord record;
  record.driver = *driver;
  record.device = *device;
  record.port = *port;
  return record;
}

namespace {

// The size test comes first so that the comparison does not read past a shorter block.
bool IsVersionedRecord(const std::vector<uint8_t>& block) {
  return block.size() >= sizeof kRecordMagic && std::memcmp(block.data(), kRecordMagic, sizeof kRecordMagic) == 0;
}

// Checks the whole frame before touching the record, so a refused block leaves it unchanged. Once
// the frame is accepted, single bad entries are skipped and do not fail the read.
bool ReadVersionedRecord(const std::vector<uint8_t>& block, PrinterRecord& record) {
  if (block.size() < kRecordHeaderBytes || block.size() > kMaxRecordBytes) return false;
  const uint16_t version = Word(block, 4);
  // Entries begin where the stored header size says, so a header longer than 8 bytes is stepped
  // over.
  const size_t header = Word(block, 6);
  if (version == 0 || version > kRecordVersion || header < kRecordHeaderBytes || header > block.size() ||
      (block.size() - header) % kRecordEntryBytes != 0)
    return false;
  // The copy carries over the names that are already in the record. Its settings are cleared so
  // that a key absent from the block reads as unset.
  PrinterRecord read = record;
  read.orientation = read.paperSize = read.paperLength = read.paperWidth = std::nullopt;
  read.copies = read.resolution = read.duplex = read.colour = std::nullopt;
  // The remainder check above guarantees whole entries, so reading six bytes from here stays in
  // bounds. When a key is repeated, the last acceptable value wins.
  for (size_t at = header; at < block.size(); at += kRecordEntryBytes) {
    // Values of 0x80000000 and above turn negative here and are skipped by the next check.
    const auto value = static_cast<int32_t>(DWord(block, at + 2));
    if (value <= 0) continue;  // a key without a value keeps the printer's default
    switch (Word(block, at)) {
      case kKeyOrientation: if (value <= 2) read.orientation = value; break;
      case kKeyPaperSize: read.paperSize = value; break;
      case kKeyPaperLength: read.paperLength = value; break;
      case kKeyPaperWidth: read.paperWidth = value; break;
      case kKeyCopies: read.copies = value; break;
      case kKeyResolution: read.resolution = value; break;
      case kKeyDuplex: if (value <= 3) read.duplex = value; break;
      case kKeyColour: if (value <= 2) read.colour = value; break;
      default: break;
    }
  }
  record = std::move(read);
  return true;
}

}  // namespace

// The magic alone decides the layout: a damaged versioned block is refused and not tried as an old
// one. The old path writes straight into the record, but only after its size checks have passed.
bool ReadDevMode(const std::vector<uint8_t>& devMode, PrinterRecord& record) {
  if (IsVersionedRecord(devMode)) return ReadVersionedRecord(devMode, record);
  // The block's own size must cover the fields it claims to hold.
  if (devMode.size() < kDevModeFieldsEnd || Word(devMode, kSizeOffset) < kDevModeFieldsEnd ||
      size_t{Word(devMode, kSizeOffset)} + Word(devMode, kExtraOffset) > devMode.size())
    return false;
  const uint32_t fields = DWord(devMode, kFieldsOffset);
  // Yields a value only when its mask bit is set and the signed word is above zero, so a stored 0
  // or negative number becomes unset.
  const auto positive = [&](uint32_t flag, size_t at) -> std::optional<int> {
    if (!(fields & flag)) return std::nullopt;
    int value = Short(devMode, at);
    return value > 0 ? std::optional<int>(value) : std::nullopt;
  };
  record.orientation = positive(kHasOrientation, kOrientationOffset);
  if (record.orientation && *record.orientation != 1 && *record.orientation != 2) record.orientation.reset();
  record.paperSize = positive(kHasPaperSize, kPaperSizeOffset);
  record.paperLength = positive(kHasPaperLength, kPaperLengthOffset);
  record.paperWidth = positive(kHasPaperWidth, kPaperWidthOffset);
  record.copies = positive(kHasCopies, kCopiesOffset);
  // A negative print quality is a draft/high level, not a resolution.
  record.resolution = positive(kHasQuality, kQualityOffset);
  if (!record.resolution) record.resolution = positive(kHasYResolution, kYResolutionOffset);
  return true;
}

std::optional<PrinterRecord> ReadPrinterRecord(const std::vector<uint8_t>& devMode,
                                               const std::vector<uint8_t>& devNames) {
  std::optional<PrinterRecord> record = ReadDevNames(devNames);
  if (!record || !ReadDevMode(devMode, *record)) return std::nullopt;
  return record;
}

// Commas inside a name are not escaped, so the string cannot always be split back into its three
// parts.
std::string PrinterString(const PrinterRecord& record) {
  return record.device + "," + record.driver + "," + record.port;
}

// Writes the header, then one entry for each setting that has a value. Three settings make 8 + 3 *
// 6 = 26 bytes.
std::vector<uint8_t> MakeDevMode(const PrinterRecord& record) {
  std::vector<uint8_t> bytes(std::begin(kRecordMagic), std::end(kRecordMagic));
  bytes.resize(kRecordHeaderBytes);
  PutWord(bytes, 4, kRecordVersion);
  PutWord(bytes, 6, static_cast<int>(kRecordHeaderBytes));
  const auto put = [&](RecordKey key, const std::optional<int>& value) {
    if (!value) return;
    const size_t at = bytes.size();
    bytes.resize(at + kRecordEntryBytes);
    PutWord(bytes, at, key);
    // A negative value keeps its bit pattern here, and the reader then skips it as having no
    // value.
    PutDWord(bytes, at + 2, static_cast<uint32_t>(*value));
  };
  put(kKeyOrientation, record.orientation);
  put(kKeyPaperSize, record.paperSize);
  put(kKeyPaperLength, record.paperLength);
  put(kKeyPaperWidth, record.paperWidth);
  put(kKeyCopies, record.copies);
  put(kKeyResolution, record.resolution);
  put(kKeyDuplex, record.duplex);
  put(kKeyColour, record.colour);
  return bytes;
}

// The names follow the header in the order driver, device, port. For "cups" and "Office Laser" the
// offsets are 8, 13 and 26, each name taking its length plus one NUL.
std::vector<uint8_t> MakeDevNames(const PrinterRecord& record) {
  std::vector<uint8_t> bytes(kDevNamesHeaderBytes, 0);
  const auto add = [&](const std::string& name, size_t slot) {
    // The offset is the block's size before the name is appended, so this must come first. With
    // both earlier names cut at 4096 bytes the port starts at 8 + 2 * 4097 = 8202, which fits the
    // field.
    PutWord(bytes, slot, static_cast<int>(bytes.size()));
    bytes.insert(bytes.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(std::min(name.size(), kMaxWrittenNameBytes)));
    bytes.push_back(0);
  };
  add(record.driver, 0);
  add(record.device, 2);
  add(record.port, 4);
  return bytes;
}

}  // namespace vorta3::print
