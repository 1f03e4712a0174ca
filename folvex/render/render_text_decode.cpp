// Text decoding of a stream: each filter's output is the next one's input;
// a damaged step keeps what it decoded and the status says so.
#include "folvex/render/render_text_decode.h"

#include <mutex>
#include <new>
#include <vector>

#include "folvex/cos/filters/filters.h"
#include "folvex/cos/image/image_records.h"
#include "folvex/cos/status.h"

namespace folvex {

int PdfFilterDecodeText(const PdfStream* stream, std::string* out, uint64_t cap) {
  if (out == nullptr) return kPdfBadArgument;
  out->clear();
  if (stream == nullptr) return kPdfBadArgument;
  std::lock_guard<std::mutex> hold(PdfDecodeLock());
  if (stream->filterCodes == kPdfFilterCodesUnknown) return kPdfFilterUnknown;
  std::vector<int32_t> codes;
  if (!PdfFilterParseCodes(stream->filterCodes, &codes)) return kPdfFilterUnknown;
  for (const int32_t code : codes) {
    if (code == kPdfFilterLzwCode) return kPdfFilterLzw;
    if (code != kPdfFilterFlate && code != kPdfFilterAscii85) return kPdfTextFilterUnsupported;
  }
  const std::span<const uint8_t> raw = PdfStreamBytes(*stream);
  int status = kPdfOk;
  try {
    std::vector<uint8_t> data(raw.begin(), raw.end());
    for (const int32_t code : codes) {
      std::vector<uint8_t> next;
      int step = kPdfOk;
      if (code == kPdfFilterFlate) {
        // Streaming inflate: the output grows as it comes, never re-inflated.
        // One byte past the cap tells a text that reaches it from one that
        // would go on (cut below).
        step = PdfInflate(data, false, &next, cap + 1);
      } else {
        step = PdfFilterAscii85Decode(&next, data);
      }
      if (status == kPdfOk) status = step;
      data = std::move(next);
    }
    if (data.size() > cap) {
      data.resize(static_cast<size_t>(cap));
      if (status == kPdfOk) status = kPdfNoMemory;
    }
    out->assign(data.begin(), data.end());
  } catch (const std::bad_alloc&) {
    out->clear();
    return kPdfNoMemory;
  }
  return status;
}

}  // namespace folvex
