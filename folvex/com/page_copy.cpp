// The copy context: the memo of copied objects, the walk over what the
// copied pages reach, and the commit that joins the copies to the target.
#include "folvex/com/page_copy.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "folvex/com/page_ops_limits.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/save/kept_write.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/structure/annot_copy.h"
#include "folvex/structure/record_graph.h"

namespace folvex {
namespace {

// CopyPage starts each page's text with exactly these 14 characters, and Finish cuts them off by
// length to put /Parent in behind them. Both must keep using this one constant.
constexpr std::string_view kPageOpening = "<< /Type /Page";

// A value that is neither integer nor real becomes 0, so a box is always written with four
// numbers.
std::string NumberText(const PdfNumber& n) {
  if (n.kind == PdfNumber::kInteger) return PdfFormatInt(n.AsInt());
  if (n.kind == PdfNumber::kReal) return PdfFormatNumber(n.AsReal());
  return "0";
}

std::string BoxText(const std::array<PdfNumber, 4>& box) {
  return "[" + NumberText(box[0]) + " " + NumberText(box[1]) + " " + NumberText(box[2]) + " " + NumberText(box[3]) +
         "]";
}

// Keys of a page dictionary the copy writes itself, or leaves behind: the
// tree link and inherited values are given anew, beads and the structure
// parent key belong to structures of the source that do not come along.
bool WrittenAnew(std::string_view key) {
  static constexpr std::string_view kKeys[] = {"/Type",   "/Parent", "/MediaBox", "/CropBox",       "/Rotate",
                                               "/Resources", "/Trans", "/B",        "/StructParents"};
  return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

bool IsCatalog(std::string_view text) {
  bool catalog = false;
  PdfForEachDictEntry(text, [&](std::string_view key, const PdfDictValue& value) {
    // The first /Type decides, and returning false ends the walk over the entries there.
    if (key != "/Type") return true;
    catalog = value.text == "/Catalog";
    return false;
  });
  return catalog;
}

// An image or form keeps no place in the source's structure tree or
// optional content, which do not come along: its keys into them go.
void LeaveStructureBehind(std::string* dict) {
  const std::string_view subtype = PdfGraphValueOf(*dict, "/Subtype");
  if (subtype != "/Image" && subtype != "/Form") return;
  for (const std::string_view key : {"/StructParent", "/StructParents", "/OC"}) {
    if (key == "/OC" && subtype != "/Form") continue;
    if (!PdfGraphValueOf(*dict, key).empty()) *dict = PdfDictWithout(*dict, key);
  }
}

}  // namespace

std::string PdfPageTextInClear(PdfDocument* doc, const PdfPage& page) {
  std::lock_guard<std::mutex> hold(doc->lock);
  PdfFile* file = doc->file.get();
  // Strings of a page inside an object stream came decrypted with it.
  const PdfObjRef owner = PdfXrefGetEntry(file, page.ref.number).streamKind == 2 ? PdfObjRef{} : page.ref;
  return PdfDecryptValueStrings(file, page.dictText, owner);
}

std::string PdfRefText(int32_t number) { return PdfFormatInt(number) + " 0 R"; }

// "12 0 R" gives 12; anything that is not a reference gives 0, which callers read as "no object".
int32_t PdfRefNumber(std::string_view value) {
  const PdfDictValue v = PdfValueFromText(value);
  return v.isRef ? v.ref.number : 0;
}

std::string PdfCatalogKeptValue(const PdfDocument* doc, std::string_view key) {
  for (const PdfCatalogEntry& entry : doc->catalog->kept) {
    if (entry.key == key) return entry.value;
  }
  return {};
}

int PdfCatalogMakeRoom(PdfDocument* doc) {
  try {
    // Room for three more entries lets up to three later PdfCatalogSetKept calls append without
    // the vector growing, so running out of memory is reported here, before the catalog is
    // changed.
    doc->catalog->kept.reserve(doc->catalog->kept.size() + 3);
  } catch (const std::bad_alloc&) {
    return kPdfNoMemory;
  }
  return kPdfOk;
}

void PdfCatalogSetKept(PdfDocument* doc, std::string_view key, std::string value) {
  PdfCatalog& catalog = *doc->catalog;
  catalog.id.state |= 0x01;  // the catalog is written again
  for (PdfCatalogEntry& entry : catalog.kept) {
    if (entry.key == key) {
      entry.value = std::move(value);
      return;
    }
  }
  catalog.kept.push_back(PdfCatalogEntry{std::string(key), std::move(value)});
}

// Rebuilds the dictionary entry by entry. An existing key keeps its place and takes the new value;
// a missing one goes at the end. "<< /A 1 /B 2 >>" with /B set to 3 gives "<< /A 1 /B 3 >>".
std::string PdfDictWithKey(std::string_view dict, std::string_view key, std::string_view value) {
  std::string out = "<<";
  bool set = false;
  PdfForEachDictEntry(dict, [&](std::string_view k, const PdfDictValue& v) {
    out.append(" ").append(k).append(" ").append(k == key ? value : v.text);
    set = set || k == key;
    return true;
  });
  if (!set) out.append(" ").append(key).append(" ").append(value);
  return out + " >>";
}

// Removing the only entry leaves "<< >>", still a valid dictionary. A key that is not there
// changes nothing but the spacing.
std::string PdfDictWithout(std::string_view dict, std::string_view key) {
  std::string out = "<<";
  PdfForEachDictEntry(dict, [&](std::string_view k, const PdfDictValue& v) {
    if (k != key) out.append(" ").append(k).append(" ").append(v.text);
    return true;
  });
  return out + " >>";
}

// New numbers are counted in next_ from the target's next free one, and the target hears of them
// only at Commit. An object added to the target by other means in between could take the same
// number.
PdfCopyContext::PdfCopyContext(PdfDocument* target, PdfDocument* source, const PdfCopyFaults& faults)
    : target_(target), source_(source), faults_(faults), next_(PdfDocNextFreeNumber(target)) {
  // All pages of the source are collected, not just those being copied, so that Walk can stop at a
  // link to a page outside the run.
  for (const auto& page : source_->catalog->pages.items) {
    if (page) sourcePages_.insert(page->ref.number);
  }
  // Queue never follows a reference to the catalog or the page tree root; through either, the
  // whole source document would be reached.
  stops_.insert(source_->catalog->id.number);
  stops_.insert(source_->catalog->pages.root.number);
  // The form merge takes the source's form along when the target has none.
  formInTarget_ = !PdfCatalogKeptValue(target_, "/AcroForm").empty() || !PdfCatalogKeptValue(source_, "/AcroForm").empty();
}

// Map every page of the run before the first CopyPage. CopyPage refuses an unmapped page, and
// GroupInRun takes an unmapped page as one outside the run. A positive reuse gives the copy that
// existing target number and uses up no new one.
void PdfCopyContext::MapPage(int32_t sourceIndex, int32_t reuse) {
  const PdfPage& page = *source_->catalog->pages.items[static_cast<size_t>(sourceIndex)];
  // A page listed twice in the run stands for its first copy.
  if (!seen_.insert(page.ref.number).second) return;
  map_.Alias(page.ref.number, PdfObjRef{reuse > 0 ? reuse : next_++, 0, 0, 0});
}

// Makes a source object stand for one the target already has. Being marked as seen, it is never
// queued or copied, and Finish points references to it at targetNumber.
void PdfCopyContext::Alias(int32_t sourceNumber, int32_t targetNumber) {
  seen_.insert(sourceNumber);
  map_.Alias(sourceNumber, PdfObjRef{targetNumber, 0, 0, 0});
}

int32_t PdfCopyContext::CopyOf(int32_t sourceNumber) const {
  const PdfObjRef* to = map_.Find(sourceNumber);
  return to != nullptr ? to->number : 0;
}

// Objects made here go to own_, which Finish does not remap, so their text must already use the
// target's numbers. The number returned can be referenced at once.
int32_t PdfCopyContext::NewObject(std::string text) {
  const int32_t number = next_++;
  PutObject(number, std::move(text));
  return number;
}

void PdfCopyContext::PutObject(int32_t number, std::string text) {
  PdfStagedObject object;
  object.number = number;
  object.text = std::move(text);
  own_.push_back(std::move(object));
}

void PdfCopyContext::PutStream(int32_t number, std::string dict, std::vector<uint8_t> data) {
  PdfStagedObject object;
  object.number = number;
  object.text = std::move(dict);
  object.isStream = true;
  object.data = std::move(data);
  own_.push_back(std::move(object));
}

void PdfCopyContext::NoteSourceAnnots(std::string_view array, int32_t sourcePage) {
  for (const PdfObjRef& r : PdfFindReferences(array)) {
    sourceAnnots_.push_back(r.number);
    // An annotation listed on two pages keeps the first page noted, since emplace does not
    // overwrite.
    annotPage_.emplace(r.number, sourcePage);
  }
}

// Gives two texts: the one to store, and in followed the one whose references get queued. They
// differ only for an annotation's weak keys, which stay in the stored text but must not pull their
// objects into the copy.
void PdfCopyContext::CopyTyped(int32_t number, std::string* text, std::string* followed) {
  if (PdfIsAnnotation(*text)) {
    PdfAnnotCopyPlace place;
    const auto page = annotPage_.find(number);
    place.page = page != annotPage_.end() ? page->second : 0;
    // A widget of a field makes the form merge give the target a form.
    place.targetHasForm = formInTarget_ || !PdfGraphValueOf(*text, "/FT").empty() ||
                          !PdfGraphValueOf(*text, "/T").empty() || !PdfGraphValueOf(*text, "/Parent").empty();
    PdfRecordCopy copy = PdfAnnotCopy(*text, place);
    *followed = copy.text;
    for (std::string& key : copy.weakKeys) {
      // Both numbers are the source's. Finish drops the key if its object was not copied by some
      // other path.
      weak_.push_back(WeakLink{number, key, PdfRefNumber(PdfGraphValueOf(copy.text, key))});
      *followed = PdfDictWithout(*followed, key);
    }
    *text = std::move(copy.text);
    return;
  }
  if (!PdfGraphValueOf(*text, "/FT").empty()) *text = PdfFieldCopy(*text);
  *followed = *text;
}

int32_t PdfCopyContext::NewStream(std::string_view text) {
  const int32_t number = next_++;
  PutStream(number, "<< >>", std::vector<uint8_t>(text.begin(), text.end()));
  return number;
}

// The string mapped points to is filled only in Finish, so it must live until then.
int PdfCopyContext::CopyValue(std::string_view value, std::string* mapped) {
  Queue(value);
  values_.emplace_back(std::string(value), mapped);
  return Walk();
}

int PdfCopyContext::CopyPage(int32_t sourceIndex, int32_t parent) {
  const PdfPage& from = *source_->catalog->pages.items[static_cast<size_t>(sourceIndex)];
  // Without an earlier MapPage the page has no target number to be written under.
  const PdfObjRef* self = map_.Find(from.ref.number);
  if (self == nullptr) return kPdfBadArgument;
  auto page = std::make_unique<PdfPage>();
  page->ref = PdfObjRef{self->number, 0, 0, 0};
  page->parentNumber = parent;
  page->mediaBox = from.mediaBox;
  page->mediaBoxF = from.mediaBoxF;
  page->cropBox = from.cropBox;
  page->cropBoxF = from.cropBoxF;
  page->hasCropBox = from.hasCropBox;
  page->hidden = from.hidden;
  page->rotate = from.rotate;
  page->dur = from.dur;
  page->structParents = -100;

  // The dictionary, with what the page inherits written into it. /Annots
  // stays a direct array so that annotations can be added to it later.
  // The parent, a node of the target, goes in once the rest is in the
  // target's numbering (Finish).
  std::string text = std::string(kPageOpening) + " /MediaBox " + BoxText(from.mediaBox);
  if (from.hasCropBox) text += " /CropBox " + BoxText(from.cropBox);
  if (from.rotate != 0) text += " /Rotate " + PdfFormatInt(from.rotate);
  if (!from.resources.empty()) text += " /Resources " + from.resources;
  if (!from.trans.empty()) text += " /Trans " + from.trans;
  std::string annots;
  bool groupOutside = false;
  {
    // Held across the whole walk because resolving /Annots and GroupInRun both read the source
    // file. GroupInRun therefore must not lock again.
    std::lock_guard<std::mutex> hold(source_->lock);
    PdfForEachDictEntry(from.dictText, [&](std::string_view key, const PdfDictValue& value) {
      if (WrittenAnew(key)) return true;
      if (key == "/SeparationInfo") groupOutside = !GroupInRun(value.text);
      if (key == "/Annots") {
        std::string array;
        if (PdfResolveValue(source_->file.get(), value, PdfStrings::kDecrypted, &array) == kPdfOk &&
            array.rfind("[", 0) == 0 && array.size() >= 2) {
          // Keeps only what stands between the brackets: "[5 0 R 6 0 R]" becomes "5 0 R 6 0 R". An
          // array that does not resolve leaves this empty, and the page is written with an empty
          // /Annots.
          annots = array.substr(1, array.size() - 2);
        }
        return true;
      }
      text.append(" ").append(key).append(" ").append(value.text);
      return true;
    });
  }
  // A separation group comes along whole or not at all.
  if (groupOutside) return kPdfBadArgument;
  text += " /Annots [" + annots + " ]";
  NoteSourceAnnots(annots, from.ref.number);
  text += " >>";
  // Has to come before Queue: fonts and colour spaces matched in the target are marked as seen
  // here, and Queue then passes over them. It locks the source itself, so it stands outside the
  // block above.
  ShareEqualResources(from.resources);
  Queue(text);
  page->dictText = text;
  // Resources and transition keep the source's numbers until Finish remaps them.
  page->resources = from.resources;
  page->trans = from.trans;
  // The plain pointer stays good after the move below, because pages_ then owns the same PdfPage.
  // Pages must not be dropped from pages_ before Finish.
  pageTexts_.emplace_back(page.get(), std::move(text));
  pages_.push_back(std::move(page));
  // An object without a number is counted but not stored. The page thus takes part in the object
  // count here, while its dictionary is written later by StagePages.
  if (const int s = Stage(PdfStagedObject{}); s != kPdfOk) return s;
  return Walk();
}

// Called with the source's lock held. False as soon as the group names one page that is not
// mapped: with pages 5 and 9 in the group and only 5 in the run, the page is refused.
bool PdfCopyContext::GroupInRun(std::string_view info) const {
  PdfFile* file = source_->file.get();
  std::string dict, pages;
  if (PdfResolveValue(file, info, PdfStrings::kAsStored, &dict) != kPdfOk ||
      PdfResolveValue(file, PdfGraphValueOf(dict, "/Pages"), PdfStrings::kAsStored, &pages) != kPdfOk) {
    return true;  // no group to keep whole
  }
  for (const PdfObjRef& r : PdfFindReferences(pages)) {
    if (!sourcePages_.count(r.number) || map_.Find(r.number) == nullptr) return false;
  }
  return true;
}

// Each object copied from the source passes through here, so that the limits cover the whole copy.
// On failure the target is still untouched, since only Commit writes to it.
int PdfCopyContext::Stage(PdfStagedObject object) {
  ++staged_;
  // Counting starts at 1, so failAtObject of 3 makes the third call fail; 0 turns this off.
  if (faults_.failAtObject > 0 && staged_ == faults_.failAtObject) return kPdfNoMemory;
  bytes_ += object.text.size() + object.data.size();
  // The count is checked before the object is added and the bytes after, so at most
  // kMaxCopyObjects are held and their total never exceeds kMaxCopyBytes.
  if (copied_.size() >= limits::kMaxCopyObjects || bytes_ > limits::kMaxCopyBytes) return kPdfCopyTooLarge;
  if (object.number > 0) copied_.push_back(std::move(object));
  return kPdfOk;
}

void PdfCopyContext::Queue(std::string_view text) {
  for (const PdfObjRef& r : PdfFindReferences(text)) {
    // Marking a number when it is queued, not when it is copied, keeps it from being queued twice
    // and lets cycles of references end.
    if (!stops_.count(r.number) && seen_.insert(r.number).second) pending_.push_back(r.number);
  }
}

// Looks for fonts and colour spaces the target already has and aliases the source's to them, so
// that they are not copied again. Finding no match is no error: the resource is simply copied by
// Walk.
void PdfCopyContext::ShareEqualResources(std::string_view resources) {
  if (resources.empty()) return;
  PdfFile* file = source_->file.get();
  // The entries are copied out as strings because the texts they come from go away with the block,
  // and the lock with them.
  std::vector<std::pair<std::string, std::string>> entries;  // kind, value
  {
    std::lock_guard<std::mutex> hold(source_->lock);
    std::string dict;
    if (PdfResolveValue(file, resources, PdfStrings::kDecrypted, &dict) != kPdfOk) return;
    for (const std::string_view kind : {"/Font", "/ColorSpace"}) {
      std::string table;
      const std::string_view value = PdfGraphValueOf(dict, kind);
      if (value.empty() || PdfResolveValue(file, value, PdfStrings::kDecrypted, &table) != kPdfOk) continue;
      PdfForEachDictEntry(table, [&](std::string_view, const PdfDictValue& v) {
        entries.emplace_back(kind, v.text);
        return true;
      });
    }
  }
  for (const auto& [kind, value] : entries) {
    const std::vector<PdfObjRef> refs = PdfFindReferences(value);
    // Met already: copied, shared, or on its way.
    if (refs.empty() || std::any_of(refs.begin(), refs.end(), [&](const PdfObjRef& r) { return seen_.count(r.number) > 0; })) {
      continue;
    }
    std::string key;
    {
      std::lock_guard<std::mutex> hold(source_->lock);
      key = PdfCopyResourceKey(source_, kind, value);
    }
    // Built only when the first resource needs it, then kept for the whole copy.
    if (!targetResources_) targetResources_ = std::make_unique<PdfCopyTargetResources>(target_);
    const std::vector<std::string>* candidates = targetResources_->Candidates(kind, key);
    if (candidates == nullptr) continue;
    // The key only narrows the choice and Values makes the real comparison. Capping the tries
    // bounds the work; stopping early costs at most a second copy of an equal resource.
    const size_t tries = std::min(candidates->size(), limits::kMaxEqualCandidates);
    for (size_t i = 0; i < tries; ++i) {
      // A fresh comparison for each candidate, so that pairs noted during one that failed never
      // reach the map.
      PdfCopyEquality equality(source_, target_);
      if (!equality.Values(value, (*candidates)[i])) continue;
      // The pairs include objects met inside the resource, so those are shared too. One already
      // seen keeps the number it has or will get.
      for (const auto& [from, to] : equality.pairs()) {
        if (!seen_.count(from)) Alias(from, to);
      }
      break;
    }
  }
}

// Copies every queued source object and, in turn, what it references. The
// object is entered in the memo before its references are queued.
int PdfCopyContext::Walk() {
  PdfFile* file = source_->file.get();
  // A list of pending numbers replaces recursion, so a long chain of references cannot exhaust the
  // stack. Pages of the run were marked by MapPage and never get here.
  while (!pending_.empty()) {
    const int32_t number = pending_.back();
    pending_.pop_back();
    // Other pages of the source stand for nothing in the target.
    if (sourcePages_.count(number)) continue;
    PdfPassThroughObject read;
    {
      std::lock_guard<std::mutex> hold(source_->lock);
      // An object that does not load is a dangling reference: null.
      if (!PdfPassThroughReadObject(file, number, &read)) continue;
    }
    // The page tree and catalog get no alias, so CopyOf gives 0 for them and nothing below them is
    // queued.
    if (read.text == "<< /Type /Pages >>" || (!read.isStream && IsCatalog(read.text))) continue;
    PdfStagedObject object;
    object.number = next_++;
    map_.Alias(number, PdfObjRef{object.number, 0, 0, 0});
    // Shares what it can before the object's references are queued, for the same reason as in
    // CopyPage.
    ShareEqualResources(PdfGraphValueOf(read.text, "/Resources"));
    if (read.isStream) {
      // The keys go before Queue reads the text; otherwise the structure they point to would be
      // copied along.
      LeaveStructureBehind(&read.text);
      Queue(read.text);
    } else {
      std::string followed;
      CopyTyped(number, &read.text, &followed);
      Queue(followed);
    }
    object.text = std::move(read.text);
    object.isStream = read.isStream;
    object.data = std::move(read.streamData);
    if (const int s = Stage(std::move(object)); s != kPdfOk) return s;
  }
  return kPdfOk;
}

// Turns all copied text from the source's numbers to the target's. Call it once, after the last
// page and value: a second run would take target numbers for source numbers and remap them again.
int PdfCopyContext::Finish() {
  if (const int s = Walk(); s != kPdfOk) return s;
  // A pop-up, or the annotation it belongs to, that came along with no
  // page of the run is not copied for the link alone.
  for (const WeakLink& link : weak_) {
    if (CopyOf(link.to) == 0) DropKeyInCopy(link.from, link.key);
  }
  weak_.clear();
  std::string out;
  std::unordered_map<int32_t, std::vector<std::string>> drop;
  for (const auto& [number, key] : dropped_) {
    // Keys were noted under source numbers, but copied_ is searched by target number. Objects that
    // were never copied are left out.
    if (const int32_t copy = CopyOf(number); copy > 0) drop[copy].push_back(key);
  }
  for (PdfStagedObject& object : copied_) {
    PdfRemapReferences(object.text, map_, &out);
    object.text.swap(out);
    if (const auto it = drop.find(object.number); it != drop.end() && !object.isStream) {
      for (const std::string& key : it->second) object.text = PdfDictWithout(object.text, key);
    }
  }
  for (auto& [page, text] : pageTexts_) {
    PdfRemapReferences(text, map_, &out);
    // The parent is already a target number, so it goes in after the remapping, which would
    // misread it as a source number. With parent 3, "<< /Type /Page /MediaBox ..." becomes "<<
    // /Type /Page /Parent 3 0 R /MediaBox ...".
    page->dictText = std::string(kPageOpening) + " /Parent " + PdfRefText(page->parentNumber) +
                     out.substr(kPageOpening.size());
    PdfRemapReferences(page->resources, map_, &out);
    page->resources.swap(out);
    PdfRemapReferences(page->trans, map_, &out);
    page->trans.swap(out);
  }
  for (auto& [value, mapped] : values_) PdfRemapReferences(value, map_, mapped);
  // Finishers run last, when all copies, pages and values hold their final numbers.
  for (auto& finisher : finishers_) finisher();
  return kPdfOk;
}

// Returns false, without calling edit, when the number is not among the copies or belongs to a
// stream.
bool PdfCopyContext::EditCopy(int32_t number, const std::function<void(std::string*)>& edit) {
  for (PdfStagedObject& object : copied_) {
    if (object.number == number && !object.isStream) {
      edit(&object.text);
      return true;
    }
  }
  return false;
}

bool PdfCopyContext::EditStaged(int32_t number, const std::function<void(std::string*)>& edit) {
  // Searched from the end, so that of several texts staged under one number the latest is edited,
  // the one Commit writes last. Copies from the source are tried only after that.
  for (auto it = own_.rbegin(); it != own_.rend(); ++it) {
    if (it->number == number && !it->isStream) {
      edit(&it->text);
      return true;
    }
  }
  return EditCopy(number, edit);
}

void PdfCopyContext::EditCopies(const std::function<void(std::string*)>& edit) {
  for (PdfStagedObject& object : copied_) {
    if (!object.isStream) edit(&object.text);
  }
}

// The pointer returned lasts only until copied_ changes, for example through AddCopy or Commit.
const std::string* PdfCopyContext::CopyText(int32_t number) {
  // Indexed once the copy is complete, so that looking up every annotation
  // of a large page stays linear.
  for (size_t i = copiedIndexed_; i < copied_.size(); ++i) copiedAt_.emplace(copied_[i].number, i);
  copiedIndexed_ = copied_.size();
  const auto it = copiedAt_.find(number);
  if (it == copiedAt_.end() || copied_[it->second].isStream) return nullptr;
  return &copied_[it->second].text;
}

// Goes through Stage, so it counts against the limits. Added before Finish, the text is remapped
// like any copy; added after, it must already use target numbers.
int PdfCopyContext::AddCopy(int32_t number, std::string text) {
  PdfStagedObject object;
  object.number = number;
  object.text = std::move(text);
  return Stage(std::move(object));
}

// Call after Finish, which gives dictText its /Parent and target numbers. The text is copied here,
// so later changes to dictText do not reach the staged object.
void PdfCopyContext::StagePages() {
  for (const auto& page : pages_) PutObject(page->ref.number, page->dictText);
}

void PdfCopyContext::Commit() {
  std::lock_guard<std::mutex> hold(target_->lock);
  for (const PdfStagedObject& o : copied_) PdfDocPutObject(target_, o.number, o.text, o.isStream, o.data);
  // Written after the copies, so a text staged in own_ under the same number is put last.
  for (const PdfStagedObject& o : own_) PdfDocPutObject(target_, o.number, o.text, o.isStream, o.data);
  // Emptying the lists makes a second Commit write nothing, and the index must go with them
  // because it holds positions in copied_. The map stays, so CopyOf still answers.
  copied_.clear();
  own_.clear();
  copiedAt_.clear();
  copiedIndexed_ = 0;
}

}  // namespace folvex
