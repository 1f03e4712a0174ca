// Threads, their bead rings and page thumbnails as records.
#include "folvex/structure/article.h"

#include <unordered_set>

#include "folvex/cos/document/document.h"

namespace folvex {
namespace {

// The keys followed to other records, with the kind expected there; CloseRing and the finders
// below reach beads through these links.
constexpr PdfRecordLink kThreadLinks[] = {{"/F", kPdfArticleBead}};
constexpr PdfRecordLink kBeadLinks[] = {{"/T", kPdfArticleThread}, {"/N", kPdfArticleBead}, {"/V", kPdfArticleBead}};

// A thumbnail is an image stream; a value given in place is none.
int32_t ClassifyThumb(std::string_view text) { return text.rfind("<<", 0) == 0 ? kPdfArticleThumb : -1; }

// The rows stand in the order of PdfArticleKind: thread 0, bead 1, thumb 2. Keep the two in step
// when adding a kind.
constexpr PdfRecordKind kKinds[] = {
    {"Thread", kThreadLinks},
    {"Bead", kBeadLinks},
    {"Thumb", {}, ClassifyThumb},
};

constexpr PdfRecordSchema kSchema{kKinds};

// The schema is compared by address as well as the kind, because a kind number means something
// only within its own schema.
bool IsThread(const PdfGraphRecord* record) {
  return record != nullptr && record->schema == &kSchema && record->kind == kPdfArticleThread;
}

bool IsBead(const PdfGraphRecord* record) {
  return record != nullptr && record->schema == &kSchema && record->kind == kPdfArticleBead;
}

// Sets key of record to name target, as one reference.
void Link(PdfGraphRecord* record, std::string_view key, PdfGraphRecord* target) {
  PdfGraphEntry* entry = PdfGraphFind(record, key);
  if (entry == nullptr) {
    record->entries.push_back(PdfGraphEntry{std::string(key), true, {}});
    // Taken after push_back, which may move the entries; a pointer from before it could dangle.
    entry = &record->entries.back();
  }
  // An entry that was kept as read becomes a link here, and whatever list it held is replaced.
  entry->linked = true;
  entry->list = PdfGraphList{false, {PdfGraphItem{target, {}}}};
}

// Walks the ring from the thread's first bead and closes it over the beads
// read, so that a viewer following /N or /V never leaves the thread.
void CloseRing(PdfGraphRecord* thread) {
  PdfGraphRecord* first = PdfGraphLinked(thread, "/F");
  if (!IsBead(first)) return;
  // Holding first from the start makes a proper ring end when /N returns to it. A damaged ring
  // ends too: for A, B, C with C leading back to B, the insert of B fails, last is C, and C's /N
  // is set to A and A's /V to C.
  std::unordered_set<const PdfGraphRecord*> seen{first};
  PdfGraphRecord* last = first;
  for (;;) {
    PdfGraphRecord* owner = PdfGraphLinked(last, "/T");
    if (last != first && owner != nullptr && owner != thread) break;  // a bead of another thread
    PdfGraphRecord* next = PdfGraphLinked(last, "/N");
    if (!IsBead(next) || !seen.insert(next).second) break;
    last = next;
  }
  // Just these two links are set; the /V of the beads in between stays as read.
  Link(last, "/N", first);
  Link(first, "/V", last);
}

}  // namespace

const PdfRecordSchema& PdfArticleSchema() { return kSchema; }

bool PdfArticleReadThreads(const PdfStructRead& read, std::string_view value, PdfGraphList* threads) {
  if (!PdfGraphReadList(read, read.graph, kSchema, kPdfArticleThread, value, threads)) return false;
  for (PdfGraphItem& item : threads->items) {
    if (item.record != nullptr && item.record->schema == &kSchema && item.record->kind == kPdfArticleThread) {
      CloseRing(item.record);
    }
  }
  return true;
}

PdfGraphRecord* PdfArticleFindThread(const PdfGraphList& threads, int64_t index, std::string_view title) {
  int64_t at = 0;
  for (const PdfGraphItem& item : threads.items) {
    if (!IsThread(item.record)) continue;
    // Items that are no thread do not count: in a list of thread, null, thread, index 1 is the
    // third item.
    if (index >= 0) {
      if (at++ == index) return item.record;
      continue;
    }
    const PdfGraphEntry* info = PdfGraphFind(item.record, "/I");
    // The title can be looked up only in an information dictionary kept as a value. A thread
    // without /I or without /Title does not match, even when the title sought is empty.
    if (info == nullptr || info->linked || info->list.items.empty()) continue;
    const std::string_view own = PdfGraphValueOf(info->list.items[0].kept, "/Title");
    if (!own.empty() && PdfStringBytes(own) == PdfStringBytes(title)) return item.record;
  }
  return nullptr;
}

PdfGraphRecord* PdfArticleFindBead(const PdfGraphList& threads, int64_t index) {
  if (index < 0) return nullptr;
  int64_t at = 0;
  for (const PdfGraphItem& item : threads.items) {
    if (!IsThread(item.record)) continue;
    PdfGraphRecord* first = PdfGraphLinked(item.record, "/F");
    // A new set per thread stops the walk after one turn of its ring, while the count runs on.
    // With rings of 3 and 2 beads, index 4 is the second bead of the second thread.
    std::unordered_set<const PdfGraphRecord*> seen;
    for (PdfGraphRecord* bead = first; IsBead(bead) && seen.insert(bead).second; bead = PdfGraphLinked(bead, "/N")) {
      if (at++ == index) return bead;
    }
  }
  return nullptr;
}

bool PdfArticleReadPageBeads(const PdfStructRead& read, std::string_view value, PdfGraphList* beads) {
  return PdfGraphReadList(read, read.graph, kSchema, kPdfArticleBead, value, beads);
}

PdfGraphRecord* PdfThumbRead(const PdfStructRead& read, std::string_view value) {
  int32_t number = 0;
  if (!PdfLexIsReference(value.data(), value.data() + value.size(), &number)) return nullptr;
  PdfGraphRecord* thumb = PdfGraphRead(read, read.graph, kSchema, kPdfArticleThumb, value);
  // A reference alone proves nothing, so the record read is checked as well: a plain dictionary
  // without stream data gives null.
  return thumb != nullptr && thumb->schema == &kSchema && thumb->isStream ? thumb : nullptr;
}

}  // namespace folvex
