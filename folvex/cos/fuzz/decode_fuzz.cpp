// The decode chain and the raw decoders over arbitrary bytes, and the
// compressor checked against zlib's inflater on the same bytes.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "folvex/cos/filters/deflate.h"
#include "folvex/cos/filters/filters.h"

using namespace folvex;

// The first four bytes set up the chain and predictor, and the rest is the body for each decoder.
// Decoder results are ignored: only a crash or an abort counts as a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // Header: chain selector, predictor, colours/bpc, columns.
  const uint8_t chain = data[0];
  const uint8_t predictor = data[1];
  const uint8_t layout = data[2];
  const uint8_t columns = data[3];
  std::span<const uint8_t> body(data + 4, size - 4);

  static const char* const kChains[] = {"", " 64", " 2", " 2 64", " 64 64", " 8", "-1", " 4 64"};
  PdfStream stream;
  // The divisor must match the number of chains in the table.
  stream.filterCodes = kChains[chain % 8];
  stream.length = static_cast<int32_t>(body.size());
  stream.data.reset(new uint8_t[body.size() + 1]);
  if (!body.empty()) std::memcpy(stream.data.get(), body.data(), body.size());
  auto parms = std::make_unique<PdfFilterParms>();
  parms->kind = PdfFilterParms::kFlate;
  parms->flate.predictor = predictor % 16;
  // Colours run from 1 to 8 and bits over 1, 2, 4, 8 and 16. A layout of 26 gives 1 + 2 = 3
  // colours and 1 << 3 = 8 bits.
  parms->flate.colors = 1 + (layout & 7);
  parms->flate.bitsPerComponent = 1 << ((layout >> 3) % 5);
  parms->flate.columns = columns;
  stream.parameters.push_back(std::move(parms));
  PdfDecoded decoded;
  PdfFilterDecode(&stream, &decoded);
  PdfFilterRelease(&stream, &decoded);

  std::vector<uint8_t> out;
  PdfFilterAscii85Decode(&out, body);
  PdfFilterAsciiHexDecode(&out, body);
  PdfFilterRunLengthDecode(&out, body, 1 << 16);
  std::vector<uint8_t> copy(body.begin(), body.end());
  // Running the predictor on the bare body reaches it without needing valid deflate data first.
  PdfFilterPredictor(&copy, &stream.parameters[0]->flate, 0);

  // Our deflate output must inflate with zlib to exactly the input.
  std::vector<uint8_t> packed;
  if (PdfDeflateCompressVector(body.data(), body.size(), &packed) != kPdfZOk) std::abort();
  // The spare byte leaves room for output one byte too long, which the length check then catches.
  std::vector<uint8_t> back(body.size() + 1);
  uLongf backLength = back.size();
  if (uncompress(back.data(), &backLength, packed.data(), packed.size()) != Z_OK) std::abort();
  if (backLength != body.size() || std::memcmp(back.data(), body.data(), body.size()) != 0) std::abort();
  return 0;
}
