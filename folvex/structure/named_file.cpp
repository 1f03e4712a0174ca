// Reading, numbering and writing filespecs.
#include "folvex/structure/named_file.h"

#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/status.h"
#include "folvex/structure/structure_limits.h"

namespace folvex {
namespace {

// One '<' opens a hex string, two open a dictionary, so only the first counts as a file name.
bool IsString(std::string_view v) { return !v.empty() && (v[0] == '(' || (v[0] == '<' && v.substr(0, 2) != "<<")); }

}  // namespace

// The spec is reset first, so nothing of an earlier reading survives, even when this one fails.
int PdfFileSpecRead(const PdfStructRead& read, std::string_view value, PdfFileSpec* spec) {
  *spec = PdfFileSpec{};
  if (value.empty()) return kPdfBadArgument;
  std::string text;
  if (!PdfStructResolve(read, value, &text, &spec->source)) return 1;
  if (IsString(text)) {
    // A string in an object of its own stays that object, named by reference.
    spec->isInline = true;
    // For a string behind a reference, fileName holds the reference, such as 12 0 R, and not the
    // string. The source is then cleared, because there is no dictionary to number or write.
    spec->fileName = spec->source == 0 ? text : std::string(value);
    spec->source = 0;
    return kPdfOk;
  }
  if (text.rfind("<<", 0) != 0) return kPdfBadArgument;
  PdfStructForEachEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    // An /F given by reference fails this test and is kept with the other keys.
    if (key == "/F" && IsString(v.text)) {
      spec->fileName.assign(v.text);
    } else if (key == "/EF") {
      std::string ef;
      int32_t efNumber = 0;
      // An /EF dictionary of its own object is folded into the filespec.
      if (!PdfStructResolve(read, v.text, &ef, &efNumber) || ef.rfind("<<", 0) != 0) {
        spec->other.push_back({std::string(key), std::string(v.text)});
        return;
      }
      PdfStructForEachEntry(ef, [&](std::string_view efKey, const PdfDictValue& file) {
        // An entry past the bound is not lost: it goes to efOther as text and is still written. A
        // stream listed under both /F and /UF makes two entries.
        if (file.isRef && file.ref.number > 0 && spec->embedded.size() < limits::kMaxEmbeddedFiles) {
          spec->embedded.push_back(PdfEmbeddedFile{file.ref.number, file.ref.generation, std::string(efKey)});
        } else {
          spec->efOther.push_back({std::string(efKey), std::string(file.text)});
        }
      });
    } else {
      spec->other.push_back({std::string(key), std::string(v.text)});
    }
  });
  return kPdfOk;
}

// Has to come before either writing function, since the owner's reference and the dictionary
// object both use this ref.
void PdfFileSpecNumber(PdfFileSpec* spec, const PdfStructAssign& assign) {
  if (spec == nullptr || spec->isInline) return;
  spec->ref = PdfObjRef{assign(spec->source), 0, 0, 0};
}

int PdfFileSpecWriteEntry(const PdfStructWrite& w, const PdfObjRef& owner, std::string_view key,
                          const PdfFileSpec& spec) {
  if (spec.isInline) return PdfStructWriteValue(w, owner, key, spec.fileName);
  return PdfStructWriteRef(w, key, spec.ref);
}

int PdfFileSpecWrite(const PdfStructWrite& w, PdfFileSpec* spec) {
  if (spec == nullptr || spec->isInline) return kPdfOk;
  bool skip = false;
  int s = PdfStructBeginDict(w, &spec->ref, &skip);
  if (s != kPdfOk || skip) return s;
  if (!spec->fileName.empty()) s = PdfStructWriteValue(w, spec->ref, "/F", spec->fileName);
  // With both lists empty no /EF is written, not even an empty one.
  if (s == kPdfOk && (!spec->embedded.empty() || !spec->efOther.empty())) {
    s = PdfWriteToken(w.writer, "/EF", 3, kPdfSepBlank);
    if (s == kPdfOk) s = PdfWriteToken(w.writer, "<<", 2, kPdfSepLine);
    for (const PdfEmbeddedFile& file : spec->embedded) {
      // The reference is built with the number from the file read; PdfStructMapped then turns it
      // into the output's numbering.
      const PdfObjRef stream{file.source, file.generation, 0, 0};
      if (s == kPdfOk) s = PdfWriteKeyText(w.writer, file.key, PdfStructMapped(w, PdfStructRefText(stream)));
    }
    // The owner is the filespec's ref, as /EF is now written inside that object even if it was an
    // object of its own before.
    if (s == kPdfOk) s = PdfStructWriteKept(w, spec->ref, spec->efOther);
    if (s == kPdfOk) s = PdfWriteToken(w.writer, ">>", 2, kPdfSepLine);
  }
  if (s == kPdfOk) s = PdfStructWriteKept(w, spec->ref, spec->other);
  if (s == kPdfOk) s = PdfStructEndDict(w);
  return s;
}

// The first match wins when a stream is listed under several keys. The pointer points into
// spec.embedded and holds only while that list is unchanged.
const PdfEmbeddedFile* PdfFileSpecFindEmbedded(const PdfFileSpec& spec, int32_t number) {
  for (const PdfEmbeddedFile& file : spec.embedded) {
    if (file.source == number) return &file;
  }
  return nullptr;
}

}  // namespace folvex
