// Flattening the page tree into the page list. Each node's values (/MediaBox,
// /CropBox, /Rotate, /Hid, /Dur, /Trans, /Resources) pass down to the pages
// below it unless a nearer node or the page itself gives its own. The walk
// expands each /Pages node once, whatever the /Kids arrays claim, so it
// ends on any tree; it keeps the nodes on its way down in a list of its
// own, not on the stack, so a tree of any depth lists all its pages. A page
// listed twice is two pages of the list, as other readers take it. Page
// boxes are kept with their corners in order.
#include <deque>
#include <set>
#include <utility>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/document/document.h"
#include "folvex/cos/document/page_tree_keys.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/object_access.h"

namespace folvex {
namespace {

// An object the cross-reference table names as in use that did not load:
// the file is damaged there, not merely pointing at nothing (a free or
// unknown number reads as null).
bool IsDamaged(PdfFile* file, int32_t number) { return PdfXrefGetEntry(file, number).type == kPdfXrefInUse; }

// A value token as the whole value: "N G R" when the token is the number of
// a reference (the key reader gives its first token only).
std::string_view WholeValue(std::string_view dict, std::string_view token) {
  int32_t number = 0;
  if (token.empty() || !PdfLexIsReference(token.data(), dict.data() + dict.size(), &number)) return token;
  const char* p = token.data();
  int16_t generation = 0;
  int32_t third = 0;
  PdfLexReadRef(&p, dict.data() + dict.size(), &number, &generation, &third);
  return std::string_view(token.data(), static_cast<size_t>(p - token.data()));
}

// A value token given directly, or as "N G R" N's text, loaded into
// `loaded` (which the result then views).
std::string_view ResolveToken(PdfFile* file, std::string_view dict, std::string_view v, std::string& loaded) {
  int32_t number = 0;
  if (v.empty() || !PdfLexIsReference(v.data(), dict.data() + dict.size(), &number)) return v;
  if (PdfLoadObjectText(file, number, PdfStrings::kAsStored, &loaded) != kPdfOk) return {};
  return loaded;
}

bool ReadBox(PdfFile* file, std::string_view dict, std::string_view token, std::array<PdfNumber, 4>* box,
             std::array<float, 4>* floats) {
  std::string loaded;
  const std::string_view text = ResolveToken(file, dict, token, loaded);
  if (text.empty() || text[0] != '[') return false;
  std::array<PdfNumber, 4> numbers{};
  const char* p = text.data();
  if (PdfLexReadRectNumbers(&p, text.size(), numbers.data()) != 0) return false;
  std::array<float, 4> f{};
  PdfNumbersToFloats(numbers.data(), f.data());
  // A rectangle's corners may come in either order; everything after this
  // (drawing, page sizes, boxes written back) takes lower-left first.
  for (const size_t low : {size_t{0}, size_t{1}}) {
    if (f[low] > f[low + 2]) {
      std::swap(f[low], f[low + 2]);
      std::swap(numbers[low], numbers[low + 2]);
    }
  }
  *box = numbers;
  *floats = f;
  return true;
}

// The /Resources value as the page loader takes it: a reference keeps its
// "N 0 R" form (made in refText), anything else is the value as given.
std::string_view ResourcesValue(std::string_view dict, std::string_view value, std::string* refText) {
  int32_t number = 0;
  if (!value.empty() && PdfLexIsReference(value.data(), dict.data() + dict.size(), &number)) {
    *refText = std::to_string(number) + " 0 R";
    return *refText;
  }
  return value;
}

// A box the object gives: its numbers, or its text when they cannot be
// read (the numbers inherited stay for drawing).
bool ApplyBox(PdfFile* file, std::string_view dict, std::string_view token, std::array<PdfNumber, 4>* box,
              std::array<float, 4>* floats, std::string* unreadText) {
  if (token.empty()) return false;
  if (ReadBox(file, dict, token, box, floats)) {
    unreadText->clear();
    return true;
  }
  std::string loaded;
  unreadText->assign(ResolveToken(file, dict, token, loaded));
  return false;
}

// Overrides the inherited values but /Trans and /Resources with those the
// object gives itself.
void ApplyOwnScalars(PdfFile* file, std::string_view dict, const NodeKeys& keys, PdfPage* slot) {
  ApplyBox(file, dict, keys.mediaBox, &slot->mediaBox, &slot->mediaBoxF, &slot->mediaBoxText);
  if (ApplyBox(file, dict, keys.cropBox, &slot->cropBox, &slot->cropBoxF, &slot->cropBoxText)) slot->hasCropBox = true;
  std::string loaded;
  const std::string_view rotate = ResolveToken(file, dict, keys.rotate, loaded);
  if (!rotate.empty()) {
    int32_t r = PdfLexStrInt(rotate);
    if (r < 0) r += 360;
    slot->rotate = r;
  }
  const std::string_view hid = ResolveToken(file, dict, keys.hid, loaded);
  if (!hid.empty()) slot->hidden = hid == "true" ? 1 : 0;
  const std::string_view dur = ResolveToken(file, dict, keys.dur, loaded);
  if (!dur.empty()) slot->dur = static_cast<float>(PdfLexStrReal(dur));
  if (!keys.parent.empty()) slot->parentNumber = PdfLexStrInt(keys.parent);
}

// Overrides the inherited values with those the object gives itself.
void ApplyOwnValues(PdfFile* file, std::string_view dict, const NodeKeys& keys, PdfPage* slot) {
  ApplyOwnScalars(file, dict, keys, slot);
  if (!keys.trans.empty()) slot->trans.assign(WholeValue(dict, keys.trans));
  std::string refText;
  if (!keys.resources.empty()) slot->resources.assign(ResourcesValue(dict, keys.resources, &refText));
}

// A /Pages node on the walk's way down: its dictionary, where the walk
// stands in its /Kids, and what the pages below it inherit. /Trans and
// /Resources are held as views into this node's strings or an ancestor's
// (which stay on the list below it), so a deep tree does not copy them at
// every level.
struct Level {
  std::string text;
  std::string kidsLoaded;  // the /Kids array when it is an object of its own
  const char* p = nullptr;
  const char* end = nullptr;
  PdfPage values;  // /Trans and /Resources left empty
  std::string_view trans, resources;
  std::string resourcesRef;
};

// Takes a node onto the list: its own values over those of parent (null for
// the root), the walk set at the start of its /Kids.
void Enter(PdfFile* file, std::deque<Level>* levels, std::string text, const PdfPage& inherited,
           PdfPageList* pages) {
  const Level* parent = levels->empty() ? nullptr : &levels->back();
  Level& level = levels->emplace_back();
  level.text = std::move(text);
  const NodeKeys keys = ReadNodeKeys(level.text);
  level.values = inherited;
  ApplyOwnScalars(file, level.text, keys, &level.values);
  if (parent != nullptr) {
    level.trans = parent->trans;
    level.resources = parent->resources;
  }
  if (!keys.trans.empty()) level.trans = WholeValue(level.text, keys.trans);
  if (!keys.resources.empty()) level.resources = ResourcesValue(level.text, keys.resources, &level.resourcesRef);
  const std::string_view kids = ResolveToken(file, level.text, keys.kids, level.kidsLoaded);
  int32_t kidsNumber = 0;
  if (kids.empty() && !keys.kids.empty() &&
      PdfLexIsReference(keys.kids.data(), level.text.data() + level.text.size(), &kidsNumber) &&
      IsDamaged(file, kidsNumber)) {
    pages->damaged = true;
  }
  level.p = kids.data();
  level.end = kids.data() + kids.size();
  if (level.p != nullptr) PdfLexExpectArrayOpen(&level.p, level.end);
}

// Steps to the next element of a /Kids array: true with number set for a
// reference, or 0 for anything else in the array (which is passed over, so
// a stray token does not hide the kids after it); false at its end.
bool NextKid(const char** p, const char* end, int32_t* number) {
  *number = 0;
  if (*p == nullptr) return false;
  while (*p < end && (PdfLexClass(**p) & kLexWhite)) ++*p;
  if (*p >= end || **p == ']') return false;
  if (**p == '%') {  // a comment runs to the end of its line
    while (*p < end && **p != '\n' && **p != '\r') ++*p;
    return true;
  }
  if (PdfLexIsReference(*p, end, number)) {
    int16_t generation = 0;
    int32_t third = 0;
    PdfLexReadRef(p, end, number, &generation, &third);
    return true;
  }
  const char* before = *p;
  const char* start = nullptr;
  size_t n = 0;
  PdfLexNextToken(p, end, &start, &n);
  return n != 0 && *p != before;
}

// Lists the pages below the root node (rootText) in order.
void WalkTree(PdfFile* file, int32_t rootNumber, std::string rootText, PdfPageList* pages) {
  std::deque<Level> levels;
  std::set<int32_t> seen{rootNumber};
  Enter(file, &levels, std::move(rootText), PdfPage{}, pages);
  levels.back().values.parentNumber = 0;
  while (!levels.empty()) {
    if (pages->items.size() >= limits::kMaxPageListEntries) {
      pages->truncated = true;
      break;
    }
    Level& level = levels.back();
    int32_t number = 0;
    if (!NextKid(&level.p, level.end, &number)) {  // this array is done
      levels.pop_back();
      continue;
    }
    if (number <= 0 || seen.count(number) != 0) continue;  // a loop, or a node listed again
    std::string text;
    // A kid that is not there is null and passed over; a damaged one ends
    // this array, and the list lacks pages of the file.
    if (PdfLoadObjectText(file, number, PdfStrings::kAsStored, &text) != kPdfOk) {
      if (!IsDamaged(file, number)) continue;
      pages->damaged = true;
      levels.pop_back();
      continue;
    }
    const NodeKeys keys = ReadNodeKeys(text);
    if (keys.type == "/Pages" || (keys.type != "/Page" && !keys.kids.empty())) {
      // Its /Count is not looked at: a node counted 0 that has kids holds
      // pages all the same, and an empty one gives none.
      seen.insert(number);
      const PdfPage inherited = level.values;
      Enter(file, &levels, std::move(text), inherited, pages);
      continue;
    }
    auto slot = std::make_unique<PdfPage>(level.values);
    slot->trans.assign(level.trans);
    slot->resources.assign(level.resources);
    ApplyOwnValues(file, text, keys, slot.get());
    const PdfXrefEntry entry = PdfXrefGetEntry(file, number);
    slot->ref.number = number;
    slot->ref.generation = static_cast<int16_t>(entry.streamKind == 2 ? 0 : entry.generation);
    slot->ref.offset = entry.streamKind == 2 ? 0 : entry.offset;
    slot->dictText = std::move(text);
    pages->items.push_back(std::move(slot));
  }
}

}  // namespace

int PdfPageTreeRead(PdfFile* file, int32_t rootNumber, int32_t rootGeneration, PdfPageList* pages) {
  if (file == nullptr || pages == nullptr) return kPdfBadArgument;
  *pages = PdfPageList{};
  if (rootNumber <= 0) return -1;
  pages->root.number = rootNumber;
  pages->root.generation = static_cast<int16_t>(rootGeneration);  // an incremental save names the root by it
  std::string root;
  if (PdfLoadObjectText(file, rootNumber, PdfStrings::kAsStored, &root) != kPdfOk) {
    return IsDamaged(file, rootNumber) ? kPdfPageTreeRootDamaged : 1;
  }
  const NodeKeys rootKeys = ReadNodeKeys(root);
  std::string loadedCount;
  const int32_t count = PdfLexStrInt(ResolveToken(file, root, rootKeys.count, loadedCount));
  if (!rootKeys.kids.empty()) WalkTree(file, rootNumber, std::move(root), pages);
  pages->pagesMissing =
      pages->damaged || (!pages->truncated && count != static_cast<int32_t>(pages->items.size()));
  for (size_t i = 0; i < pages->items.size(); ++i) {
    PdfPage& page = *pages->items[i];
    page.index = static_cast<int32_t>(i);
    if (!page.hasCropBox) {
      page.cropBox = page.mediaBox;
      page.cropBoxF = page.mediaBoxF;
    }
    // A page listed twice is found by its number as its first occurrence.
    if (PdfXrefGetLoaded(file, page.ref.number) == nullptr) PdfXrefSetLoaded(file, page.ref.number, &page, kPdfLoadOther);
  }
  pages->count = static_cast<int32_t>(pages->items.size());
  return kPdfOk;
}

}  // namespace folvex
