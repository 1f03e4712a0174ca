/*
 * Turns a dictionary into bytes and back. The encoder appends to one growing buffer, and the
 * decoder follows the same field order with a running offset, checking that each value is present
 * before using it. The result is built in a local dictionary and handed over only when the whole
 * input has been accepted, so a refused input leaves the caller's object unchanged.
 */
#include "recognition/qnum/dictionary.h"

#include <cstring>

#include "platform/byte_reader.h"
#include "recognition/qnum/qnum_limits.h"
#include "recognition/qnum/qnum_status.h"

namespace qnum {
namespace {

constexpr char kMagic[8] = {'Q', 'N', 'U', 'M', 'D', 'I', 'C', '\0'};
constexpr std::uint32_t kVersion = 1;

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, static_cast<std::uint16_t>(v));
  Put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

std::vector<std::uint8_t> EncodeDictionary(const Dictionary& dictionary) {
  std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
  Put32(out, kVersion);
  Put32(out, kShapeGrid);
  Put32(out, static_cast<std::uint32_t>(dictionary.entries.size()));
  for (const DictionaryEntry& e : dictionary.entries) {
    Put16(out, e.code);
    Put16(out, static_cast<std::uint16_t>(e.shapes.size()));
    for (const GlyphShape& s : e.shapes) {
      Put16(out, s.aspectMilli);
      out.insert(out.end(), s.cells.begin(), s.cells.end());
    }
  }
  return out;
}

int DecodeDictionary(std::span<const std::uint8_t> bytes, Dictionary& out) {
  const vd::platform::ByteReader r(bytes);
  std::uint64_t at = 0;
  const auto magic = r.Slice(at, sizeof kMagic);
  // An input too short to hold the magic counts as not a dictionary, not as truncated.
  if (!magic || std::memcmp(magic->data(), kMagic, sizeof kMagic) != 0) return kDicNotADictionary;
  at += sizeof kMagic;
  const auto version = r.U32(at), grid = r.U32(at + 4), count = r.U32(at + 8);
  // Tested before the version, so a header cut short is reported as truncated whatever version it
  // names.
  if (!version || !grid || !count) return kDicTruncated;
  at += 12;
  if (*version != kVersion || *grid != kShapeGrid) return kDicWrongVersion;
  // Checked before the loop, so an excessive count is refused before any entry is read.
  if (*count == 0 || *count > kMaxDictionaryEntries) return kDicDamagedEntry;
  Dictionary d;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto code = r.U16(at), shapes = r.U16(at + 2);
    if (!code || !shapes) return kDicTruncated;
    at += 4;
    if (*code == 0 || *shapes == 0 || *shapes > kMaxTemplatesPerEntry) return kDicDamagedEntry;
    DictionaryEntry e;
    e.code = *code;
    for (std::uint16_t k = 0; k < *shapes; ++k) {
      GlyphShape s;
      const auto aspect = r.U16(at);
      const auto cells = r.Slice(at + 2, s.cells.size());
      if (!aspect || !cells) return kDicTruncated;
      // Moves past the aspect and the cells together, once both are known to be present.
      at += 2 + s.cells.size();
      if (*aspect == 0) return kDicDamagedEntry;
      s.aspectMilli = *aspect;
      std::memcpy(s.cells.data(), cells->data(), s.cells.size());
      e.shapes.push_back(s);
    }
    d.entries.push_back(std::move(e));
  }
  // The offset now stands just past the last shape, so any byte left over makes the file damaged.
  if (at != bytes.size()) return kDicDamagedEntry;
  out = std::move(d);
  return 0;
}

}  // namespace qnum
