// Colour operators: whatever the space, the record is left holding gray,
// RGB or CMYK components with the matching letter, the other families
// converted to RGB at once; pattern colours prepare the pattern's brush.
#include <algorithm>
#include <cctype>
#include <vector>

#include "folvex/cos/image/color_convert.h"
#include "folvex/render/render_interp_impl.h"
#include "folvex/resources/res_colorspace.h"
#include "folvex/resources/res_inline_image.h"

namespace folvex::render_detail {
namespace {

// Case tells the two uses apart: 'r' stays 'r' for a fill and becomes 'R' for a stroke.
char Letter(char fill, bool stroke) { return stroke ? static_cast<char>(std::toupper(fill)) : fill; }

// Pops n components, the first operand into the first field.
void Take(PdfOperandStack* operands, size_t n, float* out) {
  // The last operand is on top of the stack, so the fields fill from the end: for 1 0 0 rg the
  // first pop is blue, into out[2].
  for (size_t i = n; i-- > 0;) out[i] = static_cast<float>(PdfOperandPopReal(operands));
}

// The device family that an ICC-based space's components are read as: its
// /Alternate, else the one its component count implies.
int32_t IccFamily(const PdfColorSpace* cs) {
  if (cs == nullptr) return kPdfCsNone;
  // An alternate outside the gray to CMYK range is passed over for the count, so n = 3 then reads
  // as RGB; n = 2 gives none, and the caller leaves the colour alone.
  const int32_t alt = cs->icc.alternateFamily;
  if (alt >= kPdfCsDeviceGray && alt <= kPdfCsDeviceCMYK) return alt;
  switch (cs->icc.n) {
    case 1: return kPdfCsDeviceGray;
    case 3: return kPdfCsDeviceRGB;
    case 4: return kPdfCsDeviceCMYK;
    default: return kPdfCsNone;
  }
}

}  // namespace

// Choosing a space and setting a colour are separate calls: cs or CS leaves a family and space in
// the fill or stroke record, and a later sc, scn, SC or SCN reads its operands by that family. The
// gray, RGB and CMYK operators do both at once.
void Interpreter::ColorOp(PdfOp op) {
  // Returns before any pop, so both the record and the operands stay as they were.
  if (request_.shapeOnly) return;
  const bool stroke = op == PdfOp::kSetStrokeGray || op == PdfOp::kSetStrokeRgb || op == PdfOp::kSetStrokeCmyk ||
                      op == PdfOp::kSetStrokeColorSpace || op == PdfOp::kSetStrokeColor ||
                      op == PdfOp::kSetStrokeColorN;
  PdfGStateColor& color = stroke ? state_.stroke : state_.fill;
  const auto device = [&](int32_t family, size_t n, char letter) {
    Take(&operands_, n, color.comps.data());
    color.family = family;
    color.op = Letter(letter, stroke);
  };
  switch (op) {
    case PdfOp::kSetFillGray: case PdfOp::kSetStrokeGray: device(kPdfCsDeviceGray, 1, 'g'); return;
    case PdfOp::kSetFillRgb: case PdfOp::kSetStrokeRgb: device(kPdfCsDeviceRGB, 3, 'r'); return;
    case PdfOp::kSetFillCmyk: case PdfOp::kSetStrokeCmyk: device(kPdfCsDeviceCMYK, 4, 'k'); return;
    case PdfOp::kSetFillColorSpace: case PdfOp::kSetStrokeColorSpace: {
      const std::string_view name = operands_.PopView();
      // Cleared before the lookup, so a name that leads to no space leaves the family none, and a
      // following sc changes nothing.
      color = PdfGStateColor{0, kPdfCsNone, {}, nullptr};
      const int32_t family = PdfResColorSpaceFamily(name);
      if (name == "/DeviceGray" || name == "/DeviceRGB" || name == "/DeviceCMYK" || name == "/Pattern") {
        color.family = family;
        return;
      }
      const PdfResourceEntry* entry = PdfRenderFindResource(request_, kPdfResColorSpace, name);
      if (entry == nullptr) return;
      if (entry->shared != nullptr || entry->inPlace) {
        if (const auto* record = dynamic_cast<const PdfResColorSpaceRecord*>(entry->record())) {
          if (record->space) {
            color.family = record->space->family;
            // The colour only borrows the space; the resource record must outlive its use.
            color.colorSpace = record->space.get();
          }
        }
        return;
      }
      if (!entry->inlineValue) return;
      const std::string_view value = entry->inlineValue->value;
      if (PdfResColorSpaceFamily(value) == kPdfCsPattern) {
        color.family = kPdfCsPattern;
        return;
      }
      // A space given in place is made once per drawing and kept with it.
      if (!ctx_.keptSpaces) ctx_.keptSpaces = std::make_shared<PdfKeptSpaces>();
      // Keyed by the resource entry, so choosing the same space again reuses the parsed one, and
      // the map keeps alive what the colour points to. A failed parse leaves a null slot and is
      // tried again next time.
      std::shared_ptr<PdfColorSpace>& kept = (*ctx_.keptSpaces)[entry];
      if (!kept) kept = PdfResInlineColorSpace(value, nullptr);
      if (kept) {
        color.family = kept->family;
        color.colorSpace = kept.get();
      }
      return;
    }
    default:
      break;
  }
  // sc, scn, SC, SCN by the record's family.
  float v[4] = {color.comps[0], color.comps[1], color.comps[2], color.comps[3]};
  // Converts in v because the operand count and the result differ: a Separation tint goes in as
  // v[0] and comes out as three RGB values. Only the letter turns to RGB; the family stays, so the
  // next sc is read in the original space again.
  const auto converted = [&](size_t n, auto convert) {
    v[0] = v[1] = v[2] = v[3] = 0;
    Take(&operands_, n, v);
    convert(v);
    std::copy_n(v, 3, color.comps.begin());
    color.op = Letter('r', stroke);
  };
  switch (color.family) {
    case kPdfCsDeviceGray: device(kPdfCsDeviceGray, 1, 'g'); break;
    case kPdfCsDeviceRGB: device(kPdfCsDeviceRGB, 3, 'r'); break;
    case kPdfCsDeviceCMYK: device(kPdfCsDeviceCMYK, 4, 'k'); break;
    case kPdfCsCalGray: converted(1, [&](float* x) { PdfColorCalGrayToRgb(color, x); }); break;
    case kPdfCsCalRGB: converted(3, [&](float* x) { PdfColorCalRgbToRgb(color, x); }); break;
    case kPdfCsLab: converted(3, [&](float* x) { PdfColorLabToRgb(color, x); }); break;
    case kPdfCsSeparation: converted(1, [&](float* x) { PdfColorSeparationToRgb(color, x); }); break;
    case kPdfCsIndexed: converted(1, [&](float* x) { PdfColorIndexedToRgb(color, x); }); break;
    case kPdfCsICCBased: {
      const int32_t family = IccFamily(color.colorSpace);
      const size_t n = family == kPdfCsDeviceGray ? 1 : family == kPdfCsDeviceRGB ? 3 : 4;
      if (family == kPdfCsNone) break;
      // These components are stored unconverted under the device letter: four of them for a CMYK
      // alternate, with 'k' or 'K'.
      Take(&operands_, n, color.comps.data());
      color.op = Letter(family == kPdfCsDeviceGray ? 'g' : family == kPdfCsDeviceRGB ? 'r' : 'k', stroke);
      break;
    }
    case kPdfCsDeviceN: {
      const PdfColorSpace* cs = color.colorSpace;
      if (cs == nullptr || !cs->deviceN) break;
      // One operand per colorant, however many the space names.
      const size_t n = std::min<size_t>(static_cast<size_t>(std::max(PdfCountNames(cs->deviceN->names), 0)),
                                        operands_.count());
      // The operands present cap n: five colorants with three operands give three inputs.
      std::vector<float> inputs(n);
      Take(&operands_, n, inputs.data());
      if (!inputs.empty()) PdfColorDeviceNToRgb(&color, inputs);
      color.op = Letter('r', stroke);
      break;
    }
    case kPdfCsPattern: {
      // The pattern work sits between CallerMapping and ContentMapping; a return added in between
      // would skip the second.
      CallerMapping();
      color.op = Letter('p', stroke);
      PdfPatternPaint& paint = state_.pattern;
      // While an entry on stack_ still holds this memory DC, the brush is kept, as releasing it
      // would pull it from under that entry.
      if (stack_.count() == 0 || !stack_.HoldsPatternDc(paint.memoryDc)) ctx_.paint->PatternReleaseBrush(&paint);
      const bool searchOwner = op == PdfOp::kSetStrokeColor || op == PdfOp::kSetStrokeColorN;
      // Only the stroke operators pass on the request's pattern; for a fill the owner is null even
      // when the request has one.
      const PdfPattern* owner = searchOwner ? request_.pattern : nullptr;
      ctx_.paint->PatternSetFromOperands(&operands_, request_, owner, &color, &paint);
      ctx_.paint->PatternPrepareBrush(request_, owner, &paint, &ctx_);
      ContentMapping();
      break;
    }
    default:
      break;
  }
}

}  // namespace folvex::render_detail
