// Graphics-state parameter dictionaries, their transfer and generation
// functions, halftones and soft masks.
#include "folvex/resources/res_limits.h"
#include "folvex/resources/res_records.h"
#include "folvex/resources/res_values.h"

namespace folvex {
namespace {

// The position in this table is the blend mode's code, counted from 1: /Compatible is 1 and
// /Multiply, the fourth, is 4. Changing the order changes the codes, so new names go at the end.
// The size also limits how many modes ReadState keeps.
constexpr std::string_view kBlendModes[] = {
    "/Compatible", "/Normal",    "/Screen",    "/Multiply", "/Difference", "/Darken",     "/Lighten",   "/ColorDodge",
    "/ColorBurn",  "/Exclusion", "/HardLight", "/Overlay",  "/SoftLight",  "/Luminosity", "/Hue",       "/Saturation",
    "/Color",
};

// Three states: 'y', 'n', and 0 for anything else. A malformed flag thus ends as 0 and does not
// make the whole dictionary fail.
char Flag(std::string_view text) {
  if (text == "true") return 'y';
  if (text == "false") return 'n';
  return 0;
}

// Reads either the name /None, which is a complete mask by itself, or a dictionary. False makes
// the caller drop the mask only, not the graphics state.
bool ReadSoftMask(PdfResReader* reader, std::string_view value, PdfSoftMask* mask) {
  if (value == "/None") {
    mask->none = true;
    return true;
  }
  std::string_view dict;
  if (!reader->Resolve(value, &dict)) return false;
  bool ok = true;
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    if (key == "/S") {
      // A subtype other than the two known ones becomes -1, which the final test turns into a
      // failure.
      mask->subtype = v.text == "/Alpha" ? 0 : v.text == "/Luminosity" ? 1 : -1;
    } else if (key == "/G" && v.isRef) {
      mask->group = v.ref;
    } else if (key == "/BC") {
      std::string_view text;
      // ok stands last so that the value is read even after an earlier failure, while a failure
      // once noted stays. The same pattern is used throughout ReadState.
      ok = reader->Resolve(v.text, &text) && PdfResReadReals(text, &mask->backdrop) && ok;
    } else if (key == "/TR") {
      ok = PdfResReadFuncSlot(reader, v.text, &mask->transfer) && ok;
    }
    return true;
  });
  return ok && mask->subtype >= 0;
}

// Walks the dictionary once and fills gs key by key. A bad number or function slot makes the
// result false but does not stop the walk; a bad alpha, halftone or soft mask is just left unset.
bool ReadState(PdfResReader* reader, std::string_view dict, PdfExtGState* gs) {
  bool ok = true;
  auto real = [&](const PdfDictValue& v, float* out) { ok = PdfResReadReal(v.text, out) && ok; };
  auto integer = [&](const PdfDictValue& v, int32_t* out) { ok = PdfResReadInt(v.text, out) && ok; };
  auto slot = [&](const PdfDictValue& v, PdfFuncSlot* out) { ok = PdfResReadFuncSlot(reader, v.text, out) && ok; };
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    float f = 0;
    if (key == "/LW") real(v, &gs->lineWidth);
    else if (key == "/LC") integer(v, &gs->lineCap);
    else if (key == "/LJ") integer(v, &gs->lineJoin);
    else if (key == "/ML") real(v, &gs->miterLimit);
    else if (key == "/FL") real(v, &gs->flatness);
    else if (key == "/SM") real(v, &gs->smoothness);
    else if (key == "/OPM") integer(v, &gs->overprintMode);
    else if (key == "/D") gs->dash.assign(v.text);
    else if (key == "/RI") gs->intent.assign(v.text);
    else if (key == "/SA") gs->strokeAdjust = Flag(v.text);
    else if (key == "/OP") gs->overprintStroke = Flag(v.text);
    else if (key == "/op") gs->overprintFill = Flag(v.text);
    else if (key == "/AIS") gs->alphaIsShape = Flag(v.text);
    else if (key == "/TK") gs->textKnockout = Flag(v.text);
    else if (key == "/CA" && PdfResReadReal(v.text, &f)) gs->strokeAlpha = f;
    else if (key == "/ca" && PdfResReadReal(v.text, &f)) gs->fillAlpha = f;
    else if (key == "/BM") {
      // /BM may be one name or an array of names. When no array items come back, the value itself
      // is taken as the only name. Unknown names are kept as code 0, so the list keeps the order
      // of the file.
      std::vector<PdfDictValue> names = PdfResArrayItems(v.text);
      if (names.empty()) names.push_back(v);
      for (const PdfDictValue& n : names) {
        if (gs->blendModes.size() >= std::size(kBlendModes)) break;
        gs->blendModes.push_back(PdfBlendModeCode(n.text));
      }
    } else if (key == "/Font") {
      const std::vector<PdfDictValue> items = PdfResArrayItems(v.text);
      // Expects a font reference followed by a size. Any other shape is passed over without
      // failing the state. Use asks for the object as a font, as a resource of its own and not a
      // part of this record.
      if (items.size() == 2 && items[0].isRef) {
        gs->font = items[0].ref;
        gs->fontUse = reader->Use(items[0].ref, kPdfResFont);
        ok = PdfResReadReal(items[1].text, &gs->fontSize) && ok;
      }
    } else if (key == "/BG") slot(v, &gs->blackGeneration);
    else if (key == "/BG2") slot(v, &gs->blackGeneration2);
    else if (key == "/UCR") slot(v, &gs->undercolor);
    else if (key == "/UCR2") slot(v, &gs->undercolor2);
    else if (key == "/TR") slot(v, &gs->transfer);
    else if (key == "/TR2") slot(v, &gs->transfer2);
    else if (key == "/HT") {
      if (!v.text.empty() && v.text[0] == '/') {
        gs->halftoneName.assign(v.text);
      } else {
        gs->halftone = std::make_unique<PdfHalftone>();
        // The halftone is filled in place and dropped again when it cannot be read, so a non-null
        // pointer means a complete one. ok is left alone.
        if (!PdfResReadHalftone(reader, v.text, gs->halftone.get())) gs->halftone.reset();
      }
    } else if (key == "/SMask") {
      gs->softMask.emplace();
      if (!ReadSoftMask(reader, v.text, &*gs->softMask)) gs->softMask.reset();
    }
    return true;
  });
  return ok;
}

}  // namespace

// Gives 1 to 17 for a known name and 0 for any other. The comparison is exact and includes the
// leading slash.
int32_t PdfBlendModeCode(std::string_view name) {
  for (size_t i = 0; i < std::size(kBlendModes); ++i) {
    if (kBlendModes[i] == name) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

std::unique_ptr<PdfResourceRecord> PdfResReadExtGStateResource(PdfFile* file, PdfResourceStore* store,
                                                                const PdfObjRef& ref, int32_t* kind) {
  auto record = std::make_unique<PdfResExtGStateRecord>();
  // The reader works on the record through a plain pointer. Moving the unique_ptr into Done later
  // does not move the record itself, so that pointer stays good until the end.
  PdfResReader reader(file, store, record.get());
  const PdfPassThroughObject* object = reader.Own(ref.number);
  // A stream object is refused even though its dictionary would parse.
  bool ok = object != nullptr && !object->isStream && PdfResIsDict(object->text);
  if (ok) {
    record->state.ref = object->ref;
    ok = ReadState(&reader, object->text, &record->state);
  }
  *kind = kPdfResExtGState;
  return reader.Done(std::move(record), ok);
}

std::unique_ptr<PdfResourceRecord> PdfResReadExtGStateInPlace(PdfFile* file, PdfResourceStore* store,
                                                               std::string_view value) {
  auto record = std::make_unique<PdfResExtGStateRecord>();
  PdfResReader reader(file, store, record.get());
  // There is no object to own here, so state.ref is left as it was made; apart from that the
  // in-place value goes through the same ReadState as a referenced one.
  const bool ok = PdfResIsDict(value) && ReadState(&reader, value, &record->state);
  return reader.Done(std::move(record), ok);
}

}  // namespace folvex
