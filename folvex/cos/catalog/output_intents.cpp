// Output intents: the array of intent dictionaries, each with its strings,
// its subtype as the file gives it, and its ICC profile stream.
#include "folvex/cos/catalog/catalog_limits.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/catalog/entry_values.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

using catalog_detail::BeginDict;
using catalog_detail::EndDict;
using catalog_detail::KeepEntry;
using catalog_detail::WriteKeptEntries;
using catalog_detail::RefText;

}  // namespace

// Reads one intent, given inline or as a reference. The record is built in a local pointer and
// moved to *out only after the whole dictionary has been walked, so a failed read leaves *out as
// it was.
int PdfOutputIntentRead(std::string_view value, PdfFile* file, std::unique_ptr<PdfOutputIntent>* out) {
  if (out == nullptr || file == nullptr || value.empty()) return kPdfBadArgument;
  auto intent = std::make_unique<PdfOutputIntent>();
  std::string text;
  // The object id is taken here as well as the text; PdfOutputIntentsWrite passes the same id to
  // BeginDict when the intent is written.
  if (PdfResolveValue(file, value, PdfStrings::kDecrypted, &text, &intent->id) != kPdfOk) return -1;
  int status = kPdfOk;
  const bool whole = PdfForEachDictEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    // A leading '<' opens both a hex string and a dictionary, so the first two characters decide:
    // "<4142>" counts as a string, "<< /A 1 >>" does not.
    const bool isString = !v.text.empty() && (v.text[0] == '(' || (v.text[0] == '<' && v.text.substr(0, 2) != "<<"));
    std::string* field = key == "/OutputConditionIdentifier" ? &intent->outputConditionIdentifier
                         : key == "/RegistryName"            ? &intent->registryName
                         : key == "/OutputCondition"         ? &intent->outputCondition
                         : key == "/Info"                    ? &intent->info
                                                             : nullptr;
    // One of the four text keys with a value that is not a string fails this test, matches no
    // later branch and ends in KeepEntry with its text.
    if (field != nullptr && isString) {
      field->assign(v.text);
    } else if (key == "/S" && !v.text.empty() && v.text[0] == '/') {
      intent->subtypeName.assign(v.text);
      // The code knows a single name: "/GTS_PDFX" gives 0 and any other gives -1. The name itself
      // is stored beside it, so a subtype with code -1 can still be written back.
      intent->subtype = v.text == "/GTS_PDFX" ? 0 : -1;
    } else if (key == "/Type" && v.text == "/OutputIntent") {
      // written by the writer itself
    } else if (key == "/DestOutputProfile" && v.isRef) {
      // Only a reference is loaded as a profile, because a PDF stream has to be an indirect
      // object. A direct value under this key goes to KeepEntry.
      intent->profile = std::make_unique<PdfStreamObject>();
      if (catalog_detail::ReadStreamObject(file, v.ref, intent->profile.get(), {}) != kPdfOk) status = 1;
    } else {
      KeepEntry(&intent->other, key, v.text);
    }
    // False after a failed profile load asks the walker to stop at this entry.
    return status == kPdfOk;
  });
  // Tested before whole, so a profile that did not load is reported as 1 and not as
  // kPdfBadArgument.
  if (status != kPdfOk) return status;
  if (!whole) return kPdfBadArgument;
  *out = std::move(intent);
  return kPdfOk;
}

// Appends to *out one element at a time, so intents read before a failing element stay in the
// vector when an error is returned.
int PdfOutputIntentsRead(std::vector<std::unique_ptr<PdfOutputIntent>>* out, std::string_view value, PdfFile* file) {
  if (out == nullptr || file == nullptr || value.empty()) return kPdfBadArgument;
  std::string text;
  if (PdfResolveValue(file, value, PdfStrings::kDecrypted, &text, nullptr) != kPdfOk) return kPdfNoMemory;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  if (!PdfLexExpectArrayOpen(&p, end)) return kPdfBadArgument;
  for (int count = 0;; ++count) {
    while (p < end && (PdfLexClass(*p) & kLexWhite)) ++p;
    if (p < end && *p == ']') return kPdfOk;
    // The closing bracket is looked for first, so an array of exactly kMaxOutputIntents elements
    // is accepted and one more is refused.
    if (count >= limits::kMaxOutputIntents) return kPdfBadArgument;
    std::string_view element;
    int32_t number = 0;
    // A reference such as "12 0 R" is three tokens. It is read as a unit and the view spans from
    // its first digit to where the lexer stopped; a plain token read would take the number alone.
    if (PdfLexIsReference(p, end, &number)) {
      const char* at = p;
      int16_t generation = 0;
      int32_t third = 0;
      PdfLexReadRef(&p, end, &number, &generation, &third);
      element = std::string_view(at, static_cast<size_t>(p - at));
    } else {
      const char* v = nullptr;
      size_t n = 0;
      PdfLexNextToken(&p, end, &v, &n);
      if (n == 0) return kPdfBadArgument;  // no closing bracket
      element = std::string_view(v, n);
    }
    std::unique_ptr<PdfOutputIntent> intent;
    // The element is a view into text, which outlives the loop. PdfOutputIntentRead resolves it,
    // so references and inline dictionaries share one path.
    const int s = PdfOutputIntentRead(element, file, &intent);
    if (s != kPdfOk) return s;
    out->push_back(std::move(intent));
  }
}

// Writes the intents in order and stops at the first error. An empty vector writes nothing and
// returns kPdfOk; a null element ends the write with kPdfBadArgument, after the intents before it
// have gone out.
int PdfOutputIntentsWrite(const std::vector<std::unique_ptr<PdfOutputIntent>>& intents, PdfFile* file,
                          PdfWriter* writer, const PdfSaveHooks* hooks) {
  if (file == nullptr || writer == nullptr) return kPdfBadArgument;
  int s = kPdfOk;
  for (const auto& intent : intents) {
    if (s != kPdfOk) break;
    if (!intent) return kPdfBadArgument;
    s = BeginDict(intent->id, file, writer);
    if (s == kPdfOk) s = PdfWriteKeyText(writer, "/Type", "/OutputIntent");
    const struct {
      std::string_view key;
      const std::string* text;
    } strings[] = {{"/OutputConditionIdentifier", &intent->outputConditionIdentifier},
                   {"/OutputCondition", &intent->outputCondition},
                   {"/Info", &intent->info},
                   {"/RegistryName", &intent->registryName}};
    for (const auto& str : strings) {
      // Empty strings leave their key out. The values still carry their delimiters from reading,
      // so they go out as complete string tokens.
      if (s == kPdfOk && !str.text->empty()) s = PdfWriteKeyValue(file, writer, str.key, *str.text);
    }
    // The subtype is the file's own conformance claim: written as read.
    const std::string_view subtype = !intent->subtypeName.empty() ? std::string_view(intent->subtypeName)
                                     : intent->subtype == 0       ? std::string_view("/GTS_PDFX")
                                                                  : std::string_view();
    // With no stored name, code 0 still yields /GTS_PDFX; any other code yields an empty view.
    if (s == kPdfOk) s = PdfWriteKeyText(writer, "/S", subtype);
    // The dictionary holds just the reference. The stream follows after EndDict under the same id,
    // since it is an object of its own and cannot stand inside the dictionary.
    if (s == kPdfOk && intent->profile) s = PdfWriteKeyText(writer, "/DestOutputProfile", RefText(intent->profile->id));
    if (s == kPdfOk) s = WriteKeptEntries(intent->other, file, writer, hooks);
    if (s == kPdfOk) s = EndDict(writer);
    if (s == kPdfOk && intent->profile) {
      s = catalog_detail::WriteStreamObject(*intent->profile, intent->profile->id, {}, file, writer, hooks, true);
    }
  }
  return s;
}

}  // namespace folvex
