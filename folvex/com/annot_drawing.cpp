/*
 * Collects what is needed to draw a page's annotations and keeps it alive for as long as the
 * drawing lasts. The constructor reads the page's annotation slots, then, holding the document's
 * lock, turns each filled slot into a render record by walking its dictionary entries. Appearance
 * forms and movie posters come from the resource store; each one acquired is noted in a shared
 * list, and the destructor hands that list back. Records point into those resources, so they must
 * not be used after the drawing is gone, and the store must outlive it.
 */
#include "folvex/com/annot_drawing.h"

#include <cstdint>
#include <mutex>
#include <string>

#include "folvex/com/com_limits.h"
#include "folvex/com/page_annots.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/resources/res_records.h"
#include "folvex/structure/struct_io.h"

namespace folvex::com {
namespace {

// The code is the position in the list plus one, so "/S" gives 1 and "/U" gives 5; 0 stands for an
// unknown name.
int32_t BorderStyleCode(std::string_view name) {
  static constexpr std::string_view kStyles[] = {"/S", "/D", "/B", "/I", "/U"};
  for (size_t i = 0; i < std::size(kStyles); ++i) {
    if (name == kStyles[i]) return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

// Never returns kPdfFieldNone, so a widget whose own /FT is unrecognised counts as a choice field
// and its parents are not searched.
int32_t FieldKindCode(std::string_view name) {
  if (name == "/Btn") return kPdfFieldButton;
  if (name == "/Tx") return kPdfFieldText;
  if (name == "/Sig") return kPdfFieldSignature;
  return kPdfFieldChoice;  // /Ch and any other kind
}

// /F as its 32 bits; a value that is no such number gives none.
uint32_t Flags(double v) {
  // The test is negated so that NaN, which fails every comparison, is refused too. Going through
  // int64_t keeps the conversion defined for negative numbers: -1 becomes 0xFFFFFFFF.
  if (!(v >= -2147483648.0 && v <= 4294967295.0)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(v));
}

std::string_view DefaultIcon(int32_t subtype) {
  switch (subtype) {
    case kPdfRaText: return "/Note";
    case kPdfRaFileAttachment: return "/PushPin";
    case kPdfRaStamp: return "/Draft";
    default: return {};
  }
}

// Reads what the drawing needs of one annotation, under the document's lock.
class AnnotReader {
 public:
  // Keeps `read` by reference, so it must outlive the reader; `uses` receives every resource
  // acquired, for the owner to release.
  AnnotReader(const PdfStructRead& read, PdfResourceStore* store, std::vector<PdfSharedResource*>* uses)
      : read_(read), store_(store), uses_(uses) {}

  // Entries may come in any order, and for plain values a repeated key overwrites the earlier one.
  // Arrays of the wrong length leave the record's default in place.
  std::unique_ptr<PdfRenderAnnot> Read(const PdfAnnot& annot, std::vector<std::unique_ptr<PdfResourceEntry>>* posters) {
    auto a = std::make_unique<PdfRenderAnnot>();
    a->subtype = annot.subtype;
    a->name = DefaultIcon(annot.subtype);
    a->inReplyTo = annot.inReplyTo.target != nullptr || !annot.inReplyTo.value.empty();
    for (const PdfCatalogEntry& entry : annot.other) {
      const std::string_view key = entry.key, value = entry.value;
      if (key == "/F") {
        a->flags = Flags(PdfLexStrReal(Text(value)));
      } else if (key == "/Rect") {
        const std::vector<float> r = Numbers(value, 4);
        if (r.size() == 4) a->rect = {r[0], r[1], r[2], r[3]};
      } else if (key == "/C" || key == "/IC") {
        // Asks for up to four numbers although only three are accepted, so a four-component colour
        // is recognised as such and not cut down to a wrong RGB.
        const std::vector<float> c = Numbers(value, 4);
        if (c.size() == 3) (key == "/C" ? a->color : a->interior) = {c[0], c[1], c[2]};
      } else if (key == "/BS") {
        BorderStyle(value, a.get());
      } else if (key == "/Border") {
        a->border = Text(value);
      } else if (key == "/AP") {
        Appearances(value, a.get());
      } else if (key == "/AS") {
        a->state = Text(value);
      } else if (key == "/QuadPoints") {
        a->quadPoints = Numbers(value, limits::kMaxAnnotNumbers);
      } else if (key == "/InkList") {
        InkList(value, a.get());
      } else if (key == "/L") {
        const std::vector<float> l = Numbers(value, 4);
        if (l.size() == 4) a->line = std::array<float, 4>{l[0], l[1], l[2], l[3]};
      } else if (key == "/Name") {
        a->name = Text(value);
      } else if (key == "/FT" && annot.subtype == kPdfRaWidget) {
        a->fieldKind = FieldKindCode(Text(value));
      } else if (key == "/Movie" && annot.subtype == kPdfRaMovie) {
        Poster(value, a.get(), posters);
      }
    }
    // Has to wait until the loop is done, since the widget's own /FT takes precedence and may
    // stand after /Parent.
    if (annot.subtype == kPdfRaWidget && a->fieldKind == kPdfFieldNone) a->fieldKind = ParentKind(annot);
    return a;
  }

 private:
  std::string Text(std::string_view value) const { return AnnotValueText(read_, value); }

  std::vector<float> Numbers(std::string_view value, size_t limit) const {
    return AnnotValueNumbers(read_, value, limit);
  }

  void BorderStyle(std::string_view value, PdfRenderAnnot* a) const {
    PdfStructForEachEntry(Text(value), [&](std::string_view key, const PdfDictValue& v) {
      if (key == "/S") a->borderStyle = BorderStyleCode(Text(v.text));
      else if (key == "/W") a->borderWidth = static_cast<float>(PdfLexStrReal(Text(v.text)));
      else if (key == "/D") {
        const std::string dash = Text(v.text);
        // A dash value that is not an array is replaced by a pattern of 3 on, 3 off.
        a->dash = dash.starts_with('[') ? dash : std::string("[3]");
      }
    });
  }

  void InkList(std::string_view value, PdfRenderAnnot* a) const {
    std::vector<std::vector<float>> paths;
    size_t numbers = 0;
    PdfStructForEachElement(Text(value), limits::kMaxAnnotNumbers, [&](const PdfDictValue& path) {
      // All paths share one budget: after paths of 6 and 4 numbers, the third may take at most the
      // limit less 10. The list ends once the budget is spent.
      paths.push_back(Numbers(path.text, limits::kMaxAnnotNumbers - numbers));
      numbers += paths.back().size();
      return numbers < limits::kMaxAnnotNumbers;
    });
    a->inkList = std::move(paths);
  }

  // The form of a reference, used until the drawing ends; null when it is none.
  const PdfFormXObject* Form(const PdfDictValue& value) {
    if (!value.isRef || value.ref.number <= 0) return nullptr;
    PdfSharedResource* shared = PdfResAcquireForm(read_.file, store_, value.ref);
    if (shared == nullptr) return nullptr;
    // Noted before the type check, so the resource is released even when its record turns out not
    // to be a form.
    uses_->push_back(shared);
    const auto* record = dynamic_cast<const PdfResFormRecord*>(shared->record.get());
    return record != nullptr ? &record->form : nullptr;
  }

  // /AP /N: one stream, or a dictionary of streams by state.
  void Appearances(std::string_view value, PdfRenderAnnot* a) {
    std::vector<PdfRenderAppearanceEntry> entries;
    bool found = false;
    PdfStructForEachEntry(Text(value), [&](std::string_view key, const PdfDictValue& n) {
      if (key != "/N" || found) return;
      found = true;
      if (const PdfFormXObject* form = Form(n)) {
        // A single stream carries an empty state name, which sets it apart from the entries of a
        // state dictionary.
        entries.push_back({form, {}});
        return;
      }
      PdfStructForEachEntry(Text(n.text), [&](std::string_view state, const PdfDictValue& v) {
        // Checked before Form is called, so states beyond the limit acquire no resources.
        if (entries.size() >= limits::kMaxAppearanceStreams) return;
        if (const PdfFormXObject* form = Form(v)) entries.push_back({form, std::string(state)});
      });
    });
    // An /N without any usable stream still assigns an empty list, while an annotation without /N
    // keeps its default.
    if (found) a->normal = std::move(entries);
  }

  // The movie's /Poster image (a boolean or nothing gives none).
  void Poster(std::string_view value, PdfRenderAnnot* a, std::vector<std::unique_ptr<PdfResourceEntry>>* posters) {
    PdfStructForEachEntry(Text(value), [&](std::string_view key, const PdfDictValue& v) {
      if (key != "/Poster" || !v.isRef || a->poster != nullptr) return;
      PdfSharedResource* shared = PdfResourceAcquire(read_.file, store_, v.ref, kPdfResImage);
      if (shared == nullptr) return;
      uses_->push_back(shared);
      if (dynamic_cast<const PdfResImageRecord*>(shared->record.get()) == nullptr) return;
      auto entry = std::make_unique<PdfResourceEntry>();
      entry->name = "/MovIm";
      entry->shared = shared;
      // A plain pointer to an entry that `posters` owns; the entry sits on the heap, so it stays
      // put when the vector grows.
      a->poster = entry.get();
      posters->push_back(std::move(entry));
    });
  }

  // The first field kind along the widget's /Parent chain.
  int32_t ParentKind(const PdfAnnot& annot) const {
    std::string parent;
    for (const PdfCatalogEntry& entry : annot.other) {
      if (entry.key == "/Parent") parent = entry.value;
    }
    // The depth limit ends a /Parent chain that loops back on itself. For a widget whose parent
    // has no /FT but whose grandparent has /Btn, the second pass returns kPdfFieldButton.
    for (int depth = 0; !parent.empty() && depth < limits::kMaxFieldParents; ++depth) {
      const std::string field = Text(parent);
      // Cleared before the dictionary is read, so a field without /Parent ends the loop.
      parent.clear();
      int32_t kind = kPdfFieldNone;
      PdfStructForEachEntry(field, [&](std::string_view key, const PdfDictValue& v) {
        if (key == "/FT") kind = FieldKindCode(Text(v.text));
        else if (key == "/Parent") parent = v.text;
      });
      if (kind != kPdfFieldNone) return kind;
    }
    return kPdfFieldNone;
  }

  const PdfStructRead& read_;
  PdfResourceStore* store_;
  std::vector<PdfSharedResource*>* uses_;
};

}  // namespace

PageAnnotDrawing::PageAnnotDrawing(PdfDocument* doc, const PdfPageContent& content, PdfResourceStore* store)
    : store_(store) {
  if (doc == nullptr || store == nullptr) return;
  PageAnnots annots;
  // A failed read is tolerated as long as it produced some slots; those are still drawn.
  if (ReadPageAnnots(doc, content, &annots) != 0 && annots.slots.empty()) return;
  // This mutex is not recursive: the caller must not hold it already, and nothing reached from
  // Read may lock it again.
  std::lock_guard<std::mutex> hold(doc->lock);
  AnnotReader reader(annots.read, store, &uses_);
  for (const PdfAnnotSlot& slot : annots.slots) {
    // Empty slots are skipped, so positions in records_ and pointers_ need not match slot numbers.
    if (slot.annot == nullptr) continue;
    records_.push_back(reader.Read(*slot.annot, &posters_));
    pointers_.push_back(records_.back().get());
  }
}

PageAnnotDrawing::~PageAnnotDrawing() {
  // The constructor accepts a null store, in which case nothing was acquired.
  if (store_ != nullptr) store_->Release(uses_);
}

}  // namespace folvex::com
