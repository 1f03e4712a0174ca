// The streams decoded again each time a font is read or drawn (embedded
// CMaps and ToUnicode streams read with a font, embedded font programs,
// CIDToGIDMap streams), charged to the document's decode budget the first
// time each object is decoded. The file and every font read from it share
// one record: drawing threads charge it safely, and a font outlives a save
// that replaces the file. A normal document thus pays once per object
// however often its pages are read again or drawn, while an object whose
// decoding failed, or was refused once the budget was spent, is not
// decoded again. A stream without an object number has nothing to be
// remembered by and is charged each time.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace folvex {

class PdfDrawDecodes {
 public:
  // Whether object number may be decoded: yes when it decoded before, no
  // when it failed or was refused before; a new one while the budget lasts
  // (a refusal is remembered).
  bool MayDecode(int32_t number);
  // Records a decoding of object number: its bytes are charged the first
  // time; failed keeps it from being decoded again.
  void Decoded(int32_t number, uint64_t bytes, bool failed);
  // Bytes charged so far.
  uint64_t Spent() const { return spent_.load(std::memory_order_relaxed); }
  // What may be spent in all (the budget less what parsing spent).
  void SetLimit(uint64_t limit) { limit_.store(limit, std::memory_order_relaxed); }

 private:
  std::mutex lock_;
  std::unordered_map<int32_t, bool> decoded_;  // object number -> decoded well
  std::atomic<uint64_t> spent_{0};
  std::atomic<uint64_t> limit_{0};
};

// What one decoding gave: its status, the bytes it produced and whether it
// failed (so that it is not tried again).
struct PdfDrawDecodeResult {
  int status = 0;
  uint64_t bytes = 0;
  bool failed = false;
};

// Runs decode() for object number under record (none: decodes as is);
// refused is returned without decoding when the record says no.
template <typename Decode>
int PdfDrawDecode(PdfDrawDecodes* record, int32_t number, int refused, Decode decode) {
  if (record == nullptr) return decode().status;
  if (!record->MayDecode(number)) return refused;
  const PdfDrawDecodeResult result = decode();
  record->Decoded(number, result.bytes, result.failed);
  return result.status;
}

}  // namespace folvex
