// Loading a page's halves on demand and counting their users.
#include "folvex/cos/page/page_load.h"

#include "folvex/cos/file/object_access.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_limits.h"
#include "folvex/cos/file/stream_object.h"

namespace folvex {
namespace {

// Keys the page tree already read into the page record, or that the
// contents half reads.
bool ReadElsewhere(std::string_view key) {
  // A key listed here is skipped entirely by LoadDictionaryHalf, so it does not reach
  // content->kept either. List a key only if other code reads it.
  static constexpr std::string_view kKeys[] = {"/Type",   "/MediaBox", "/CropBox",  "/Rotate",         "/Hid",
                                               "/Dur",    "/Trans",    "/Contents", "/Resources"};
  for (const std::string_view k : kKeys) {
    if (key == k) return true;
  }
  return false;
}

void ReadBox(PdfFile* file, const PdfDictValue& value, std::array<PdfNumber, 4>* box) {
  std::string text;
  PdfObjRef from;
  // A value that cannot be resolved leaves the box as it was.
  if (PdfResolveValue(file, value, PdfStrings::kAsStored, &text, nullptr, &from) != kPdfOk) return;
  const char* p = text.data();
  // Clears all four numbers, so a rectangle that breaks off part way leaves no mix of read and
  // unread sides.
  if (PdfLexReadRectNumbers(&p, text.size(), box->data()) != 0) *box = {};
}

void LoadDictionaryHalf(PdfFile* file, const PdfPage& page, const PdfPageList& pages, PdfResourceStore* store,
                        PdfPageContent* content) {
  // Strings of the page dictionary are encrypted with the page object's key,
  // unless the page sits in an object stream (decrypted as a whole).
  const PdfObjRef owner = PdfXrefGetEntry(file, page.ref.number).streamKind == 2 ? PdfObjRef{} : page.ref;
  // An entry that cannot be read does not stop the walk: each branch leaves its field alone or
  // cleared, and the callback returns true throughout.
  PdfForEachDictEntry(page.dictText, [&](std::string_view key, const PdfDictValue& value) {
    if (key == "/ArtBox") {
      ReadBox(file, value, &content->artBox);
    } else if (key == "/TrimBox") {
      ReadBox(file, value, &content->trimBox);
    } else if (key == "/BleedBox") {
      ReadBox(file, value, &content->bleedBox);
    } else if (key == "/PZ") {
      std::string text;
      PdfObjRef from;
      if (PdfResolveValue(file, value, PdfStrings::kAsStored, &text, nullptr, &from) == kPdfOk) {
        const char* p = text.data();
        PdfLexReadNumber(&p, text.data() + text.size(), &content->pz);
      }
    } else if (key == "/StructParents") {
      std::string text;
      PdfObjRef from;
      // The first character must be a digit or a sign before PdfLexReadInt is called, so a value
      // of another kind leaves structParents untouched.
      if (PdfResolveValue(file, value, PdfStrings::kAsStored, &text, nullptr, &from) == kPdfOk && !text.empty() &&
          (PdfLexClass(text[0]) & (kLexDigit | kLexSign))) {
        const char* p = text.data();
        content->structParents = PdfLexReadInt(&p, text.data() + text.size());
      }
    } else if (key == "/Parent") {
      if (value.isRef) {
        content->parentRef = value.ref;
        // The reference in the text carries only the object's identity; its place in the file is
        // looked up in the cross-reference table.
        content->parentRef.offset = PdfXrefGetOffset(file, value.ref.number);
      }
    } else if (key == "/LastModified") {
      std::string text;
      // Unlike the numeric branches, this one passes from on to PdfDecryptValueStrings, so it has
      // to start out as the page's owner reference.
      PdfObjRef from = owner;
      if (PdfResolveValue(file, value, PdfStrings::kAsStored, &text, nullptr, &from) == kPdfOk) {
        text = PdfDecryptValueStrings(file, text, from);
        // "()" and "<>" are no date.
        if (text.size() > 2 && text[1] != ')' && text[1] != '>') content->lastModified = std::move(text);
      }
    } else if (!ReadElsewhere(key)) {
      // The readers below take an inline dictionary or a bare object number, so 12 0 R becomes
      // "12".
      const std::string text = value.isRef ? std::to_string(value.ref.number) : std::string(value.text);
      if (key == "/Group") {
        auto group = std::make_unique<PdfGroup>();
        // A group that fails to read is dropped here, but its entry is still kept below as a
        // pass-through value.
        if (PdfGroupRead(group.get(), text, file) == kPdfOk) content->group = std::move(group);
      } else if (key == "/BoxColorInfo") {
        auto info = std::make_unique<PdfBoxColorInfo>();
        if (PdfBoxColorInfoRead(info.get(), text, file) == kPdfOk) content->boxColorInfo = std::move(info);
      } else if (key == "/PieceInfo") {
        PdfPieceInfoRead(&content->pieceInfo, text, owner, file);
      } else if (key == "/SeparationInfo") {
        PdfSeparationInfoRead(&content->separationInfo, text, owner, file, &pages);
      }
      // Reached by the four keys above as well as by unknown ones, so /Group, for instance, ends
      // up both as a record and in kept.
      PdfPassThrough kept;
      PdfPassThroughRead(file, value.text, owner, &kept, store->streamBytes());
      content->kept.emplace_back(std::string(key), std::move(kept));
    }
    return true;
  });
  // The transition comes with the page tree (inherited like the boxes).
  if (!page.trans.empty()) {
    const PdfDictValue trans = PdfValueFromText(page.trans);
    PdfTransitionRead(&content->trans, trans.isRef ? std::to_string(trans.ref.number) : page.trans, file);
  }
  // The resources the page uses: its own, or those it inherits.
  if (!page.resources.empty()) PdfResourcesRead(page.resources, owner, file, store, &content->resources);
  // Set even when single entries could not be read, so a damaged page is not read again on each
  // load.
  content->dictionaryLoaded = true;
}

// The objects a /Contents value lists: a stream, an array of streams, or
// (once) arrays whose elements are the streams.
std::vector<PdfObjRef> ContentRefs(PdfFile* file, const PdfDictValue& value) {
  std::vector<PdfObjRef> refs;
  // A value that is neither a reference nor an array gives an empty list, and the page then has no
  // content streams.
  if (value.isRef) {
    refs.push_back(value.ref);
  } else if (!value.text.empty() && value.text[0] == '[') {
    refs = PdfFindReferences(value.text, false);
  }
  std::vector<PdfObjRef> joined;
  // Tells a list of streams from a list of arrays. If /Contents is 5 0 R and object 5 is [6 0 R 7
  // 0 R], refs is {5} and joined becomes {6, 7}. If the page itself holds [6 0 R 7 0 R], object 6
  // is no array and refs is returned as it stands. Only this one level is opened.
  for (const PdfObjRef& r : refs) {
    std::string text;
    PdfObjRef from;
    PdfDictValue element;
    element.isRef = true;
    element.ref = r;
    if (PdfResolveValue(file, element, PdfStrings::kAsStored, &text, nullptr, &from) != kPdfOk || text.empty() ||
        text[0] != '[') return refs;
    for (const PdfObjRef& inner : PdfFindReferences(text, false)) joined.push_back(inner);
  }
  return refs.empty() ? refs : joined;
}

// The keys of a content stream's dictionary the stream record does not hold.
// Those that point the data at an outside file are left out: the data is
// written inside the file.
void KeepStreamKeys(PdfFile* file, std::string_view dict, PdfContentsNode* node) {
  static constexpr std::string_view kModelled[] = {"/Length", "/Filter", "/DecodeParms", "/F", "/FFilter",
                                                   "/FDecodeParms"};
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& value) {
    for (const std::string_view modelled : kModelled) {
      if (key == modelled) return true;
    }
    PdfPassThrough kept;
    // The empty owner reference goes with the strings being decrypted already, as for pages in an
    // object stream.
    PdfPassThroughRead(file, value.text, PdfObjRef{}, &kept);
    node->kept.emplace_back(std::string(key), std::move(kept));
    return true;
  });
}

void LoadContentsHalf(PdfFile* file, const PdfPage& page, PdfPageContent* content) {
  // Set before the search, so a page without /Contents counts as loaded too.
  content->contentsLoaded = true;
  PdfDictValue contents;
  bool found = false;
  // The walk ends at the first /Contents entry; a repeated key has no effect.
  PdfForEachDictEntry(page.dictText, [&](std::string_view key, const PdfDictValue& value) {
    if (key != "/Contents") return true;
    contents = value;
    found = true;
    return false;
  });
  if (!found) return;
  for (const PdfObjRef& r : ContentRefs(file, contents)) {
    // Streams past the limit are left out and the page still loads.
    if (content->contents.size() >= limits::kMaxContentStreams) break;
    PdfContentsNode node;
    node.ref = r;
    node.ref.generation = 0;
    node.ref.offset = PdfXrefGetOffset(file, r.number);
    node.stream = std::make_unique<PdfStream>();
    // An empty stream stands in for anything else; the dictionary comes with
    // its strings decrypted.
    std::string dict;
    // The node is added whether or not the read succeeds, so contents keeps one node per
    // reference, in page order.
    if (PdfReadStreamObject(file, r.number, node.stream.get(), &dict)) KeepStreamKeys(file, dict, &node);
    content->contents.push_back(std::move(node));
  }
}

}  // namespace

// Fills whichever of the two halves is asked for and not yet there. A bad argument or a missing
// page record gives -1; unreadable entries inside the page do not change the kPdfOk result.
int PdfPageLoad(PdfDocument* doc, int32_t index, bool loadContents, bool loadDictionary, PdfResourceStore* store,
                PdfPageContent* content) {
  if (doc == nullptr || !doc->catalog || !doc->file || store == nullptr || content == nullptr || index < 0 ||
      index >= static_cast<int32_t>(doc->catalog->pages.items.size()) || !doc->catalog->pages.items[index]) {
    return -1;
  }
  const PdfPage& page = *doc->catalog->pages.items[static_cast<size_t>(index)];
  // A page without dictionary text has nothing to read. Its loaded flags stay unset, so a later
  // call comes back to this test.
  if (page.dictText.empty()) return kPdfOk;
  // The file layer keeps one current object, one saved-object stack and one
  // object-stream cache per document: one reader at a time.
  std::lock_guard<std::mutex> hold(doc->lock);
  PdfFile* file = doc->file.get();
  // The flags are tested under the lock, and a half that is already loaded is not read twice.
  if (loadDictionary && !content->dictionaryLoaded) LoadDictionaryHalf(file, page, doc->catalog->pages, store, content);
  if (loadContents && !content->contentsLoaded) LoadContentsHalf(file, page, content);
  return kPdfOk;
}

// Makes one empty slot per page of the catalog and loads nothing. After that the slots change only
// through Inserted, Removed and Replaced, which must follow each change to the page list.
PdfPageCache::PdfPageCache(PdfDocument* doc) : doc_(doc) {
  if (doc != nullptr) fileGeneration_ = doc->fileGeneration.load();
  const size_t count = doc && doc->catalog ? doc->catalog->pages.items.size() : 0;
  slots_.reserve(count);
  for (size_t i = 0; i < count; ++i) slots_.push_back(std::make_unique<Slot>());
}

// Unloads pages whatever their use count, so no pointer handed out by Acquire may outlive the
// cache.
PdfPageCache::~PdfPageCache() {
  for (auto& slot : slots_) Unload(slot.get());
}

// The tests go from the document down to the single page, since each one relies on those before
// it. The index is bounded by slots_ and then used on pages.items, so the two lists must have the
// same length.
int PdfPageCache::Check(int32_t index) const {
  if (doc_ == nullptr) return kPdfPageNoDocument;
  if (!doc_->catalog) return kPdfPageNoCatalog;
  if (slots_.empty() && doc_->catalog->pages.items.empty()) return kPdfPageNoPageList;
  if (index < 0 || static_cast<size_t>(index) >= slots_.size()) return kPdfPageBadIndex;
  if (!doc_->catalog->pages.items[static_cast<size_t>(index)]) return kPdfPageNoRecord;
  return kPdfOk;
}

// The resource uses are worked out from the content, so they have to be given back to the store
// before the content is destroyed. The use count is not touched.
void PdfPageCache::Unload(Slot* slot) {
  if (!slot->content) return;
  if (slot->content->resources) store_.Release(PdfResourcesUses(*slot->content->resources));
  slot->content.reset();
}

// Loads the page on first use and counts one more user. The pointer stays valid until the matching
// Release drops the last use, or the page is removed or replaced. The slot lock is taken before
// the document lock inside PdfPageLoad; other code that takes both must keep that order.
int PdfPageCache::Acquire(int32_t index, const PdfPageContent** out) {
  const int status = Check(index);
  if (status != kPdfOk) return status;
  Slot& slot = *slots_[static_cast<size_t>(index)];
  std::lock_guard<std::recursive_mutex> hold(slot.lock);
  if (!slot.content) slot.content = std::make_unique<PdfPageContent>();
  // Content may exist with a half still missing, so the flags are tested and not just the pointer.
  if (!slot.content->dictionaryLoaded || !slot.content->contentsLoaded) {
    PdfPageLoad(doc_, index, true, true, &store(), slot.content.get());
  }
  slot.useCount.fetch_add(1);
  if (out != nullptr) *out = slot.content.get();
  return kPdfOk;
}

PdfResourceStore& PdfPageCache::store() {
  // Records read from the file the document was bound to before stay with
  // the pages that hold them: the numbers of the file it is bound to now
  // name other objects.
  uint64_t seen = fileGeneration_.load();
  // Without a document the two values are equal and nothing is retired.
  const uint64_t now = doc_ != nullptr ? doc_->fileGeneration.load() : seen;
  // If several threads see the generation go from 3 to 4, only one wins the exchange and calls
  // Retire; later calls find 4 on both sides.
  if (seen != now && fileGeneration_.compare_exchange_strong(seen, now)) store_.Retire();
  return store_;
}

// Takes back one Acquire; the count is tested and lowered under the slot lock, so no other Acquire
// or Release can come between.
int PdfPageCache::Release(int32_t index) {
  const int status = Check(index);
  if (status != kPdfOk) return status;
  Slot& slot = *slots_[static_cast<size_t>(index)];
  std::lock_guard<std::recursive_mutex> hold(slot.lock);
  // A release without an acquire drops nothing (the count never goes below 0).
  if (slot.useCount.load() <= 0) return kPdfOk;
  // fetch_sub returns the count before the subtraction, so 1 means the last user has gone. With
  // two users the first release sees 2 and keeps the page, the second sees 1 and unloads it unless
  // keepLoaded is set.
  if (slot.useCount.fetch_sub(1) == 1 && !slot.keepLoaded) Unload(&slot);
  return kPdfOk;
}

// Only stops Release from unloading the page. It loads nothing itself, and Removed and Replaced
// still drop the content.
void PdfPageCache::KeepLoaded(int32_t index) {
  if (Check(index) != kPdfOk) return;
  Slot& slot = *slots_[static_cast<size_t>(index)];
  std::lock_guard<std::recursive_mutex> hold(slot.lock);
  slot.keepLoaded = true;
}

// An index equal to the number of slots appends. Existing slots move as pointers, so their locks,
// counts and contents stay at the same address while the page index changes.
void PdfPageCache::Inserted(int32_t index, int32_t count) {
  if (index < 0 || count <= 0 || static_cast<size_t>(index) > slots_.size()) return;
  std::vector<std::unique_ptr<Slot>> fresh;
  for (int32_t i = 0; i < count; ++i) fresh.push_back(std::make_unique<Slot>());
  slots_.insert(slots_.begin() + index, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
}

void PdfPageCache::Removed(int32_t first, int32_t count) {
  // Both numbers are widened before they are added, so a large first and count cannot overflow
  // int32_t. A range that runs past the end is refused whole, not shortened.
  if (first < 0 || count <= 0 || static_cast<size_t>(first) + static_cast<size_t>(count) > slots_.size()) return;
  // Unloading comes before the erase, because destroying a slot alone would not give its resource
  // uses back to the store.
  for (int32_t i = first; i < first + count; ++i) Unload(slots_[static_cast<size_t>(i)].get());
  slots_.erase(slots_.begin() + first, slots_.begin() + first + count);
}

void PdfPageCache::Replaced(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= slots_.size()) return;
  Unload(slots_[static_cast<size_t>(index)].get());
  // A new slot, not a cleared one, so the old page's use count and keepLoaded do not carry over to
  // the new page.
  slots_[static_cast<size_t>(index)] = std::make_unique<Slot>();
}

// For a bad index the returned lock owns nothing, so callers should test it. The mutex is
// recursive: the thread holding it can still call Acquire and Release for the page.
std::unique_lock<std::recursive_mutex> PdfPageCache::LockPage(int32_t index) {
  if (Check(index) != kPdfOk) return {};
  return std::unique_lock<std::recursive_mutex>(slots_[static_cast<size_t>(index)]->lock);
}

// Read without the slot lock, so the number may be out of date by the time the caller sees it.
int32_t PdfPageCache::UseCount(int32_t index) const {
  return Check(index) == kPdfOk ? slots_[static_cast<size_t>(index)]->useCount.load() : 0;
}

bool PdfPageCache::IsLoaded(int32_t index) const {
  if (Check(index) != kPdfOk) return false;
  Slot& slot = *slots_[static_cast<size_t>(index)];
  std::lock_guard<std::recursive_mutex> hold(slot.lock);
  // Tells whether a content record exists. Acquire creates one even for a page without dictionary
  // text, so true does not mean that anything was read.
  return slot.content != nullptr;
}

}  // namespace folvex
