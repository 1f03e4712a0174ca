// Copies of a laid-over page's annotations for each further page.
#include "folvex/com/page_overlay_annots.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/save/renumber.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/structure/action.h"
#include "folvex/structure/annot_copy.h"
#include "folvex/structure/record_graph.h"

namespace folvex {
namespace {

bool IsAction(std::string_view text) {
  return text.rfind("<<", 0) == 0 && PdfActionKindByName(PdfGraphValueOf(text, "/S")) > 0;
}

// The keys of a widget that is its own field which go to the field when
// the two are split; /DA and /Q go to both (a widget may carry them).
constexpr std::string_view kFieldKeys[] = {"/FT", "/T",      "/TU",   "/TM", "/Ff", "/V",  "/DV", "/Opt",
                                           "/TI", "/I",      "/MaxLen", "/Lock", "/SV", "/DS", "/RV"};
constexpr std::string_view kBothKeys[] = {"/DA", "/Q"};
// The events of /AA that belong to the field: keystroke, format, validate, calculate.
constexpr std::string_view kFieldEvents[] = {"/K", "/F", "/V", "/C"};

template <size_t N>
bool In(const std::string_view (&keys)[N], std::string_view key) {
  return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// Appends kids (" N 0 R" pieces) to the /Kids array of a staged field.
// False when no such field is staged or its /Kids is no array in place;
// with no kids it only tells whether they could be appended.
bool AppendKids(PdfCopyContext* copy, int32_t field, const std::string& kids) {
  bool done = false;
  copy->EditStaged(field, [&](std::string* text) {
    const std::string_view value = PdfGraphValueOf(*text, "/Kids");
    if (value.size() < 2 || value.front() != '[' || value.back() != ']') return;
    done = true;
    if (!kids.empty()) *text = PdfDictWithKey(*text, "/Kids", std::string(value.substr(0, value.size() - 1)) + kids + " ]");
  });
  return done;
}

// An array text with the reference "from 0 R" (as copies are written) made
// to name to instead.
std::string ReplaceRef(std::string_view list, int32_t from, int32_t to) {
  const std::string was = PdfRefText(from);
  const std::string now = PdfRefText(to);
  std::string out(list);
  for (size_t at = out.find(was); at != std::string::npos; at = out.find(was, at + 1)) {
    const size_t end = at + was.size();
    const bool starts = at > 0 && (out[at - 1] == ' ' || out[at - 1] == '[');
    const bool ends = end < out.size() && (out[end] == ' ' || out[end] == ']');
    if (!starts || !ends) continue;
    out.replace(at, was.size(), now);
  }
  return out;
}

}  // namespace

PdfOverlayAnnotCopies::PdfOverlayAnnotCopies(PdfCopyContext* copy, std::string_view annots, int32_t form)
    : copy_(copy), form_(form) {
  // The first page's copies, from its array on: annotations, and actions
  // (with /AA dictionaries given by reference) met on the way.
  std::vector<int32_t> order;
  std::unordered_map<int32_t, std::string> texts;
  std::unordered_set<int32_t> annotations, holders, met;
  std::unordered_map<int32_t, std::vector<int32_t>> namedBy;  // object -> actions naming it
  std::vector<int32_t> pending;
  for (const PdfObjRef& r : PdfFindReferences(annots)) pending.push_back(r.number);
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    const int32_t number = pending.back();
    pending.pop_back();
    if (!met.insert(number).second) continue;
    const std::string* text = copy->CopyText(number);
    if (text == nullptr) continue;
    const bool annotation = PdfIsAnnotation(*text);
    if (!annotation && !IsAction(*text) && !holders.count(number)) continue;
    order.push_back(number);
    texts.emplace(number, *text);
    if (annotation) {
      annotations.insert(number);
      if (const int32_t aa = PdfRefNumber(PdfGraphValueOf(*text, "/AA")); aa > 0) holders.insert(aa);
    }
    for (const PdfObjRef& r : PdfFindReferences(*text)) {
      if (!annotation) namedBy[r.number].push_back(number);
      pending.push_back(r.number);
    }
  }
  // A widget's copies join its field's /Kids; one whose field cannot take
  // them stays on the first page only.
  for (const int32_t number : order) {
    std::string& text = texts[number];
    if (!annotations.count(number) || PdfGraphValueOf(text, "/Subtype") != "/Widget") continue;
    int32_t field = PdfRefNumber(PdfGraphValueOf(text, "/Parent"));
    if (field > 0) {
      if (!AppendKids(copy, field, "")) field = 0;
    } else if (!PdfGraphValueOf(text, "/FT").empty() || !PdfGraphValueOf(text, "/T").empty()) {
      field = SplitField(number, &text);
    } else {
      continue;  // a widget of no field: an annotation like any other
    }
    if (field > 0) {
      fields_.emplace_back(number, field);
    } else {
      annotations.erase(number);
    }
  }
  // The actions that lead, directly or through other actions, to an
  // annotation copied for each page are copied with it.
  std::unordered_set<int32_t> copied = annotations;
  std::vector<int32_t> walk(annotations.begin(), annotations.end());
  while (!walk.empty()) {
    const int32_t number = walk.back();
    walk.pop_back();
    const auto it = namedBy.find(number);
    if (it == namedBy.end()) continue;
    for (const int32_t action : it->second) {
      if (copied.insert(action).second) walk.push_back(action);
    }
  }
  for (const int32_t number : order) {
    if (copied.count(number)) objects_.emplace_back(number, std::move(texts[number]));
  }
  for (const PdfObjRef& r : PdfFindReferences(annots)) {
    if (annotations.count(r.number)) listed_.push_back(r.number);
  }
}

int32_t PdfOverlayAnnotCopies::SplitField(int32_t widget, std::string* text) {
  std::string field = "<<";
  std::string rest = "<<";
  std::string fieldEvents, widgetEvents;
  PdfForEachDictEntry(*text, [&](std::string_view key, const PdfDictValue& value) {
    const std::string entry = " " + std::string(key) + " " + std::string(value.text);
    if (In(kFieldKeys, key) || In(kBothKeys, key)) field += entry;
    if (key == "/AA" && value.text.rfind("<<", 0) == 0) {
      PdfForEachDictEntry(value.text, [&](std::string_view event, const PdfDictValue& action) {
        (In(kFieldEvents, event) ? fieldEvents : widgetEvents) += " " + std::string(event) + " " + std::string(action.text);
        return true;
      });
      if (!widgetEvents.empty()) rest += " /AA <<" + widgetEvents + " >>";
    } else if (!In(kFieldKeys, key)) {
      rest += entry;
    }
    return true;
  });
  if (!fieldEvents.empty()) field += " /AA <<" + fieldEvents + " >>";
  const int32_t number = copy_->Reserve();
  copy_->PutObject(number, field + " /Kids [" + PdfRefText(widget) + "] >>");
  *text = rest + " /Parent " + PdfRefText(number) + " >>";
  copy_->EditCopy(widget, [&](std::string* staged) { *staged = *text; });
  // The form lists the field where it listed the widget, in its fields
  // and in its calculation order.
  if (form_ > 0) {
    copy_->EditStaged(form_, [&](std::string* form) {
      for (const std::string_view key : {"/Fields", "/CO"}) {
        const std::string_view list = PdfGraphValueOf(*form, key);
        if (list.rfind("[", 0) == 0) *form = PdfDictWithKey(*form, key, ReplaceRef(list, widget, number));
      }
    });
  }
  return number;
}

int PdfOverlayAnnotCopies::CopyFor(int32_t page, std::string* array) {
  PdfRenumberMap map;
  for (const auto& object : objects_) map.Alias(object.first, PdfObjRef{copy_->Reserve(), 0, 0, 0});
  // References out of the set keep their numbers.
  for (const auto& object : objects_) {
    for (const PdfObjRef& r : PdfFindReferences(object.second)) {
      if (map.Find(r.number) == nullptr) map.Alias(r.number, r);
    }
  }
  std::string text;
  for (const auto& [number, from] : objects_) {
    PdfRemapReferences(from, map, &text);
    if (PdfIsAnnotation(text) && !PdfGraphValueOf(text, "/P").empty()) {
      text = PdfDictWithKey(text, "/P", PdfRefText(page));
    }
    if (const int s = copy_->AddCopy(map.Find(number)->number, std::move(text)); s != kPdfOk) return s;
  }
  for (const auto& [widget, field] : fields_) AppendKids(copy_, field, " " + PdfRefText(map.Find(widget)->number));
  array->clear();
  for (const int32_t number : listed_) array->append(" ").append(PdfRefText(map.Find(number)->number));
  return kPdfOk;
}

}  // namespace folvex
