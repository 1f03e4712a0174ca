// Reading and writing destinations.
#include "folvex/structure/dest.h"

#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/status.h"
#include "folvex/structure/structure_limits.h"

namespace folvex {
namespace {

// The position gives the fit code, counted from 1: /XYZ is 1, /FitR 5, /FitBV 8. The cases in
// NumbersOf depend on this order.
constexpr std::string_view kFitNames[] = {"/XYZ", "/Fit", "/FitH", "/FitV", "/FitR", "/FitB", "/FitBH", "/FitBV"};

// The fit's numbers in the order they stand in the array.
std::vector<PdfNumber PdfDest::*> NumbersOf(int32_t fit) {
  // Codes 2 and 6 (/Fit and /FitB) take no numbers, and neither does -1 for an unknown name.
  switch (fit) {
    case 1: return {&PdfDest::left, &PdfDest::top, &PdfDest::zoom};
    case 3: case 7: return {&PdfDest::top};
    case 4: case 8: return {&PdfDest::left};
    case 5: return {&PdfDest::left, &PdfDest::bottom, &PdfDest::right, &PdfDest::top};
    default: return {};
  }
}

// "<<" opens a dictionary, so a single "<" is needed for a hexadecimal string.
bool IsString(std::string_view v) { return !v.empty() && (v[0] == '(' || (v[0] == '<' && v.substr(0, 2) != "<<")); }

}  // namespace

// Fills the map from a page's object number to its index, which PdfDestRead uses: pages in objects
// 4 and 9 give 4 to 0 and 9 to 1. read points into doc, so doc must outlive it.
int PdfStructReadInit(PdfDocument* doc, PdfStructRead* read) {
  if (doc == nullptr || !doc->file || !doc->catalog || read == nullptr) return kPdfBadArgument;
  read->file = doc->file.get();
  read->edits = &doc->edits;
  read->pageIndex.clear();
  const auto& items = doc->catalog->pages.items;
  for (size_t i = 0; i < items.size(); ++i) read->pageIndex.emplace(items[i]->ref.number, static_cast<int32_t>(i));
  return kPdfOk;
}

int32_t PdfDestFitCode(std::string_view name) {
  for (size_t i = 0; i < std::size(kFitNames); ++i) {
    if (name == kFitNames[i]) return static_cast<int32_t>(i + 1);
  }
  return -1;
}

// Keeps the operands as text and also reads them into the members of the fit. With object 9 as
// page index 1, [9 0 R /XYZ null 700 0] gives page 1, fit 1, a null left, top 700 and zoom 0.
bool PdfDestRead(const PdfStructRead& read, std::string_view text, PdfDest* dest) {
  *dest = PdfDest{};
  size_t index = 0;
  // The page, the fit name, then its numbers; each element kept as read.
  const bool array = PdfStructForEachElement(text, limits::kMaxDestElements, [&](const PdfDictValue& element) {
    const size_t at = index++;
    if (at == 0) {
      const auto found = element.isRef ? read.pageIndex.find(element.ref.number) : read.pageIndex.end();
      if (found != read.pageIndex.end()) {
        dest->page = found->second;
      } else if (element.text != "null") {
        dest->pageText.assign(element.text);  // another object, or a page number of another file
      }
    } else if (at == 1) {
      // An unknown name gets code -1, but its text remains and PdfDestFormat writes it back.
      dest->fitName.assign(element.text);
      dest->fit = PdfDestFitCode(element.text);
    } else {
      dest->operands.emplace_back(element.text);
    }
    return true;
  });
  if (!array) return false;
  const auto members = NumbersOf(dest->fit);
  // Stops at the shorter of the two: operands beyond the fit's numbers stay as text, and numbers
  // that are missing keep their default.
  for (size_t i = 0; i < members.size() && i < dest->operands.size(); ++i) {
    const std::string& t = dest->operands[i];
    PdfNumber& number = dest->*members[i];
    if (t == "null" || t == "NULL" || t == "Null") {
      number = PdfNumber{PdfNumber::kNull, 0};
    } else {
      const char* q = t.data();
      if (PdfLexReadNumber(&q, t.data() + t.size(), &number) != 0) number = PdfNumber{};
    }
  }
  return true;
}

// Writes the operands' text, not the parsed members, so a change to left or top alone does not
// reach the output.
std::string PdfDestFormat(const PdfDest& dest, const PdfPageList* pages, std::string_view mappedPageText) {
  std::string out = "[";
  if (dest.page >= 0 && pages != nullptr && static_cast<size_t>(dest.page) < pages->items.size()) {
    out += PdfStructRefText(pages->items[static_cast<size_t>(dest.page)]->ref);
  } else if (!mappedPageText.empty()) {
    out += mappedPageText;
  } else {
    // A page that cannot be named still needs its element, or the fit name would move into the
    // page's place.
    out += "null";
  }
  if (!dest.fitName.empty()) out += " " + dest.fitName;
  for (const std::string& operand : dest.operands) out += " " + operand;
  return out + "]";
}

bool PdfDestValueRead(const PdfStructRead& read, std::string_view value, PdfDestValue* out) {
  *out = PdfDestValue{};
  if (value.empty()) return false;
  int32_t number = 0;
  // Comes first because the reference itself is what gets written later; dest is filled beside it
  // for readers. The result is true even when the object cannot be resolved or holds no array, and
  // dest then keeps its defaults.
  if (PdfLexIsReference(value.data(), value.data() + value.size(), &number)) {
    out->kind = kPdfDestReference;
    out->text.assign(value);
    std::string text;
    int32_t from = 0;
    if (PdfStructResolve(read, value, &text, &from)) {
      // The array itself, or the /D of a destination dictionary.
      if (!text.empty() && text[0] == '[') {
        PdfDestRead(read, text, &out->dest);
      } else {
        size_t n = 0;
        const char* d = PdfLexFindKeyValue(text.data(), text.data() + text.size(), "/D", &n);
        if (d != nullptr && n > 0 && d[0] == '[') PdfDestRead(read, std::string_view(d, n), &out->dest);
      }
    }
    return true;
  }
  if (value[0] == '[') {
    out->kind = kPdfDestExplicit;
    return PdfDestRead(read, value, &out->dest);
  }
  if (value[0] == '/' || IsString(value)) {
    out->kind = kPdfDestNamed;
    out->text.assign(value);
    return true;
  }
  return false;
}

std::string PdfDestValueText(const PdfStructWrite& w, const PdfDestValue& value) {
  if (value.kind == kPdfDestExplicit) {
    return PdfDestFormat(value.dest, w.pages, PdfStructMapped(w, value.dest.pageText));
  }
  return PdfStructMapped(w, value.text);
}

// An explicit destination is formatted afresh, since its page may have a new number; named ones
// and references go out from their text. A value of another kind writes nothing and still returns
// kPdfOk.
int PdfDestValueWrite(const PdfStructWrite& w, const PdfObjRef& owner, std::string_view key,
                      const PdfDestValue& value) {
  if (value.kind == kPdfDestExplicit) {
    return PdfWriteKeyText(w.writer, key, PdfDestValueText(w, value));
  }
  if (value.kind == kPdfDestNamed || value.kind == kPdfDestReference) {
    return PdfStructWriteValue(w, owner, key, value.text);
  }
  return kPdfOk;
}

}  // namespace folvex
