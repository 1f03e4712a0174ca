/*
 * Turns a PDF function record and its float inputs into float outputs. PdfFuncEval enters the
 * private Eval at depth 0, which empties the output vector, switches on the record's kind and
 * empties it again when the kind's evaluator fails. Stitching calls back into Eval one level
 * deeper, so the depth argument bounds the recursion, while the step budget is a single counter
 * passed by pointer down the whole tree. Sampled and calculator functions first fetch their
 * decoded stream through the record's cache; the sample evaluators can also be called directly
 * with bytes that are already decoded.
 */
#include "folvex/cos/image/function_eval.h"

#include <algorithm>
#include <cmath>

#include "folvex/cos/filters/filters.h"
#include "folvex/cos/image/image_limits.h"
#include "folvex/cos/image/ps_calc.h"

namespace folvex {

// x is not clamped: x = 2 on 0 .. 1 mapped to 10 .. 20 extrapolates to 30, so the evaluators here
// clip x first.
float PdfFuncInterpolate(float x, float xmin, float xmax, float ymin, float ymax) {
  if (xmax == xmin) return ymin;
  return ymin + (x - xmin) * (ymax - ymin) / (xmax - xmin);
}

float PdfFuncDecodeSample(float value, float min, float max, int32_t bits) {
  if (bits <= 0 || bits > 32) return min;
  // Computed in double because 2^32 - 1 has no exact float. With 2 bits top is 3, so value 1 on 0
  // .. 3 gives 1.
  const double top = std::ldexp(1.0, bits) - 1.0;
  return static_cast<float>(min + value * (static_cast<double>(max) - min) / top);
}

// ty blends inside each pair, P00 to P01 and P10 to P11, then tx blends between the two results.
// Corners 0, 1, 2, 3 at the centre give 0.5 * 0.5 + 0.5 * 2.5 = 1.5.
float PdfBilinear(float p00, float p01, float p11, float p10, float tx, float ty) {
  return ((1 - ty) * p00 + ty * p01) * (1 - tx) + tx * ((1 - ty) * p10 + ty * p11);
}

namespace {

// The limits may come in either order. NaN needs its own test: it would pass through both std::max
// and std::min, and the cast to a cell index in PdfFuncEvalSampledN is undefined for it.
float Clip(float v, float lo, float hi) {
  if (std::isnan(v)) return lo;
  return std::min(std::max(v, std::min(lo, hi)), std::max(lo, hi));
}

bool Finite(std::span<const float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Reads sample number index of bits width, big-endian, most significant bit
// first. False when it lies past the data.
bool ReadSample(std::span<const uint8_t> data, uint64_t index, int32_t bits, uint32_t* value) {
  const uint64_t bitPos = index * static_cast<uint64_t>(bits);
  // The end is rounded up to a whole byte: the second 12-bit sample covers bits 12 to 23, so it
  // needs (12 + 12 + 7) / 8 = 3 bytes.
  if (bitPos / 8 >= data.size() || (bitPos + static_cast<uint64_t>(bits) + 7) / 8 > data.size()) return false;
  // Whole-byte widths start on a byte boundary, so bytes can be shifted in directly.
  if (bits % 8 == 0) {
    uint32_t v = 0;
    for (size_t i = 0; i < static_cast<size_t>(bits / 8); ++i) v = (v << 8) | data[bitPos / 8 + i];
    *value = v;
    return true;
  }
  // 1, 2 and 4 bits never cross a byte; 12 bits may.
  uint32_t v = 0;
  for (int32_t b = 0; b < bits; ++b) {
    const uint64_t p = bitPos + static_cast<uint64_t>(b);
    v = (v << 1) | ((data[p / 8] >> (7 - p % 8)) & 1u);
  }
  *value = v;
  return true;
}

bool ValidSampleBits(int32_t bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 12 || bits == 16 || bits == 24 ||
         bits == 32;
}

}  // namespace

bool PdfFuncEvalExponential(float x, std::vector<float>* out, const PdfFunction& f) {
  out->clear();
  if (!std::isfinite(x) || !std::isfinite(f.n)) return false;
  double e;
  // std::pow gives NaN for a negative base with a fractional exponent. Halves round up; N = 1.6
  // becomes 2, so x = -2 gives 4.
  if (x >= 0) {
    e = std::pow(static_cast<double>(x), static_cast<double>(f.n));
  } else {
    // A negative base takes a whole exponent: N rounded.
    e = std::pow(static_cast<double>(x), std::floor(static_cast<double>(f.n) + 0.5));
  }
  // Zero to a negative power is infinite and stops here, with out still empty.
  if (!std::isfinite(e)) return false;
  // Each output runs from its C0 entry at 0 to its C1 entry at 1. A missing C0 counts as zeros and
  // a missing C1 as ones, so C0 = 0.5 alone with ef = 0.5 gives 0.75.
  const auto ef = static_cast<float>(e);
  if (!f.c0.empty() && !f.c1.empty()) {
    const size_t count = std::min(f.c0.size(), f.c1.size());
    for (size_t i = 0; i < count; ++i) out->push_back(f.c0[i] + (f.c1[i] - f.c0[i]) * ef);
  } else if (!f.c0.empty()) {
    for (float c : f.c0) out->push_back(c + (1 - c) * ef);
  } else if (!f.c1.empty()) {
    for (float c : f.c1) out->push_back(ef * c);
  } else {
    out->push_back(ef);
  }
  return true;
}

// Checks the record, finds each input's cell and fraction, then sums the raw samples at the cell's
// 2^m corners by weight. Decoding is linear, so it is done once on each sum instead of on each
// sample.
bool PdfFuncEvalSampledN(std::span<const float> x, std::vector<float>* out, const PdfFunction& f,
                         std::span<const uint8_t> samples) {
  out->clear();
  const size_t m = f.size.size();
  const size_t n = f.range.size() / 2;
  // The later loops index Domain, Range and x without further checks, so their lengths are settled
  // here. The cap on m also bounds the corner loop, which doubles with each input.
  if (m == 0 || m > limits::kMaxFunctionInputs || x.size() < m || f.domain.size() < 2 * m || n == 0 ||
      n > limits::kMaxFunctionOutputs || !ValidSampleBits(f.bitsPerSample) || !Finite(f.domain) ||
      !Finite(f.range) || !Finite(f.encode) || !Finite(f.decode))
    return false;
  // Sample points per input and the stride of each input in points.
  std::vector<uint64_t> sizes(m), strides(m);
  uint64_t points = 1;
  for (size_t i = 0; i < m; ++i) {
    const float s = f.size[i];
    // Written as !(s >= 1) so that NaN is refused too; the upper limit is tested before the cast
    // to an integer.
    if (!(s >= 1.0f) || s != std::floor(s) || s > static_cast<float>(limits::kMaxFunctionSamples)) return false;
    sizes[i] = static_cast<uint64_t>(s);
    // The stride is taken before the multiply: sizes 3 and 4 give strides 1 and 3.
    strides[i] = points;
    points *= sizes[i];
    if (points > limits::kMaxFunctionSamples) return false;
  }
  // Position of each input among its sample points: the cell and the fraction.
  std::vector<uint64_t> cell(m);
  std::vector<float> frac(m);
  for (size_t i = 0; i < m; ++i) {
    if (!std::isfinite(x[i])) return false;
    const float d0 = f.domain[2 * i], d1 = f.domain[2 * i + 1];
    const float xi = Clip(x[i], d0, d1);
    const float top = static_cast<float>(sizes[i] - 1);
    // An Encode array too short for all inputs is ignored as a whole, not used in part.
    const float e0 = f.encode.size() >= 2 * m ? f.encode[2 * i] : 0.0f;
    const float e1 = f.encode.size() >= 2 * m ? f.encode[2 * i + 1] : top;
    // With two points and Domain 10 .. 20, x = 12.5 gives e = 0.25: cell 0, fraction 0.25.
    const float e = Clip(PdfFuncInterpolate(xi, d0, d1, e0, e1), 0.0f, top);
    uint64_t q = static_cast<uint64_t>(std::floor(e));
    float t = e - static_cast<float>(q);
    // For three points e = 2 becomes cell 1 with fraction 1, so the upper corner is point 2 and
    // not a point 3 past the table.
    if (sizes[i] > 1 && q >= sizes[i] - 1) {  // the last point ends the last cell
      q = sizes[i] - 2;
      t = 1.0f;
    }
    cell[i] = q;
    frac[i] = sizes[i] > 1 ? t : 0.0f;
  }
  const double top = std::ldexp(1.0, f.bitsPerSample) - 1.0;
  out->assign(n, 0.0f);
  std::vector<double> acc(n, 0.0);
  // Bit i of corner picks the lower or upper point of input i: with two inputs, corner 2 is lower
  // in the first and upper in the second.
  for (uint32_t corner = 0; corner < (1u << m); ++corner) {
    double weight = 1.0;
    uint64_t point = 0;
    for (size_t i = 0; i < m; ++i) {
      const bool up = (corner >> i) & 1u;
      if (up && sizes[i] == 1) {
        weight = 0.0;
        break;
      }
      weight *= up ? frac[i] : 1.0 - frac[i];
      point += (cell[i] + (up ? 1 : 0)) * strides[i];
    }
    // Corners without weight are not read, so they cannot fail the call for lack of data.
    if (weight == 0.0) continue;
    for (size_t j = 0; j < n; ++j) {
      uint32_t v = 0;
      // The n outputs of a point are stored side by side, hence point * n + j.
      if (!ReadSample(samples, point * n + j, f.bitsPerSample, &v)) {
        out->clear();
        return false;
      }
      acc[j] += weight * v;
    }
  }
  for (size_t j = 0; j < n; ++j) {
    const float r0 = f.range[2 * j], r1 = f.range[2 * j + 1];
    const float dec0 = f.decode.size() >= 2 * n ? f.decode[2 * j] : r0;
    const float dec1 = f.decode.size() >= 2 * n ? f.decode[2 * j + 1] : r1;
    // An 8-bit sum of 63.75 with Decode 10 .. 0 gives 10 - 63.75 * 10 / 255 = 7.5.
    const auto v = static_cast<float>(dec0 + acc[j] * (static_cast<double>(dec1) - dec0) / top);
    (*out)[j] = Clip(v, r0, r1);
  }
  return true;
}

bool PdfFuncEvalSampled(float x, std::vector<float>* out, const PdfFunction& f, std::span<const uint8_t> samples) {
  const float in[1] = {x};
  return PdfFuncEvalSampledN(in, out, f, samples);
}

bool PdfFuncEvalSampled2(float x0, float x1, std::vector<float>* out, const PdfFunction& f,
                         std::span<const uint8_t> samples) {
  const float in[2] = {x0, x1};
  return PdfFuncEvalSampledN(in, out, f, samples);
}

size_t PdfFuncOutputCount(const PdfFunction& f) {
  switch (f.kind) {
    case kPdfFuncExponential:
      return !f.c0.empty() ? f.c0.size() : !f.c1.empty() ? f.c1.size() : 1;
    case kPdfFuncStitching:
      if (!f.range.empty()) return f.range.size() / 2;
      // A first part that is itself stitching counts as 0, so this recursion goes one level at
      // most and needs no depth argument.
      return f.functions.empty() || !f.functions[0] || f.functions[0]->kind == kPdfFuncStitching
                 ? 0
                 : PdfFuncOutputCount(*f.functions[0]);
    default:
      return f.range.size() / 2;
  }
}

namespace {

// Declared ahead because Eval and EvalStitching call each other.
bool Eval(const PdfFunction& f, std::span<const float> in, std::vector<float>* out, int depth, uint64_t* budget);

// Stitching: the subdomain that holds x picks the part; x is mapped from
// that subdomain onto the part's Encode pair.
bool EvalStitching(const PdfFunction& f, std::span<const float> in, std::vector<float>* out, int depth,
                   uint64_t* budget) {
  const size_t k = f.functions.size();
  // k == 0 is tested before k - 1 is formed, which would wrap around for an unsigned zero.
  if (in.empty() || k == 0 || f.domain.size() < 2 || f.bounds.size() != k - 1 || f.encode.size() < 2 * k ||
      !Finite(f.domain) || !Finite(f.bounds) || !Finite(f.encode))
    return false;
  const float d0 = f.domain[0], d1 = f.domain[1];
  const float x = Clip(in[0], d0, d1);
  // An x equal to a bound belongs to the part after it: with Bounds 0.5, x = 0.5 picks part 1. The
  // last part also takes the end of the Domain.
  size_t i = 0;
  while (i < k - 1 && x >= f.bounds[i]) ++i;
  const float lo = i == 0 ? d0 : f.bounds[i - 1];
  const float hi = i == k - 1 ? d1 : f.bounds[i];
  const float e = PdfFuncInterpolate(x, lo, hi, f.encode[2 * i], f.encode[2 * i + 1]);
  // Only the chosen part has to exist; a null one elsewhere does not matter for this x.
  if (!f.functions[i]) return false;
  const float sub[1] = {e};
  if (!Eval(*f.functions[i], sub, out, depth + 1, budget)) return false;
  // Outputs without a full Range pair stay unclipped.
  for (size_t j = 0; j < out->size() && 2 * j + 1 < f.range.size(); ++j)
    (*out)[j] = Clip((*out)[j], f.range[2 * j], f.range[2 * j + 1]);
  return true;
}

// The function's stream decoded, once per record and stream; null when it
// does not decode.
std::shared_ptr<const std::vector<uint8_t>> StreamBytes(const PdfFunction& f) {
  if (!f.stream || !f.decoded) return nullptr;
  return f.decoded->Get(f.stream.get(), [&f]() -> std::shared_ptr<const std::vector<uint8_t>> {
    PdfDecoded decoded;
    if (PdfFilterDecode(f.stream.get(), &decoded) != 0) return nullptr;
    const std::span<const uint8_t> bytes = decoded.bytes();
    // The bytes are copied because decoded ends with this lambda, while the cached vector must
    // outlive it.
    return std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
  });
}

bool EvalPostScript(const PdfFunction& f, std::span<const float> in, std::vector<float>* out, uint64_t* budget) {
  if (!f.stream || (budget != nullptr && *budget == 0)) return false;
  const auto program = StreamBytes(f);
  if (!program) return false;
  std::vector<PdfPsValue> inputs;
  // The program gets one input per Domain pair: missing inputs become 0 and surplus ones are
  // dropped.
  for (size_t i = 0; i < f.domain.size() / 2; ++i) inputs.push_back({i < in.size() ? in[i] : 0.0, kPdfPsReal, {}});
  std::vector<double> results;
  // text only views the bytes; program keeps them alive during the run.
  const std::string_view text(reinterpret_cast<const char*>(program->data()), program->size());
  if (PdfFuncEvalPostScript(f, inputs, &results, text, budget) != kPdfPsOk) return false;
  for (double v : results) out->push_back(static_cast<float>(v));
  return true;
}

bool Eval(const PdfFunction& f, std::span<const float> in, std::vector<float>* out, int depth, uint64_t* budget) {
  out->clear();
  if (depth > limits::kMaxFunctionNesting) return false;
  bool ok = false;
  switch (f.kind) {
    case kPdfFuncSampled: {
      const auto samples = StreamBytes(f);
      if (!samples) return false;
      ok = PdfFuncEvalSampledN(in, out, f, *samples);
      break;
    }
    case kPdfFuncExponential:
      ok = !in.empty() && PdfFuncEvalExponential(in[0], out, f);
      break;
    case kPdfFuncStitching:
      ok = EvalStitching(f, in, out, depth, budget);
      break;
    case kPdfFuncPostScript:
      ok = EvalPostScript(f, in, out, budget);
      break;
    default:
      break;
  }
  // An evaluator may fail after writing some outputs, so callers are spared a partial result.
  if (!ok) out->clear();
  return ok;
}

}  // namespace

bool PdfFuncEval(const PdfFunction& function, std::span<const float> in, std::vector<float>* out, uint64_t* budget) {
  return Eval(function, in, out, 0, budget);
}

}  // namespace folvex
