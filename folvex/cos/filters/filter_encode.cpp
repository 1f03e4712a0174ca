// Decoding a stream's data in place for editing, and encoding it again with
// the same filters. A step that fails leaves the data as it was.
#include <cstring>
#include <new>

#include "folvex/cos/filters/deflate.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

void Replace(PdfStream* stream, const uint8_t* bytes, size_t size) {
  std::unique_ptr<uint8_t[]> data(new uint8_t[size + 1]);
  if (size) std::memcpy(data.get(), bytes, size);
  data[size] = 0;
  stream->data = std::move(data);
  stream->length = static_cast<int32_t>(size);
}

}  // namespace

int PdfStreamDecodeInPlace(PdfStream* stream) {
  if (stream == nullptr) return kPdfBadArgument;
  if (!stream->data) return kPdfOk;
  PdfDecoded decoded;
  const int status = PdfFilterDecode(stream, &decoded);
  if (status != kPdfOk || decoded.IsStreamData()) return status;  // the data stays as it was
  if (decoded.size() > static_cast<size_t>(INT32_MAX)) return kPdfNoMemory;
  try {
    Replace(stream, decoded.data(), decoded.size());
  } catch (const std::bad_alloc&) {
    return kPdfNoMemory;
  }
  // Predictors were undone: the data no longer carries them.
  for (auto& p : stream->parameters) {
    if (p && (p->kind == PdfFilterParms::kFlate || p->kind == PdfFilterParms::kLzw)) p->flate.predictor = -1;
  }
  return kPdfOk;
}

int PdfStreamFlateEncode(PdfStream* stream) {
  if (stream == nullptr) return kPdfBadArgument;
  std::vector<uint8_t> packed;
  const size_t length = stream->data ? static_cast<size_t>(std::max<int32_t>(stream->length, 0)) : 0;
  if (PdfDeflateCompressVector(stream->data.get(), length, &packed) != kPdfZOk) return 1;
  try {
    Replace(stream, packed.data(), packed.size());
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return kPdfOk;
}

int PdfStreamAscii85Encode(PdfStream* stream) {
  if (stream == nullptr) return kPdfBadArgument;
  const size_t length = stream->data ? static_cast<size_t>(std::max<int32_t>(stream->length, 0)) : 0;
  try {
    std::string text;
    PdfFilterAscii85Encode(&text, std::span<const uint8_t>(stream->data.get(), length));
    Replace(stream, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return kPdfOk;
}

int PdfStreamEncodeInPlace(PdfStream* stream) {
  if (stream == nullptr) return kPdfBadArgument;
  std::vector<int32_t> codes;
  if (!PdfFilterParseCodes(stream->filterCodes, &codes)) return kPdfFilterUnknown;
  // The last filter of the chain was the first to decode: encode from the right.
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
    int status = kPdfOk;
    if (*it == kPdfFilterFlate) {
      status = PdfStreamFlateEncode(stream);
    } else if (*it == kPdfFilterAscii85) {
      status = PdfStreamAscii85Encode(stream);
    } else {
      status = kPdfFilterUnknown;  // nothing else is written by the engine
    }
    if (status != kPdfOk) return status;
  }
  return kPdfOk;
}

}  // namespace folvex
