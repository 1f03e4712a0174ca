/*
 * Wraps the fax or LZW data of a PDF image in a little-endian TIFF file without decoding that last
 * filter. PdfImageWriteTiff first turns filter parameters, colour space and /Decode into TIFF
 * fields and returns early for what they cannot express, so a refusal comes before any output. It
 * then undoes the first of two filters, fixes the offsets, builds the whole file in memory and
 * hands it over in one write. PdfImageDecodeForExport uses the same undoing step but gives the
 * bytes to its caller.
 */
#include "folvex/cos/image/image_tiff.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/file/file_input.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/image/image_limits.h"
#include "folvex/cos/status.h"
#include "platform/file_io.h"

namespace folvex {

namespace {

// These numbers go into the file as they stand, so they must remain TIFF's own type codes.
enum TiffType : uint16_t { kShort = 3, kLong = 4, kRational = 5 };

// One directory entry. It takes 12 bytes in the file, a size the offset arithmetic in
// PdfImageWriteTiff relies on.
struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint32_t value;  // the value itself, or where the values lie
};

// Low byte first whatever the host's order, to match the "II" mark at the start of the file.
void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

void Put32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Pixels an inch for a side of the given samples drawn over scale points.
uint32_t Resolution(int32_t samples, double scale) {
  // The negated comparison also catches NaN, so a collapsed placement gives 72 instead of a
  // division by zero.
  if (!(scale > 0.0) || !std::isfinite(scale)) return 72;
  const double r = samples / scale * 72.0;
  if (!(r >= 1.0)) return 1;
  return r > 2147483647.0 ? 2147483647u : static_cast<uint32_t>(r);
}

// Undoes the first filter of a two-filter chain, for data that the TIFF file
// holds still encoded with the second.
int UndoFirstFilter(const PdfStream& stream, int32_t code, uint32_t rows, std::vector<uint8_t>* out) {
  const std::span<const uint8_t> raw = PdfStreamBytes(stream);
  const size_t cap = static_cast<size_t>(limits::kMaxImageBytes);
  switch (code) {
    case kPdfFilterAsciiHex:
      PdfFilterAsciiHexDecode(out, raw);
      return kPdfOk;
    case kPdfFilterAscii85:
      return PdfFilterAscii85DecodeImage(out, cap, raw);
    case kPdfFilterRunLength:
      PdfFilterRunLengthDecode(out, raw, cap);
      return kPdfOk;
    case kPdfFilterFlate: {
      const int r = PdfInflate(raw, true, out);
      if (r != kPdfOk) return r;
      // Index 0 because the predictor belongs to the filter being undone; the last filter's
      // parameters stay untouched for the TIFF tags.
      if (!stream.parameters.empty() && stream.parameters[0] && stream.parameters[0]->kind == PdfFilterParms::kFlate)
        PdfFilterPredictor(out, &stream.parameters[0]->flate, rows);
      return kPdfOk;
    }
    case kPdfFilterLzwCode:
      return kPdfFilterLzw;
    default:
      return kPdfFilterUnknown;
  }
}

}  // namespace

int PdfImageDecodeForExport(const PdfImage& image, std::vector<uint8_t>* out) {
  out->clear();
  std::vector<int32_t> codes;
  if (!image.stream || !PdfFilterParseCodes(image.stream->filterCodes, &codes) || codes.empty())
    return kPdfFilterUnknown;
  try {
    // A negative height would become a huge row count in the unsigned cast, so it counts as 0.
    return UndoFirstFilter(*image.stream, codes[0], static_cast<uint32_t>(std::max(image.height, 0)), out);
  } catch (const std::bad_alloc&) {
    out->clear();
    return -108;
  }
}

int PdfImageWriteTiff(const PdfImage* image, const std::string& path, const float matrix[6]) {
  if (!image || !image->stream || !matrix || path.empty()) return kPdfBadArgument;
  const PdfStream& stream = *image->stream;
  std::vector<int32_t> codes;
  if (!PdfFilterParseCodes(stream.filterCodes, &codes)) return kPdfOk;  // unknown filters: nothing to export
  // Tested before the last filter is looked at, so a chain of three is an error whatever it ends
  // in.
  if (codes.size() > 2) return kPdfTiffTooManyFilters;
  if (codes.empty() || (codes.back() != kPdfFilterCcitt && codes.back() != kPdfFilterLzwCode)) return kPdfOk;
  if (image->width <= 0 || image->height <= 0 || image->width > limits::kMaxImageSide ||
      image->height > limits::kMaxImageSide)
    return kPdfBadArgument;
  const size_t last = codes.size() - 1;
  // Parameters share the index of their filter. A short list or an empty slot gives null, which
  // the fax branch refuses and the LZW branch takes as no predictor and early change.
  const PdfFilterParms* parms =
      last < stream.parameters.size() && stream.parameters[last] ? stream.parameters[last].get() : nullptr;
  const bool inverted = !image->decode.empty() && image->decode[0] == 1.0f;  // /Decode [1 0 ...]

  uint16_t compression, photometric, samples = 1, bits = 1, predictor = 0;
  if (codes.back() == kPdfFilterCcitt) {
    if (!parms || parms->kind != PdfFilterParms::kCcitt || parms->ccitt.kPresent != 1 || parms->ccitt.k > 0)
      return kPdfTiffBadFaxParms;
    // TIFF has no flag for rows that start on byte boundaries in Group 4 or
    // for byte-aligned Group 3 rows without end-of-line codes.
    if (parms->ccitt.encodedByteAlign == 1) return kPdfTiffUnrepresentable;
    compression = parms->ccitt.k < 0 ? 4 : 3;
    // Fax codes describe white and black runs; how they appear depends on
    // /BlackIs1 and on an inverted /Decode.
    photometric = parms->ccitt.blackIs1 == 1 ? 0 : 1;
    // With neither setting the value starts at 1 and turns to 0, white is zero. /BlackIs1 or an
    // inverted /Decode alone gives 1, and both together give 0 again.
    if (!inverted) photometric = photometric ? 0 : 1;
  } else {
    compression = 5;
    const PdfFlateParms* lzw = parms && (parms->kind == PdfFilterParms::kLzw || parms->kind == PdfFilterParms::kFlate)
                                   ? &parms->flate
                                   : nullptr;
    // TIFF's LZW always switches code width one code early.
    if (lzw && lzw->earlyChange == 0) return kPdfTiffUnrepresentable;
    const int32_t bpc = image->bitsPerComponent;
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) return kPdfTiffUnrepresentable;
    bits = static_cast<uint16_t>(bpc);
    if (bpc == 1) {
      photometric = inverted ? 0 : 1;  // sample 0 is black unless /Decode turns it round
    } else {
      const int32_t family = image->colorSpace ? image->colorSpace->family : kPdfCsNone;
      if (family == kPdfCsDeviceGray) {
        photometric = inverted ? 0 : 1;
      } else if (family == kPdfCsDeviceRGB || family == kPdfCsDeviceCMYK) {
        // Photometric 0 and 1 can express inversion for gray only; there is no such pair for RGB
        // or CMYK.
        if (inverted) return kPdfTiffUnrepresentable;
        photometric = family == kPdfCsDeviceRGB ? 2 : 5;
        samples = family == kPdfCsDeviceRGB ? 3 : 4;
      } else {
        return kPdfTiffBadColorSpace;
      }
    }
    if (lzw && lzw->predictor >= 2) {
      // Horizontal differencing is TIFF predictor 2; PNG row tags have no TIFF form.
      if (lzw->predictor != 2 || (bpc != 8 && bpc != 16)) return kPdfTiffUnrepresentable;
      predictor = 2;
    }
  }

  try {
    // Declared outside the branch below because data may point into it until the bytes are
    // appended to the file.
    std::vector<uint8_t> decoded;
    std::span<const uint8_t> data = PdfStreamBytes(stream);
    if (codes.size() == 2) {
      if (const int r = UndoFirstFilter(stream, codes[0], static_cast<uint32_t>(image->height), &decoded);
          r != kPdfOk)
        return r;
      data = decoded;
    }
    // Offsets and lengths are 32 bits wide; the 4096 leaves room for the header and directory in
    // front of the data.
    if (data.size() > UINT32_MAX - 4096) return kPdfTiffUnrepresentable;

    // The lengths of the matrix's two column vectors are the drawn sides, so a rotated image keeps
    // its resolution.
    const double sx = std::hypot(static_cast<double>(matrix[0]), static_cast<double>(matrix[1]));
    const double sy = std::hypot(static_cast<double>(matrix[2]), static_cast<double>(matrix[3]));
    const uint16_t entryCount = predictor ? 14 : 13;
    // With 13 entries this is 8 + 2 + 156 + 4 = 170, which puts the resolutions at 170 and 178 and
    // gray data at 186. A predictor entry moves all of them by 12.
    const uint32_t ifdEnd = 8 + 2 + 12u * entryCount + 4;
    const uint32_t xRes = ifdEnd, yRes = ifdEnd + 8;
    uint32_t next = yRes + 8;
    uint32_t bitsValue = bits;
    // Three samples need 6 bytes and four need 8, but an entry's value field holds 4. The entry
    // then carries the offset, and the data starts after the values.
    if (samples > 2) {  // the BitsPerSample values do not fit the entry
      bitsValue = next;
      next += 2u * samples;
    }
    const uint32_t dataOffset = next;
    const std::vector<Entry> entries = [&] {
      // TIFF wants the entries in ascending tag order, which is why the predictor, 317, is
      // appended last. RowsPerStrip equals the height, so one strip holds everything.
      std::vector<Entry> e = {
          {254, kLong, 1, 0},
          {256, kLong, 1, static_cast<uint32_t>(image->width)},
          {257, kLong, 1, static_cast<uint32_t>(image->height)},
          {258, kShort, samples, samples == 2 ? (uint32_t{bits} | (uint32_t{bits} << 16)) : bitsValue},
          {259, kShort, 1, compression},
          {262, kShort, 1, photometric},
          {273, kLong, 1, dataOffset},
          {277, kShort, 1, samples},
          {278, kLong, 1, static_cast<uint32_t>(image->height)},
          {279, kLong, 1, static_cast<uint32_t>(data.size())},
          {282, kRational, 1, xRes},
          {283, kRational, 1, yRes},
          {296, kShort, 1, 2},
      };
      if (predictor) e.push_back({317, kShort, 1, predictor});
      return e;
    }();

    std::string file;
    file.reserve(dataOffset + data.size());
    file += "II";
    Put16(&file, 42);
    Put32(&file, 8);
    Put16(&file, entryCount);
    for (const Entry& e : entries) {
      Put16(&file, e.tag);
      Put16(&file, e.type);
      Put32(&file, e.count);
      Put32(&file, e.value);
    }
    // A zero offset ends the list of directories.
    Put32(&file, 0);
    // From here on the write order must follow xRes, yRes, bitsValue and dataOffset, since nothing
    // checks the offsets against the bytes.
    Put32(&file, Resolution(image->width, sx));
    Put32(&file, 1);
    Put32(&file, Resolution(image->height, sy));
    Put32(&file, 1);
    if (samples > 2)
      for (uint16_t i = 0; i < samples; ++i) Put16(&file, bits);
    file.append(reinterpret_cast<const char*>(data.data()), data.size());

    // Cleared so that an error left over from an earlier call is not reported for this write.
    errno = 0;
    if (!vd::platform::WriteFileAtomically(path, file)) {
      const int code = errno ? PdfErrnoToCode(errno) : -100;
      // A failed write must never return 0 or above, so such a code is replaced by -100.
      return code < 0 ? code : -100;
    }
    return kPdfOk;
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

}  // namespace folvex
