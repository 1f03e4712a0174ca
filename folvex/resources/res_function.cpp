// Sampled, exponential, stitching and calculator functions.
#include "folvex/resources/res_function.h"

#include <algorithm>
#include <vector>

#include "folvex/cos/syntax/lexer.h"
#include "folvex/resources/res_limits.h"
#include "folvex/resources/res_records.h"
#include "folvex/resources/res_values.h"

namespace folvex {
namespace {

// An array value given inline or as a reference to an array object.
bool ReadRealsValue(PdfResReader* reader, const PdfDictValue& value, std::vector<float>* out) {
  // Resolve turns a reference into the text it names and, as inline values come here too, must
  // also pass those through; only the resolved text is parsed for numbers.
  std::string_view text;
  if (!reader->Resolve(value.text, &text)) return false;
  return PdfResReadReals(text, out);
}

// The dictionary text of a stream object or of a plain one.
std::string_view DictOf(std::string_view text) {
  // Only leading white space is dropped, and nothing here checks that a dictionary follows; blank
  // text gives an empty view.
  const size_t at = text.find_first_not_of(" \t\r\n\f");
  return at == std::string_view::npos ? std::string_view() : text.substr(at);
}

// Functions of stitching functions being read, by object number: one naming
// itself through its parts closes a cycle and is refused.
struct ActiveChain {
  // The stitching functions open at this moment, outermost first. ReadOne adds a number just
  // before reading the parts and removes it just after, so siblings may share one function without
  // being taken for a cycle.
  std::vector<int32_t> numbers;
};

// Declared ahead because ReadOne and ReadParts call each other.
bool ReadOne(PdfResReader* reader, std::string_view value, PdfFunction* function, int depth, ActiveChain* chain);

bool ReadParts(PdfResReader* reader, std::string_view text, PdfFunction* function, int depth, ActiveChain* chain) {
  bool ok = true;
  PdfResForEachArrayItem(text, [&](const PdfDictValue& item) {
    auto part = std::make_unique<PdfFunction>();
    // Parts go one level deeper but share the chain, so a part naming any stitching function above
    // it is found. One bad part fails the whole list.
    if (!ReadOne(reader, item.text, part.get(), depth + 1, chain)) {
      ok = false;
      return false;
    }
    function->functions.push_back(std::move(part));
    return true;
  });
  return ok;
}

// Resolves the value, refuses cycles, settles the type, collects the entries that type uses, then
// attaches the stream (types 0 and 4) or reads the parts (type 3). Parts wait until the walk is
// over because /Functions may stand anywhere in the dictionary.
bool ReadOne(PdfResReader* reader, std::string_view value, PdfFunction* function, int depth, ActiveChain* chain) {
  *function = PdfFunction{};
  // Depth alone would not bound the work: three levels of eight parts each are already 8 + 64 +
  // 512 = 584 functions. TakePart limits the total as well.
  if (depth > limits::kMaxResFunctionDepth || !reader->TakePart()) return false;
  const PdfPassThroughObject* object = nullptr;
  std::string_view text;
  if (!reader->Resolve(value, &text, &object)) return false;
  // An inline function has no object number; 0 keeps it out of the cycle check, and no reference
  // could lead back to it anyway.
  const int32_t number = object != nullptr ? object->ref.number : 0;
  if (number > 0 && std::find(chain->numbers.begin(), chain->numbers.end(), number) != chain->numbers.end()) {
    return false;
  }
  const std::string_view dict = DictOf(text);
  PdfDictValue type;
  int32_t functionType = -1;
  // The type is looked up before the walk because entries come in any order and the walk picks its
  // keys by type.
  if (!PdfResFindKey(dict, "/FunctionType", &type) || !PdfResReadInt(type.text, &functionType)) return false;
  switch (functionType) {
    case 0: function->kind = kPdfFuncSampled; break;
    case 2: function->kind = kPdfFuncExponential; break;
    case 3: function->kind = kPdfFuncStitching; break;
    case 4: function->kind = kPdfFuncPostScript; break;
    default: return false;
  }
  if (object != nullptr) function->ref = object->ref;
  bool ok = true;
  bool hasN = false;
  std::string_view parts;
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    // Each read stands before "&& ok", so it still runs after an earlier failure and a later good
    // entry cannot turn false back into true.
    if (key == "/Domain") ok = ReadRealsValue(reader, v, &function->domain) && ok;
    else if (key == "/Range") ok = ReadRealsValue(reader, v, &function->range) && ok;
    else if (key == "/Size" && functionType == 0) ok = ReadRealsValue(reader, v, &function->size) && ok;
    else if (key == "/Encode" && (functionType == 0 || functionType == 3)) ok = ReadRealsValue(reader, v, &function->encode) && ok;
    else if (key == "/Decode" && functionType == 0) ok = ReadRealsValue(reader, v, &function->decode) && ok;
    else if (key == "/BitsPerSample" && functionType == 0) ok = PdfResReadInt(v.text, &function->bitsPerSample) && ok;
    else if (key == "/Order" && functionType == 0) ok = PdfResReadInt(v.text, &function->order) && ok;
    else if (key == "/C0" && functionType == 2) ok = ReadRealsValue(reader, v, &function->c0) && ok;
    else if (key == "/C1" && functionType == 2) ok = ReadRealsValue(reader, v, &function->c1) && ok;
    else if (key == "/N" && functionType == 2) hasN = ok = PdfResReadReal(v.text, &function->n) && ok;
    else if (key == "/Bounds" && functionType == 3) ok = ReadRealsValue(reader, v, &function->bounds) && ok;
    else if (key == "/Functions" && functionType == 3) ok = reader->Resolve(v.text, &parts) && ok;
    return true;
  });
  // An exponential function needs its exponent; one without cannot be
  // evaluated, whatever a writer would make of it.
  if (functionType == 2 && !hasN) ok = false;
  if (ok && (functionType == 0 || functionType == 4)) {
    // Sample data and calculator code live in a stream, so an inline dictionary of type 0 or 4 is
    // refused.
    ok = object != nullptr && object->isStream;
    if (ok) function->stream = reader->StreamOf(*object);
    ok = ok && function->stream != nullptr;
  }
  if (ok && functionType == 3) {
    // With object 7 listing 7 0 R, 7 is on the chain when its part is read, the part is refused,
    // and the failure travels up to clear this function.
    if (number > 0) chain->numbers.push_back(number);
    ok = ReadParts(reader, parts, function, depth, chain);
    if (number > 0) chain->numbers.pop_back();
  }
  if (!ok) *function = PdfFunction{};
  return ok;
}

}  // namespace

// Each call starts an empty chain, so cycles are looked for from this value downwards.
bool PdfResReadFunction(PdfResReader* reader, std::string_view value, PdfFunction* function, int depth) {
  if (reader == nullptr || function == nullptr) return false;
  ActiveChain chain;
  return ReadOne(reader, value, function, depth, &chain);
}

// An array stops counting as good at its first unreadable item, and items read before it stay in
// the vector, so callers go by the result.
bool PdfResReadFunctions(PdfResReader* reader, std::string_view value, std::vector<PdfFunction>* functions) {
  if (reader == nullptr || functions == nullptr) return false;
  functions->clear();
  std::string_view text;
  if (!reader->Resolve(value, &text)) return false;
  const size_t at = text.find_first_not_of(" \t\r\n\f");
  if (at != std::string_view::npos && text[at] == '[') {
    bool ok = true;
    PdfResForEachArrayItem(text, [&](const PdfDictValue& item) {
      PdfFunction f;
      ok = PdfResReadFunction(reader, item.text, &f);
      if (ok) functions->push_back(std::move(f));
      return ok;
    });
    // An empty array is a failure too.
    return ok && !functions->empty();
  }
  PdfFunction f;
  // The unresolved value is passed on, so a function given by reference keeps its object number in
  // ref.
  if (!PdfResReadFunction(reader, value, &f)) return false;
  functions->push_back(std::move(f));
  return true;
}

bool PdfResReadFuncSlot(PdfResReader* reader, std::string_view value, PdfFuncSlot* slot) {
  if (reader == nullptr || slot == nullptr) return false;
  *slot = PdfFuncSlot{};
  // Only a name written directly is stored, slash included; anything else, a reference too, is
  // read as functions.
  if (!value.empty() && value[0] == '/') {
    slot->name.assign(value);
    return true;
  }
  return PdfResReadFunctions(reader, value, &slot->functions);
}

}  // namespace folvex
