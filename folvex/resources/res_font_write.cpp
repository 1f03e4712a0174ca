// Numbering and writing fonts: the parts of a font in their fixed order,
// and the dictionaries of a font made in memory written from its record.
#include <unordered_map>
#include <unordered_set>

#include "folvex/cos/syntax/number_text.h"
#include "folvex/resources/res_font.h"

namespace folvex {
namespace {

// Collects object numbers in the order first added. Numbers of zero or less mean no indirect
// object and are dropped, as are repeats: adding 7, 0, 9, 7 gives 7, 9. Generations play no part
// in the comparison.
class PartList {
 public:
  void Add(const PdfObjRef& ref) {
    if (ref.number > 0 && seen_.insert(ref.number).second) numbers_.push_back(ref.number);
  }
  // Moves the numbers out but leaves seen_ filled, so a list is good for one Take at its end.
  std::vector<int32_t> Take() { return std::move(numbers_); }

 private:
  std::unordered_set<int32_t> seen_;
  std::vector<int32_t> numbers_;
};

void AddDescriptor(const PdfFontDescriptor* descriptor, PartList* parts) {
  if (descriptor == nullptr) return;
  parts->Add(descriptor->ref);
  for (const PdfObjRef& fd : descriptor->fdRefs) parts->Add(fd);
  parts->Add(descriptor->cidSetRef);
  parts->Add(descriptor->fontFileRef);
}

// The cast prints the generation as an unsigned 16-bit number, so one held as -1 comes out as
// 65535.
std::string Ref(const PdfObjRef& ref) {
  return PdfFormatInt(ref.number) + " " + PdfFormatInt(static_cast<uint16_t>(ref.generation)) + " R";
}

// A space goes before every value and before the closing bracket; an empty list would give "[ ]",
// which callers avoid by testing for empty first.
std::string Reals(const std::vector<float>& values) {
  std::string out = "[";
  for (float v : values) out += " " + PdfFormatNumber(v);
  return out + " ]";
}

// A value line of a composed dictionary.
void Key(std::string* text, std::string_view key, std::string_view value) {
  *text += key;
  *text += ' ';
  *text += value;
  *text += '\n';
}

// Composes the dictionary from the parsed fields. Names and the Panose string go in as they are,
// so they must already be PDF syntax, including a name's leading slash. Optional entries are left
// out when empty or zero, while the metrics and flags are written even at zero.
std::string DescriptorText(const PdfFontDescriptor& d) {
  std::string text = "<<\n";
  Key(&text, "/Type", "/FontDescriptor");
  Key(&text, "/Ascent", PdfFormatNumber(d.ascent));
  if (!d.fontBBox.empty()) Key(&text, "/FontBBox", Reals(d.fontBBox));
  Key(&text, "/CapHeight", PdfFormatNumber(d.capHeight));
  Key(&text, "/Descent", PdfFormatNumber(d.descent));
  Key(&text, "/Flags", PdfFormatInt(d.flags));
  if (!d.fontName.empty()) Key(&text, "/FontName", d.fontName);
  Key(&text, "/ItalicAngle", PdfFormatNumber(d.italicAngle));
  if (d.missingWidth != 0) Key(&text, "/MissingWidth", PdfFormatNumber(d.missingWidth));
  // The key must match the kind of program the reference leads to: 3 gives /FontFile3, 1 gives
  // /FontFile and any other kind /FontFile2.
  if (d.fontFileRef.number > 0) {
    Key(&text, d.fontFileKind == 3 ? "/FontFile3" : d.fontFileKind == 1 ? "/FontFile" : "/FontFile2",
        Ref(d.fontFileRef));
  }
  Key(&text, "/StemV", PdfFormatNumber(d.stemV));
  if (d.xHeight != 0) Key(&text, "/XHeight", PdfFormatNumber(d.xHeight));
  if (!d.panose.empty()) Key(&text, "/Style", "<< /Panose " + d.panose + " >>");
  if (d.cidSetRef.number > 0) Key(&text, "/CIDSet", Ref(d.cidSetRef));
  return text + ">>";
}

// The descendant font of a Type0 font. The /W and /W2 arrays are kept as text and copied
// unchanged, unlike /DW2, which is formatted from numbers.
std::string CIDFontText(const PdfCIDFont& cid) {
  std::string text = "<<\n";
  Key(&text, "/Type", "/Font");
  Key(&text, "/Subtype", cid.subtype == kPdfFontCIDType2 ? "/CIDFontType2" : "/CIDFontType0");
  // Only CIDFontType2 takes this key; without a map stream, CIDs are used directly as glyph
  // indexes through /Identity.
  if (cid.subtype == kPdfFontCIDType2) Key(&text, "/CIDToGIDMap", cid.cidToGidRef.number > 0 ? Ref(cid.cidToGidRef) : "/Identity");
  if (!cid.baseFont.empty()) Key(&text, "/BaseFont", cid.baseFont);
  if (cid.defaultWidth != 0) Key(&text, "/DW", PdfFormatNumber(cid.defaultWidth));
  if (!cid.dw2.empty()) Key(&text, "/DW2", Reals(cid.dw2));
  if (!cid.w.empty()) Key(&text, "/W", cid.w);
  if (!cid.w2.empty()) Key(&text, "/W2", cid.w2);
  // Any one of the three fields is enough to write the dictionary, and /Supplement then goes in
  // even when it is 0.
  if (!cid.registry.empty() || !cid.ordering.empty() || cid.supplement != 0) {
    std::string info = "<<";
    if (!cid.ordering.empty()) info += " /Ordering " + cid.ordering;
    if (!cid.registry.empty()) info += " /Registry " + cid.registry;
    info += " /Supplement " + PdfFormatInt(cid.supplement) + " >>";
    Key(&text, "/CIDSystemInfo", info);
  }
  if (cid.descriptor && cid.descriptor->ref.number > 0) Key(&text, "/FontDescriptor", Ref(cid.descriptor->ref));
  return text + ">>";
}

// Null for an unknown subtype, on which FontText leaves /Subtype out.
const char* SubtypeName(uint32_t subtype) {
  switch (subtype) {
    case kPdfFontTrueType: return "/TrueType";
    case kPdfFontType0: return "/Type0";
    case kPdfFontType1: return "/Type1";
    case kPdfFontMMType1: return "/MMType1";
    case kPdfFontType3: return "/Type3";
    default: return nullptr;
  }
}

std::string FontText(const PdfFont& font) {
  std::string text = "<<\n";
  Key(&text, "/Type", "/Font");
  if (const char* subtype = SubtypeName(font.subtype)) Key(&text, "/Subtype", subtype);
  if (!font.baseFont.empty()) Key(&text, "/BaseFont", font.baseFont);
  // An encoding object wins over a predefined name, since the key can be written only once.
  if (font.encoding.ref.number > 0) Key(&text, "/Encoding", Ref(font.encoding.ref));
  else if (!font.encoding.name.empty()) Key(&text, "/Encoding", font.encoding.name);
  // The two keys go together: a range of 0 to 255 writes both, although the first is zero.
  if (font.firstChar != 0 || font.lastChar != 0) {
    Key(&text, "/FirstChar", PdfFormatInt(font.firstChar));
    Key(&text, "/LastChar", PdfFormatInt(font.lastChar));
  }
  if (!font.widths.empty()) Key(&text, "/Widths", Reals(font.widths));
  // A descriptor or descendant is named only when it has an object number, the same test AddObject
  // makes, so these references point to objects that PdfFontComposeObjects also emits.
  if (font.descriptor && font.descriptor->ref.number > 0) Key(&text, "/FontDescriptor", Ref(font.descriptor->ref));
  if (font.descendant && font.descendant->ref.number > 0) {
    Key(&text, "/DescendantFonts", "[ " + Ref(font.descendant->ref) + " ]");
  }
  if (font.toUnicodeRef.number > 0) Key(&text, "/ToUnicode", Ref(font.toUnicodeRef));
  return text + ">>";
}

// A part without an object number has nothing to be written under and is skipped.
void AddObject(const PdfObjRef& ref, std::string text, std::vector<PdfPassThroughObject>* out) {
  if (ref.number <= 0) return;
  PdfPassThroughObject object;
  object.ref = ref;
  object.text = std::move(text);
  out->push_back(std::move(object));
}

}  // namespace

// This order fixes how a font's objects are numbered and written: the font, its encoding,
// descriptor parts, descendant, then ToUnicode and glyph procedures. ObjectOrder relies on it too.
// An object shared by two parts keeps its first place.
std::vector<int32_t> PdfFontPartNumbers(const PdfFont& font) {
  PartList parts;
  parts.Add(font.ref);
  parts.Add(font.encoding.ref);
  parts.Add(font.encoding.useCMapRef);
  AddDescriptor(font.descriptor.get(), &parts);
  if (font.descendant) {
    parts.Add(font.descendant->ref);
    AddDescriptor(font.descendant->descriptor.get(), &parts);
    parts.Add(font.descendant->cidToGidRef);
  }
  parts.Add(font.toUnicodeRef);
  parts.Add(font.charProcsRef);
  for (const PdfObjRef& glyph : font.charProcRefs) parts.Add(glyph);
  return parts.Take();
}

// Only the font, descriptor and descendant dictionaries are composed. Streams such as the font
// program, CMap or ToUnicode appear in them just as references, so their objects must come from
// elsewhere.
std::vector<PdfPassThroughObject> PdfFontComposeObjects(const PdfFont& font) {
  std::vector<PdfPassThroughObject> out;
  AddObject(font.ref, FontText(font), &out);
  if (font.descriptor) AddObject(font.descriptor->ref, DescriptorText(*font.descriptor), &out);
  if (font.descendant) {
    AddObject(font.descendant->ref, CIDFontText(*font.descendant), &out);
    if (font.descendant->descriptor) {
      AddObject(font.descendant->descriptor->ref, DescriptorText(*font.descendant->descriptor), &out);
    }
  }
  return out;
}

// The pointers lead into objects, so they hold only while that container is left unchanged. With
// objects 12, 5, 30 for font 5 and descriptor 12, the result is 5, 12, 30.
std::vector<const PdfPassThroughObject*> PdfResFontRecord::ObjectOrder() const {
  std::unordered_map<int32_t, const PdfPassThroughObject*> byNumber;
  // emplace keeps the first object of a number; a later one with the same number is placed by the
  // last loop.
  for (const PdfPassThroughObject& object : objects) byNumber.emplace(object.ref.number, &object);
  std::vector<const PdfPassThroughObject*> order;
  std::unordered_set<const PdfPassThroughObject*> placed;
  for (int32_t number : PdfFontPartNumbers(font)) {
    const auto it = byNumber.find(number);
    if (it != byNumber.end() && placed.insert(it->second).second) order.push_back(it->second);
  }
  // Objects that are no known part of the font follow in their stored order, so none is lost.
  for (const PdfPassThroughObject& object : objects) {
    if (placed.insert(&object).second) order.push_back(&object);
  }
  return order;
}

}  // namespace folvex
