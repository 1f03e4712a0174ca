// Reading font dictionaries, descendant CIDFonts and font descriptors.
#include "folvex/resources/res_font.h"

#include "folvex/cos/file/xref.h"
#include "folvex/resources/res_cmap_stream.h"
#include "folvex/resources/res_limits.h"
#include "folvex/resources/res_records.h"
#include "folvex/resources/res_values.h"

namespace folvex {
namespace {

// An unknown subtype maps to kPdfFontOther, which ReadFont refuses at its end. ReadCIDFont stores
// the code without testing it.
uint32_t SubtypeCode(std::string_view name) {
  if (name == "/TrueType") return kPdfFontTrueType;
  if (name == "/Type0") return kPdfFontType0;
  if (name == "/Type1") return kPdfFontType1;
  if (name == "/MMType1") return kPdfFontMMType1;
  if (name == "/Type3") return kPdfFontType3;
  if (name == "/CIDFontType0") return kPdfFontCIDType0;
  if (name == "/CIDFontType2") return kPdfFontCIDType2;
  return kPdfFontOther;
}

// Used for simple fonts and for CIDFonts alike. Both callers drop the descriptor when this returns
// false and go on with the font, so a damaged descriptor does not cost the font itself.
bool ReadDescriptor(PdfResReader* reader, std::string_view value, PdfFontDescriptor* out) {
  const PdfPassThroughObject* object = nullptr;
  std::string_view dict;
  if (!reader->Resolve(value, &dict, &object) || !PdfResIsDict(dict)) return false;
  // object is set only when the value was a reference; a descriptor written in place has no
  // reference to record.
  if (object != nullptr) out->ref = object->ref;
  bool ok = true;
  auto real = [&](const PdfDictValue& v, float* to) { ok = PdfResReadReal(v.text, to) && ok; };
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    std::string_view text;
    if (key == "/FontName") out->fontName.assign(v.text);
    else if (key == "/Flags") ok = PdfResReadInt(v.text, &out->flags) && ok;
    else if (key == "/FontBBox") ok = reader->Resolve(v.text, &text) && PdfResReadReals(text, &out->fontBBox) && ok;
    else if (key == "/ItalicAngle") real(v, &out->italicAngle);
    else if (key == "/Ascent") real(v, &out->ascent);
    else if (key == "/Descent") real(v, &out->descent);
    else if (key == "/CapHeight") real(v, &out->capHeight);
    else if (key == "/StemV") real(v, &out->stemV);
    else if (key == "/MissingWidth") real(v, &out->missingWidth);
    else if (key == "/XHeight") real(v, &out->xHeight);
    else if (key == "/StemH") real(v, &out->stemH);
    else if (key == "/AvgWidth") real(v, &out->avgWidth);
    else if (key == "/Leading") real(v, &out->leading);
    else if (key == "/MaxWidth") real(v, &out->maxWidth);
    else if (key == "/CharSet") out->charSet.assign(v.text);
    else if (key == "/Lang") out->lang.assign(v.text);
    else if (key == "/Style") {
      PdfDictValue panose;
      // The panose string is optional: a /Style that does not resolve or has no /Panose leaves the
      // field unset and ok as it was.
      if (reader->Resolve(v.text, &text) && PdfResFindKey(text, "/Panose", &panose)) out->panose.assign(panose.text);
    } else if ((key == "/FontFile" || key == "/FontFile2" || key == "/FontFile3") && v.isRef) {
      const PdfPassThroughObject* program = reader->Own(v.ref.number);
      // Returning true means "go on with the next key": a font file that is missing or not a
      // stream is skipped without failing the descriptor.
      if (program == nullptr || !program->isStream) return true;
      // The kind follows the key, not the data: 1 for /FontFile, 2 for /FontFile2, 3 for
      // /FontFile3. If more than one is present, the last one read replaces the fields of the
      // earlier.
      out->fontFileKind = key == "/FontFile" ? 1 : key == "/FontFile2" ? 2 : 3;
      out->fontFileRef = program->ref;
      PdfDictValue subtype;
      if (PdfResFindKey(program->text, "/Subtype", &subtype)) out->fontFileSubtype.assign(subtype.text);
      out->fontFile = reader->StreamOf(*program);
    } else if (key == "/FD" && reader->Resolve(v.text, &text)) {
      // The /FD descriptors are owned as objects and kept as they are:
      // nothing here reads what they name, so their chains cannot loop.
      PdfForEachDictEntry(text, [&](std::string_view, const PdfDictValue& fd) {
        if (const PdfPassThroughObject* entry = fd.isRef ? reader->Own(fd.ref.number) : nullptr) {
          out->fdRefs.push_back(entry->ref);
        }
        return true;
      });
    } else if (key == "/CIDSet" && v.isRef) {
      // Only the reference is noted; the set's stream is not decoded here.
      if (const PdfPassThroughObject* set = reader->Own(v.ref.number)) out->cidSetRef = set->ref;
    }
    return true;
  });
  return ok;
}

// Reads the one descendant of a composite font. Unlike a bad descriptor, a false result here makes
// the whole font fail in ReadFont.
bool ReadCIDFont(PdfResReader* reader, std::string_view value, PdfCIDFont* out) {
  const PdfPassThroughObject* object = nullptr;
  std::string_view dict;
  if (!reader->Resolve(value, &dict, &object) || !PdfResIsDict(dict)) return false;
  if (object != nullptr) out->ref = object->ref;
  bool ok = true;
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    std::string_view text;
    if (key == "/Subtype") out->subtype = SubtypeCode(v.text);
    else if (key == "/BaseFont") out->baseFont.assign(v.text);
    else if (key == "/DW") ok = PdfResReadReal(v.text, &out->defaultWidth) && ok;
    else if (key == "/DW2") ok = reader->Resolve(v.text, &text) && PdfResReadReals(text, &out->dw2) && ok;
    else if (key == "/W") {
      ok = reader->Resolve(v.text, &text) && PdfCIDWidthsParse(text, &out->widthRuns) && ok;
      // The array is kept both as parsed runs and as its text, resolved first if it was given by
      // reference; /W2 is treated the same way.
      out->w.assign(text);
    } else if (key == "/W2") {
      ok = reader->Resolve(v.text, &text) && PdfCIDMetricsParse(text, &out->metricRuns) && ok;
      out->w2.assign(text);
    } else if (key == "/CIDSystemInfo") {
      if (reader->Resolve(v.text, &text)) {
        PdfDictValue entry;
        if (PdfResFindKey(text, "/Registry", &entry)) out->registry.assign(entry.text);
        if (PdfResFindKey(text, "/Ordering", &entry)) out->ordering.assign(entry.text);
        // The result is not looked at, so a malformed /Supplement does not fail the font.
        if (PdfResFindKey(text, "/Supplement", &entry)) PdfResReadInt(entry.text, &out->supplement);
      }
    } else if (key == "/FontDescriptor") {
      out->descriptor = std::make_unique<PdfFontDescriptor>();
      if (!ReadDescriptor(reader, v.text, out->descriptor.get())) out->descriptor.reset();
    } else if (key == "/CIDToGIDMap") {
      // A value starting with a slash is a predefined name; otherwise only a reference to a stream
      // is taken. Anything else leaves both forms unset, without an error.
      if (!v.text.empty() && v.text[0] == '/') {
        out->cidToGidName.assign(v.text);
      } else if (v.isRef) {
        if (const PdfPassThroughObject* map = reader->Own(v.ref.number); map != nullptr && map->isStream) {
          out->cidToGidMap = reader->StreamOf(*map);
          out->cidToGidRef = map->ref;
        }
      }
    }
    return true;
  });
  return ok;
}

// An encoding comes in three forms, tested in this order: a name, a stream holding a CMap, and a
// dictionary with a base encoding and differences. Only a value that cannot be resolved gives
// false.
bool ReadEncoding(PdfResReader* reader, const PdfDictValue& v, PdfFontEncoding* out) {
  if (!v.text.empty() && v.text[0] == '/') {
    out->name.assign(v.text);
    return true;
  }
  const PdfPassThroughObject* object = nullptr;
  std::string_view dict;
  if (!reader->Resolve(v.text, &dict, &object)) return false;
  if (object != nullptr) out->ref = object->ref;
  if (object != nullptr && object->isStream) {
    // An embedded CMap: kept as stored, its name noted; a /UseCMap stream
    // is owned as a part of the font (never read, so it cannot loop).
    out->cmap = reader->StreamOf(*object);
    PdfDictValue entry;
    if (PdfResFindKey(dict, "/CMapName", &entry)) out->cmapName.assign(entry.text);
    // The base CMap may be a stream or a predefined name. A reference fills useCMapRef, and
    // useCMap if the object is a stream; a name goes into useCMapName.
    if (PdfResFindKey(dict, "/UseCMap", &entry) && entry.isRef) {
      if (const PdfPassThroughObject* base = reader->Own(entry.ref.number)) {
        out->useCMapRef = base->ref;
        if (base->isStream) out->useCMap = reader->StreamOf(*base);
      }
    } else if (PdfResFindKey(dict, "/UseCMap", &entry) && entry.text.starts_with("/")) {
      out->useCMapName.assign(entry.text);
    }
    // Only the exact text "1" selects mode 1, and any other value gives 0. Without the key the
    // field keeps its initial value.
    if (PdfResFindKey(dict, "/WMode", &entry)) out->cmapWMode = entry.text == "1" ? 1 : 0;
    return true;
  }
  PdfDictValue entry;
  if (PdfResFindKey(dict, "/BaseEncoding", &entry)) out->name.assign(entry.text);
  if (PdfResFindKey(dict, "/Differences", &entry)) {
    std::string_view text;
    // Differences that do not resolve are left out, and the encoding still counts as read with its
    // base name.
    if (reader->Resolve(entry.text, &text)) out->differences.assign(text);
  }
  return true;
}

// The font dictionary dict; object is the font's own object, null for a
// dictionary written in place in a resource table.
bool ReadFont(PdfResReader* reader, std::string_view dict, const PdfPassThroughObject* object, PdfFont* font) {
  // Shared by the referenced and the in-place entry points. The walk goes on after a bad entry,
  // and ok gathers the failures, so a false result can leave a partly filled font behind.
  if (object != nullptr) font->ref = object->ref;
  bool ok = true;
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    std::string_view text;
    if (key == "/Subtype") font->subtype = SubtypeCode(v.text);
    else if (key == "/BaseFont") font->baseFont.assign(v.text.substr(0, 128));
    else if (key == "/FirstChar") ok = PdfResReadInt(v.text, &font->firstChar) && ok;
    else if (key == "/LastChar") ok = PdfResReadInt(v.text, &font->lastChar) && ok;
    else if (key == "/Widths") ok = reader->Resolve(v.text, &text) && PdfResReadReals(text, &font->widths) && ok;
    else if (key == "/Encoding") ok = ReadEncoding(reader, v, &font->encoding) && ok;
    else if (key == "/FontDescriptor") {
      font->descriptor = std::make_unique<PdfFontDescriptor>();
      if (!ReadDescriptor(reader, v.text, font->descriptor.get())) font->descriptor.reset();
    } else if (key == "/DescendantFonts") {
      // An array of one CIDFont, inline or given by reference.
      if (reader->Resolve(v.text, &text)) {
        const std::vector<PdfDictValue> items = PdfResArrayItems(text);
        // Only the first item is read and further ones are ignored. An empty array leaves the
        // descendant null without failing the font.
        if (!items.empty()) {
          font->descendant = std::make_unique<PdfCIDFont>();
          if (!ReadCIDFont(reader, items[0].text, font->descendant.get())) ok = false;
        }
      }
    } else if (key == "/ToUnicode" && v.isRef) {
      // Something that is not a stream is passed over, so the font is still read, just without a
      // Unicode map.
      if (const PdfPassThroughObject* cmap = reader->Own(v.ref.number); cmap != nullptr && cmap->isStream) {
        font->toUnicode = reader->StreamOf(*cmap);
        font->toUnicodeRef = cmap->ref;
      }
    } else if (key == "/FontBBox") ok = reader->Resolve(v.text, &text) && PdfResReadReals(text, &font->fontBBox) && ok;
    else if (key == "/FontMatrix") ok = reader->Resolve(v.text, &text) && PdfResReadReals(text, &font->fontMatrix) && ok;
    else if (key == "/CharProcs") {
      const PdfPassThroughObject* dict = nullptr;
      if (reader->Resolve(v.text, &text, &dict)) {
        if (dict != nullptr) font->charProcsRef = dict->ref;
        PdfForEachDictEntry(text, [&](std::string_view glyph, const PdfDictValue& proc) {
          // Glyph procedures have to be streams, hence objects of their own; direct values are
          // skipped.
          if (!proc.isRef) return true;
          if (const PdfPassThroughObject* p = reader->Own(proc.ref.number); p != nullptr && p->isStream) {
            // The two lists grow together, so charProcs[i] and charProcRefs[i] belong to the same
            // glyph. Anything that adds or removes an entry must do so in both.
            font->charProcs.emplace_back(std::string(glyph), reader->StreamOf(*p));
            font->charProcRefs.push_back(p->ref);
          }
          return true;
        });
      }
    } else if (key == "/Resources" && font->subtype == kPdfFontType3) {
      // Glyphs naming this font again meet its record being read.
      ok = PdfResReadNestedResources(reader, v.text, object, &font->resources) && ok;
    }
    return true;
  });
  // Widths run from FirstChar to LastChar: a longer array is kept as read
  // but never read past its codes.
  if (font->lastChar < font->firstChar && !font->widths.empty()) ok = false;
  // These tests wait until the walk is over because the keys of a dictionary may come in any
  // order. A font without a known /Subtype is refused here as well.
  return ok && font->subtype != kPdfFontOther;
}

// What a font read from a file keeps for drawing: the file's record of
// decodings and its CMaps as read.
void Prepare(PdfFile* file, PdfFont* font) {
  // Both entry points call this only after ReadFont has succeeded and before the record is handed
  // to Done, so it works on a completely filled font.
  font->drawDecodes = PdfFileDrawDecodes(file);
  PdfFontReadCMaps(font);
}

}  // namespace

// Two forms may be mixed: a first code with a list of widths, or a first and last code with one
// width. "1 [500 600] 10 20 250" gives the run 1 to 2 with two widths and the run 10 to 20 with
// the single width 250. On false, runs keeps what was parsed before the error.
bool PdfCIDWidthsParse(std::string_view text, std::vector<PdfCIDWidthRun>* runs) {
  runs->clear();
  const std::vector<PdfDictValue> items = PdfResArrayItems(text);
  size_t widths = 0;
  for (size_t i = 0; i < items.size();) {
    PdfCIDWidthRun run;
    if (!PdfResReadInt(items[i].text, &run.first) || i + 1 >= items.size()) return false;
    if (!items[i + 1].text.empty() && items[i + 1].text[0] == '[') {
      if (!PdfResReadReals(items[i + 1].text, &run.widths)) return false;
      // The list gives one width per code, so the last code follows from its length: first 1 with
      // two widths ends at 1 + 2 - 1 = 2.
      run.last = run.first + static_cast<int32_t>(run.widths.size()) - 1;
      i += 2;
    } else {
      float w = 0;
      // This form needs three items, and the bounds test comes first so that items[i + 2] is not
      // read past the end. A range that runs backwards is refused.
      if (i + 2 >= items.size() || !PdfResReadInt(items[i + 1].text, &run.last) ||
          !PdfResReadReal(items[i + 2].text, &w) || run.last < run.first) {
        return false;
      }
      run.widths.push_back(w);
      i += 3;
    }
    widths += run.widths.size();
    // Limits the number of runs as well as the widths of all runs together, so neither many short
    // runs nor a few long lists can pass the bound. The test comes before the run is stored.
    if (runs->size() >= limits::kMaxResArrayItems || widths > limits::kMaxResArrayItems) return false;
    runs->push_back(std::move(run));
  }
  return true;
}

// Built like PdfCIDWidthsParse, but with three numbers for each metric: a first code with a list
// of triples, or a first and last code with one triple.
bool PdfCIDMetricsParse(std::string_view text, std::vector<PdfCIDMetricRun>* runs) {
  runs->clear();
  const std::vector<PdfDictValue> items = PdfResArrayItems(text);
  size_t metrics = 0;
  // Three numbers from items[at] on as one metric, w1y negated.
  auto metric = [](const std::vector<PdfDictValue>& from, size_t at, std::array<float, 3>* out) {
    // The third number sits at index at + 2, so this one test covers all three reads, and callers
    // need not check the length themselves.
    if (at + 2 >= from.size()) return false;
    for (size_t k = 0; k < 3; ++k) {
      if (!PdfResReadReal(from[at + k].text, &(*out)[k])) return false;
    }
    (*out)[0] = -(*out)[0];
    return true;
  };
  for (size_t i = 0; i < items.size();) {
    PdfCIDMetricRun run;
    if (!PdfResReadInt(items[i].text, &run.first) || i + 1 >= items.size()) return false;
    if (!items[i + 1].text.empty() && items[i + 1].text[0] == '[') {
      const std::vector<PdfDictValue> inner = PdfResArrayItems(items[i + 1].text);
      // A list that is empty or not made of whole triples is refused, so the loop below can step
      // by three without a remainder.
      if (inner.empty() || inner.size() % 3 != 0) return false;
      for (size_t k = 0; k < inner.size(); k += 3) {
        std::array<float, 3> m{};
        if (!metric(inner, k, &m)) return false;
        run.metrics.push_back(m);
      }
      // Counts metrics, not numbers: first code 120 with six numbers has two metrics and ends at
      // 121.
      run.last = run.first + static_cast<int32_t>(run.metrics.size()) - 1;
      i += 2;
    } else {
      std::array<float, 3> m{};
      // The triple starts after the two codes, at i + 2, and metric checks that i + 4 still
      // exists. That makes five items in all, which is the step taken below.
      if (!PdfResReadInt(items[i + 1].text, &run.last) || run.last < run.first || !metric(items, i + 2, &m)) {
        return false;
      }
      run.metrics.push_back(m);
      i += 5;
    }
    metrics += run.metrics.size();
    // Here a triple counts as one towards the limit.
    if (runs->size() >= limits::kMaxResArrayItems || metrics > limits::kMaxResArrayItems) return false;
    runs->push_back(std::move(run));
  }
  return true;
}

std::unique_ptr<PdfResourceRecord> PdfResReadFontResource(PdfFile* file, PdfResourceStore* store,
                                                          const PdfObjRef& ref, int32_t* kind) {
  auto record = std::make_unique<PdfResFontRecord>();
  PdfResReader reader(file, store, record.get());
  const PdfPassThroughObject* object = reader.Own(ref.number);
  const bool ok =
      object != nullptr && PdfResIsDict(object->text) && ReadFont(&reader, object->text, object, &record->font);
  // Done takes the record away, so the preparation has to come before it; a font that failed to
  // read is not prepared.
  if (ok) Prepare(file, &record->font);
  *kind = kPdfResFont;
  return reader.Done(std::move(record), ok);
}

std::unique_ptr<PdfResourceRecord> PdfResReadFontInPlace(PdfFile* file, PdfResourceStore* store,
                                                         std::string_view value) {
  auto record = std::make_unique<PdfResFontRecord>();
  PdfResReader reader(file, store, record.get());
  // The null object tells ReadFont that the font has no reference of its own.
  const bool ok = PdfResIsDict(value) && ReadFont(&reader, value, nullptr, &record->font);
  if (ok) Prepare(file, &record->font);
  return reader.Done(std::move(record), ok);
}

std::optional<float> PdfFontCodeWidth(const PdfFont& font, uint8_t code) {
  // FirstChar may be negative: the array then starts below code 0 and
  // still covers the codes from 0 on.
  const int64_t first = font.firstChar, last = font.lastChar;
  // The codes were widened to 64 bits, so the subtraction below cannot overflow even for an
  // extreme FirstChar. With FirstChar 32, code 65 has index 33; with FirstChar -2, code 0 has
  // index 2.
  if (code < first || code > last) return std::nullopt;
  const auto index = static_cast<uint64_t>(code - first);
  // The array may be shorter than the code range promises. The missing codes give no value instead
  // of a zero width, so the caller can tell the two apart.
  if (index >= font.widths.size()) return std::nullopt;
  return font.widths[index];
}

}  // namespace folvex
