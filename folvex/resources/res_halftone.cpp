// Halftones: the dictionaries and streams of types 1, 5, 6, 10 and 16.
#include "folvex/resources/res_limits.h"
#include "folvex/resources/res_records.h"
#include "folvex/resources/res_values.h"

namespace folvex {

// Reads one halftone, calling itself for the colorants of type 5. The outer one has depth 0 and
// its colorants depth 1. A type 5 colorant is therefore entered, but its own colorants, at depth
// 2, are refused, and that failure clears the outer halftone as well.
bool PdfResReadHalftone(PdfResReader* reader, std::string_view value, PdfHalftone* out, int depth) {
  if (reader == nullptr || out == nullptr || depth > 1 || !reader->TakePart()) return false;
  *out = PdfHalftone{};
  const PdfPassThroughObject* object = nullptr;
  std::string_view dict;
  if (!reader->Resolve(value, &dict, &object)) return false;
  PdfDictValue type;
  // Read before the walk, since only type 5 treats unknown keys as colorants and entries come in
  // any order.
  if (!PdfResFindKey(dict, "/HalftoneType", &type) || !PdfResReadInt(type.text, &out->type)) return false;
  if (out->type != 1 && out->type != 5 && out->type != 6 && out->type != 10 && out->type != 16) return false;
  bool ok = true;
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    if (key == "/HalftoneName") out->name.assign(v.text);
    else if (key == "/Frequency") ok = PdfResReadReal(v.text, &out->frequency) && ok;
    else if (key == "/Angle") ok = PdfResReadReal(v.text, &out->angle) && ok;
    else if (key == "/SpotFunction") ok = PdfResReadFuncSlot(reader, v.text, &out->spotFunction) && ok;
    else if (key == "/TransferFunction") ok = PdfResReadFuncSlot(reader, v.text, &out->transferFunction) && ok;
    else if (key == "/Width") ok = PdfResReadInt(v.text, &out->width) && ok;
    else if (key == "/Height") ok = PdfResReadInt(v.text, &out->height) && ok;
    else if (key == "/Width2") ok = PdfResReadInt(v.text, &out->width2) && ok;
    else if (key == "/Height2") ok = PdfResReadInt(v.text, &out->height2) && ok;
    else if (key == "/Xsquare") ok = PdfResReadInt(v.text, &out->xsquare) && ok;
    else if (key == "/Ysquare") ok = PdfResReadInt(v.text, &out->ysquare) && ok;
    else if (out->type == 5 && key != "/Type" && key != "/HalftoneType") {
      // A colorant (or /Default) with its own halftone; type 5 does not nest.
      auto colorant = std::make_unique<PdfHalftone>();
      // The extra place leaves room for /Default beside the named colorants. The count is tested
      // first, so entries past the limit are not read at all.
      if (out->colorants.size() < limits::kMaxDeviceNColorants + 1 &&
          PdfResReadHalftone(reader, v.text, colorant.get(), depth + 1)) {
        out->colorants.emplace_back(std::string(key), std::move(colorant));
      } else {
        ok = false;
      }
    }
    return true;
  });
  if (ok && (out->type == 6 || out->type == 10 || out->type == 16)) {
    // These types keep their threshold data in a stream, so a plain or inline dictionary fails.
    ok = object != nullptr && object->isStream;
    if (ok) out->stream = reader->StreamOf(*object);
  }
  // A failure anywhere drops everything gathered, colorants included, so no half-read halftone
  // reaches the caller.
  if (!ok) *out = PdfHalftone{};
  return ok;
}

}  // namespace folvex
