// Flattening the page tree into the page list. Each node's values (/MediaBox,
// /CropBox, /Rotate, /Hid, /Dur, /Trans, /Resources) pass down to the pages
// below it unless a nearer node or the page itself gives its own. The walk
// expands each /Pages node once and goes no deeper than the depth limit,
// whatever the /Kids arrays claim; a page listed twice is two pages of the
// list, as other readers take it. Page boxes are kept with their corners
// in order.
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

// Overrides the inherited values with those the object gives itself.
void ApplyOwnValues(PdfFile* file, std::string_view dict, const NodeKeys& keys, PdfPage* slot) {
  ReadBox(file, dict, keys.mediaBox, &slot->mediaBox, &slot->mediaBoxF);
  if (ReadBox(file, dict, keys.cropBox, &slot->cropBox, &slot->cropBoxF)) slot->hasCropBox = true;
  std::string loaded;
  const std::string_view rotate = ResolveToken(file, dict, keys.rotate, loaded);
  if (!rotate.empty()) {
    int32_t r = PdfLexStrInt(rotate);
    if (r < 0) r += 360;
    slot->rotate = r;
  }
  if (!keys.hid.empty()) slot->hidden = keys.hid == "true" ? 1 : 0;
  const std::string_view dur = ResolveToken(file, dict, keys.dur, loaded);
  if (!dur.empty()) slot->dur = static_cast<float>(PdfLexStrReal(dur));
  if (!keys.trans.empty()) slot->trans.assign(keys.trans);
  if (!keys.resources.empty()) {
    // A reference keeps its "N G R" form, as the page loader expects.
    int32_t number = 0;
    if (PdfLexIsReference(keys.resources.data(), dict.data() + dict.size(), &number)) {
      slot->resources = std::to_string(number) + " 0 R";
    } else {
      slot->resources.assign(keys.resources);
    }
  }
  if (!keys.parent.empty()) slot->parentNumber = PdfLexStrInt(keys.parent);
}

struct Walk {
  PdfFile* file;
  int32_t wanted;  // the root's /Count: no more pages than that are listed
  std::vector<std::unique_ptr<PdfPage>>* pages;
  std::set<int32_t> seen;
  bool* truncated;
};

void WalkKids(Walk& w, std::string_view kids, const PdfPage& inherited, int depth) {
  if (depth > limits::kMaxPageTreeDepth) {
    *w.truncated = true;
    return;
  }
  const char* p = kids.data();
  const char* end = p + kids.size();
  PdfLexExpectArrayOpen(&p, end);
  while (p < end && static_cast<int32_t>(w.pages->size()) < w.wanted &&
         w.pages->size() < limits::kMaxPageListEntries) {
    const char* before = p;
    int32_t number = 0;
    int16_t generation = 0;
    int32_t third = 0;
    PdfLexReadRef(&p, end, &number, &generation, &third);
    if (p == before || third != 'R') break;
    if (number <= 0 || w.seen.count(number) != 0) continue;  // a loop, or a node listed again
    std::string text;
    // A kid that does not load ends this array.
    if (PdfLoadObjectText(w.file, number, PdfStrings::kAsStored, &text) != kPdfOk) break;
    const NodeKeys keys = ReadNodeKeys(text);
    auto slot = std::make_unique<PdfPage>(inherited);
    ApplyOwnValues(w.file, text, keys, slot.get());
    if (keys.type == "/Pages" || (keys.type != "/Page" && !keys.kids.empty())) {
      w.seen.insert(number);
      std::string loaded;
      const std::string_view count = ResolveToken(w.file, text, keys.count, loaded);
      if (!count.empty() && PdfLexStrInt(count) == 0) continue;  // an empty node is skipped
      WalkKids(w, ResolveToken(w.file, text, keys.kids, loaded), *slot, depth + 1);
      continue;
    }
    const PdfXrefEntry entry = PdfXrefGetEntry(w.file, number);
    slot->ref.number = number;
    slot->ref.generation = static_cast<int16_t>(entry.streamKind == 2 ? 0 : entry.generation);
    slot->ref.offset = entry.streamKind == 2 ? 0 : static_cast<int32_t>(entry.offset);
    slot->dictText = std::move(text);
    w.pages->push_back(std::move(slot));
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
  if (PdfLoadObjectText(file, rootNumber, PdfStrings::kAsStored, &root) != kPdfOk) return 1;
  PdfPage base;
  const NodeKeys rootKeys = ReadNodeKeys(root);
  ApplyOwnValues(file, root, rootKeys, &base);
  base.parentNumber = 0;
  std::string loadedCount, loadedKids;
  const int32_t count = PdfLexStrInt(ResolveToken(file, root, rootKeys.count, loadedCount));
  const std::string_view kids = ResolveToken(file, root, rootKeys.kids, loadedKids);
  if (count > 0 && !kids.empty()) {
    // /Count only bounds the list: the pages are those really found.
    Walk w{file, count, &pages->items, {rootNumber}, &pages->truncated};
    WalkKids(w, kids, base, 1);
  }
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
