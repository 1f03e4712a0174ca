// Fuzz target: any bytes as a /DCTDecode stream, through every decode entry.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "folvex/codecs/dct_bridge.h"
#include "folvex/codecs/tarn_jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> info, bits;
  folvex::PdfImageDctToDeviceDib(&info, &bits, data, static_cast<int64_t>(size));
  for (int scale = 0; scale < 3; ++scale)
    folvex::PdfImageDctToDibScaled(&info, &bits, data, static_cast<int64_t>(size), scale);
  return 0;
}
