// The automatic pipe: which kit filters turn what the scanner delivers into
// the format a list of (tag, value) pairs describes. The answer is a pipe
// string of kit filter names in the order they must run, and their number.
//
// Rules, from the scanner's current 258/277/262/259 to the wanted ones:
//   - wanted compression 6 or 7 (JPEG) from uncompressed output: "RAS2JPG"
//     (",7" for 7), after "BGR2RGB" when the scanner delivers blue-green-red;
//   - wanted compression 4 (Group 4) from 1-bit output: "RAS2RUN|RUN2G4";
//   - grey or bilevel of the other polarity (262 0 against 1): "PIXINV";
//   - colour in the other order (262 2 against 120): "BGR2RGB".
#include <cstring>
#include <string>
#include <vector>

#include "imagingkit/driver_registry.h"

namespace {

constexpr int32_t kMaxListPairs = 64;

}  // namespace

pix_status PixAutoPipeInit() { return PIX_OK; }
pix_status PixAutoPipeDone() { return PIX_OK; }

pix_status PixAutoPipeIsis(const PixDrvHandle* scanner, const int32_t* list, char* pipe, size_t size) {
  using namespace vd::pixkit;
  PixFilter* f = FilterOf(scanner);
  if (!f) return PIX_ERR_HANDLE;
  if (!list || !pipe || size == 0) return PIX_ERR_PARAM;
  const int32_t pairs = list[0];
  if (pairs < 0 || pairs > kMaxListPairs) return PIX_ERR_PARAM;

  const TagStore& tags = f->Tags();
  const auto current = [&](uint16_t tag, intptr_t fallback) {
    intptr_t v = fallback;
    tags.GetLong(tag, 0, v);
    return v;
  };
  const intptr_t bits = current(TAG_BITSPERSAMPLE, 1), samples = current(TAG_SAMPLESPERPIXEL, 1);
  const intptr_t photometric = current(TAG_PHOTOMETRICINTERPRETATION, bits == 1 ? 0 : 1);
  const intptr_t compression = current(TAG_COMPRESSION, PIX_COMPRESSION_NONE);

  intptr_t want_compression = compression, want_photometric = -1;
  for (int32_t i = 0; i < pairs; ++i) {
    const int32_t tag = list[1 + 2 * i], value = list[2 + 2 * i];
    if (tag == TAG_COMPRESSION) want_compression = value;
    if (tag == TAG_PHOTOMETRICINTERPRETATION) want_photometric = value;
  }

  std::vector<std::string> stages;
  const bool raw = compression == PIX_COMPRESSION_NONE || compression == PIX_COMPRESSION_RAW;
  const bool colour = samples == 3 && bits == 8;
  const bool single = samples == 1 && (bits == 1 || bits == 8);
  const bool jpeg_wanted = want_compression == PIX_COMPRESSION_JPEG || want_compression == PIX_COMPRESSION_JPEG_TIFF;
  if (raw) {
    if (single && want_photometric >= 0 && want_photometric <= 1 && want_photometric != photometric && !jpeg_wanted)
      stages.push_back("PIXINV");
    if (colour && photometric == PIX_PHOTOMETRIC_BGR &&
        (jpeg_wanted || want_photometric == PIX_PHOTOMETRIC_RGB))
      stages.push_back("BGR2RGB");
    if (colour && photometric == PIX_PHOTOMETRIC_RGB && want_photometric == PIX_PHOTOMETRIC_BGR && !jpeg_wanted)
      stages.push_back("BGR2RGB");
    if (jpeg_wanted) stages.push_back(want_compression == PIX_COMPRESSION_JPEG_TIFF ? "RAS2JPG,7" : "RAS2JPG");
    if (want_compression == PIX_COMPRESSION_CCITT_G4 && bits == 1 && samples == 1) {
      stages.push_back("RAS2RUN");
      stages.push_back("RUN2G4");
    }
  }
  std::string text;
  for (const std::string& s : stages) text += (text.empty() ? "" : "|") + s;
  if (text.size() + 1 > size) return PIX_ERR_BUFFER;
  std::memcpy(pipe, text.c_str(), text.size() + 1);
  return static_cast<pix_status>(stages.size());
}
