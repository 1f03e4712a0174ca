// Inflating through the system zlib. The whole input goes through one call
// into one block; a block that comes back full means the data may go on, so
// the inflation is run again into a block twice the size.
#include <zlib.h>

#include <algorithm>
#include <new>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/filters.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

class Inflater {
 public:
  Inflater() { ok_ = inflateInit(&z_) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&z_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  bool ok() const { return ok_; }
  z_stream* get() { return &z_; }

 private:
  z_stream z_{};
  bool ok_ = false;
};

enum class Outcome { kDone, kBlockFull, kDamaged, kNoMemory };

// One run into a block of `block` bytes; out is resized to what was produced.
Outcome InflateOnce(std::span<const uint8_t> input, uint64_t block, std::vector<uint8_t>* out) {
  try {
    out->assign(static_cast<size_t>(block), 0);
  } catch (const std::bad_alloc&) {
    return Outcome::kNoMemory;
  }
  Inflater inflater;
  if (!inflater.ok()) return Outcome::kNoMemory;
  z_stream* z = inflater.get();
  // zlib counts in uInt: feed and drain in pieces so that sizes above 4 GiB
  // could never wrap (the caps keep us far below that anyway).
  size_t inPos = 0;
  size_t outPos = 0;
  int rc = Z_OK;
  while (true) {
    const size_t inChunk = std::min<size_t>(input.size() - inPos, UINT32_MAX);
    const size_t outChunk = std::min<size_t>(out->size() - outPos, UINT32_MAX);
    z->next_in = const_cast<Bytef*>(input.data() + inPos);
    z->avail_in = static_cast<uInt>(inChunk);
    z->next_out = out->data() + outPos;
    z->avail_out = static_cast<uInt>(outChunk);
    rc = inflate(z, Z_NO_FLUSH);
    inPos += inChunk - z->avail_in;
    outPos += outChunk - z->avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_MEM_ERROR) return Outcome::kNoMemory;
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      out->resize(outPos);
      return Outcome::kDamaged;
    }
    if (outPos == out->size()) {
      out->resize(outPos);
      return Outcome::kBlockFull;
    }
    if (inPos == input.size()) {
      // Input used up before the end of the data: truncated.
      out->resize(outPos);
      return Outcome::kDamaged;
    }
  }
  out->resize(outPos);
  return Outcome::kDone;
}

}  // namespace

int PdfInflate(std::span<const uint8_t> input, bool refuseAtCap, std::vector<uint8_t>* out) {
  if (out == nullptr) return kPdfBadArgument;
  out->clear();
  const uint64_t cap = limits::kMaxInflateOutput;
  for (uint64_t factor = limits::kInflateStartFactor;; factor *= 2) {
    const uint64_t block = std::min<uint64_t>(factor * input.size() + 1, cap);
    const Outcome outcome = InflateOnce(input, block, out);
    switch (outcome) {
      case Outcome::kDone: return kPdfOk;
      case Outcome::kDamaged: return kPdfFilterDamaged;
      case Outcome::kNoMemory:
        out->clear();
        return kPdfNoMemory;
      case Outcome::kBlockFull:
        if (block < cap) continue;
        if (refuseAtCap) {
          out->clear();
          return kPdfNoMemory;
        }
        return kPdfOk;
    }
  }
}

}  // namespace folvex
