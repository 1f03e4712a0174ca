// Handing out objects as text: from their offset in the file, or from an
// object stream. Loads nest (a reader may load a referenced object while it
// parses its own); each successful load saves the previous current object,
// and the reader restores it with PdfObjPop.
#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/syntax/number_text.h"

namespace folvex {
namespace {

bool PushCurrent(PdfFile* file, const PdfObjRef& next, bool inObjStm, bool inClear = false) {
  if (file->savedIds.count() >= limits::kMaxObjectNesting) return false;
  if (PdfStackPush(&file->savedIds, &file->current) != kPdfOk) return false;
  try {
    file->savedInObjStm.push_back(static_cast<uint8_t>((file->currentInObjStm ? 1 : 0) | (file->currentInClear ? 2 : 0)));
  } catch (const std::bad_alloc&) {
    PdfObjRef dropped;
    PdfStackPop(&file->savedIds, &dropped);
    return false;
  }
  file->current = next;
  file->currentInObjStm = inObjStm;
  file->currentInClear = inClear;
  return true;
}

// Finds N in the cached object stream (following /Extends) and copies its value.
int LoadFromObjStm(PdfFile* file, int32_t number, const PdfXrefEntry& entry, std::string* text) {
  const int32_t streamNumber = static_cast<int32_t>(entry.offset);
  auto& caches = file->objStms;
  auto hit = std::find_if(caches.begin(), caches.end(), [&](const auto& c) { return c->number == streamNumber; });
  if (hit != caches.end()) {
    std::rotate(caches.begin(), hit, hit + 1);  // most recent first
  } else {
    std::unique_ptr<PdfObjStmCache> opened;
    if (PdfObjStmOpen(file, streamNumber, &opened) != kPdfOk) return kPdfNoMemory;
    // Bounded by count and by bytes: a few huge streams must not all stay.
    size_t bytes = opened->data.size();
    for (const auto& c : caches) bytes += c->data.size();
    while (!caches.empty() && (caches.size() >= limits::kObjStmCacheEntries || bytes > limits::kObjStmCacheBytes)) {
      bytes -= caches.back()->data.size();
      caches.pop_back();
    }
    caches.insert(caches.begin(), std::move(opened));
  }
  std::set<int32_t> visited;  // streams met along /Extends, filled only when one is followed
  for (int hops = 0;; ++hops) {
    const PdfObjStmCache& cache = *caches.front();
    int64_t index = entry.generation;
    if (index >= cache.count || cache.numbers[static_cast<size_t>(index)] != number) {
      // The index the table gave is wrong: look for the number itself.
      const auto it = std::find(cache.numbers.begin(), cache.numbers.end(), number);
      index = it == cache.numbers.end() ? -1 : it - cache.numbers.begin();
    }
    if (index >= 0 && cache.offsets[static_cast<size_t>(index)] >= 0) {
      const char* data = reinterpret_cast<const char*>(cache.data.data());
      const char* cursor = data + cache.offsets[static_cast<size_t>(index)];
      const char* start = nullptr;
      size_t n = 0;
      PdfLexNextToken(&cursor, data + cache.data.size(), &start, &n);
      if (n == 0) return kPdfNoMemory;
      PdfObjRef ref;
      ref.number = number;
      if (!PushCurrent(file, ref, true)) return kPdfNoMemory;
      text->assign(start, n);
      return kPdfOk;
    }
    const int32_t next = cache.extendsNumber;
    if (visited.empty()) visited.insert(streamNumber);
    if (next <= 0 || hops >= limits::kMaxExtendsChain || !visited.insert(next).second) return kPdfNoMemory;
    std::unique_ptr<PdfObjStmCache> extended;
    if (PdfObjStmOpen(file, next, &extended) != kPdfOk) return kPdfNoMemory;
    caches.front() = std::move(extended);
  }
}

uint64_t DecodeBudget(const PdfFile* file) {
  const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(file->input.size(), 0));
  return std::max(limits::kDecodeBudgetFloor, size * limits::kDecodeBudgetFileFactor);
}

}  // namespace

bool PdfFileCanDecode(const PdfFile* file) {
  if (file == nullptr) return false;
  const uint64_t drawn = file->drawDecodes ? file->drawDecodes->Spent() : 0;
  return file->decodedForParsing + drawn < DecodeBudget(file);
}

std::shared_ptr<PdfDrawDecodes> PdfFileDrawDecodes(PdfFile* file) {
  if (file == nullptr || !file->drawDecodes) return nullptr;
  const uint64_t budget = DecodeBudget(file);
  file->drawDecodes->SetLimit(budget - std::min(budget, file->decodedForParsing));
  return file->drawDecodes;
}

bool PdfFileChargeDecode(PdfFile* file, uint64_t bytes) {
  if (!PdfFileCanDecode(file)) return false;
  file->decodedForParsing += bytes;
  return true;
}

int PdfObjLoad(PdfFile* file, int32_t number, std::string* text) {
  if (file == nullptr || text == nullptr || number <= 0) return kPdfNoMemory;
  const PdfXrefEntry entry = PdfXrefGetEntry(file, number);
  if (entry.type != kPdfXrefInUse) return kPdfNoMemory;
  if (entry.streamKind == 2) return LoadFromObjStm(file, number, entry, text);
  if (entry.offset <= 0) return kPdfNoMemory;

  PdfInput& in = file->input;
  const int64_t saved = in.pos;
  in.pos = entry.offset;
  std::string words[3];
  for (std::string& w : words) {
    if (!PdfFileReadToken(in, &w)) {
      in.pos = saved;
      return kPdfNoMemory;
    }
  }
  int64_t foundNumber = 0;
  int64_t foundGeneration = 0;
  // A different number at this offset is not our object (and following it
  // could lead a reader back into itself).
  if (words[2] != "obj" || !PdfParseIntToken(words[0], &foundNumber) || foundNumber != number ||
      !PdfParseIntToken(words[1], &foundGeneration) || foundGeneration < 0 || foundGeneration > 0xFFFF) {
    in.pos = saved;
    return kPdfNoMemory;
  }
  PdfObjRef ref;
  ref.number = number;
  ref.generation = static_cast<int16_t>(static_cast<uint16_t>(foundGeneration));
  ref.offset = entry.offset;
  if (!PushCurrent(file, ref, false, entry.streamKind == kPdfXrefInMemory)) {
    in.pos = saved;
    return kPdfNoMemory;
  }
  if (!PdfFileReadToken(in, text)) {
    PdfObjPop(file);
    in.pos = saved;
    return kPdfNoMemory;
  }
  // Step over the word after the value ("stream", "endobj") and its line, so
  // that a stream's data starts at the position.
  const int64_t afterValue = in.pos;
  std::string word;
  if (PdfFileReadToken(in, &word) && word == "stream") {
    std::string rest;
    PdfFileReadLine(in, &rest, 200);
  } else {
    in.pos = afterValue;
  }
  return kPdfOk;
}

int PdfObjPop(PdfFile* file) {
  if (file == nullptr) return kPdfBadArgument;
  const int status = PdfStackPop(&file->savedIds, &file->current);
  if (status == kPdfOk && !file->savedInObjStm.empty()) {
    file->currentInObjStm = (file->savedInObjStm.back() & 1) != 0;
    file->currentInClear = (file->savedInObjStm.back() & 2) != 0;
    file->savedInObjStm.pop_back();
  }
  return status;
}

int PdfObjReadIndirectInt(PdfFile* file, int32_t number, int32_t* value) {
  if (value == nullptr) return kPdfFileShortRead;
  int64_t wide = 0;
  const int status = PdfObjReadIndirectInt(file, number, &wide);
  *value = static_cast<int32_t>(std::clamp<int64_t>(wide, INT32_MIN, INT32_MAX));
  return status;
}

int PdfObjReadIndirectInt(PdfFile* file, int32_t number, int64_t* value) {
  if (value == nullptr) return kPdfFileShortRead;
  *value = 0;
  if (file == nullptr || number <= 0) return kPdfFileShortRead;
  const int64_t saved = file->input.pos;
  std::string text;
  if (PdfObjLoad(file, number, &text) != kPdfOk) return kPdfFileShortRead;
  PdfObjPop(file);
  file->input.pos = saved;
  if (text.empty() || !((PdfLexClass(text[0]) & (kLexDigit | kLexSign)))) return kPdfFileShortRead;
  const char* p = text.data();
  *value = PdfLexReadInt64(&p, text.data() + text.size());
  return kPdfOk;
}

int PdfStreamReadData(PdfFile* file, int64_t length, std::unique_ptr<uint8_t[]>* data) {
  if (file == nullptr || data == nullptr || length < 0) return kPdfFileShortRead;
  // Never more than the file still holds.
  const int64_t available = std::max<int64_t>(0, file->input.size() - file->input.pos);
  const int64_t want = std::min(length, available);
  const std::string bytes = file->input.Slice(file->input.pos, static_cast<size_t>(want));
  data->reset(new (std::nothrow) uint8_t[bytes.size() + 1]);
  if (!*data) return kPdfFileShortRead;
  std::memcpy(data->get(), bytes.data(), bytes.size());
  (*data)[bytes.size()] = 0;
  file->input.pos += static_cast<int64_t>(bytes.size());
  return static_cast<int64_t>(bytes.size()) == length ? kPdfOk : kPdfFileShortRead;
}

namespace {

constexpr std::string_view kEndStream = "endstream";

bool IsWhite(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0'; }

// "endstream" at offset, after any white space.
bool EndStreamAt(const PdfInput& in, int64_t offset) {
  const std::string window = in.Slice(offset, 32);
  size_t i = 0;
  while (i < window.size() && IsWhite(window[i])) ++i;
  return std::string_view(window).substr(i, kEndStream.size()) == kEndStream;
}

// The offset of the first "endstream" at or after start; -1 when none.
int64_t FindEndStream(const PdfInput& in, int64_t start) {
  constexpr size_t kChunk = 64 * 1024;
  for (int64_t at = start; at < in.size(); at += static_cast<int64_t>(kChunk)) {
    // Chunks overlap by the keyword's length less one, so none is split.
    const std::string chunk = in.Slice(at, kChunk + kEndStream.size() - 1);
    const size_t hit = chunk.find(kEndStream);
    if (hit != std::string::npos) return at + static_cast<int64_t>(hit);
    if (chunk.size() < kChunk) break;
  }
  return -1;
}

}  // namespace

int64_t PdfStreamDataLength(const PdfInput& in, int64_t start, int64_t declared) {
  if (declared >= 0 && declared <= in.size() - start && EndStreamAt(in, start + declared)) return declared;
  int64_t end = FindEndStream(in, start);
  if (end < 0) return declared;
  // The end of line before "endstream" belongs to the keyword, not the data.
  const std::string before = in.Slice(std::max(start, end - 2), static_cast<size_t>(std::min<int64_t>(2, end - start)));
  if (!before.empty() && before.back() == '\n') {
    --end;
    if (before.size() == 2 && before[0] == '\r') --end;
  } else if (!before.empty() && before.back() == '\r') {
    --end;
  }
  return end - start;
}

int PdfObjStmOpen(PdfFile* file, int32_t number, std::unique_ptr<PdfObjStmCache>* out) {
  if (file == nullptr || out == nullptr) return kPdfBadArgument;
  out->reset();
  // An object stream inside an object stream is not allowed, and would recurse.
  if (PdfXrefGetEntry(file, number).streamKind == 2) return kPdfNoMemory;
  // Its dictionary may refer to objects of other object streams, or of itself:
  // each stream opens once at a time, and only a few deep.
  auto& opening = file->objStmOpening;
  if (opening.size() >= limits::kMaxObjStmNesting || std::find(opening.begin(), opening.end(), number) != opening.end()) {
    return kPdfNoMemory;
  }
  opening.push_back(number);
  struct Done {
    std::vector<int32_t>& list;
    ~Done() { list.pop_back(); }
  } done{opening};
  std::string dict;
  if (PdfObjLoad(file, number, &dict) != kPdfOk) return kPdfNoMemory;
  auto cache = std::make_unique<PdfObjStmCache>();
  cache->number = number;
  const char* end = dict.data() + dict.size();
  size_t n = 0;
  const char* nValue = PdfLexFindKeyValue(dict.data(), end, "/N", &n);
  const char* firstValue = PdfLexFindKeyValue(dict.data(), end, "/First", &n);
  if (nValue == nullptr || firstValue == nullptr) {
    PdfObjPop(file);
    return kPdfFileShortRead;
  }
  cache->count = PdfObjReadIntValue(&nValue, end, file);
  cache->first = PdfObjReadIntValue(&firstValue, end, file);
  if (const char* ext = PdfLexFindKeyValue(dict.data(), end, "/Extends", &n)) {
    int16_t generation = 0;
    int32_t third = 0;
    PdfLexReadRef(&ext, end, &cache->extendsNumber, &generation, &third);
    cache->extendsGeneration = generation;
    if (third != 'R') cache->extendsNumber = 0;
  }
  const int read = PdfStreamRead(&cache->stream, dict, file, true);
  PdfObjPop(file);
  if (read != kPdfOk) return read;
  if (cache->count < 0 || cache->count > limits::kMaxObjStmObjects || cache->first < 0) return kPdfFileShortRead;
  // Past the document's decode budget no stream is inflated any more.
  if (!PdfFileCanDecode(file)) return kPdfNoMemory;
  PdfDecoded decoded;
  const int status = PdfFilterDecode(&cache->stream, &decoded);
  PdfFileChargeDecode(file, decoded.size());
  if (decoded.empty()) return status != kPdfOk ? status : kPdfFileShortRead;
  cache->data.assign(decoded.data(), decoded.data() + decoded.size());
  PdfFilterRelease(&cache->stream, &decoded);

  // The pairs (number, offset) before /First; both are checked against the data.
  const char* data = reinterpret_cast<const char*>(cache->data.data());
  const size_t headerEnd = std::min<size_t>(static_cast<size_t>(cache->first), cache->data.size());
  const char* p = data;
  const char* hEnd = data + headerEnd;
  for (int32_t i = 0; i < cache->count; ++i) {
    const char* before = p;
    const int32_t objNumber = PdfLexReadInt(&p, hEnd);
    if (p == before) break;
    before = p;
    const int32_t offset = PdfLexReadInt(&p, hEnd);
    if (p == before) break;
    const int64_t at = int64_t{offset} + cache->first;
    cache->numbers.push_back(objNumber);
    cache->offsets.push_back(offset >= 0 && at < static_cast<int64_t>(cache->data.size()) ? at : -1);
  }
  cache->count = static_cast<int32_t>(cache->numbers.size());  // what the data really holds
  *out = std::move(cache);
  return kPdfOk;
}

}  // namespace folvex
