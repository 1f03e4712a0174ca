/*
 * Turns a page's /Annots array into annotation records, resolves the entries those records keep as
 * raw text, and gathers their appearance streams. ReadPageAnnots comes first, because it sets up
 * the reader through which AnnotKids and the value helpers follow references. It and the
 * Appearances constructor lock the document themselves, so a caller must not already hold that
 * mutex. AnnotKids and the value helpers take no lock and rely on the caller's.
 */
#include "folvex/com/page_annots.h"

#include <mutex>

#include "folvex/com/com_limits.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/structure/struct_io.h"

namespace folvex::com {
namespace {

// The text of a value, the object's when it is a reference to a dictionary.
std::string TextOf(PdfFile* file, std::string_view value) {
  std::string text;
  int32_t number = 0;
  if (!PdfStructResolve(file, value, &text, &number)) return {};
  return text;
}

}  // namespace

int ReadPageAnnots(PdfDocument* doc, const PdfPageContent& content, PageAnnots* out) {
  std::string_view annots;
  for (const auto& [key, kept] : content.kept) {
    if (key == "/Annots") annots = kept.value;
  }
  if (annots.empty()) return 0;
  std::lock_guard<std::mutex> hold(doc->lock);
  if (PdfStructReadInit(doc, &out->read) != 0) return 1;
  const int status = PdfAnnotReadList(out->read, annots, &out->list, &out->slots);
  // The count and the linking below run whatever the status, so a caller that gets 1 still finds
  // consistent totals for the slots that were filled.
  for (const PdfAnnotSlot& slot : out->slots) out->unread += slot.annot == nullptr ? 1 : 0;
  PdfAnnotListLink(&out->list);
  return status == 0 ? 0 : 1;
}

std::string_view AnnotEntry(const PdfAnnot& annot, std::string_view key) {
  // The view returned points into the annotation's own entries and lasts only as long as they stay
  // unchanged.
  for (const PdfCatalogEntry& entry : annot.other) {
    if (entry.key == key) return entry.value;
  }
  return {};
}

std::string AnnotValueText(const PdfStructRead& read, std::string_view value) {
  std::string text;
  int32_t number = 0;
  if (!PdfStructResolve(read, value, &text, &number)) return {};
  return text;
}

std::vector<float> AnnotValueNumbers(const PdfStructRead& read, std::string_view value, size_t limit) {
  std::vector<float> out;
  PdfStructForEachElement(AnnotValueText(read, value), limit, [&](const PdfDictValue& element) {
    out.push_back(static_cast<float>(PdfLexStrReal(element.isRef ? AnnotValueText(read, element.text) : element.text)));
    return true;
  });
  return out;
}

std::vector<PdfAnnot*> AnnotKids(PageAnnots* annots, const PdfAnnot& annot) {
  std::vector<PdfAnnot*> kids;
  const std::string_view value = AnnotEntry(annot, "/Kids");
  if (value.empty() || annots->read.file == nullptr) return kids;
  std::string text;
  int32_t number = 0;
  if (!PdfStructResolve(annots->read, value, &text, &number)) return kids;
  PdfStructForEachElement(text, limits::kMaxAnnotKids, [&](const PdfDictValue& element) {
    // A kid that gives no record is skipped, so the result can be shorter than the array.
    if (PdfAnnot* kid = PdfAnnotReadOne(annots->read, element.text, &annots->list)) kids.push_back(kid);
    return true;
  });
  return kids;
}

Appearances::Appearances(PdfDocument* doc, const PdfAnnot& annot, PdfResourceStore* store) : store_(store) {
  const std::string_view ap = AnnotEntry(annot, "/AP");
  if (ap.empty() || doc == nullptr || !doc->file) return;
  std::lock_guard<std::mutex> hold(doc->lock);
  PdfFile* file = doc->file.get();
  // False means the value was not taken as a stream, so the caller may try it as a dictionary of
  // states. True means it was one, even if reading it failed and no form was added.
  const auto take = [&](const PdfDictValue& value) {
    if (!value.isRef || value.ref.number <= 0 || forms_.size() >= limits::kMaxAppearanceStreams) return false;
    PdfObjectScope object(file, value.ref.number);
    if (!object.loaded() || !object.isStream()) return false;
    AppearanceForm form;
    form.stream = std::make_unique<PdfStream>();
    if (object.ReadStream(form.stream.get()) != 0 || object.PlainText(&form.dict) != 0) return true;
    if (store_ != nullptr) {
      std::string resources;
      if (PdfLexFindKeyValueDup(form.dict.data(), form.dict.data() + form.dict.size(), "/Resources", &resources))
        PdfResourcesRead(resources, object.ref(), file, store_, &form.resources);
    }
    forms_.push_back(std::move(form));
    return true;
  };
  const std::string apText = TextOf(file, ap);
  PdfStructForEachEntry(apText, [&](std::string_view key, const PdfDictValue& set) {
    if (key != "/N" && key != "/R" && key != "/D") return;
    if (take(set)) return;
    // A dictionary of appearances by state.
    const std::string states = TextOf(file, set.text);
    // A state value is tried as a stream only, so nesting ends at this level.
    PdfStructForEachEntry(states, [&](std::string_view, const PdfDictValue& state) { take(state); });
  });
}

Appearances::~Appearances() {
  if (store_ == nullptr) return;
  for (const AppearanceForm& form : forms_) {
    // Resources are null when no /Resources was found, hence the check before giving back their
    // uses.
    if (form.resources) store_->Release(PdfResourcesUses(*form.resources));
  }
}

std::vector<float> NumbersOf(std::string_view value) {
  std::vector<float> numbers;
  if (value.empty()) return numbers;
  // A lone number gives one element: "0.5" becomes {0.5}, while "[0 0 1]" becomes three.
  if (value.front() != '[') {
    numbers.push_back(static_cast<float>(PdfLexStrReal(value)));
    return numbers;
  }
  // Reads at most 64 elements. There is no reader here to follow references with;
  // AnnotValueNumbers does that.
  PdfStructForEachElement(value, 64, [&](const PdfDictValue& element) {
    numbers.push_back(static_cast<float>(PdfLexStrReal(element.text)));
    return true;
  });
  return numbers;
}

}  // namespace folvex::com
