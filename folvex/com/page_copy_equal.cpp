// Structural equality of objects across two documents, and the target's
// fonts and colour spaces it is tried against.
#include "folvex/com/page_copy_equal.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "folvex/com/page_copy.h"
#include "folvex/com/page_ops_limits.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/status.h"
#include "folvex/structure/record_graph.h"

namespace folvex {
namespace {

// A value text as one item: a reference when it is exactly one.
PdfDictValue AsItem(std::string_view text) {
  // A text counts as a reference only when nothing but white space follows it: "12 0 R" gives
  // ref.number 12 and isRef true, while "12 0 R 5" leaves isRef false and is compared as plain
  // text.
  PdfDictValue item;
  item.text = text;
  const char* p = text.data();
  const char* end = p + text.size();
  int32_t number = 0;
  // The empty test comes first because an empty view may have no character to look at.
  if (!text.empty() && PdfLexIsReference(p, end, &number)) {
    int16_t generation = 0;
    int32_t third = 0;
    PdfLexReadRef(&p, end, &item.ref.number, &generation, &third);
    item.ref.generation = generation;
    item.isRef = p == end || text.find_first_not_of(" \t\r\n", static_cast<size_t>(p - text.data())) ==
                                 std::string_view::npos;
  }
  return item;
}

using Entries = std::vector<std::pair<std::string_view, PdfDictValue>>;

// Gathers the entries sorted by key, so that << /A 1 /B 2 >> and << /B 2 /A 1 >> line up position
// by position in Dicts. The keys are kept as views, so the text behind dict must outlive out. A
// false result makes Dicts answer unequal.
bool Collect(std::string_view dict, Entries* out) {
  const bool whole = PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& value) {
    out->emplace_back(key, value);
    return true;
  });
  std::sort(out->begin(), out->end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  return whole;
}

// Object number of doc, as the copy reads it; false for an object edited
// since the file was read (its text in the file is not what it is) and
// for pages, page-tree nodes and catalogs.
bool Load(PdfDocument* doc, int32_t number, PdfPassThroughObject* out) {
  // The lock is held for this one read only, so comparing never holds the locks of both documents
  // at once.
  std::lock_guard<std::mutex> hold(doc->lock);
  if (doc->edits.count(number) || !PdfPassThroughReadObject(doc->file.get(), number, out)) return false;
  const std::string_view type = PdfGraphValueOf(out->text, "/Type");
  return out->text != "<< /Type /Pages >>" && type != "/Page" && type != "/Pages" && type != "/Catalog";
}

}  // namespace

bool PdfCopyEquality::Values(std::string_view va, std::string_view vb) { return Items(AsItem(va), AsItem(vb)); }

// The first value belongs to a_ and the second to b_; swapping them would look numbers up in the
// wrong document. A reference never equals a value written in place, even if the object it names
// holds the same. What is neither dictionary nor array is compared character by character, so 1
// and 1.0 differ.
bool PdfCopyEquality::Items(const PdfDictValue& x, const PdfDictValue& y) {
  if (x.isRef || y.isRef) return x.isRef && y.isRef && Objects(x.ref.number, y.ref.number);
  if (x.text.rfind("<<", 0) == 0) return y.text.rfind("<<", 0) == 0 && Dicts(x.text, y.text, false);
  if (x.text.rfind("[", 0) == 0) return y.text.rfind("[", 0) == 0 && Arrays(x.text, y.text);
  return x.text == y.text;
}

bool PdfCopyEquality::Objects(int32_t na, int32_t nb) {
  // An object met again is taken as equal to what it was paired with: a
  // loop compares equal when everything else on it does.
  if (const auto it = pairs_.find(na); it != pairs_.end()) return it->second == nb;
  // Past the bound the answer is unequal, which also ends long chains of objects that are mere
  // references and never add to depth_.
  if (pairs_.size() >= limits::kMaxEqualObjects) return false;
  PdfPassThroughObject x, y;
  if (!Load(a_, na, &x) || !Load(b_, nb, &y)) return false;
  if (x.isStream != y.isStream || x.streamData != y.streamData) return false;
  // Entered before the contents are compared, or a loop would not end. With 7 and 8 naming each
  // other in one document and 20 and 21 in the other, 7 is paired with 20, then 8 with 21, and the
  // way back to 7 finds 20 and answers true.
  pairs_.emplace(na, nb);
  if (x.text.rfind("<<", 0) == 0) return y.text.rfind("<<", 0) == 0 && Dicts(x.text, y.text, x.isStream);
  return Items(AsItem(x.text), AsItem(y.text));
}

bool PdfCopyEquality::Dicts(std::string_view x, std::string_view y, bool stream) {
  // The depth also grows through references, since Objects comes back here for the dictionary it
  // loaded.
  if (++depth_ > limits::kMaxEqualDepth) return false;
  Entries ex, ey;
  bool equal = Collect(x, &ex) && Collect(y, &ey);
  // A stream's /Length may be given in place or by reference: its data
  // was compared already.
  if (stream) {
    const auto length = [](const auto& e) { return e.first == "/Length"; };
    ex.erase(std::remove_if(ex.begin(), ex.end(), length), ex.end());
    ey.erase(std::remove_if(ey.begin(), ey.end(), length), ey.end());
  }
  equal = equal && ex.size() == ey.size();
  for (size_t i = 0; equal && i < ex.size(); ++i) {
    equal = ex[i].first == ey[i].first && Items(ex[i].second, ey[i].second);
  }
  --depth_;
  return equal;
}

bool PdfCopyEquality::Arrays(std::string_view x, std::string_view y) {
  if (++depth_ > limits::kMaxEqualDepth) return false;
  std::vector<PdfDictValue> ix, iy;
  const auto collect = [](std::string_view text, std::vector<PdfDictValue>* out) {
    return PdfForEachArrayItem(text, limits::kMaxEqualItems, [&](const PdfDictValue& item) {
      out->push_back(item);
      return true;
    });
  };
  // An array that reaches the cap may have been cut off there, so equal leading items prove
  // nothing and it counts as unequal.
  bool equal = collect(x, &ix) && collect(y, &iy) && ix.size() == iy.size() && ix.size() < limits::kMaxEqualItems;
  for (size_t i = 0; equal && i < ix.size(); ++i) equal = Items(ix[i], iy[i]);
  --depth_;
  return equal;
}

// A cheap first sieve: values with different keys need no full comparison, but equal keys do not
// prove equal objects. Empty when the value names no object or cannot be resolved. Takes no lock
// itself; the constructor below calls it with the target's lock held.
std::string PdfCopyResourceKey(PdfDocument* doc, std::string_view kind, std::string_view value) {
  if (PdfFindReferences(value).empty()) return {};
  std::string text;
  if (PdfResolveValue(doc->file.get(), value, PdfStrings::kDecrypted, &text) != kPdfOk) return {};
  if (kind == "/Font") {
    // A Helvetica Type 1 font gives "/Type1 /Helvetica". A font without /BaseFont still gets a
    // key, its subtype and a blank.
    return std::string(PdfGraphValueOf(text, "/Subtype")) + " " + std::string(PdfGraphValueOf(text, "/BaseFont"));
  }
  // A colour space is its family's name, alone or first in an array.
  std::string family;
  // Only the first item is wanted: [/ICCBased 12 0 R] gives "/ICCBased". A plain name yields no
  // item and is its own key.
  PdfForEachArrayItem(text, 1, [&](const PdfDictValue& item) {
    family.assign(item.text);
    return false;
  });
  return family.empty() ? text : family;
}

// Works through a list of resource dictionaries, starting from those of the pages and the form's
// /DR and growing by those nested in forms and patterns. Identical page texts are entered once.
PdfCopyTargetResources::PdfCopyTargetResources(PdfDocument* target) {
  std::lock_guard<std::mutex> hold(target->lock);
  PdfFile* file = target->file.get();
  std::vector<std::string> work;
  std::unordered_set<std::string> values;
  for (const auto& page : target->catalog->pages.items) {
    if (page && !page->resources.empty() && values.insert(page->resources).second) work.push_back(page->resources);
  }
  std::string form, dr;
  if (const std::string value = PdfCatalogKeptValue(target, "/AcroForm");
      !value.empty() && PdfResolveValue(file, value, PdfStrings::kDecrypted, &form) == kPdfOk) {
    if (const std::string_view v = PdfGraphValueOf(form, "/DR"); !v.empty()) work.emplace_back(v);
  }
  std::unordered_set<std::string> listed;
  size_t read = 0;
  // Dictionaries beyond the bound go unread; their fonts and colour spaces are then not offered as
  // candidates.
  while (!work.empty() && read++ < limits::kMaxTargetResourceDicts) {
    const std::string value = std::move(work.back());
    work.pop_back();
    std::string dict;
    if (PdfResolveValue(file, value, PdfStrings::kDecrypted, &dict) != kPdfOk) continue;
    PdfForEachDictEntry(dict, [&](std::string_view kind, const PdfDictValue& v) {
      std::string table;
      if (PdfResolveValue(file, v.text, PdfStrings::kDecrypted, &table) != kPdfOk) return true;
      PdfForEachDictEntry(table, [&](std::string_view, const PdfDictValue& entry) {
        if (kind == "/Font" || kind == "/ColorSpace") {
          const std::string key = PdfCopyResourceKey(target, kind, entry.text);
          // Many pages may name the same "12 0 R"; it is listed once for each kind.
          if (!key.empty() && listed.insert(std::string(kind) + std::string(entry.text)).second) {
            (kind == "/Font" ? fonts_ : spaces_)[key].emplace_back(entry.text);
          }
        } else if ((kind == "/XObject" || kind == "/Pattern") && entry.isRef) {
          // Forms and tiling patterns name resources of their own.
          PdfPassThroughObject object;
          // Read directly and not through Load, which would lock the mutex this thread already
          // holds.
          if (PdfPassThroughReadObject(file, entry.ref.number, &object)) {
            const std::string_view nested = PdfGraphValueOf(object.text, "/Resources");
            // The text is entered in values before it is queued, so a form listed in its own
            // resources does not queue them again and again.
            if (!nested.empty() && values.insert(std::string(nested)).second) work.emplace_back(nested);
          }
        }
        return true;
      });
      return true;
    });
  }
}

// Every kind but /Font is looked up among the colour spaces. Null when no value has the key.
const std::vector<std::string>* PdfCopyTargetResources::Candidates(std::string_view kind, const std::string& key) const {
  const auto& table = kind == "/Font" ? fonts_ : spaces_;
  const auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second;
}

}  // namespace folvex
