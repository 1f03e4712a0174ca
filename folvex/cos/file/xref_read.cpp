// Finding and reading the cross-reference chain: header, startxref, tables
// with their trailers, cross-reference streams, /Prev and /XRefStm. Every
// section is read once, however the chain points back.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/file/xref.h"

namespace folvex {
namespace {

// Reads tokens sequentially from the input through a buffer that grows when a
// token reaches its end, so long tables cost few reads.
class TokenStream {
 public:
  explicit TokenStream(PdfInput& in) : in_(in), start_(in.pos) {}
  // Puts the input just behind the last token handed out, not at the end of what was buffered, so
  // that reading can go on there with other functions.
  ~TokenStream() { in_.pos = start_ + static_cast<int64_t>(at_); }

  // The view points into buf_ and holds only until the next call, which may refill the buffer.
  // Returns false when no token is left.
  bool Next(std::string_view* token) {
    size_t window = 1 << 16;
    if (at_ >= buf_.size()) Refill(window);
    while (true) {
      const char* begin = buf_.data() + at_;
      const char* end = buf_.data() + buf_.size();
      const char* cursor = begin;
      const char* s = nullptr;
      size_t n = 0;
      PdfLexNextToken(&cursor, end, &s, &n);
      const bool atFileEnd = start_ + static_cast<int64_t>(buf_.size()) >= in_.size();
      // A token that touches the end of the buffer may be cut off. at_ has not moved yet, so the
      // refill starts again before the same token with a window four times as large: 64 KB, then
      // 256 KB, and so on up to the limit.
      if (cursor == end && !atFileEnd && window < limits::kMaxObjectTextBytes) {
        window *= 4;  // the token may go on past the buffer
        Refill(window);
        continue;
      }
      if (n == 0) return false;
      *token = std::string_view(s, n);
      at_ = static_cast<size_t>(cursor - buf_.data());
      return true;
    }
  }

 private:
  // Moves start_ up to the current position and sets at_ to zero, so their sum, the position in
  // the input, stays the same.
  void Refill(size_t window) {
    start_ += static_cast<int64_t>(at_);
    at_ = 0;
    buf_ = in_.Slice(start_, window);
  }

  PdfInput& in_;
  int64_t start_;
  std::string buf_;
  size_t at_ = 0;
};

// True for an empty string as well, so a bare "xref" line passes. Form feed and NUL are tested
// apart from the lexer's white class.
bool IsWhiteOnly(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (PdfLexClass(c) & kLexWhite) != 0 || c == '\f' || c == '\0'; });
}

int ReadStreamSection(PdfFile* file, int64_t offset, std::set<int64_t>* visited, int* sections);

// A position the file states, relative to its header, as an offset into the
// input. A position past the end of the file comes back as the input's size,
// where nothing can be read (and no sum with it overflows).
int64_t AtHeader(const PdfFile* file, uint64_t stated) {
  // With 100 bytes before the header and an input of 1000 bytes, a stated 200 becomes 300, while
  // 950 would become 1050 and is cut to 1000.
  const int64_t size = file->input.size();
  if (stated >= static_cast<uint64_t>(size)) return size;
  return std::min(size, static_cast<int64_t>(stated) + file->headerOffset);
}

// A table section ("xref" already read) up to and including its trailer.
// Returns the trailer's /Prev in *prev.
int ReadTableSection(PdfFile* file, int64_t* prev, std::set<int64_t>* visited, int* sections) {
  PdfInput& in = file->input;
  std::string_view token;
  {
    // The inner scope matters: the destructor of ts sets in.pos behind "trailer", and the
    // dictionary is read from there below.
    TokenStream ts(in);
    while (true) {
      if (!ts.Next(&token)) return kPdfFileTokenError;
      if (token == "trailer") break;
      int64_t first = 0;
      int64_t count = 0;
      // Each subsection opens with its first object number and its count. Anything else than two
      // non-negative integers here ends the read with an error.
      if (!PdfParseIntToken(token, &first) || !ts.Next(&token) || !PdfParseIntToken(token, &count) || first < 0 || count < 0) {
        return kPdfFileTokenError;
      }
      // The count reserves no memory. If it is larger than the rows present, the loop stops at the
      // first token that does not fit, such as "trailer" where an offset is due.
      for (int64_t i = 0; i < count; ++i) {
        int64_t offset = 0;
        int64_t generation = 0;
        if (!ts.Next(&token) || !PdfParseIntToken(token, &offset)) return kPdfFileTokenError;
        if (!ts.Next(&token) || !PdfParseIntToken(token, &generation)) return kPdfFileTokenError;
        if (!ts.Next(&token) || (token != "n" && token != "f")) return kPdfFileTokenError;
        const int64_t number = first + i;
        // Skipped only after its three tokens were read, so the next row still starts at the right
        // token.
        if (number > limits::kMaxObjectNumber) continue;
        // The row's letter itself is stored as the type, and -1 as streamKind marks an entry that
        // came from a table. The generation is clamped to fit 16 bits.
        const int status = PdfXrefSetEntry(file, number, offset < 0 ? 0 : AtHeader(file, static_cast<uint64_t>(offset)),
                                           static_cast<uint16_t>(std::clamp<int64_t>(generation, 0, 0xFFFF)),
                                           static_cast<uint8_t>(token[0]), -1);
        if (status == 1) return status;
      }
    }
  }
  std::string dict;
  // kPdfNoMemory also stands for a malformed structure in these functions, here a trailer without
  // its dictionary.
  if (!PdfFileReadToken(in, &dict) || dict.rfind("<<", 0) != 0) return kPdfNoMemory;
  // /Prev and /XRefStm are overwritten by every parse: take this trailer's.
  const int status = PdfTrailerParse(dict.data(), dict.size(), file);
  if (status != kPdfOk) return status;
  *prev = file->prev;
  // Both positions are copied out before the stream is read, because ReadOneStream parses another
  // dictionary into the same fields of file.
  const int64_t xrefStm = file->xrefStm;
  file->xrefStm = 0;
  if (xrefStm > 0) {
    // Read before the caller follows /Prev, so the stream's entries win over those of older
    // sections.
    const int s = ReadStreamSection(file, AtHeader(file, static_cast<uint64_t>(xrefStm)), visited, sections);
    if (s != kPdfOk) return s;
  }
  return kPdfOk;
}

// Reads the object header "N G obj" and the dictionary at offset, leaving the
// input at the stream data.
bool ReadStreamHead(PdfFile* file, int64_t offset, std::string* dict) {
  PdfInput& in = file->input;
  in.pos = offset;
  std::string word;
  // Of the three header tokens only the last is checked. The object number and generation may be
  // anything.
  for (int i = 0; i < 3; ++i) {
    if (!PdfFileReadToken(in, &word)) return false;
  }
  if (word != "obj") return false;
  if (!PdfFileReadToken(in, dict) || dict->rfind("<<", 0) != 0) return false;
  if (!PdfFileReadToken(in, &word) || word != "stream") return false;
  std::string rest;
  // Skips the rest of the line with "stream", so that the input stands at the first data byte.
  PdfFileReadLine(in, &rest, 200);
  return true;
}

int ReadOneStream(PdfFile* file, int64_t offset, int64_t* prev) {
  std::string dict;
  if (!ReadStreamHead(file, offset, &dict)) return kPdfNoMemory;
  // A cross-reference stream has no trailer. Its own dictionary carries /Size, /Root, /Prev and
  // the other trailer keys.
  const int parsed = PdfTrailerParse(dict.data(), dict.size(), file);
  if (parsed != kPdfOk) return parsed;
  *prev = file->prev;
  const char* end = dict.data() + dict.size();

  int widths[3] = {0, 0, 0};
  size_t n = 0;
  if (const char* w = PdfLexFindKeyValue(dict.data(), end, "/W", &n)) {
    const char* p = w;
    const char* wEnd = w + n;
    PdfLexExpectArrayOpen(&p, wEnd);
    for (int i = 0; i < 3; ++i) {
      const char* before = p;
      const int32_t v = PdfLexReadInt(&p, wEnd);
      // No number was read, so the remaining widths stay 0.
      if (p == before) break;
      // Fields wider than 8 bytes cannot hold a value we could use.
      if (v < 0 || v > 8) return kPdfNoMemory;
      widths[i] = v;
    }
  } else {
    return kPdfNoMemory;
  }
  const size_t rowBytes = static_cast<size_t>(widths[0] + widths[1] + widths[2]);
  // A row of zero bytes would never use up the data, and the loop below would then run for the
  // whole stated count.
  if (rowBytes == 0) return kPdfNoMemory;

  std::vector<std::pair<int64_t, int64_t>> ranges;
  // /Index holds pairs of first number and count: [0 3 10 2] covers objects 0 to 2 and 10 to 11. A
  // last number without its partner is dropped.
  if (const char* idx = PdfLexFindKeyValue(dict.data(), end, "/Index", &n)) {
    const char* p = idx;
    const char* iEnd = idx + n;
    PdfLexExpectArrayOpen(&p, iEnd);
    while (true) {
      const char* before = p;
      const int32_t first = PdfLexReadInt(&p, iEnd);
      if (p == before) break;
      before = p;
      const int32_t count = PdfLexReadInt(&p, iEnd);
      if (p == before) break;
      ranges.emplace_back(first, count);
    }
  } else {
    // Without /Index the rows count up from object 0 to file->size, which keeps the first non-zero
    // /Size parsed, that of the newest section.
    ranges.emplace_back(0, file->size);
  }

  PdfStream stream;
  const int read = PdfStreamRead(&stream, dict, file, true);
  if (read != kPdfOk) return read;
  if (!PdfFileCanDecode(file)) return kPdfNoMemory;
  PdfDecoded decoded;
  const int status = PdfFilterDecode(&stream, &decoded);
  // The decoded bytes are charged to the file before the status is looked at, so damaged streams
  // count too.
  PdfFileChargeDecode(file, decoded.size());
  // Entries decoded before damage (a missing checksum, say) are still used;
  // a stream that yields nothing fails the open.
  if (status != kPdfOk && (status != kPdfFilterDamaged || decoded.empty())) return status;
  const uint8_t* data = decoded.data();
  const size_t size = decoded.size();
  size_t at = 0;
  for (const auto& [first, count] : ranges) {
    for (int64_t i = 0; i < count; ++i) {
      if (size - at < rowBytes || at > size) return kPdfOk;  // the data ends: so do the entries
      // A type field of width 0 means type 1. With /W [1 2 1] the row 01 01 2C 00 reads as type 1,
      // position 300, generation 0.
      const uint64_t type = widths[0] == 0 ? 1 : PdfXrefFieldValue(data + at, widths[0]);
      const uint64_t f2 = PdfXrefFieldValue(data + at + widths[0], widths[1]);
      const uint64_t f3 = PdfXrefFieldValue(data + at + widths[0] + widths[1], widths[2]);
      // Advances before the checks that may skip the entry, so a skipped row does not shift the
      // ones after it.
      at += rowBytes;
      const int64_t number = first + i;
      if (number < 0 || number > limits::kMaxObjectNumber) continue;
      int s = kPdfOk;
      // Type 2 is an object inside an object stream: f2 is that stream's number, so it must not go
      // through AtHeader, and f3, the index in the stream, is kept in the generation field.
      if (type == 2) {
        if (f2 > static_cast<uint64_t>(limits::kMaxObjectNumber)) continue;  // no such object stream
        s = PdfXrefSetEntry(file, number, static_cast<int64_t>(f2), static_cast<uint16_t>(std::min<uint64_t>(f3, 0xFFFF)),
                            kPdfXrefInUse, 2);
      } else {
        // An unknown type is stored with type letter 0, and its number is kept in streamKind,
        // capped to fit.
        const uint8_t letter = type == 0 ? kPdfXrefFree : (type == 1 ? kPdfXrefInUse : 0);
        s = PdfXrefSetEntry(file, number, AtHeader(file, f2),
                            static_cast<uint16_t>(std::min<uint64_t>(f3, 0xFFFF)), letter,
                            static_cast<int32_t>(std::min<uint64_t>(type, INT32_MAX)));
      }
      if (s == 1) return s;
    }
  }
  return kPdfOk;
}

// A cross-reference stream and the streams behind its /Prev.
int ReadStreamSection(PdfFile* file, int64_t offset, std::set<int64_t>* visited, int* sections) {
  while (offset > 0) {
    // The offset is marked before the section is read, so a /Prev leading back to it ends the
    // loop. That and reaching the section limit count as success, and the entries found so far
    // stay.
    if (!visited->insert(offset).second || ++*sections > limits::kMaxXrefSections) return kPdfOk;
    int64_t prev = 0;
    const int status = ReadOneStream(file, offset, &prev);
    if (status != kPdfOk) return status;
    offset = prev > 0 ? AtHeader(file, static_cast<uint64_t>(prev)) : 0;
  }
  return kPdfOk;
}

// Reads the section at *offset and replaces *offset with the position of the next one, or 0 when
// the chain ends.
int ReadSection(PdfFile* file, int64_t* offset, std::set<int64_t>* visited, int* sections) {
  PdfInput& in = file->input;
  if (!visited->insert(*offset).second || ++*sections > limits::kMaxXrefSections) {
    *offset = 0;  // been here: the chain loops
    return kPdfOk;
  }
  in.pos = *offset;
  std::string line;
  PdfFileReadLine(in, &line, 255);
  std::string_view l = line;
  while (!l.empty() && (PdfLexClass(l.front()) & kLexWhite)) l.remove_prefix(1);
  // Only "xref" alone on its line starts a table. Everything else is tried as a cross-reference
  // stream object.
  if (l.substr(0, 4) == "xref" && IsWhiteOnly(l.substr(4))) {
    int64_t prev = 0;
    const int status = ReadTableSection(file, &prev, visited, sections);
    *offset = prev > 0 ? AtHeader(file, static_cast<uint64_t>(prev)) : 0;
    return status;
  }
  // ReadStreamSection marks and counts this offset itself. Left in the set, it would look like a
  // loop and the stream would not be read.
  visited->erase(*offset);
  --*sections;
  // This follows the stream's whole /Prev chain, so nothing is left for the caller and *offset
  // becomes 0.
  const int status = ReadStreamSection(file, *offset, visited, sections);
  *offset = 0;
  return status;
}

}  // namespace

// Big-endian: the bytes 01 2C give 300. A width of 0 gives 0, and more than 8 bytes would push the
// first ones out of the result, which is why ReadOneStream refuses such widths.
uint64_t PdfXrefFieldValue(const uint8_t* bytes, int width) {
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | bytes[i];
  return v;
}

int PdfFileCheckHeader(PdfInput& in, int64_t* headerOffset, float* version) {
  const std::string head = in.Slice(0, 1024);
  if (head.empty()) return kPdfFileNoStructure;
  // The markers are tried in this order, so "%PDF-1." wins even if another one stands earlier in
  // the first 1024 bytes. Skipping five characters leaves "1.4" for the version.
  for (const char* marker : {"%PDF-1.", "%KXR-1.", "%ZRN-1."}) {
    const size_t at = head.find(marker);
    if (at == std::string::npos) continue;
    *headerOffset = static_cast<int64_t>(at);
    *version = static_cast<float>(PdfParseRealPrefix(std::string_view(head).substr(at + 5)));
    return kPdfOk;
  }
  return kPdfFileNoStructure;
}

namespace {

// Searched backwards in windows of this size, overlapping by a keyword.
constexpr int64_t kEndWindow = 4096;

// The offset of the last "%%EOF", or -1.
int64_t LastEofMarker(PdfInput& in) {
  int64_t eof = -1;
  for (int64_t hi = in.size(); hi > 0 && eof < 0;) {
    const int64_t lo = std::max<int64_t>(0, hi - kEndWindow);
    const std::string w = in.Slice(lo, static_cast<size_t>(hi - lo));
    const size_t at = w.rfind("%%EOF");
    if (at != std::string::npos) eof = lo + static_cast<int64_t>(at);
    // Without this stop, hi would become 4 again and again and the search would not end.
    if (lo == 0) break;
    // Four bytes of overlap catch a five-byte marker split between windows. For 10000 bytes the
    // windows are 5904 to 10000, then 1812 to 5908.
    hi = lo + 4;
  }
  return eof;
}

}  // namespace

// True when something other than white space or NUL follows the last "%%EOF". A file without the
// marker gives false.
bool PdfFileCutShort(PdfInput& in) {
  const int64_t eof = LastEofMarker(in);
  if (eof < 0) return false;
  for (int64_t at = eof + 5; at < in.size(); at += kEndWindow) {
    const std::string w = in.Slice(at, static_cast<size_t>(std::min(kEndWindow, in.size() - at)));
    for (const char c : w)
      if (c != '\0' && (PdfLexClass(c) & kLexWhite) == 0) return true;
  }
  return false;
}

int PdfFileFindStartXref(PdfInput& in, int64_t* offset) {
  const int64_t size = in.size();
  constexpr int64_t kWindow = kEndWindow;
  const int64_t eof = LastEofMarker(in);
  if (eof < 0) return kPdfFileNoStructure;
  int64_t keyword = -1;
  // Searches back from the marker, so a "startxref" behind the last "%%EOF" is not considered. The
  // overlap is 8 because the keyword has nine letters.
  for (int64_t hi = eof; hi > 0 && keyword < 0;) {
    const int64_t lo = std::max<int64_t>(0, hi - kWindow);
    const std::string w = in.Slice(lo, static_cast<size_t>(hi - lo));
    const size_t at = w.rfind("startxref");
    if (at != std::string::npos) keyword = lo + static_cast<int64_t>(at);
    if (lo == 0) break;
    hi = lo + 8;
  }
  if (keyword < 0) return kPdfFileNoStructure;
  const std::string tail = in.Slice(keyword + 9, 64);
  const char* p = tail.data();
  const char* end = p + tail.size();
  while (p < end && ((PdfLexClass(*p) & kLexWhite) || *p == '\f')) ++p;
  int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(p, end, value);
  // from_chars does not skip white space, hence the loop above, and reports overflow through ec.
  // The value is still relative to the header: PdfXrefInit adds the header offset.
  if (ec != std::errc() || ptr == p || value <= 0 || value >= size) return kPdfFileNoStructure;
  *offset = value;
  return kPdfOk;
}

// Must run before the chain is read. Entries left from another file would win over the new ones,
// and PdfTrailerParse knows the newest trailer by size being 0 and trailerOther being empty.
int PdfXrefInit(PdfFile* file, int64_t startxref, int64_t headerOffset) {
  if (file == nullptr) return kPdfBadArgument;
  file->blocks.clear();
  file->startxref = startxref + headerOffset;
  file->headerOffset = headerOffset;
  file->size = 0;
  file->prev = 0;
  file->rootNumber = file->rootGeneration = 0;
  file->infoNumber = file->infoGeneration = 0;
  file->encrypt.clear();
  PdfBytesSet(&file->id[0], 0, nullptr);
  PdfBytesSet(&file->id[1], 0, nullptr);
  file->xrefStm = 0;
  file->trailerOther.clear();
  file->objStms.clear();
  PdfStackInit(&file->savedIds, kPdfStackObjId);
  file->savedInObjStm.clear();
  try {
    // Room for 512 block pointers, enough for object numbers up to 131071 before the list has to
    // grow.
    file->blocks.reserve(512);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return kPdfOk;
}

// Loops are noticed only within this one call, since the set of visited offsets starts empty each
// time.
int PdfXrefRead(PdfFile* file, int64_t* offset) {
  if (file == nullptr || offset == nullptr) return kPdfBadArgument;
  std::set<int64_t> visited;
  int sections = 0;
  return ReadSection(file, offset, &visited, &sections);
}

// Goes from the newest section to the oldest, the order PdfXrefSetEntry needs for newer entries to
// win.
int PdfXrefReadChain(PdfFile* file) {
  if (file == nullptr) return kPdfBadArgument;
  std::set<int64_t> visited;
  int sections = 0;
  int64_t offset = file->startxref;
  while (offset > 0) {
    const int status = ReadSection(file, &offset, &visited, &sections);
    if (status != kPdfOk) return status;
  }
  return kPdfOk;
}

namespace {

// Keys a trailer or cross-reference stream gives about the file itself,
// which a writer makes anew.
bool IsLayoutKey(std::string_view key) {
  static constexpr std::string_view kKeys[] = {"/Size", "/Prev", "/XRefStm", "/Root", "/Info", "/Encrypt", "/ID",
                                               "/Type", "/W", "/Index", "/Length", "/Filter", "/DecodeParms",
                                               "/F", "/FFilter", "/FDecodeParms", "/DL"};
  return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

}  // namespace

int PdfTrailerParse(const char* text, size_t length, PdfFile* file) {
  if (text == nullptr || file == nullptr) return kPdfBadArgument;
  file->prev = 0;
  // Only the newest trailer's other keys are kept: it is parsed first, before
  // any /Size is known.
  const bool newest = file->size == 0 && file->trailerOther.empty();
  int status = kPdfOk;
  // The callback moves the cursor over the value it reads. Returning false ends the walk through
  // the dictionary.
  PdfForEachDictKey(std::string_view(text, length), [&](std::string_view k, const char** cursor, const char* end) {
    const char*& p = *cursor;
    if (k == "/Size") {
      const int32_t v = PdfLexReadInt(&p, end);
      if (file->size == 0) file->size = std::clamp(v, 0, limits::kMaxObjectNumber + 1);
    } else if (k == "/Root" || k == "/Info") {
      int32_t number = 0;
      int16_t generation = 0;
      int32_t third = 0;
      PdfLexReadRef(&p, end, &number, &generation, &third);
      int32_t& slot = k == "/Root" ? file->rootNumber : file->infoNumber;
      // The first trailer with a valid reference sets the slot, and older ones leave it alone.
      // Number 0 marks an empty slot.
      if (slot == 0 && third == 'R' && number > 0) {
        slot = number;
        (k == "/Root" ? file->rootGeneration : file->infoGeneration) = static_cast<uint16_t>(generation);
      }
    } else if (k == "/Encrypt") {
      const char* v = nullptr;
      size_t vn = 0;
      PdfLexNextToken(&p, end, &v, &vn);
      // For a reference such as "12 0 R" only the text "12" is kept. A direct dictionary is a
      // single token and is kept whole.
      if (file->encrypt.empty()) file->encrypt.assign(v, vn);
      if (vn > 0 && (PdfLexClass(*v) & kLexDigit)) {  // "N G R": step over G and R
        PdfLexNextToken(&p, end, &v, &vn);
        PdfLexNextToken(&p, end, &v, &vn);
      }
    } else if (k == "/ID") {
      const char* v = nullptr;
      size_t vn = 0;
      PdfLexNextToken(&p, end, &v, &vn);
      // The whole array is one token, so its two strings are read from inside it. They are stored
      // with their delimiters, as in "<0123>".
      if (file->id[0].data == nullptr && vn > 0 && *v == '[') {
        const char* q = v + 1;
        const char* qEnd = v + vn;
        for (PdfBytes& id : file->id) {
          const char* s = nullptr;
          size_t sn = 0;
          PdfLexNextToken(&q, qEnd, &s, &sn);
          if (sn == 0 || (*s != '<' && *s != '(')) break;
          if (PdfBytesSet(&id, static_cast<uint32_t>(sn), s) != kPdfOk) {
            // Clears both halves, so that a failure on the second string does not leave the first
            // one standing alone.
            PdfBytesSet(&file->id[0], 0, nullptr);
            PdfBytesSet(&file->id[1], 0, nullptr);
            status = kPdfNoMemory;
            return false;
          }
        }
      }
    } else if (k == "/Prev") {
      const char* v = nullptr;
      size_t vn = 0;
      PdfLexNextToken(&p, end, &v, &vn);
      int64_t value = 0;
      // A value that is not a positive integer becomes 0, which ends the chain here.
      file->prev = PdfParseIntToken(std::string_view(v ? v : "", vn), &value) && value > 0 ? value : 0;
    } else if (k == "/XRefStm") {
      const char* v = nullptr;
      size_t vn = 0;
      PdfLexNextToken(&p, end, &v, &vn);
      int64_t value = 0;
      file->xrefStm = PdfParseIntToken(std::string_view(v ? v : "", vn), &value) && value > 0 ? value : 0;
    } else if (newest && !IsLayoutKey(k) && file->trailerOther.size() < static_cast<size_t>(limits::kMaxDictEntries)) {
      while (p < end && (PdfLexClass(*p) & kLexWhite)) ++p;
      const char* v = p;
      int32_t number = 0;
      if (PdfLexIsReference(p, end, &number)) {
        int16_t generation = 0;
        int32_t third = 0;
        PdfLexReadRef(&p, end, &number, &generation, &third);
      } else {
        size_t vn = 0;
        PdfLexNextToken(&p, end, &v, &vn);
        // The dictionary closes or ends where a value should be, so the key is dropped and the
        // walk stops.
        if (vn == 0 || (vn == 2 && v[0] == '>' && v[1] == '>')) return false;
        p = v + vn;
      }
      // Keeps the value as raw text from v to p, so a reference stays in the form "8 0 R".
      file->trailerOther.emplace_back(std::string(k), std::string(v, static_cast<size_t>(p - v)));
    }
    return true;
  });
  return status;
}

}  // namespace folvex
