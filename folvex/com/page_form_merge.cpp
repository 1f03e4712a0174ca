// Joining the fields of copied widgets to the target's form.
#include "folvex/com/page_form_merge.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "folvex/com/page_ops_limits.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/structure/record_graph.h"

namespace folvex {
namespace {

// The top-level fields above the source's annotations, each once, in the
// order the annotations name them. A /Parent chain is followed up to
// kMaxFieldDepth links and stops where it comes back on itself.
std::vector<int32_t> TopFields(PdfDocument* source, const std::vector<int32_t>& annots) {
  std::vector<int32_t> tops;
  std::unordered_set<int32_t> listed;
  std::lock_guard<std::mutex> hold(source->lock);
  for (const int32_t annot : annots) {
    std::unordered_set<int32_t> chain{annot};
    int32_t field = annot;
    bool isField = false;
    for (int depth = 0; depth < limits::kMaxFieldDepth; ++depth) {
      std::string text;
      if (PdfLoadObjectText(source->file.get(), field, PdfStrings::kAsStored, &text) != kPdfOk) break;
      // Annotations other than widgets are no fields: a pop-up's /Parent
      // is the annotation it belongs to.
      const std::string_view subtype = PdfGraphValueOf(text, "/Subtype");
      if (depth == 0 && !subtype.empty() && subtype != "/Widget") break;
      if (!PdfGraphValueOf(text, "/FT").empty() || !PdfGraphValueOf(text, "/T").empty()) isField = true;
      const int32_t parent = PdfRefNumber(PdfGraphValueOf(text, "/Parent"));
      if (parent <= 0 || !chain.insert(parent).second) break;
      isField = true;
      field = parent;
    }
    if (isField && listed.insert(field).second) tops.push_back(field);
  }
  return tops;
}

// A field of the target's form as it stands.
struct TargetField {
  int32_t number = 0;
  std::string text;
};

std::vector<TargetField> LoadFields(PdfDocument* target, std::string_view fields) {
  std::vector<TargetField> loaded;
  std::lock_guard<std::mutex> hold(target->lock);
  for (const PdfObjRef& r : PdfFindReferences(fields)) {
    TargetField field{r.number, {}};
    if (PdfLoadObjectText(target->file.get(), r.number, PdfStrings::kDecrypted, &field.text) == kPdfOk &&
        field.text.rfind("<<", 0) == 0) {
      loaded.push_back(std::move(field));
    }
  }
  return loaded;
}

// The inside of a /Kids array (given in place).
std::string KidsOf(std::string_view field) {
  const std::string_view kids = PdfGraphValueOf(field, "/Kids");
  return kids.size() >= 2 && kids.front() == '[' ? std::string(kids.substr(1, kids.size() - 2)) : std::string();
}

// How far apart two numbers of a field's appearance may be and still count
// as one value.
constexpr double kNumberTolerance = 0.0001;
constexpr int kNestingCompared = 8;

bool IsNumberToken(std::string_view token) {
  return !token.empty() && token.find_first_not_of("+-.0123456789") == std::string_view::npos &&
         token.find_first_of("0123456789") != std::string_view::npos;
}

// The inside of an array or dictionary token; empty for any other token.
std::string_view Inside(std::string_view token) {
  if (token.size() >= 4 && token.substr(0, 2) == "<<" && token.substr(token.size() - 2) == ">>") {
    return token.substr(2, token.size() - 4);
  }
  if (token.size() >= 2 && token.front() == '[' && token.back() == ']') return token.substr(1, token.size() - 2);
  return {};
}

// Two values alike token by token, numbers within 0.0001 of each other: a
// colour written by another tool with more or fewer digits is the same
// colour. Entries in another order count as different; so do values nested
// deeper than a field's appearance ever is.
bool NearlySame(std::string_view a, std::string_view b, int depth = 0) {
  const char* pa = a.data();
  const char* pb = b.data();
  for (;;) {
    const char* ta = nullptr;
    const char* tb = nullptr;
    size_t la = 0, lb = 0;
    PdfLexNextToken(&pa, a.data() + a.size(), &ta, &la);
    PdfLexNextToken(&pb, b.data() + b.size(), &tb, &lb);
    if (la == 0 || lb == 0) return la == lb;
    const std::string_view x(ta, la), y(tb, lb);
    if (x == y) continue;
    const bool dicts = x.rfind("<<", 0) == 0 && y.rfind("<<", 0) == 0;
    if ((dicts || (x.front() == '[' && y.front() == '[')) && depth < kNestingCompared) {
      if (!NearlySame(Inside(x), Inside(y), depth + 1)) return false;
      continue;
    }
    if (!IsNumberToken(x) || !IsNumberToken(y) ||
        !(std::fabs(PdfParseRealPrefix(x) - PdfParseRealPrefix(y)) <= kNumberTolerance)) {
      return false;
    }
  }
}

// Two fields with kids that are the same field: kind, flags, values,
// options, appearance text, alignment, a list's first shown item, and the
// appearance characteristics and widget values a field may carry itself
// (their numbers nearly equal).
bool SameField(std::string_view a, std::string_view b) {
  for (const std::string_view key : {"/FT", "/Ff", "/V", "/DV", "/Opt", "/MaxLen", "/DA", "/Q", "/TI"}) {
    if (PdfGraphValueOf(a, key) != PdfGraphValueOf(b, key)) return false;
  }
  for (const std::string_view key : {"/MK", "/F", "/BS", "/Border", "/C", "/H"}) {
    if (!NearlySame(PdfGraphValueOf(a, key), PdfGraphValueOf(b, key))) return false;
  }
  return !KidsOf(a).empty() && !KidsOf(b).empty() && PdfGraphValueOf(a, "/FT") != "/Sig";
}

// Fields of one fully qualified name are one field: a copied top-level
// field named like a target field either gives its kids to it (when they
// are the same field) or both become kids of a new field of that name.
// Returns the form's new field list.
std::string JoinFields(PdfCopyContext* copy, std::vector<TargetField> targets, const std::string& fields,
                       const std::string& copied) {
  std::string list = fields;
  for (const PdfObjRef& r : PdfFindReferences(copied)) {
    std::string p;
    copy->EditCopy(r.number, [&](std::string* text) { p = *text; });
    const std::string_view name = PdfGraphValueOf(p, "/T");
    auto f = std::find_if(targets.begin(), targets.end(), [&](const TargetField& t) {
      return !name.empty() && PdfGraphValueOf(t.text, "/T") == name;
    });
    if (f == targets.end()) {
      list += " " + PdfRefText(r.number);
      continue;
    }
    if (SameField(f->text, p)) {
      const std::string kids = KidsOf(p);
      for (const PdfObjRef& kid : PdfFindReferences(kids)) {
        copy->EditCopy(kid.number, [&](std::string* text) { *text = PdfDictWithKey(*text, "/Parent", PdfRefText(f->number)); });
      }
      f->text = PdfDictWithKey(f->text, "/Kids", "[" + KidsOf(f->text) + " " + kids + " ]");
      copy->PutObject(f->number, f->text);
      continue;
    }
    const int32_t parent = copy->Reserve();
    std::string parentText = "<< /T " + std::string(name) + " /Kids [" + PdfRefText(f->number) + " " + PdfRefText(r.number) + "]";
    const std::string_view kind = PdfGraphValueOf(p, "/FT");
    if (!kind.empty() && kind == PdfGraphValueOf(f->text, "/FT")) {
      parentText += " /FT " + std::string(kind);
      for (const std::string_view key : {"/V", "/DV"}) {
        const std::string_view v = PdfGraphValueOf(p, key);
        if (!v.empty() && v == PdfGraphValueOf(f->text, key)) parentText += " " + std::string(key) + " " + std::string(v);
      }
    }
    copy->PutObject(parent, parentText + " >>");
    copy->PutObject(f->number, PdfDictWithKey(PdfDictWithout(f->text, "/T"), "/Parent", PdfRefText(parent)));
    copy->EditCopy(r.number, [&](std::string* text) {
      *text = PdfDictWithKey(PdfDictWithout(*text, "/T"), "/Parent", PdfRefText(parent));
    });
    // The new field stands where the target's stood; the name is taken.
    const std::string was = " " + PdfRefText(f->number);
    if (const size_t at = (" " + list).find(was); at != std::string::npos) {
      list = (" " + list).replace(at, was.size(), " " + PdfRefText(parent));
    } else {
      list += " " + PdfRefText(parent);
    }
    targets.erase(f);
  }
  return list;
}

// Cuts the first value (a dictionary) off the front of text.
std::string FirstValue(std::string_view* text) {
  const size_t open = text->find("<<");
  int depth = 0;
  for (size_t i = open; open != std::string_view::npos && i + 1 < text->size(); ++i) {
    if ((*text)[i] == '<' && (*text)[i + 1] == '<') {
      ++depth;
      ++i;
    } else if ((*text)[i] == '>' && (*text)[i + 1] == '>') {
      ++i;
      if (--depth == 0) {
        std::string value(text->substr(open, i + 1 - open));
        text->remove_prefix(i + 1);
        return value;
      }
    }
  }
  return "<< >>";
}

// A dictionary value of dict (given in place or by reference) as text;
// "<< >>" when there is none.
std::string DictOf(PdfFile* file, std::string_view dict, std::string_view key) {
  std::string text;
  const std::string_view value = PdfGraphValueOf(dict, key);
  if (value.empty() || PdfResolveValue(file, value, PdfStrings::kDecrypted, &text) != kPdfOk ||
      text.rfind("<<", 0) != 0) {
    return "<< >>";
  }
  return text;
}

// The form's default resources with every table given in place.
std::string ResourcesInPlace(PdfFile* file, std::string_view form) {
  const std::string dr = DictOf(file, form, "/DR");
  std::string out = "<<";
  PdfForEachDictEntry(dr, [&](std::string_view key, const PdfDictValue& value) {
    const std::string table = DictOf(file, dr, key);
    out.append(" ").append(key).append(" ").append(table == "<< >>" ? std::string(value.text) : table);
    return true;
  });
  return out + " >>";
}

// The target's form with the source's default resources (tables in place,
// in the target's numbering) entered in its /DR: each name the target does
// not define in a table of that kind, so that the target's own fields
// keep what they name. A /DR or table given by reference is written in place.
std::string WithResources(PdfDocument* target, const std::string& form, const std::string& resources) {
  std::string dr;
  {
    std::lock_guard<std::mutex> hold(target->lock);
    dr = ResourcesInPlace(target->file.get(), form);
  }
  bool added = false;
  PdfForEachDictEntry(resources, [&](std::string_view kind, const PdfDictValue& table) {
    if (table.text.rfind("<<", 0) != 0) return true;  // /ProcSet and the like stay the target's
    const std::string_view had = PdfGraphValueOf(dr, kind);
    if (!had.empty() && had.rfind("<<", 0) != 0) return true;  // a table that does not load stays as it is
    std::string own = had.empty() ? std::string("<< >>") : std::string(had);
    PdfForEachDictEntry(table.text, [&](std::string_view key, const PdfDictValue& value) {
      if (PdfGraphValueOf(own, key).empty()) {
        own = PdfDictWithKey(own, key, value.text);
        added = true;
      }
      return true;
    });
    dr = PdfDictWithKey(dr, kind, own);
    return true;
  });
  return added ? PdfDictWithKey(form, "/DR", dr) : form;
}

}  // namespace

int PdfFormMergeStage(PdfCopyContext* copy, PdfFormMerge* merge) {
  PdfDocument* source = copy->source();
  PdfDocument* target = copy->target();
  const std::vector<int32_t> tops = TopFields(source, copy->sourceAnnots());
  if (tops.empty()) return kPdfOk;
  std::string added;
  for (const int32_t field : tops) added += " " + PdfRefText(field);

  // The target's form and its fields as they stand.
  const std::string value = PdfCatalogKeptValue(target, "/AcroForm");
  std::string formText;
  std::string fields;
  PdfObjRef formRef;
  if (!value.empty()) {
    std::lock_guard<std::mutex> hold(target->lock);
    PdfFile* file = target->file.get();
    if (PdfResolveValue(file, value, PdfStrings::kDecrypted, &formText, &formRef) == kPdfOk &&
        formText.rfind("<<", 0) == 0) {
      const std::string_view list = PdfGraphValueOf(formText, "/Fields");
      std::string array;
      if (!list.empty() && PdfResolveValue(file, list, PdfStrings::kDecrypted, &array) == kPdfOk &&
          array.rfind("[", 0) == 0 && array.size() >= 2) {
        fields = array.substr(1, array.size() - 2);
      }
    } else {
      formText.clear();
    }
  }
  auto mapped = std::make_shared<std::string>();
  std::string sourceForm;
  std::string sourceResources = "<< >>";
  std::string sourceDa;        // the appearance text the source's form gives its fields
  bool sourceNeeds = false;    // the source's form asks for appearances to be made
  if (!formText.empty()) {
    // The default resources of the source's form (the fonts the copied
    // fields' appearances name by /DA among them) come along into the
    // target's /DR, each name the target does not define already.
    const std::string sourceValue = PdfCatalogKeptValue(source, "/AcroForm");
    std::lock_guard<std::mutex> hold(source->lock);
    PdfFile* file = source->file.get();
    std::string form;
    if (!sourceValue.empty() && PdfResolveValue(file, sourceValue, PdfStrings::kDecrypted, &form) == kPdfOk &&
        form.rfind("<<", 0) == 0) {
      sourceResources = ResourcesInPlace(file, form);
      sourceDa = PdfGraphValueOf(form, "/DA");
      sourceNeeds = PdfGraphValueOf(form, "/NeedAppearances") == "true";
    }
  } else {
    // No form yet: the source's, with what it names, copied along.
    const std::string sourceValue = PdfCatalogKeptValue(source, "/AcroForm");
    std::lock_guard<std::mutex> hold(source->lock);
    if (!sourceValue.empty()) {
      PdfResolveValue(source->file.get(), sourceValue, PdfStrings::kDecrypted, &sourceForm);
    }
    // Its field list is the source's whole form; only the copied fields come.
    sourceForm = sourceForm.rfind("<<", 0) == 0 ? PdfDictWithout(sourceForm, "/Fields") : "<< >>";
  }
  // A form font or colour space equal to one the target has is not copied again.
  copy->ShareEqualResources(formText.empty() ? PdfGraphValueOf(sourceForm, "/DR") : sourceResources);
  // The copied fields' numbers, and a copy of the source's form, are known
  // once the copy has run.
  if (const int s = copy->CopyValue("[" + added + " ] " + sourceResources + " " + sourceForm, mapped.get());
      s != kPdfOk) {
    return s;
  }
  merge->newObject = formRef.number <= 0;
  merge->form = merge->newObject ? copy->Reserve() : formRef.number;
  copy->AddFinisher([copy, merge, mapped, formText, fields, target, sourceDa, sourceNeeds] {
    const size_t close = mapped->find(']');
    const std::string copied = mapped->substr(1, close - 1);
    std::string_view rest = std::string_view(*mapped).substr(close + 1);
    const std::string resources = FirstValue(&rest);
    std::string base = formText.empty() ? std::string(rest) : WithResources(target, formText, resources);
    if (!formText.empty()) {
      // The target's form keeps its own appearance text; copied fields that
      // took theirs from the source's form are given it, so that they look
      // as they did.
      if (!sourceDa.empty() && sourceDa != PdfGraphValueOf(formText, "/DA")) {
        for (const PdfObjRef& r : PdfFindReferences(copied)) {
          copy->EditCopy(r.number, [&](std::string* text) {
            if (PdfGraphValueOf(*text, "/DA").empty()) *text = PdfDictWithKey(*text, "/DA", sourceDa);
          });
        }
      }
      if (sourceNeeds) base = PdfDictWithKey(base, "/NeedAppearances", "true");
    }
    const std::string list = JoinFields(copy, LoadFields(target, fields), fields, copied);
    copy->PutObject(merge->form, PdfDictWithKey(base, "/Fields", "[" + list + " ]"));
  });
  merge->active = true;
  return PdfCatalogMakeRoom(target);
}

void PdfFormMergeCommit(const PdfFormMerge& merge, PdfDocument* target) {
  if (merge.active && merge.newObject) PdfCatalogSetKept(target, "/AcroForm", PdfRefText(merge.form));
}

}  // namespace folvex
