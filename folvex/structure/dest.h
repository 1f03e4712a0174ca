// Destinations: the explicit array (a page of the document, a fit kind and
// its numbers) and the destination value of outline items, GoTo actions and
// links, which is either such an array or the name of one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/syntax/values.h"
#include "folvex/structure/struct_io.h"

namespace folvex {

struct PdfRecordGraph;

// What readers of the structure records share while they read one
// document: its file, where each page object stands in the page list read
// at open (a page listed twice is found at its first place), and the
// document's linked records (null: records that would go there stay kept).
struct PdfStructRead {
  PdfFile* file = nullptr;
  std::unordered_map<int32_t, int32_t> pageIndex;
  PdfRecordGraph* graph = nullptr;
  // The document's edited objects, read in place of the file's (null: none).
  const std::map<int32_t, PdfEditedObject>* edits = nullptr;
};
// 0; 5 without a document, its file or catalog.
int PdfStructReadInit(PdfDocument* doc, PdfStructRead* read);

// 1 /XYZ, 2 /Fit, 3 /FitH, 4 /FitV, 5 /FitR, 6 /FitB, 7 /FitBH, 8 /FitBV; -1 other.
int32_t PdfDestFitCode(std::string_view name);

struct PdfDest {
  PdfObjRef ref;
  int32_t page = -1;      // index in the page list; -1 for null or no page of the list
  std::string pageText;   // the first element as read when it is no page of the list
  int32_t fit = 0;        // 0 none read; -1 a name not in the table
  std::string fitName;    // the fit name as read
  PdfNumber top, left, right, bottom, zoom;  // the fit's numbers, unset when absent
  // The elements after the fit name as read, so that they are written back
  // as the file gave them.
  std::vector<std::string> operands;
};

// Reads an explicit destination array ("[ page fit numbers ]"). False when
// the text is no array.
bool PdfDestRead(const PdfStructRead& read, std::string_view text, PdfDest* dest);
// The array text with the page as the output numbers it (pages in the
// output's numbering) and every other element as read; pageText is given
// mapped by the caller.
std::string PdfDestFormat(const PdfDest& dest, const PdfPageList* pages, std::string_view mappedPageText);

inline constexpr int32_t kPdfDestNamed = 1;
inline constexpr int32_t kPdfDestExplicit = 2;
inline constexpr int32_t kPdfDestReference = 3;  // given by reference: kept as one

struct PdfDestValue {
  int32_t kind = 0;
  std::string text;  // named: the name or string token; reference: "N G R"
  PdfDest dest;      // explicit; for a reference, the array it names when there is one
};

// Reads a destination value (inline strings already decrypted). False for an
// empty value or one that is neither array, name, string nor reference.
bool PdfDestValueRead(const PdfStructRead& read, std::string_view value, PdfDestValue* out);
// The value as the output holds it (strings still in the clear).
std::string PdfDestValueText(const PdfStructWrite& w, const PdfDestValue& value);
// Writes key and the value inside object owner.
int PdfDestValueWrite(const PdfStructWrite& w, const PdfObjRef& owner, std::string_view key,
                      const PdfDestValue& value);

}  // namespace folvex
