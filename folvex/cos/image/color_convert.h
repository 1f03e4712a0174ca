// Colour conversion: PDF colours of every family to RGB (device families
// directly, CIE-based families through CIE XYZ and sRGB, Indexed through its
// lookup table, Separation and DeviceN through their tint transforms), and
// the packing into COLORREF values and RGBQUAD palettes for drawing.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "folvex/cos/syntax/containers.h"
#include "folvex/cos/image/image_records.h"
#include "platform/bitmap/dib.h"

namespace folvex {

// 0x00BBGGRR.
using PdfColorRef = uint32_t;

// Resets color and fills it from a cs/CS operand: the device names and
// /Pattern directly, any other name from the first ColorSpace table given
// (current resources, then a form's, then the page's). Non-zero when a
// colour-space resource was found.
int PdfColorSpaceResolve(PdfResTable* current, PdfResTable* form, PdfResTable* page, PdfColor* color,
                         std::string_view name);

// CIE XYZ (D65-relative, as the CIE converters produce it) to sRGB, each
// channel clamped to 0..1.
void PdfColorXyzToSrgb(float x, float y, float z, float rgb[3]);
// The inverse of the CIE L*a*b* companding function.
float PdfColorLabInverseF(float x);

void PdfColorCmykToRgb(const float cmyk[4], float rgb[3]);
void PdfColorGrayToRgb(float values[3]);

// The CIE converters take the colour's own space of their family, or the
// alternate space of a Separation or DeviceN; any other space leaves the
// values as they are.
void PdfColorCalRgbToRgb(const PdfColor& color, float values[3]);
void PdfColorCalGrayToRgb(const PdfColor& color, float values[3]);
void PdfColorLabToRgb(const PdfColor& color, float values[3]);

// Indexed: values[0] is the index (clamped to 0..hival); the lookup entry is
// converted through the base space. An entry past the lookup data leaves the
// values as they are.
void PdfColorIndexedToRgb(const PdfColor& color, float values[3]);
// Separation: values[0] is the tint; the tint transform's outputs are
// converted through the alternate space. A transform that gives no result
// leaves its inputs for the alternate conversion.
void PdfColorSeparationToRgb(const PdfColor& color, float values[4]);
// DeviceN: the inputs go through the tint transform and the alternate space;
// the result goes to color->comps.
void PdfColorDeviceNToRgb(PdfColor* color, std::span<const float> inputs);

PdfColorRef PdfColorCmykToColorref(uint32_t packedCmyk);
// 'g' gray, 'r' RGB, 'k' CMYK; 0 for another letter.
PdfColorRef PdfColorOpToColorref(char op, const float comps[4]);
// By family code (1 gray, 2 RGB, 3 CMYK), or by component count (1, 3, 4)
// when the family is 0.
PdfColorRef PdfColorCompsToColorref(int32_t family, int32_t count, const float comps[4]);

// Palettes of an Indexed image over Separation (one lookup byte an entry) or
// DeviceN (lookup length / (hival + 1) bytes an entry): entry i is lookup
// entry i through the tint transform and the alternate space. palette holds
// hival + 1 entries. 0, 5 for bad arguments, or the status of decoding the
// transform's stream.
int PdfColorSeparationPalette(const PdfColorSpace& separation, std::span<const uint8_t> lookup, int32_t hival,
                              std::span<vd::dib::RGBQUAD> palette);
int PdfColorDeviceNPalette(const PdfColorSpace& deviceN, std::span<const uint8_t> lookup, int32_t hival,
                           std::span<vd::dib::RGBQUAD> palette);

// Components a colour of the space has (an ICCBased space by its alternate);
// 0 when unknown.
size_t PdfColorSpaceComponents(const PdfColorSpace& cs);

// The number of "/" characters in a text (the colorants of a DeviceN name list).
int32_t PdfCountNames(std::string_view text);
inline int16_t PdfMinShort(int16_t a, int16_t b) { return a < b ? a : b; }
inline float PdfMinFloat(float a, float b) { return a < b ? a : b; }

}  // namespace folvex
