// The eleven colour-space families.
#include "folvex/resources/res_colorspace.h"

#include <algorithm>

#include "folvex/cos/document/document.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/resources/res_function.h"
#include "folvex/resources/res_limits.h"
#include "folvex/resources/res_values.h"

namespace folvex {
namespace {

// Names are kept with their slash and compared whole, so /I does not match /ICCBased. The first
// equal entry wins, and both spellings of a family give the same code.
constexpr std::pair<std::string_view, int32_t> kFamilies[] = {
    {"/DeviceGray", kPdfCsDeviceGray}, {"/DeviceRGB", kPdfCsDeviceRGB}, {"/DeviceCMYK", kPdfCsDeviceCMYK},
    {"/CalGray", kPdfCsCalGray},       {"/CalRGB", kPdfCsCalRGB},       {"/Lab", kPdfCsLab},
    {"/ICCBased", kPdfCsICCBased},     {"/Separation", kPdfCsSeparation}, {"/DeviceN", kPdfCsDeviceN},
    {"/Indexed", kPdfCsIndexed},       {"/Pattern", kPdfCsPattern},
    // The abbreviations inline images use.
    {"/G", kPdfCsDeviceGray},          {"/RGB", kPdfCsDeviceRGB},       {"/CMYK", kPdfCsDeviceCMYK},
    {"/I", kPdfCsIndexed},
};

template <size_t N>
void CopyReals(const std::vector<float>& from, std::array<float, N>* to) {
  // An array that is too short changes nothing, so the record keeps the values it had, and numbers
  // past N are ignored. With N of 3, two numbers leave the target alone and four give the first
  // three.
  if (from.size() >= N) std::copy_n(from.begin(), N, to->begin());
}

// The dictionary of CalGray, CalRGB and Lab.
bool ReadCalDict(PdfResReader* reader, std::string_view value, PdfColorSpace* space) {
  std::string_view dict;
  // Only a dictionary that cannot be resolved fails the space. Missing or unusable entries leave
  // the record's own defaults in place.
  if (!reader->Resolve(value, &dict)) return false;
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    std::vector<float> reals;
    std::string_view text;
    // Returning true moves on to the next entry, so a value that cannot be resolved costs that
    // entry alone.
    if (!reader->Resolve(v.text, &text)) return true;
    // The value is tried both as an array and as a number because /Gamma is a number in CalGray
    // and an array in CalRGB.
    const bool isArray = PdfResReadReals(text, &reals);
    float one = 0;
    const bool isReal = PdfResReadReal(text, &one);
    if (key == "/WhitePoint" && isArray) {
      // The points go into all three records without asking for the family, and the reader of the
      // space takes the record that family names. /Gamma and /Range do check it, because their
      // form or meaning depends on the family.
      CopyReals(reals, &space->calGray.whitePoint);
      CopyReals(reals, &space->calRgb.whitePoint);
      CopyReals(reals, &space->lab.whitePoint);
    } else if (key == "/BlackPoint" && isArray) {
      CopyReals(reals, &space->calGray.blackPoint);
      CopyReals(reals, &space->calRgb.blackPoint);
      CopyReals(reals, &space->lab.blackPoint);
    } else if (key == "/Gamma" && space->family == kPdfCsCalGray && isReal) {
      space->calGray.gamma = one;
    } else if (key == "/Gamma" && space->family == kPdfCsCalRGB && isArray) {
      CopyReals(reals, &space->calRgb.gamma);
    } else if (key == "/Matrix" && isArray) {
      CopyReals(reals, &space->calRgb.matrix);
    } else if (key == "/Range" && space->family == kPdfCsLab && isArray) {
      CopyReals(reals, &space->lab.range);
    }
    return true;
  });
  return true;
}

bool ReadIcc(PdfResReader* reader, std::string_view value, PdfColorSpace* space, int depth) {
  const PdfPassThroughObject* object = nullptr;
  std::string_view dict;
  // The profile has to be a stream object. A plain dictionary in its place makes the whole space
  // unreadable.
  if (!reader->Resolve(value, &dict, &object) || object == nullptr || !object->isStream) return false;
  space->icc.profile = object->ref;
  space->icc.stream = reader->StreamOf(*object);
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    if (key == "/N") {
      PdfResReadInt(v.text, &space->icc.n);
    } else if (key == "/Range") {
      std::string_view text;
      if (reader->Resolve(v.text, &text)) PdfResReadReals(text, &space->icc.range);
    } else if (key == "/Alternate") {
      // Only the family of the alternate is kept, and the space read for it is released at the end
      // of this step. One that cannot be read leaves alternateFamily unchanged and does not fail
      // the profile.
      std::shared_ptr<PdfColorSpace> alternate = PdfResColorSpaceValue(reader, v.text, depth + 1);
      if (alternate) space->icc.alternateFamily = alternate->family;
    }
    return true;
  });
  // A profile must give 1, 3 or 4 components.
  return space->icc.n == 1 || space->icc.n == 3 || space->icc.n == 4;
}

bool ReadSeparation(PdfResReader* reader, const std::vector<PdfDictValue>& items, PdfColorSpace* space, int depth) {
  // The items include the family name, so the order is family, colorant, alternate and function.
  // The function may be absent, the other three may not.
  if (items.size() < 3) return false;
  space->separation = std::make_unique<PdfSeparation>();
  space->separation->colorant.assign(items[1].text);
  // This is null when the alternate cannot be read, and the space is still accepted, so code that
  // uses the record must test it. The same holds for the result of reading the function.
  space->separation->alternate = PdfResColorSpaceValue(reader, items[2].text, depth + 1);
  if (items.size() >= 4) PdfResReadFunction(reader, items[3].text, &space->separation->function);
  return true;
}

bool ReadDeviceN(PdfResReader* reader, const std::vector<PdfDictValue>& items, PdfColorSpace* space, int depth) {
  if (items.size() < 3) return false;
  // The data is built apart and moved into the space at the end, so a return of false leaves
  // space->deviceN unset.
  auto deviceN = std::make_unique<PdfDeviceN>();
  std::string_view names;
  if (!reader->Resolve(items[1].text, &names)) return false;
  std::vector<PdfDictValue> colorants = PdfResArrayItems(names);
  if (colorants.empty() || colorants.size() > limits::kMaxDeviceNColorants) return false;
  // The names are joined without a separator: /Cyan and /Magenta become /Cyan/Magenta, where each
  // slash marks the start of a name. Their order is the order of the colour components.
  for (const PdfDictValue& c : colorants) deviceN->names.append(c.text);
  deviceN->alternate = PdfResColorSpaceValue(reader, items[2].text, depth + 1);
  if (items.size() >= 4) PdfResReadFunction(reader, items[3].text, &deviceN->function);
  // The attributes dictionary is optional, and nothing wrong inside it fails the space.
  if (items.size() >= 5) {
    std::string_view attributes;
    PdfDictValue entry;
    if (reader->Resolve(items[4].text, &attributes) && PdfResFindKey(attributes, "/Colorants", &entry)) {
      // The object number is kept only when the colorants dictionary is an object of its own. Its
      // entries are read below in both cases.
      if (entry.isRef) deviceN->colorants = entry.ref;
      std::string_view dict;
      if (reader->Resolve(entry.text, &dict)) {
        PdfForEachDictEntry(dict, [&](std::string_view name, const PdfDictValue& v) {
          // Returning false ends the walk, so entries past the limit are dropped and those already
          // read stay.
          if (deviceN->colorantSpaces.size() >= limits::kMaxDeviceNColorants) return false;
          // A colorant whose space cannot be read stays in the list with a null space, so its name
          // is still known.
          deviceN->colorantSpaces.emplace_back(std::string(name), PdfResColorSpaceValue(reader, v.text, depth + 1));
          return true;
        });
      }
    }
  }
  space->deviceN = std::move(deviceN);
  return true;
}

bool ReadIndexed(PdfResReader* reader, const std::vector<PdfDictValue>& items, PdfColorSpace* space, int depth) {
  // All four items are needed: family, base, highest index and table.
  if (items.size() < 4) return false;
  auto indexed = std::make_unique<PdfIndexed>();
  // As with the other nested spaces, an unreadable base gives null here without failing the space.
  indexed->base = PdfResColorSpaceValue(reader, items[1].text, depth + 1);
  // The highest index is inclusive, so a value of 1 means two table entries. Negative values and
  // those above the limit are refused before the table is looked at.
  if (!PdfResReadInt(items[2].text, &indexed->hival) || indexed->hival < 0 ||
      indexed->hival > limits::kMaxIndexedHival) {
    return false;
  }
  const PdfDictValue& table = items[3];
  // The table can be a stream object, a string object or a string written in the array. All three
  // end up as a PdfStream, so the colour code reads one form only.
  if (table.isRef) {
    const PdfPassThroughObject* object = reader->Own(table.ref.number);
    if (object == nullptr) return false;
    indexed->lookupRef = object->ref;
    if (object->isStream) {
      // A stream comes from the reader, while the two string forms below build a stream of their
      // own.
      indexed->lookup = reader->StreamOf(*object);
    } else {
      // A lookup string kept in an object of its own.
      const std::string bytes = PdfStringBytes(object->text);
      indexed->lookup = std::make_unique<PdfStream>();
      indexed->lookup->length = static_cast<int32_t>(bytes.size());
      // The array is one zeroed byte longer than length says, so an empty string still gets a
      // buffer.
      indexed->lookup->data = std::make_unique<uint8_t[]>(bytes.size() + 1);
      std::copy(bytes.begin(), bytes.end(), indexed->lookup->data.get());
    }
  } else if (!table.text.empty() && (table.text[0] == '(' || table.text[0] == '<')) {
    // Escapes and hex digits decoded as strings are anywhere; a table of
    // another length is read by the colour code only where it has data.
    const std::string bytes = PdfStringBytes(table.text);
    indexed->lookup = std::make_unique<PdfStream>();
    // The length is what the string really holds and is not compared with the highest index. For
    // an RGB base and a highest index of 1, <FF000000FF00> gives 6 bytes, two entries of three.
    indexed->lookup->length = static_cast<int32_t>(bytes.size());
    indexed->lookup->data = std::make_unique<uint8_t[]>(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), indexed->lookup->data.get());
  } else {
    return false;
  }
  space->indexed = std::move(indexed);
  return true;
}

// Reads the space text (a name or an array) into space.
bool ReadSpaceText(PdfResReader* reader, std::string_view text, PdfColorSpace* space, int depth) {
  // The family is stored before anything is checked, so it is set even when the rest of the space
  // turns out to be unreadable.
  space->family = PdfResColorSpaceFamily(text);
  const size_t at = text.find_first_not_of(" \t\r\n\f");
  const bool isArray = at != std::string_view::npos && text[at] == '[';
  // A bare name is enough only for a family that needs no parameters: the three device spaces and
  // Pattern. /Indexed or /CalRGB without an array is refused. The range test needs the device
  // codes to lie together, with no other family between them.
  if (!isArray) return space->family >= kPdfCsDeviceGray && space->family <= kPdfCsDeviceCMYK ? true
                                                                                              : space->family == kPdfCsPattern;
  // The first item is the family name itself, so the parameters start at items[1] and the size
  // checks below count one more than the parameters.
  const std::vector<PdfDictValue> items = PdfResArrayItems(text);
  switch (space->family) {
    case kPdfCsDeviceGray:
    case kPdfCsDeviceRGB:
    case kPdfCsDeviceCMYK:
      // [/DeviceRGB] is accepted just like the bare name, and further items are ignored.
      return true;
    case kPdfCsCalGray:
    case kPdfCsCalRGB:
    case kPdfCsLab:
      return items.size() >= 2 && ReadCalDict(reader, items[1].text, space);
    case kPdfCsICCBased:
      return items.size() >= 2 && ReadIcc(reader, items[1].text, space, depth);
    case kPdfCsSeparation:
      return ReadSeparation(reader, items, space, depth);
    case kPdfCsDeviceN:
      return ReadDeviceN(reader, items, space, depth);
    case kPdfCsIndexed:
      return ReadIndexed(reader, items, space, depth);
    case kPdfCsPattern:
      // The second item is the space in which an uncoloured pattern gets its colour. Without it,
      // or when it cannot be read, the space is still a valid Pattern and patternFamily keeps its
      // default.
      if (items.size() >= 2) {
        space->patternBase = PdfResColorSpaceValue(reader, items[1].text, depth + 1);
        if (space->patternBase) space->patternFamily = space->patternBase->family;
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

int32_t PdfResColorSpaceFamily(std::string_view text) {
  const char* p = text.data();
  const char* end = text.data() + text.size();
  // A default-made view has a null pointer, which the lexer calls below should not be given.
  if (p == nullptr) return kPdfCsNone;
  // An opening bracket of either kind is stepped over, and for a bare name the position stays
  // where it is. [/ICCBased 12 0 R] and /ICCBased therefore both give /ICCBased as the next token.
  if (!PdfLexExpectArrayOpen(&p, end)) PdfLexExpectDictOpen(&p, end);
  const char* start = nullptr;
  size_t length = 0;
  PdfLexNextToken(&p, end, &start, &length);
  // When there is no token, start may still be null with length 0. That makes a valid empty view,
  // which equals no family name.
  const std::string_view name(start, length);
  for (const auto& [n, family] : kFamilies) {
    if (n == name) return family;
  }
  return kPdfCsNone;
}

std::shared_ptr<PdfColorSpace> PdfResColorSpaceValue(PdfResReader* reader, std::string_view value, int depth) {
  // The depth limit ends the recursion through spaces written inside one another, such as an
  // Indexed space whose base is again an array. Callers pass depth + 1 for each level.
  if (reader == nullptr || depth > limits::kMaxResColorSpaceDepth || !reader->TakePart()) return nullptr;
  int32_t number = 0;
  if (PdfLexIsReference(value.data(), value.data() + value.size(), &number)) {
    // The lexer moves this copy of the pointer, and value itself stays as it was.
    const char* p = value.data();
    PdfObjRef ref;
    int16_t generation = 0;
    int32_t third = 0;
    PdfLexReadRef(&p, value.data() + value.size(), &ref.number, &generation, &third);
    ref.generation = generation;
    PdfSharedResource* shared = reader->Use(ref, kPdfResColorSpace);
    // A space being read (one that names itself) has no record yet.
    auto* record = shared != nullptr ? dynamic_cast<PdfResColorSpaceRecord*>(shared->record.get()) : nullptr;
    // Every user of the same object number gets the same PdfColorSpace, so a change made through
    // one of them would show in all.
    return record != nullptr ? record->space : nullptr;
  }
  auto space = std::make_shared<PdfColorSpace>();
  // A failed read may have filled part of the space, and that part is dropped here instead of
  // being handed out.
  if (!ReadSpaceText(reader, value, space.get(), depth)) return nullptr;
  return space;
}

std::unique_ptr<PdfResourceRecord> PdfResReadColorSpaceResource(PdfFile* file, PdfResourceStore* store,
                                                                 const PdfObjRef& ref, int32_t* kind) {
  auto record = std::make_unique<PdfResColorSpaceRecord>();
  // The reader keeps a plain pointer to the record. Moving the unique_ptr into Done later does not
  // move the record itself, so the pointer stays good.
  PdfResReader reader(file, store, record.get());
  const PdfPassThroughObject* object = reader.Own(ref.number);
  // A colour space is a name or an array, so a stream object is refused without reading its text.
  bool ok = object != nullptr && !object->isStream;
  auto space = std::make_shared<PdfColorSpace>();
  if (ok) {
    // Only a space that is an object of its own gets its number here. One given in place keeps the
    // default ref.
    space->ref = object->ref;
    // Nesting counts from 0 for each object, and the spaces written inside this one start at 1.
    ok = ReadSpaceText(&reader, object->text, space.get(), 0);
  }
  // The space is attached even when the read failed, possibly half filled, and ok tells Done which
  // case it is.
  record->space = std::move(space);
  *kind = kPdfResColorSpace;
  return reader.Done(std::move(record), ok);
}

std::unique_ptr<PdfResourceRecord> PdfResReadColorSpaceInPlace(PdfFile* file, PdfResourceStore* store,
                                                                std::string_view value) {
  auto record = std::make_unique<PdfResColorSpaceRecord>();
  PdfResReader reader(file, store, record.get());
  auto space = std::make_shared<PdfColorSpace>();
  // A reference is no value in place: the table's by-reference path has it.
  int32_t number = 0;
  // This path does not go through PdfResColorSpaceValue, so it has to call TakePart itself. The
  // tests stop at the first failure, so a reference neither takes a part nor gets its text read as
  // a space.
  const bool ok = !PdfLexIsReference(value.data(), value.data() + value.size(), &number) &&
                  reader.TakePart() && ReadSpaceText(&reader, value, space.get(), 0);
  record->space = std::move(space);
  return reader.Done(std::move(record), ok);
}

}  // namespace folvex
