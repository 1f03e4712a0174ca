// Annotations: every annotation of a document is one record on the
// document's annotation list, whichever pages' /Annots arrays (or other
// annotations' /Popup, /Parent and /IRT) name it; a widget that is also a
// form field is one record too. The record models the keys that tie it to
// other records (its page, pop-up, parent, the annotation it replies to, its
// actions, destination and file) and keeps every other key as read, so that
// subtypes of every kind, known or not, come back whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folvex/structure/action.h"
#include "folvex/structure/additional_actions.h"
#include "folvex/structure/dest.h"
#include "folvex/structure/named_file.h"
#include "folvex/structure/record_graph.h"

namespace folvex {

// Subtype codes; -1 for a subtype outside the table (kept and written as read).
inline constexpr int32_t kPdfAnnotWidget = 0;
inline constexpr int32_t kPdfAnnotText = 1;
inline constexpr int32_t kPdfAnnotLink = 2;
inline constexpr int32_t kPdfAnnotMovie = 3;
inline constexpr int32_t kPdfAnnotSound = 4;
inline constexpr int32_t kPdfAnnotFileAttachment = 14;
inline constexpr int32_t kPdfAnnotPopup = 15;
inline constexpr int32_t kPdfAnnotScreen = 21;

int32_t PdfAnnotSubtypeCode(std::string_view name);

struct PdfAnnot;

// A key naming another annotation: the record it names once linked, and
// the value as read for a target that is no annotation of the list.
struct PdfAnnotLink {
  PdfAnnot* target = nullptr;
  std::string value;  // "N G R" as read; empty when the key is absent
  int32_t source = 0; // the number it names
};

struct PdfAnnot {
  PdfObjRef ref;          // the annotation's number in the output, once numbered
  int32_t source = 0;     // its number in the file read; 0 when it was inline
  int32_t subtype = -1;
  std::string subtypeName;  // /Subtype as read; empty when absent
  int32_t pageIndex = -1;   // /P as a page of the list; -1 none
  std::string pageValue;    // /P as read when it names no page of the list
  PdfAnnotLink popup;       // /Popup
  PdfAnnotLink parent;      // /Parent of a pop-up (a widget's /Parent is a field: kept)
  PdfAnnotLink inReplyTo;   // /IRT
  std::unique_ptr<PdfAction> action;     // /A
  std::unique_ptr<PdfAction> uriAction;  // /PA
  std::unique_ptr<PdfDestValue> dest;    // /Dest
  std::unique_ptr<PdfFileSpec> file;     // /FS of a file attachment
  std::unique_ptr<PdfAdditionalActions> aa;  // /AA
  PdfKeptEntries other;     // every other key in file order (/Rect, /AP, /OC ...)
  // Objects of their own that kept keys name by reference, as records: a
  // movie annotation's /Movie and /A, a sound annotation's /Sound, a
  // signature field's /V and /DV.
  PdfGraphRecord* movie = nullptr;
  PdfGraphRecord* activation = nullptr;
  PdfGraphRecord* sound = nullptr;
  PdfGraphRecord* sigValue = nullptr;
  PdfGraphRecord* sigDefault = nullptr;
};

// The document's annotations, each once.
struct PdfAnnotList {
  std::vector<std::unique_ptr<PdfAnnot>> records;  // in reading order
  std::unordered_map<int32_t, PdfAnnot*> bySource;
};

// One element of a page's /Annots: a record, or the element as read when
// it names no annotation (null, an object that does not load).
struct PdfAnnotSlot {
  PdfAnnot* annot = nullptr;
  std::string kept;
};

// Reads one annotation value (inline, strings already decrypted, or a
// reference) into the list, with the annotations it names through /IRT and
// /Popup that are not read yet (a bounded number of them). A reference read
// before gives its record again. Null when the value is no annotation
// dictionary.
PdfAnnot* PdfAnnotReadOne(const PdfStructRead& read, std::string_view value, PdfAnnotList* list);
// Reads a page's /Annots array value into slots. 0; 5 when it is no array;
// 1 when a referenced array does not load.
int PdfAnnotReadList(const PdfStructRead& read, std::string_view value, PdfAnnotList* list,
                     std::vector<PdfAnnotSlot>* slots);
// Ties every record's /Popup, /Parent and /IRT to the records they name,
// and a pop-up's parent to the pop-up when only the pop-up names it.
void PdfAnnotListLink(PdfAnnotList* list);

void PdfAnnotListNumber(PdfAnnotList* list, const PdfStructAssign& assign);
// The array of a page's annotations as the output holds it.
std::string PdfAnnotSlotsText(const PdfStructWrite& w, const std::vector<PdfAnnotSlot>& slots);
// Every record's object with the objects it owns.
int PdfAnnotListWrite(const PdfStructWrite& w, PdfAnnotList* list);

}  // namespace folvex
