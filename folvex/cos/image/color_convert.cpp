/*
 * Converts colour components to RGB in place and packs the results into colour values and
 * palettes. SpaceToRgb picks the conversion by family; Indexed, Separation and DeviceN spaces
 * first work out components in their base or alternate space and then come back to it one level
 * deeper, until the nesting limit stops them. The public converters enter the same helpers at
 * depth 0 after checking the family. The palette builders run the tint transform once for each
 * entry and share one step budget across the whole table.
 */
#include "folvex/cos/image/color_convert.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "folvex/cos/filters/filters.h"
#include "folvex/cos/image/function_eval.h"
#include "folvex/cos/image/image_limits.h"
#include "folvex/cos/status.h"

namespace folvex {

namespace {

// NaN counts as 0, so that hostile numbers never reach an integer cast.
float Clamp01(float v) {
  // Every comparison with NaN is false, so the negated test sends it to 0; written as v <= 0 it
  // would fall through and be returned.
  if (!(v > 0.0f)) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

// Rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The truncating form below gives 127, so a
// COLORREF and a palette entry of the same colour can differ by one.
uint8_t ToByte(float v) { return static_cast<uint8_t>(static_cast<int>(Clamp01(v) * 255.0f + 0.5f)); }
uint8_t ToByteTruncated(float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f); }

// The base is clamped first, so a negative component cannot produce NaN. A zero base with a
// negative exponent gives infinity, which becomes 0.
float Pow(float base, float exponent) {
  const auto r = static_cast<float>(std::pow(static_cast<double>(Clamp01(base)), static_cast<double>(exponent)));
  return std::isfinite(r) ? r : 0.0f;
}

void CalRgb(const PdfCalRGB& cal, float v[3]) {
  const float a = Pow(v[0], cal.gamma[0]), b = Pow(v[1], cal.gamma[1]), c = Pow(v[2], cal.gamma[2]);
  // The matrix holds one XYZ triple per component: m[0..2] for the first, m[3..5] for the second,
  // m[6..8] for the third. An input of 1, 0, 0 therefore yields the first triple itself.
  const auto& m = cal.matrix;
  PdfColorXyzToSrgb(a * m[0] + b * m[3] + c * m[6], a * m[1] + b * m[4] + c * m[7], a * m[2] + b * m[5] + c * m[8],
                    v);
}

void CalGray(const PdfCalGray& cal, float v[3]) {
  const float g = Pow(v[0], cal.gamma);
  PdfColorXyzToSrgb(g * cal.whitePoint[0], g * cal.whitePoint[1], g * cal.whitePoint[2], v);
}

void Lab(const PdfLab& lab, float v[3]) {
  // L* runs 0..100 here, not 0..1. L* 100 gives fy = 1 and so the white point's own Y; L* 50 gives
  // 66/116 = 0.569, whose cube is 0.184.
  const float fy = (v[0] + 16.0f) / 116.0f;
  const float x = lab.whitePoint[0] * PdfColorLabInverseF(fy + v[1] * 0.002f);
  const float y = lab.whitePoint[1] * PdfColorLabInverseF(fy);
  const float z = lab.whitePoint[2] * PdfColorLabInverseF(fy - v[2] * 0.005f);
  PdfColorXyzToSrgb(x, y, z, v);
}

// The space of the given family a CIE converter works with: the colour's own,
// or the alternate of a Separation or DeviceN.
const PdfColorSpace* FindCie(const PdfColorSpace* cs, int32_t family) {
  // The result points into cs and is not owned. Just one level of alternate is examined, and null
  // tells the caller to leave its values alone.
  if (!cs) return nullptr;
  if (cs->family == family) return cs;
  if (cs->family == kPdfCsSeparation && cs->separation && cs->separation->alternate &&
      cs->separation->alternate->family == family)
    return cs->separation->alternate.get();
  if (cs->family == kPdfCsDeviceN && cs->deviceN && cs->deviceN->alternate &&
      cs->deviceN->alternate->family == family)
    return cs->deviceN->alternate.get();
  return nullptr;
}

}  // namespace

size_t PdfColorSpaceComponents(const PdfColorSpace& cs) {
  switch (cs.family) {
    case kPdfCsDeviceGray: case kPdfCsCalGray: case kPdfCsSeparation: case kPdfCsIndexed:
      return 1;
    case kPdfCsDeviceRGB: case kPdfCsCalRGB: case kPdfCsLab:
      return 3;
    case kPdfCsDeviceCMYK:
      return 4;
    case kPdfCsICCBased:
      // The count comes from the alternate family alone; an alternate that is none of the three
      // device families gives 0, which callers treat as unusable.
      return cs.icc.alternateFamily == kPdfCsDeviceGray  ? 1
             : cs.icc.alternateFamily == kPdfCsDeviceRGB ? 3
             : cs.icc.alternateFamily == kPdfCsDeviceCMYK ? 4
                                                          : 0;
    case kPdfCsDeviceN: {
      // Capping the count here is what lets IndexedToRgb hold one entry's components in an array
      // of kMaxDeviceNColorants floats.
      const int32_t n = cs.deviceN ? PdfCountNames(cs.deviceN->names) : 0;
      return n > 0 && n <= limits::kMaxDeviceNColorants ? static_cast<size_t>(n) : 0;
    }
    default:
      return 0;
  }
}

namespace {

bool SpaceToRgb(const PdfColorSpace* cs, std::span<float> v, int depth);

// A tint transform and its alternate space; the inputs stay for the
// alternate conversion when the transform gives no result. True when the
// transform was evaluated.
bool TintToRgb(const PdfFunction& function, const PdfColorSpace* alternate, std::span<const float> inputs,
               std::span<float> v, int depth, uint64_t* budget = nullptr) {
  // v is cleared before the inputs are read, so inputs must not be a view into v. The callers in
  // SpaceToRgb copy the components out first for this reason.
  std::fill(v.begin(), v.end(), 0.0f);
  std::copy_n(inputs.begin(), std::min(inputs.size(), v.size()), v.begin());
  std::vector<float> out;
  const bool ok = PdfFuncEval(function, inputs, &out, budget);
  if (ok) std::copy_n(out.begin(), std::min(out.size(), v.size()), v.begin());
  SpaceToRgb(alternate, v, depth + 1);
  return ok;
}

// v is written only in the last step, so every failure leaves the caller's values as they were.
bool IndexedToRgb(const PdfColorSpace& cs, std::span<float> v, int depth) {
  const PdfIndexed* idx = cs.indexed.get();
  if (!idx || !idx->base || !idx->lookup || idx->hival < 0) return false;
  const PdfColorSpace& base = *idx->base;
  const size_t n = PdfColorSpaceComponents(base);
  if (n == 0 || base.family == kPdfCsIndexed) return false;
  // A NaN index would survive the clamp and make the integer cast undefined, so it becomes 0. With
  // hival 1, an index of 300 gives entry 1, -4 gives entry 0, and 0.9 is cut to entry 0.
  float index = std::isnan(v[0]) ? 0.0f : std::clamp(v[0], 0.0f, static_cast<float>(idx->hival));
  const auto entry = static_cast<size_t>(index);
  PdfDecoded lookup;
  if (PdfFilterDecode(idx->lookup.get(), &lookup) != 0) return false;
  // A table shorter than hival promises is read only where it has data.
  if ((entry + 1) * n > lookup.size()) return false;
  // Entries are packed n bytes apart, so entry 1 over DeviceRGB starts at byte 3.
  const uint8_t* bytes = lookup.data() + entry * n;
  // Zero filling gives bases with fewer than four components defined values in the rest of the
  // span passed on below. That span is at least four wide, so the limit must not drop under 4.
  float comps[limits::kMaxDeviceNColorants] = {};
  for (size_t i = 0; i < n; ++i) comps[i] = bytes[i] / 255.0f;
  if (base.family == kPdfCsLab) {  // the bytes span L* 0..100 and the a*, b* ranges
    // Lab expects its own units rather than 0..1. Byte 255 gives L* 100, and with a range of
    // -100..100 byte 128 gives about 0.39.
    comps[0] = bytes[0] * 100.0f / 255.0f;
    comps[1] = base.lab.range[0] + bytes[1] * (base.lab.range[1] - base.lab.range[0]) / 255.0f;
    comps[2] = base.lab.range[2] + bytes[2] * (base.lab.range[3] - base.lab.range[2]) / 255.0f;
  }
  if (!SpaceToRgb(&base, {comps, std::max<size_t>(n, 4)}, depth + 1)) return false;
  std::copy_n(comps, 3, v.begin());
  return true;
}

// Converts v (the colour's components in its space) to RGB in v[0..2].
bool SpaceToRgb(const PdfColorSpace* cs, std::span<float> v, int depth) {
  // Four floats are required whatever the family, because the CMYK branches read v[3]. The depth
  // test ends a chain of spaces that refers back to itself.
  if (!cs || depth > limits::kMaxColorSpaceNesting || v.size() < 4) return false;
  switch (cs->family) {
    case kPdfCsDeviceGray:
      PdfColorGrayToRgb(v.data());
      return true;
    case kPdfCsDeviceRGB:
      return true;
    case kPdfCsDeviceCMYK: {
      const float cmyk[4] = {v[0], v[1], v[2], v[3]};
      PdfColorCmykToRgb(cmyk, v.data());
      return true;
    }
    case kPdfCsCalGray:
      CalGray(cs->calGray, v.data());
      return true;
    case kPdfCsCalRGB:
      CalRgb(cs->calRgb, v.data());
      return true;
    case kPdfCsLab:
      Lab(cs->lab, v.data());
      return true;
    case kPdfCsICCBased:
      // No profile is evaluated: the components are read as the alternate device family. An
      // alternate other than gray or CMYK leaves v unchanged and still counts as success.
      if (cs->icc.alternateFamily == kPdfCsDeviceGray) {
        PdfColorGrayToRgb(v.data());
      } else if (cs->icc.alternateFamily == kPdfCsDeviceCMYK) {
        const float cmyk[4] = {v[0], v[1], v[2], v[3]};
        PdfColorCmykToRgb(cmyk, v.data());
      }
      return true;
    case kPdfCsSeparation:
      if (!cs->separation) return false;
      {
        const float tint[1] = {v[0]};
        TintToRgb(cs->separation->function, cs->separation->alternate.get(), tint, v, depth);
      }
      return true;
    case kPdfCsDeviceN: {
      const size_t n = PdfColorSpaceComponents(*cs);
      // A DeviceN reached as the alternate of another DeviceN gets a span of four, so one with
      // more colorants is refused there.
      if (!cs->deviceN || n == 0 || n > v.size()) return false;
      std::vector<float> inputs(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
      TintToRgb(cs->deviceN->function, cs->deviceN->alternate.get(), inputs, v.first(4), depth);
      return true;
    }
    case kPdfCsIndexed:
      return IndexedToRgb(*cs, v, depth);
    default:
      return false;
  }
}

}  // namespace

int PdfColorSpaceResolve(PdfResTable* current, PdfResTable* form, PdfResTable* page, PdfColor* color,
                         std::string_view name) {
  if (!color) return 0;
  *color = PdfColor{};
  // Device names and /Pattern are matched before any table is consulted, so a resource under one
  // of these names is not looked up. They return 0, as a failed lookup does; the caller tells them
  // apart by color->family.
  if (name == "/DeviceGray") {
    color->family = kPdfCsDeviceGray;
    return 0;
  }
  if (name == "/DeviceRGB") {
    color->family = kPdfCsDeviceRGB;
    return 0;
  }
  if (name == "/DeviceCMYK") {
    color->family = kPdfCsDeviceCMYK;
    return 0;
  }
  if (name == "/Pattern") {
    color->family = kPdfCsPattern;
    return 0;
  }
  PdfResTable* table = current ? current : form ? form : page;
  void* record = nullptr;
  if (!table || PdfResTableFind(table, name, &record) != 0 || !record) return 0;
  // The colour borrows the table's record, which must outlive it. The cast relies on the table
  // holding PdfColorSpace records.
  color->colorSpace = static_cast<const PdfColorSpace*>(record);
  color->family = color->colorSpace->family;
  return 1;
}

void PdfColorXyzToSrgb(float x, float y, float z, float rgb[3]) {
  const float linear[3] = {3.240479f * x - 1.53715f * y - 0.498535f * z,
                           -0.969256f * x + 1.875992f * y + 0.041556f * z,
                           0.055648f * x - 0.204043f * y + 1.057311f * z};
  for (int i = 0; i < 3; ++i) {
    const float v = linear[i];
    // The sRGB transfer curve: linear near black, a 1/2.4 power above.
    const float c = v > 0.0031308f ? 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f : 12.92f * v;
    // Negative and NaN values take the linear branch above, so pow never sees a negative base, and
    // the clamp turns both into 0.
    rgb[i] = Clamp01(c);
  }
}

// The cubic and the line meet at 6/29, where both give about 0.008856. The slope is 3 * (6/29)^2,
// and below 4/29 the result is negative.
float PdfColorLabInverseF(float x) {
  if (x >= 6.0f / 29.0f) return x * x * x;
  return (x - 4.0f / 29.0f) * 0.12841854934601665f;
}

void PdfColorCmykToRgb(const float cmyk[4], float rgb[3]) {
  // Black is added to each ink and the sum is capped: cyan 0.8 with black 0.5 is 1.3, so red is 0
  // and not -0.3.
  for (int i = 0; i < 3; ++i) rgb[i] = 1.0f - std::min(1.0f, cmyk[i] + cmyk[3]);
}

void PdfColorGrayToRgb(float values[3]) { values[1] = values[2] = values[0]; }

void PdfColorCalRgbToRgb(const PdfColor& color, float values[3]) {
  if (const PdfColorSpace* cs = FindCie(color.colorSpace, kPdfCsCalRGB)) CalRgb(cs->calRgb, values);
}

void PdfColorCalGrayToRgb(const PdfColor& color, float values[3]) {
  if (const PdfColorSpace* cs = FindCie(color.colorSpace, kPdfCsCalGray)) CalGray(cs->calGray, values);
}

void PdfColorLabToRgb(const PdfColor& color, float values[3]) {
  if (const PdfColorSpace* cs = FindCie(color.colorSpace, kPdfCsLab)) Lab(cs->lab, values);
}

void PdfColorIndexedToRgb(const PdfColor& color, float values[3]) {
  if (!color.colorSpace || color.colorSpace->family != kPdfCsIndexed) return;
  float v[4] = {values[0], values[1], values[2], 0.0f};
  if (IndexedToRgb(*color.colorSpace, v, 0)) std::copy_n(v, 3, values);
}

// values needs room for four floats even though the result is RGB, because the transform may yield
// CMYK. After the call values[3] is a leftover, not part of the colour.
void PdfColorSeparationToRgb(const PdfColor& color, float values[4]) {
  const PdfColorSpace* cs = color.colorSpace;
  if (!cs || cs->family != kPdfCsSeparation || !cs->separation) return;
  const float tint[1] = {values[0]};
  TintToRgb(cs->separation->function, cs->separation->alternate.get(), tint, {values, 4}, 0);
}

void PdfColorDeviceNToRgb(PdfColor* color, std::span<const float> inputs) {
  if (!color || !color->colorSpace || color->colorSpace->family != kPdfCsDeviceN || !color->colorSpace->deviceN ||
      inputs.empty() || inputs.size() > static_cast<size_t>(limits::kMaxDeviceNColorants))
    return;
  const PdfDeviceN& dn = *color->colorSpace->deviceN;
  TintToRgb(dn.function, dn.alternate.get(), inputs, color->comps, 0);
}

PdfColorRef PdfColorCmykToColorref(uint32_t packed) {
  const uint32_t c = packed >> 24, m = (packed >> 16) & 0xFF, y = (packed >> 8) & 0xFF, k = packed & 0xFF;
  // The cap keeps the unsigned subtraction from wrapping when ink plus black exceeds 255.
  const uint32_t r = 255 - std::min(255u, c + k), g = 255 - std::min(255u, m + k), b = 255 - std::min(255u, y + k);
  return r | (g << 8) | (b << 16);
}

PdfColorRef PdfColorOpToColorref(char op, const float comps[4]) {
  if (!comps) return 0;
  switch (op) {
    case 'g': {
      const uint32_t g = ToByte(comps[0]);
      return g | (g << 8) | (g << 16);
    }
    case 'r':
      return ToByte(comps[0]) | (uint32_t{ToByte(comps[1])} << 8) | (uint32_t{ToByte(comps[2])} << 16);
    case 'k':
      // The components become bytes first and are combined as integers: 0, 1, 0, 0 packs to
      // 0x00FF0000, which gives magenta, 0x00FF00FF.
      return PdfColorCmykToColorref((uint32_t{ToByte(comps[0])} << 24) | (uint32_t{ToByte(comps[1])} << 16) |
                                    (uint32_t{ToByte(comps[2])} << 8) | ToByte(comps[3]));
    default:
      return 0;
  }
}

PdfColorRef PdfColorCompsToColorref(int32_t family, int32_t count, const float comps[4]) {
  // A non-zero family wins over count, so comps must hold as many floats as that family reads:
  // family 3 reads four even with a count of 1. A count of 2 matches nothing and gives 0.
  if (family == 0) family = count == 1 ? 1 : count == 3 ? 2 : count == 4 ? 3 : 0;
  switch (family) {
    case kPdfCsDeviceGray: return PdfColorOpToColorref('g', comps);
    case kPdfCsDeviceRGB: return PdfColorOpToColorref('r', comps);
    case kPdfCsDeviceCMYK: return PdfColorOpToColorref('k', comps);
    default: return 0;
  }
}

namespace {

// Decoding the transform's stream once up front gives its status to the caller.
int CheckFunctionStream(const PdfFunction& f) {
  // Without this check a stream that fails to decode would show up only as entries left unfilled,
  // since TintToRgb reports no status code.
  if ((f.kind != kPdfFuncSampled && f.kind != kPdfFuncPostScript) || !f.stream) return kPdfOk;
  PdfDecoded data;
  return PdfFilterDecode(f.stream.get(), &data);
}

vd::dib::RGBQUAD Quad(const float rgb[3]) {
  return {ToByteTruncated(rgb[2]), ToByteTruncated(rgb[1]), ToByteTruncated(rgb[0]), 0};
}

}  // namespace

int PdfColorSeparationPalette(const PdfColorSpace& cs, std::span<const uint8_t> lookup, int32_t hival,
                              std::span<vd::dib::RGBQUAD> palette) {
  if (cs.family != kPdfCsSeparation || !cs.separation || hival < 0) return kPdfBadArgument;
  if (const int r = CheckFunctionStream(cs.separation->function); r != kPdfOk) return r;
  // hival is widened before the addition, so the largest int32_t does not overflow. Palette
  // entries past the shortest of the three lengths keep what the caller put there.
  const size_t entries = std::min({static_cast<size_t>(hival) + 1, lookup.size(), palette.size()});
  // One budget covers the whole table, so a costly program cannot spend the full allowance again
  // on each entry.
  uint64_t budget = limits::kPsStepsPerTable;
  for (size_t i = 0; i < entries; ++i) {
    float v[4] = {lookup[i] / 255.0f, 0, 0, 0};
    const float tint[1] = {v[0]};
    // An entry whose transform gives no result is left untouched, unlike the single-colour path,
    // where the inputs pass on to the alternate space.
    if (TintToRgb(cs.separation->function, cs.separation->alternate.get(), tint, v, 0, &budget)) palette[i] = Quad(v);
  }
  return kPdfOk;
}

int PdfColorDeviceNPalette(const PdfColorSpace& cs, std::span<const uint8_t> lookup, int32_t hival,
                           std::span<vd::dib::RGBQUAD> palette) {
  if (cs.family != kPdfCsDeviceN || !cs.deviceN || hival < 0) return kPdfBadArgument;
  if (const int r = CheckFunctionStream(cs.deviceN->function); r != kPdfOk) return r;
  const size_t count = static_cast<size_t>(hival) + 1;
  // The lookup length decides the inputs per entry: 512 bytes with hival 255 give 2, while 1 byte
  // gives 0 and is refused. Rounding down also keeps i * n + j inside the lookup.
  const size_t n = lookup.size() / count;
  if (n == 0 || n > static_cast<size_t>(limits::kMaxDeviceNColorants)) return kPdfBadArgument;
  const size_t entries = std::min(count, palette.size());
  std::vector<float> inputs(n);
  uint64_t budget = limits::kPsStepsPerTable;
  for (size_t i = 0; i < entries; ++i) {
    for (size_t j = 0; j < n; ++j) inputs[j] = lookup[i * n + j] / 255.0f;
    float v[4] = {};
    if (TintToRgb(cs.deviceN->function, cs.deviceN->alternate.get(), inputs, v, 0, &budget)) palette[i] = Quad(v);
  }
  return kPdfOk;
}

int32_t PdfCountNames(std::string_view text) {
  // A slash written as an escape inside a name is not counted, since the text is searched
  // undecoded.
  return static_cast<int32_t>(std::count(text.begin(), text.end(), '/'));
}

}  // namespace folvex
