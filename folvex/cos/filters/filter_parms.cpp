// /DecodeParms: one parameter entry per filter, in filter order.
#include <cstring>

#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/file/object_access.h"

namespace folvex {
namespace {

// Reads the parameters of a stream's filters into one PdfFilterParms per filter name.
// PdfFilterReadParms resolves both values to text and walks the two texts side by side, each with
// its own cursor, so that entry n belongs to filter n. The filter's name decides which fields are
// read from its dictionary. A filter without parameters, or with a name not handled here, still
// gets an entry with its defaults, which keeps the positions right for readers that look entries
// up by index.
bool StartsWithDigit(std::string_view v) { return !v.empty() && (PdfLexClass(v[0]) & kLexDigit); }

// Any status but kPdfOk counts as failure, and PdfFilterReadParms reports it as kPdfNoMemory
// whatever the cause was.
bool Resolve(std::string_view value, PdfFile* file, std::string* out) {
  return PdfResolveValue(file, PdfValueFromText(value), PdfStrings::kAsStored, out) == kPdfOk;
}

// Keys that are absent leave their fields as they were, so the defaults of PdfCcittParms stand for
// them.
void ReadCcitt(std::string_view dict, PdfCcittParms* c) {
  PdfForEachDictKey(dict, [&](std::string_view k, const char** p, const char* end) {
    if (k == "/K") {
      c->k = PdfLexReadInt(p, end);
      // Noted apart from the value, so that "/K 0" can be told from a dictionary without /K.
      c->kPresent = 1;
    } else if (k == "/Columns") {
      c->columns = PdfLexReadInt(p, end);
    } else if (k == "/Rows") {
      c->rows = PdfLexReadInt(p, end);
    } else if (k == "/DamagedRowsBeforeError") {
      c->damagedRowsBeforeError = PdfLexReadInt(p, end);
    } else if (k == "/BlackIs1") {
      c->blackIs1 = PdfLexReadBool(p, end);
    } else if (k == "/EndOfLine") {
      c->endOfLine = PdfLexReadBool(p, end);
    } else if (k == "/EncodedByteAlign") {
      c->encodedByteAlign = PdfLexReadBool(p, end);
    } else if (k == "/EndOfBlock") {
      c->endOfBlock = PdfLexReadBool(p, end);
    }
    return true;
  });
}

// Serves Flate and LZW alike. Values are stored unchecked: a /Colors or /Columns of 0 is kept here
// and refused later by MakeLayout, which also replaces negative ones by its defaults.
void ReadPredictor(std::string_view dict, PdfFlateParms* f) {
  PdfForEachDictKey(dict, [&](std::string_view k, const char** p, const char* end) {
    if (k == "/Predictor") f->predictor = PdfLexReadInt(p, end);
    else if (k == "/Colors") f->colors = PdfLexReadInt(p, end);
    else if (k == "/BitsPerComponent") f->bitsPerComponent = PdfLexReadInt(p, end);
    else if (k == "/Columns") f->columns = PdfLexReadInt(p, end);
    else if (k == "/EarlyChange") f->earlyChange = PdfLexReadInt(p, end);
    return true;
  });
}

}  // namespace

int PdfFilterReadParms(std::vector<std::unique_ptr<PdfFilterParms>>* out, std::string_view filterValue,
                       std::string_view parmsValue, PdfFile* file) {
  if (out == nullptr || filterValue.empty() || parmsValue.empty()) return kPdfBadArgument;
  // Bad arguments return before this and leave out alone. After it, a failure leaves out empty or
  // holding the entries finished so far.
  out->clear();
  std::string filters;
  std::string parms;
  if (!Resolve(filterValue, file, &filters) || !Resolve(parmsValue, file, &parms)) return kPdfNoMemory;

  // The cursors and the filter names point into these two strings, which must stay unchanged until
  // the loop ends.
  const char* f = filters.data();
  const char* fEnd = f + filters.size();
  const bool filterArray = PdfLexExpectArrayOpen(&f, fEnd) == 1;
  const char* p = parms.data();
  const char* pEnd = p + parms.size();
  const bool parmsArray = PdfLexExpectArrayOpen(&p, pEnd) == 1;
  (void)parmsArray;
  while (f < fEnd) {
    const char* name = nullptr;
    size_t nameLength = 0;
    PdfLexNextToken(&f, fEnd, &name, &nameLength);
    // The closing "]" also ends the loop here, as does anything else that is not a name.
    if (nameLength == 0 || *name != '/') break;
    auto entry = std::make_unique<PdfFilterParms>();
    const char* value = nullptr;
    size_t valueLength = 0;
    // One parameter is taken for each filter, even one that has no use for it; this keeps the
    // cursors in step. With "[/ASCII85Decode /FlateDecode]" and "[null <</Predictor 12>>]" the
    // first entry keeps its defaults and the second gets predictor 12.
    PdfLexNextToken(&p, pEnd, &value, &valueLength);
    std::string_view v(value ? value : "", valueLength);
    if (!v.empty() && v != "null" && v != "]") {
      if (StartsWithDigit(v)) {  // "N G R": step over G and R
        const char* s = nullptr;
        size_t n = 0;
        PdfLexNextToken(&p, pEnd, &s, &n);
        PdfLexNextToken(&p, pEnd, &s, &n);
      }
      std::string dict;
      if (!Resolve(v, file, &dict)) return kPdfNoMemory;
      const std::string_view kind(name, nameLength);
      if (kind == "/CCITTFaxDecode") {
        entry->kind = PdfFilterParms::kCcitt;
        ReadCcitt(dict, &entry->ccitt);
      } else if (kind == "/FlateDecode" || kind == "/LZWDecode") {
        entry->kind = kind == "/FlateDecode" ? PdfFilterParms::kFlate : PdfFilterParms::kLzw;
        ReadPredictor(dict, &entry->flate);
      } else if (kind == "/DCTDecode") {
        entry->kind = PdfFilterParms::kDct;
        size_t n = 0;
        if (const char* ct = PdfLexFindKeyValue(dict.data(), dict.data() + dict.size(), "/ColorTransform", &n)) {
          // The end is that of the value, not of the dictionary, so the number cannot run on into
          // the next key.
          entry->colorTransform = PdfLexReadInt(&ct, ct + n);
        }
      } else if (kind == "/JBIG2Decode") {
        entry->kind = PdfFilterParms::kJbig2;
        size_t n = 0;
        if (const char* g = PdfLexFindKeyValue(dict.data(), dict.data() + dict.size(), "/JBIG2Globals", &n)) {
          int32_t third = 0;
          PdfObjRef ref;
          PdfLexReadRef(&g, dict.data() + dict.size(), &ref.number, &ref.generation, &third);
          // Only a real reference is kept: third starts at 0, so without an "R", or with object
          // number 0, jbig2Globals keeps its default.
          if (third == 'R' && ref.number > 0) entry->jbig2Globals = ref;
        }
      } else if (kind == "/Crypt") {
        entry->kind = PdfFilterParms::kCrypt;
        size_t n = 0;
        // Only the presence of /Type is recorded; its value is not looked at.
        if (PdfLexFindKeyValue(dict.data(), dict.data() + dict.size(), "/Type", &n) != nullptr) entry->cryptTypeGiven = 1;
        if (const char* nm = PdfLexFindKeyValue(dict.data(), dict.data() + dict.size(), "/Name", &n)) {
          // Copied, since nm points into dict, which is gone after this round; longer names are
          // cut to 255 characters.
          entry->cryptName.assign(nm, std::min<size_t>(n, 255));
        }
      }
    }
    out->push_back(std::move(entry));
    // Without an array there is just one filter, and any text after its name is ignored.
    if (!filterArray) break;
  }
  return kPdfOk;
}

}  // namespace folvex
