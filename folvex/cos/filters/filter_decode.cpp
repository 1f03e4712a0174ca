// The decode chain: the filters of a stream applied from first to last, each
// step's output the next step's input.
#include <charconv>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/status.h"

namespace folvex {

// Runs a stream's bytes through its chain of filter codes and leaves the result in a PdfDecoded.
// PdfFilterDecode parses the code text, turns away LZW and overlong chains before any step runs,
// then feeds each step's output to the next. Without codes the result only borrows the stream's
// bytes, so they must outlive it; after a full chain it owns its block. The lock is held for the
// whole decode and is not recursive, so a thread that already holds it must not call
// PdfFilterDecode.
std::mutex& PdfDecodeLock() {
  static std::mutex lock;
  return lock;
}

// An empty text gives true and an empty list, which PdfFilterDecode takes as "no filters". Zero,
// negative and overflowing numbers fail, and codes read before the failure stay in out.
bool PdfFilterParseCodes(std::string_view codes, std::vector<int32_t>* out) {
  out->clear();
  size_t i = 0;
  while (i < codes.size()) {
    if (codes[i] == ' ') {
      ++i;
      continue;
    }
    int32_t code = 0;
    const auto [ptr, ec] = std::from_chars(codes.data() + i, codes.data() + codes.size(), code);
    if (ec != std::errc() || code <= 0) return false;
    out->push_back(code);
    i = static_cast<size_t>(ptr - codes.data());
  }
  return true;
}

int PdfFilterCodeValue(const char* codes) {
  if (codes == nullptr) return 0;
  std::vector<int32_t> list;
  if (!PdfFilterParseCodes(codes, &list) || list.size() != 1) return 0;
  switch (list[0]) {
    case 1: case 2: case 4: case 8: case 16: case 32: case 64: return list[0];
    default: return 0;
  }
}

namespace {

// Parameters are matched to filters by position, so index is the step in the chain. Null means
// there is nothing to undo, and PdfFilterPredictor accepts it.
const PdfFlateParms* FlateParmsAt(const PdfStream& stream, size_t index) {
  if (index >= stream.parameters.size() || !stream.parameters[index]) return nullptr;
  const PdfFilterParms& p = *stream.parameters[index];
  return p.kind == PdfFilterParms::kFlate ? &p.flate : nullptr;
}

}  // namespace

int PdfFilterDecode(const PdfStream* stream, PdfDecoded* out) {
  if (out == nullptr) return kPdfBadArgument;
  std::lock_guard<std::mutex> hold(PdfDecodeLock());
  out->Clear();
  if (stream == nullptr) return kPdfOk;
  if (stream->filterCodes == kPdfFilterCodesUnknown) return kPdfFilterUnknown;
  std::vector<int32_t> codes;
  if (!PdfFilterParseCodes(stream->filterCodes, &codes)) return kPdfFilterUnknown;
  for (const int32_t c : codes) {
    if (c == kPdfFilterLzwCode) return kPdfFilterLzw;
  }
  // A negative length, or a stream without data, counts as zero bytes; cast directly, -1 would
  // become a huge size.
  const size_t length = stream->data ? static_cast<size_t>(std::max<int32_t>(stream->length, 0)) : 0;
  if (codes.empty()) {
    out->Borrow(stream->data.get(), length);
    return kPdfOk;
  }
  if (codes.size() > limits::kMaxFilterChain) return kPdfFilterChainTooLong;

  std::vector<uint8_t> current;
  std::span<const uint8_t> input(stream->data.get(), length);
  int status = kPdfOk;
  for (size_t step = 0; step < codes.size(); ++step) {
    std::vector<uint8_t> next;
    int stepStatus = kPdfOk;
    if (codes[step] == kPdfFilterFlate) {
      // Only a lone Flate filter refuses output at the cap; in a longer chain the output is cut
      // there and goes on to the next step.
      stepStatus = PdfInflate(input, codes.size() == 1, &next);
      if (stepStatus == kPdfNoMemory) return stepStatus;
      PdfFilterPredictor(&next, FlateParmsAt(*stream, step), 0);
    } else if (codes[step] == kPdfFilterAscii85) {
      stepStatus = PdfFilterAscii85Decode(&next, input);
    } else {
      // Other filters are decoded by the image path, not here.
      return kPdfOk;
    }
    // Damage in one step is reported, and what it produced goes on.
    if (stepStatus != kPdfOk && status == kPdfOk) status = stepStatus;
    // Only now may the old block go: input was still viewing it while the step ran. The view must
    // then be set to the new block.
    current = std::move(next);
    input = std::span<const uint8_t>(current);
  }
  out->Own(std::move(current));
  return status;
}

void PdfFilterRelease(const PdfStream* stream, PdfDecoded* decoded) {
  if (stream == nullptr || decoded == nullptr) return;
  decoded->Clear();
}

}  // namespace folvex
