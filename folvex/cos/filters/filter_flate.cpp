// Inflating through the system zlib. Output goes into one block of four times
// the input; while the block comes back full the data may go on, so the block
// grows to twice its size (up to the decoding cap) and inflation resumes.
#include <zlib.h>

#include <algorithm>
#include <new>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/filters/filters.h"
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

}  // namespace

int PdfInflate(std::span<const uint8_t> input, bool refuseAtCap, std::vector<uint8_t>* out) {
  return PdfInflate(input, refuseAtCap, out, limits::kMaxInflateOutput);
}

int PdfInflate(std::span<const uint8_t> input, bool refuseAtCap, std::vector<uint8_t>* out, uint64_t cap) {
  if (out == nullptr) return kPdfBadArgument;
  out->clear();
  cap = std::clamp<uint64_t>(cap, 1, limits::kMaxInflateOutput);
  uint64_t factor = limits::kInflateStartFactor;
  uint64_t block = std::min<uint64_t>(factor * input.size() + 1, cap);
  Inflater inflater;
  if (!inflater.ok()) return kPdfNoMemory;
  z_stream* z = inflater.get();
  size_t inPos = 0;
  size_t outPos = 0;
  try {
    out->resize(static_cast<size_t>(block));
    while (true) {
      // zlib counts in uInt: feed and drain in pieces of at most 4 GiB.
      const size_t inChunk = std::min<size_t>(input.size() - inPos, UINT32_MAX);
      const size_t outChunk = std::min<size_t>(out->size() - outPos, UINT32_MAX);
      z->next_in = const_cast<Bytef*>(input.data() + inPos);
      z->avail_in = static_cast<uInt>(inChunk);
      z->next_out = out->data() + outPos;
      z->avail_out = static_cast<uInt>(outChunk);
      const int rc = inflate(z, Z_NO_FLUSH);
      inPos += inChunk - z->avail_in;
      outPos += outChunk - z->avail_out;
      if (rc == Z_STREAM_END) break;
      if (rc == Z_MEM_ERROR) {
        out->clear();
        return kPdfNoMemory;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) {
        out->resize(outPos);
        return kPdfFilterDamaged;
      }
      if (outPos == out->size()) {
        // The block is full and the data may go on: twice the block, up to
        // the cap. Inflation resumes where it stopped.
        if (block >= cap) {
          if (refuseAtCap) {
            out->clear();
            return kPdfNoMemory;
          }
          return kPdfOk;
        }
        factor *= 2;
        block = std::min<uint64_t>(factor * input.size() + 1, cap);
        out->resize(static_cast<size_t>(block));
        continue;
      }
      if (inPos == input.size()) {
        // Input used up before the end of the data: truncated.
        out->resize(outPos);
        return kPdfFilterDamaged;
      }
    }
  } catch (const std::bad_alloc&) {
    out->clear();
    return kPdfNoMemory;
  }
  out->resize(outPos);
  return kPdfOk;
}

}  // namespace folvex
