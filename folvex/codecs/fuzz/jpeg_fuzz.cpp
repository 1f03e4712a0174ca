// Fuzz target: any bytes as a /DCTDecode stream, through every decode entry.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "folvex/codecs/dct_bridge.h"
#include "folvex/codecs/tarn_jpeg.h"

// Larger frames are valid input but only cost time here: each input is
// decoded four times, and frames of millions of pixels spent most of the
// run filling coefficient buffers.
constexpr int64_t kMaxFuzzPixels = 1 << 18;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  folvex::TarnJpegHandle* h = nullptr;
  if (folvex::TarnJpegOpen(data, static_cast<int64_t>(size), 0, &h) == folvex::kTarnOk) {
    int32_t w = 0, ht = 0;
    folvex::TarnJpegGetImageSize(h, &w, &ht);
    folvex::TarnJpegClose(h);
    if (int64_t{w} * ht > kMaxFuzzPixels) return 0;
  }
  std::vector<uint8_t> info, bits;
  folvex::PdfImageDctToDeviceDib(&info, &bits, data, static_cast<int64_t>(size));
  for (int scale = 0; scale < 3; ++scale)
    folvex::PdfImageDctToDibScaled(&info, &bits, data, static_cast<int64_t>(size), scale);
  return 0;
}
