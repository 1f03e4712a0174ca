// Embedded CMaps read from their PostScript-like text: only the operators
// that define codes and CIDs are looked at, every other token is passed
// over, so a damaged text keeps what it defines before and after the damage.
#include "folvex/resources/res_cmap_stream.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <memory>

#include "folvex/cos/filters/filters.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/name_hex.h"
#include "folvex/resources/res_cmap.h"
#include "folvex/resources/res_font_stream.h"
#include "folvex/resources/res_limits.h"

namespace folvex {
namespace {

// A code given as a hexadecimal string of 1..4 bytes; false for any other
// token (a string of more bytes names no code a CMap can hold).
bool Code(std::string_view token, uint32_t* value, uint8_t* bytes) {
  if (token.size() < 2 || token.front() != '<' || token.back() != '>') return false;
  uint32_t v = 0;
  size_t digits = 0;
  for (const char c : token.substr(1, token.size() - 2)) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) continue;  // white space inside the string
    if (++digits > 8) return false;
    v = v << 4 | static_cast<uint32_t>(PdfLexHexDigit(c));
  }
  if (digits == 0) return false;
  if (digits % 2 != 0) v <<= 4;  // an odd last digit is the high half of its byte
  *value = v;
  *bytes = static_cast<uint8_t>((digits + 1) / 2);
  return true;
}

// A non-negative integer token below 2^32.
bool Number(std::string_view token, uint32_t* value) {
  if (token.empty() || token.size() > 10) return false;
  uint64_t v = 0;
  for (const char c : token) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

uint8_t ByteAt(uint32_t code, uint8_t bytes, uint8_t place) {
  return static_cast<uint8_t>(code >> (8 * (bytes - 1 - place)));
}

bool InSpace(const PdfCMapCodespace& s, uint32_t code) {
  for (uint8_t k = 0; k < s.bytes; ++k) {
    const uint8_t b = ByteAt(code, s.bytes, k);
    if (b < ByteAt(s.low, s.bytes, k) || b > ByteAt(s.high, s.bytes, k)) return false;
  }
  return true;
}

bool Before(const PdfCMapCidRange& a, const PdfCMapCidRange& b) {
  return a.bytes != b.bytes ? a.bytes < b.bytes : a.first < b.first;
}

}  // namespace

uint8_t PdfEmbeddedCMap::CodeLength(std::string_view codes, size_t at) const {
  const size_t left = codes.size() - at;
  if (codespaces_.empty()) {
    // No codespace of its own: the predefined CMap's own code lengths.
    const uint32_t family = baseFlag_ & ~kPdfCMapVertical;
    const bool sjis = (family & (kPdfCMapMsSjisMask | kPdfCMap83pv | kPdfCMap90pv | kPdfCMapAddRksj |
                                 kPdfCMapExtRksj)) != 0;
    const auto b = static_cast<uint8_t>(codes[at]);
    if (sjis && !((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))) return 1;
    return left >= 2 ? 2 : 1;
  }
  uint32_t code = 0;
  for (uint8_t n = 1; n <= 4 && n <= left; ++n) {
    code = code << 8 | static_cast<uint8_t>(codes[at + n - 1]);
    for (const PdfCMapCodespace& s : codespaces_) {
      if (s.bytes == n && InSpace(s, code)) return n;
    }
  }
  // In no range: as many bytes as a range whose first byte fits would take.
  const auto first = static_cast<uint8_t>(codes[at]);
  for (const PdfCMapCodespace& s : codespaces_) {
    if (first >= ByteAt(s.low, s.bytes, 0) && first <= ByteAt(s.high, s.bytes, 0)) {
      return static_cast<uint8_t>(std::min<size_t>(s.bytes, left));
    }
  }
  return 1;
}

void PdfEmbeddedCMap::Table::Resolve(bool counting) {
  // Each entry is laid over those defined before it, as a later definition
  // overrides an earlier one: what it covers of them is cut away.
  std::map<std::pair<uint8_t, uint32_t>, PdfCMapCidRange> pieces;
  const auto rest = [counting](const PdfCMapCidRange& piece, uint32_t from) {
    PdfCMapCidRange r = piece;
    if (counting) r.cid += from - piece.first;
    r.first = from;
    return r;
  };
  for (const PdfCMapCidRange& e : entries) {
    auto it = pieces.lower_bound({e.bytes, e.first});
    if (it != pieces.begin()) {
      auto before = std::prev(it);
      PdfCMapCidRange& b = before->second;
      if (b.bytes == e.bytes && b.last >= e.first) {
        if (b.last > e.last) pieces.emplace(std::pair{e.bytes, e.last + 1}, rest(b, e.last + 1));
        b.last = e.first - 1;  // b starts before e
      }
    }
    it = pieces.lower_bound({e.bytes, e.first});
    while (it != pieces.end() && it->second.bytes == e.bytes && it->second.first <= e.last) {
      const PdfCMapCidRange covered = it->second;
      it = pieces.erase(it);
      if (covered.last > e.last) it = pieces.emplace(std::pair{e.bytes, e.last + 1}, rest(covered, e.last + 1)).first;
    }
    pieces.emplace(std::pair{e.bytes, e.first}, e);
  }
  entries.clear();
  entries.reserve(pieces.size());
  for (const auto& [key, piece] : pieces) entries.push_back(piece);
}

const PdfCMapCidRange* PdfEmbeddedCMap::Table::Find(uint32_t code, uint8_t bytes) const {
  const PdfCMapCidRange key{bytes, code, code, 0};
  const auto after = std::upper_bound(entries.begin(), entries.end(), key, Before);
  if (after == entries.begin()) return nullptr;
  const PdfCMapCidRange& e = *std::prev(after);
  return e.bytes == bytes && code <= e.last ? &e : nullptr;
}

uint32_t PdfEmbeddedCMap::Cid(uint32_t code, uint8_t bytes) const {
  if (const PdfCMapCidRange* e = ranges_.Find(code, bytes)) return e->cid + (code - e->first);
  if (const PdfCMapCidRange* e = notdefs_.Find(code, bytes)) return e->cid;
  if (base_) return base_->Cid(code, bytes);
  const uint32_t family = baseFlag_ & ~kPdfCMapVertical;
  if (family == 0) return 0;
  if ((family & kPdfCMapIdentity) != 0) return code;
  return PdfCMapCodeToCid(code, baseFlag_);
}

int PdfEmbeddedCMap::Parse(std::string_view text, const PdfEmbeddedCMap& base) {
  PdfEmbeddedCMap out;
  // Codes are cut by the codespaces of both; CIDs are looked up here first.
  out.codespaces_ = base.codespaces_;
  out.baseFlag_ = base.baseFlag_;
  out.vertical_ = base.vertical_;
  if (!base.ranges_.entries.empty() || !base.notdefs_.entries.empty() || base.base_) {
    out.base_ = std::make_shared<const PdfEmbeddedCMap>(base);
  }
  enum class Block { kNone, kCodespace, kCidRange, kCidChar, kNotdefRange, kNotdefChar } block = Block::kNone;
  const char* p = text.data();
  const char* end = p + text.size();
  std::string_view previous;
  size_t defined = 0;
  const auto take = [&](std::string_view* token) {
    const char* start = nullptr;
    size_t length = 0;
    PdfLexNextToken(&p, end, &start, &length);
    *token = std::string_view(start != nullptr ? start : "", length);
    return length != 0;
  };
  std::string_view token;
  while (p != nullptr && p < end && take(&token)) {
    if (block == Block::kNone) {
      if (token == "begincodespacerange") block = Block::kCodespace;
      else if (token == "begincidrange") block = Block::kCidRange;
      else if (token == "begincidchar") block = Block::kCidChar;
      else if (token == "beginnotdefrange") block = Block::kNotdefRange;
      else if (token == "beginnotdefchar") block = Block::kNotdefChar;
      else if (token == "usecmap" && previous.size() > 1 && previous.front() == '/') {
        if (const uint32_t flag = PdfCMapIdentify(previous)) out.baseFlag_ = flag;
      } else if (previous == "/WMode") {
        uint32_t mode = 0;
        if (Number(token, &mode)) out.vertical_ = mode == 1;
      }
      previous = token;
      continue;
    }
    if (token.starts_with("end")) {
      block = Block::kNone;
      previous = token;
      continue;
    }
    // An entry: a code, or a first and last code, then (but for codespace
    // ranges) a CID. An entry that is not one ends the block.
    uint32_t first = 0, last = 0, cid = 0;
    uint8_t bytes = 0, lastBytes = 0;
    std::string_view second, third;
    const bool pair = block == Block::kCodespace || block == Block::kCidRange || block == Block::kNotdefRange;
    bool ok = Code(token, &first, &bytes);
    if (ok && pair) ok = take(&second) && Code(second, &last, &lastBytes) && lastBytes == bytes && last >= first;
    if (!pair) last = first;
    if (ok && block != Block::kCodespace) ok = take(&third) && Number(third, &cid);
    if (!ok) {
      block = Block::kNone;
      continue;
    }
    if (defined >= limits::kMaxCMapStreamEntries) continue;
    ++defined;
    // CIDs past the range's end would pass 2^32: the range stops there.
    if (block == Block::kCidRange) last = std::min<uint64_t>(last, uint64_t{first} + (UINT32_MAX - cid));
    if (block == Block::kCodespace) {
      out.codespaces_.push_back({bytes, first, last});
    } else if (block == Block::kCidRange || block == Block::kCidChar) {
      out.ranges_.entries.push_back({bytes, first, last, cid});
    } else {
      out.notdefs_.entries.push_back({bytes, first, last, cid});
    }
  }
  if (out.empty()) return kPdfCMapNoEntries;
  out.ranges_.Resolve(true);
  out.notdefs_.Resolve(false);
  *this = std::move(out);
  return kPdfOk;
}

int PdfEmbeddedCMapLoad(const PdfFontEncoding& encoding, PdfDrawDecodes* record, PdfEmbeddedCMap* out) {
  if (out == nullptr) return kPdfBadArgument;
  *out = PdfEmbeddedCMap{};
  if (encoding.cmap == nullptr) return kPdfCMapNoEntries;
  PdfEmbeddedCMap base;
  base.baseFlag_ = PdfCMapIdentify(encoding.useCMapName);
  base.vertical_ = encoding.cmapWMode == 1;
  const auto read = [record](const PdfStream& stream, int32_t number, const PdfEmbeddedCMap& under,
                             PdfEmbeddedCMap* into) {
    return PdfFontStreamRead(record, number, stream, [&](int status, std::string_view text) {
      if (status == kPdfOk || (status == kPdfFilterDamaged && !text.empty())) return into->Parse(text, under);
      return status;
    });
  };
  if (encoding.useCMap != nullptr) {
    // A /UseCMap stream that defines nothing leaves the base as it was.
    PdfEmbeddedCMap used;
    if (read(*encoding.useCMap, encoding.useCMapRef.number, base, &used) == kPdfOk) base = std::move(used);
  }
  PdfEmbeddedCMap own;
  const int status = read(*encoding.cmap, encoding.ref.number, base, &own);
  if (status != kPdfOk) return status;
  // The stream dictionary's /WMode holds over the text's.
  if (encoding.cmapWMode >= 0) own.vertical_ = encoding.cmapWMode == 1;
  *out = std::move(own);
  return kPdfOk;
}

void PdfFontReadCMaps(PdfFont* font) {
  if (font == nullptr) return;
  PdfDrawDecodes* record = font->drawDecodes.get();
  if (font->encoding.cmap) {
    auto cmap = std::make_shared<PdfEmbeddedCMap>();
    if (PdfEmbeddedCMapLoad(font->encoding, record, cmap.get()) == kPdfOk) font->encoding.cmapRead = std::move(cmap);
  }
  if (font->toUnicode) {
    font->toUnicodeStatus =
        PdfToUnicodeLoadRanges(*font->toUnicode, record, font->toUnicodeRef.number, &font->toUnicodeRanges);
  }
}

}  // namespace folvex
