// The image, colour-space and function records the decoding, colour and
// function code reads. The readers that fill them from a file belong to the
// resource layer; here they are only as wide as these readers need.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/filters/pdf_stream.h"
#include "folvex/cos/syntax/values.h"

namespace folvex {

// Colour-space family codes.
enum PdfColorFamily : int32_t {
  kPdfCsNone = 0,
  kPdfCsDeviceGray = 1,
  kPdfCsDeviceRGB = 2,
  kPdfCsDeviceCMYK = 3,
  kPdfCsCalGray = 4,
  kPdfCsCalRGB = 5,
  kPdfCsLab = 6,
  kPdfCsICCBased = 7,
  kPdfCsSeparation = 8,
  kPdfCsDeviceN = 9,
  kPdfCsIndexed = 10,
  kPdfCsPattern = 11,
};

// Function kinds (the /FunctionType read, plus one; 0 none).
enum PdfFunctionKind : int32_t {
  kPdfFuncNone = 0,
  kPdfFuncSampled = 1,
  kPdfFuncExponential = 2,
  kPdfFuncStitching = 3,
  kPdfFuncPostScript = 4,
};

// One function: which entries mean something depends on the kind. Arrays are
// empty when the key was absent.
// A function's sample or program stream as decoded the first time it was
// evaluated, for the record's later evaluations (a shading evaluates its
// functions thousands of times). Shared by the threads drawing with it.
class PdfFunctionStreamCache {
 public:
  // The decoded bytes of stream, decoded by decode on the first call for
  // that stream; null when decoding failed.
  template <typename Decode>
  std::shared_ptr<const std::vector<uint8_t>> Get(const PdfStream* stream, Decode&& decode) {
    std::lock_guard hold(lock_);
    if (stream != source_) {
      source_ = stream;
      bytes_ = decode();
    }
    return bytes_;
  }

 private:
  std::mutex lock_;
  const PdfStream* source_ = nullptr;
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

struct PdfFunction {
  int32_t kind = kPdfFuncNone;
  PdfObjRef ref;
  std::vector<float> domain, range;
  // sampled
  std::vector<float> size, encode, decode;
  int32_t bitsPerSample = 0;
  int32_t order = 0;  // 0 when absent
  // exponential
  std::vector<float> c0, c1;
  float n = 1.0f;
  // stitching
  std::vector<float> bounds;
  std::vector<std::unique_ptr<PdfFunction>> functions;
  // the sample stream of a sampled function, the program of a calculator
  std::unique_ptr<PdfStream> stream;
  std::shared_ptr<PdfFunctionStreamCache> decoded = std::make_shared<PdfFunctionStreamCache>();
};

struct PdfColorSpace;

struct PdfCalGray {
  std::array<float, 3> whitePoint{};
  std::array<float, 3> blackPoint{};
  float gamma = 1.0f;
};

struct PdfCalRGB {
  std::array<float, 3> whitePoint{};
  std::array<float, 3> blackPoint{};
  std::array<float, 3> gamma{1.0f, 1.0f, 1.0f};
  std::array<float, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

struct PdfLab {
  std::array<float, 3> whitePoint{};
  std::array<float, 3> blackPoint{};
  std::array<float, 4> range{-100.0f, 100.0f, -100.0f, 100.0f};  // amin, amax, bmin, bmax
};

struct PdfICCBased {
  PdfObjRef profile;
  int32_t alternateFamily = kPdfCsNone;
  int32_t n = 0;                       // /N, 0 when absent
  std::vector<float> range;            // /Range, empty when absent
  std::unique_ptr<PdfStream> stream;   // the profile as stored (still encoded)
};

struct PdfIndexed {
  std::shared_ptr<PdfColorSpace> base;
  int32_t hival = 0;
  PdfObjRef lookupRef;
  std::unique_ptr<PdfStream> lookup;  // a string lookup is held as a stream without filters
};

struct PdfSeparation {
  std::string colorant;  // with its "/"
  std::shared_ptr<PdfColorSpace> alternate;
  PdfFunction function;
};

struct PdfDeviceN {
  std::string names;  // "/" before each colorant name
  std::shared_ptr<PdfColorSpace> alternate;  // its family is the alternate family code
  PdfFunction function;
  PdfObjRef colorants;
  // The /Colorants of the attributes dictionary, in file order: each
  // colorant name with its Separation space.
  std::vector<std::pair<std::string, std::shared_ptr<PdfColorSpace>>> colorantSpaces;
};

// The shared colour-space record. Only the family record of its family is
// filled.
struct PdfColorSpace {
  PdfObjRef ref;
  int32_t family = kPdfCsNone;
  PdfCalGray calGray;
  PdfCalRGB calRgb;
  PdfLab lab;
  PdfICCBased icc;
  std::unique_ptr<PdfIndexed> indexed;
  std::unique_ptr<PdfSeparation> separation;
  std::unique_ptr<PdfDeviceN> deviceN;
  int32_t patternFamily = kPdfCsNone;  // the underlying space of a Pattern
  std::shared_ptr<PdfColorSpace> patternBase;  // and its record, when it has one
};

// The fill or stroke colour of the graphics state.
struct PdfColor {
  char op = 0;  // 'g' fill, 'G' stroke
  int32_t family = kPdfCsNone;
  std::array<float, 4> comps{};
  const PdfColorSpace* colorSpace = nullptr;
};

// Rendering intents.
enum PdfRenderingIntent : int32_t {
  kPdfIntentNone = 0,
  kPdfIntentAbsolute = 1,
  kPdfIntentRelative = 2,
  kPdfIntentPerceptual = 3,
  kPdfIntentSaturation = 4,
};

// An image XObject, inline image or thumbnail.
struct PdfImage {
  PdfObjRef ref;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerComponent = 0;
  // /Decode: two values per component, any of them negative; empty when absent.
  std::vector<float> decode;
  char interpolate = 'n';
  char imageMask = 'n';
  std::shared_ptr<PdfColorSpace> colorSpace;
  std::unique_ptr<PdfStream> stream;
  int32_t intent = kPdfIntentNone;
  // /Mask given as an array: a minimum and a maximum sample value per
  // component; pixels with every component inside are not painted. Empty
  // when absent or given as an image.
  std::vector<int32_t> colorKey;
};

// The stored bytes of a stream (none for a negative or missing length).
inline std::span<const uint8_t> PdfStreamBytes(const PdfStream& stream) {
  if (!stream.data || stream.length <= 0) return {};
  return {stream.data.get(), static_cast<size_t>(stream.length)};
}

}  // namespace folvex
