// The copy of an annotation or form field into another document.
#include "folvex/structure/annot_copy.h"

#include <algorithm>

#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/structure/record_graph.h"

namespace folvex {
namespace {

enum FieldKind { kNoKind = -1, kButton, kText, kChoice, kSignature };

FieldKind KindOf(std::string_view ft) {
  if (ft == "/Btn") return kButton;
  if (ft == "/Tx") return kText;
  if (ft == "/Ch") return kChoice;
  if (ft == "/Sig") return kSignature;
  return kNoKind;
}

// Whether a field of this kind (its own /FT and /Ff) loses key in the copy.
// A dictionary without a kind of its own takes it from its parent: it
// keeps everything.
bool FieldDrops(FieldKind kind, std::string_view flags, std::string_view key) {
  if (kind == kNoKind) return false;
  // A push button has no value; its /Ff is exactly the push-button bit.
  const bool push = kind == kButton && flags == "65536";
  if (key == "/V") return kind == kSignature || push;
  if (key == "/DV") return push;
  if (key == "/Opt") return push || (kind != kButton && kind != kChoice);
  if (key == "/TI") return kind != kChoice;
  if (key == "/MaxLen") return kind != kText;
  return false;
}

}  // namespace

bool PdfIsAnnotation(std::string_view dict) {
  if (dict.rfind("<<", 0) != 0) return false;
  if (PdfGraphValueOf(dict, "/Type") == "/Annot") return true;
  return !PdfGraphValueOf(dict, "/Rect").empty() && PdfGraphValueOf(dict, "/Subtype").rfind('/', 0) == 0;
}

PdfRecordCopy PdfAnnotCopy(std::string_view annot, const PdfAnnotCopyPlace& place) {
  const std::string_view subtype = PdfGraphValueOf(annot, "/Subtype");
  const bool widget = subtype == "/Widget";
  const FieldKind kind = KindOf(PdfGraphValueOf(annot, "/FT"));
  const std::string_view flags = PdfGraphValueOf(annot, "/Ff");
  // A pop-up and its annotation name each other; either link holds only
  // when the other end comes along too.
  const std::string_view weak = subtype == "/Popup" ? "/Parent" : widget ? "" : "/Popup";
  PdfRecordCopy copy;
  copy.text = "<<";
  PdfForEachDictEntry(annot, [&](std::string_view key, const PdfDictValue& value) {
    if (key == "/StructParent" || key == "/OC" || key == "/Rotate") return true;
    if (widget && key == "/A" && !place.targetHasForm) return true;
    if (FieldDrops(kind, flags, key)) return true;
    std::string_view text = value.text;
    std::string page;
    if (key == "/P" && place.page > 0) {
      page = PdfFormatInt(place.page) + " 0 R";
      text = page;
    }
    if (key == weak && value.isRef) copy.weakKeys.emplace_back(key);
    copy.text.append(" ").append(key).append(" ").append(text);
    return true;
  });
  copy.text += " >>";
  return copy;
}

std::string PdfFieldCopy(std::string_view field) {
  const FieldKind kind = KindOf(PdfGraphValueOf(field, "/FT"));
  if (kind == kNoKind) return std::string(field);
  const std::string_view flags = PdfGraphValueOf(field, "/Ff");
  std::string out = "<<";
  PdfForEachDictEntry(field, [&](std::string_view key, const PdfDictValue& value) {
    if (!FieldDrops(kind, flags, key)) out.append(" ").append(key).append(" ").append(value.text);
    return true;
  });
  return out + " >>";
}

}  // namespace folvex
