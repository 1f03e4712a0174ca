// The per-document cache of embedded-font faces.
#include "folvex/resources/res_font_registry.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/cos/status.h"
#include "folvex/resources/res_limits.h"
#include "folvex/resources/res_truetype.h"

namespace folvex {
namespace {

// "KXT_" and a process-wide serial in hexadecimal: unique in the process
// and at most 20 characters, within a face name's 31.
std::string NewFaceName() {
  // Shared by all registries in the process, so one registry's lock_ would not protect it; the
  // atomic increment keeps the names distinct. The first name is KXT_1, the 26th KXT_1a.
  static std::atomic<uint64_t> serial{0};
  char name[32];
  std::snprintf(name, sizeof name, "KXT_%llx", static_cast<unsigned long long>(++serial));
  return name;
}

const PdfFont* FontOf(const PdfResourceEntry& row) {
  // Given by reference or in place in its table.
  const auto* record = dynamic_cast<const PdfResFontRecord*>(row.record());
  if (record == nullptr || PdfFontTrueTypeProgram(record->font) == nullptr) return nullptr;
  return &record->font;
}

}  // namespace

PdfFontRegistry::PdfFontRegistry() : waitLimit_(std::chrono::milliseconds(limits::kFontRegistryWaitMs)) {}

void PdfFontRegistry::RaiseLimit(int32_t amount) {
  std::lock_guard<std::mutex> hold(lock_);
  limit_ += amount;
}

void PdfFontRegistry::LowerLimit(int32_t amount) {
  std::lock_guard<std::mutex> hold(lock_);
  // Lowering the limit takes no font's place away, so registered_ can stand above limit_ until
  // idle entries are given back.
  limit_ -= amount;
}

int32_t PdfFontRegistry::Limit() const {
  std::lock_guard<std::mutex> hold(lock_);
  return limit_;
}

const PdfFontRegistry::Entry* PdfFontRegistry::At(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return nullptr;
  return &entries_[static_cast<size_t>(index)];
}

int32_t PdfFontRegistry::FindLocked(const PdfFont* font) const {
  if (font == nullptr) return -1;
  // A font object is one font however often its record is read again (a
  // page unloaded and loaded anew); a font without a number of its own is
  // known by its record, and the entry never reads through that address.
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    // A record of object 12 0 read again at a new address still finds its entry by number. The
    // address arm also asks for an entry without a number, so an unnumbered font that lands at the
    // old address of a numbered one does not match it.
    if (font->ref.number > 0 ? e.ref.number == font->ref.number && e.ref.generation == font->ref.generation
                            : e.ref.number <= 0 && e.font == font) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

int32_t PdfFontRegistry::Find(const PdfFont* font) const {
  std::lock_guard<std::mutex> hold(lock_);
  return FindLocked(font);
}

int32_t PdfFontRegistry::NewEntryLocked() {
  // Entries are only appended, never erased or moved, so an index handed out earlier stays good
  // after the lock is dropped.
  entries_.emplace_back();
  return static_cast<int32_t>(entries_.size() - 1);
}

int32_t PdfFontRegistry::NewEntry() {
  std::lock_guard<std::mutex> hold(lock_);
  return NewEntryLocked();
}

int32_t PdfFontRegistry::NewFileLocked(const PdfFont* font) {
  const int32_t index = NewEntryLocked();
  Entry& e = entries_.back();
  e.font = font;
  e.ref = font->ref;
  e.faceName = NewFaceName();
  return index;
}

int32_t PdfFontRegistry::NewFile(const PdfFont* font) {
  if (font == nullptr) return -1;
  std::lock_guard<std::mutex> hold(lock_);
  return NewFileLocked(font);
}

int PdfFontRegistry::PreparePage(std::span<const PdfResourceEntry> fonts, PdfFile* file, std::vector<int32_t>* indexes) {
  if (indexes == nullptr) return kPdfBadArgument;
  // Filled with -1 up front, so skipped rows and the rows behind an early return need no further
  // care.
  indexes->assign(fonts.size(), -1);
  for (size_t i = 0; i < fonts.size(); ++i) {
    const PdfFont* font = FontOf(fonts[i]);
    if (font == nullptr) continue;
    int32_t index = -1;
    std::string faceName;
    {
      std::lock_guard<std::mutex> hold(lock_);
      index = FindLocked(font);
      if (index < 0) index = NewFileLocked(font);
      const Entry& e = entries_[static_cast<size_t>(index)];
      // Tests loaded and not face: a font whose program failed once is not decoded again on the
      // next page, and its stored status is kept.
      if (e.loaded) {
        (*indexes)[i] = index;
        continue;
      }
      faceName = e.faceName;
    }
    // Decoding, rebuilding and loading happen outside the lock; a thread
    // that loaded the same entry meanwhile wins and this face is dropped.
    std::vector<uint8_t> program, rebuilt;
    PdfTrueTypeSource source;
    const int decoded = PdfFontTrueTypeInput(*font, file, &program, &source);
    // Running out of memory is not recorded in the entry. It stays unloaded, so a later call tries
    // again, while other failures are stored below for Activate to report.
    if (decoded == kPdfNoMemory) return kPdfNoMemory;
    int status = decoded != kPdfOk ? decoded : PdfTrueTypeRebuild(program, faceName, source, &rebuilt);
    std::unique_ptr<PdfFtFace> face;
    if (status == kPdfOk) {
      int error = 0;
      face = PdfFtFace::FromMemory(std::move(rebuilt), &error);
      if (!face) status = kPdfTrueTypeDamaged;
    }
    std::lock_guard<std::mutex> hold(lock_);
    Entry& e = entries_[static_cast<size_t>(index)];
    // Only the first thread to get here stores its result. A face is therefore never replaced once
    // set, which keeps the pointers given out by Face valid.
    if (!e.loaded) {
      e.face = std::move(face);
      e.status = status;
      e.loaded = true;
    }
    (*indexes)[i] = index;
  }
  return kPdfOk;
}

void PdfFontRegistry::Register(Entry* e) {
  // The flag guards the counter: registered_ stays equal to the number of entries with the flag
  // set, however often either method is called for one entry.
  if (!e->registered) {
    e->registered = true;
    ++registered_;
  }
}

void PdfFontRegistry::Unregister(Entry* e) {
  if (e->registered) {
    e->registered = false;
    --registered_;
  }
}

bool PdfFontRegistry::OthersHoldUses() const {
  const std::thread::id self = std::this_thread::get_id();
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    // EndUse erases a thread's row when its count reaches zero, so a row for another thread means
    // that it still holds a use.
    return std::any_of(e.usesBy.begin(), e.usesBy.end(), [&](const auto& use) { return use.first != self; });
  });
}

void PdfFontRegistry::AddWaiter(Waiter* waiter) { waiters_.push_front(waiter); }

bool PdfFontRegistry::PopWaiter() {
  if (waiters_.empty()) return false;
  Waiter* oldest = waiters_.back();
  waiters_.pop_back();
  // Set under lock_ before the notify. The waiter lives on the sleeping thread's stack, and that
  // thread cannot return from its wait before the caller lets go of the lock, so the pointer stays
  // good here.
  oldest->woken = true;
  oldest->wake.notify_one();
  return true;
}

void PdfFontRegistry::DropWaiter(Waiter* waiter) { std::erase(waiters_, waiter); }

int PdfFontRegistry::Activate(int32_t index, bool mayWait) {
  std::unique_lock<std::mutex> hold(lock_);
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return -1;
  // Fixed once, before the loop, so being woken and losing the place to another thread does not
  // start the wait afresh.
  const auto deadline = std::chrono::steady_clock::now() + waitLimit_;
  for (;;) {
    Entry& e = entries_[static_cast<size_t>(index)];
    // An entry that PreparePage has not loaded yet has no face and status 0; it is reported as
    // damaged rather than as success.
    if (!e.face) return e.status != kPdfOk ? e.status : kPdfTrueTypeDamaged;
    // An entry that is already registered takes no new place and skips this, as does a caller that
    // may not wait. With limit 4 and 4 registered, a fifth font goes in.
    if (!e.registered && mayWait && registered_ >= limit_) {
      // At the limit: an idle entry gives up its place.
      const auto idle = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& other) { return Idle(other); });
      if (idle != entries_.end()) {
        // The count drops from 4 to 3 here and returns to 4 in Register below. The idle entry
        // keeps its face and can be activated again later.
        Unregister(&*idle);
      } else if (OthersHoldUses() && std::chrono::steady_clock::now() < deadline) {
        // Another drawing will end its uses and give its page's fonts back.
        Waiter waiter;
        AddWaiter(&waiter);
        // The wait releases lock_, without which no other thread could end a use or release a
        // page. The predicate filters out spurious wakeups.
        waiter.wake.wait_until(hold, deadline, [&] { return waiter.woken; });
        // After a timeout the waiter is still queued and must come out before its stack frame
        // goes; a woken one was already removed by PopWaiter.
        if (!waiter.woken) DropWaiter(&waiter);
        continue;  // look again: another may have taken the place
      }
    }
    // Also reached at the limit when nothing is idle and waiting is pointless or over; registered_
    // then rises above limit_.
    Register(&e);
    ++e.useCount;
    ++e.usesBy[std::this_thread::get_id()];
    return kPdfOk;
  }
}

void PdfFontRegistry::EndUse(int32_t index) {
  std::lock_guard<std::mutex> hold(lock_);
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return;
  Entry& e = entries_[static_cast<size_t>(index)];
  // A surplus call is ignored, so the count never goes below zero and Idle can test for exactly
  // zero.
  if (e.useCount <= 0) return;
  --e.useCount;
  // The use is taken off the thread that counted it, else off any.
  auto by = e.usesBy.find(std::this_thread::get_id());
  if (by == e.usesBy.end()) by = e.usesBy.begin();
  if (by != e.usesBy.end() && --by->second <= 0) e.usesBy.erase(by);
}

void PdfFontRegistry::Pin(int32_t index, int32_t page) {
  std::lock_guard<std::mutex> hold(lock_);
  // Each call adds a pin, even for the same page. ReleasePage without wake removes one per table
  // row, UnpinPage all pins of the page at once.
  if (index >= 0 && static_cast<size_t>(index) < entries_.size()) entries_[static_cast<size_t>(index)].pinnedBy.push_back(page);
}

int PdfFontRegistry::ReleasePage(std::span<const PdfResourceEntry> fonts, int32_t page, bool wake) {
  for (const PdfResourceEntry& row : fonts) {
    const PdfFont* font = FontOf(row);
    if (font == nullptr) continue;
    std::lock_guard<std::mutex> hold(lock_);
    const int32_t index = FindLocked(font);
    if (index < 0) continue;
    Entry& e = entries_[static_cast<size_t>(index)];
    if (!wake) {
      if (auto pin = std::find(e.pinnedBy.begin(), e.pinnedBy.end(), page); pin != e.pinnedBy.end()) e.pinnedBy.erase(pin);
    }
    // An idle font no longer counts against the limit; its face stays cached.
    if (Idle(e)) {
      // The woken thread needs lock_ to go on, so it sees the place already freed by the next
      // line.
      if (wake) PopWaiter();
      Unregister(&e);
    }
  }
  return kPdfOk;
}

void PdfFontRegistry::UnpinPage(int32_t page) {
  std::lock_guard<std::mutex> hold(lock_);
  for (Entry& e : entries_) {
    std::erase(e.pinnedBy, page);
    if (Idle(e)) Unregister(&e);
  }
}

std::string PdfFontRegistry::FaceName(int32_t index) const {
  std::lock_guard<std::mutex> hold(lock_);
  const Entry* e = At(index);
  return e != nullptr ? e->faceName : std::string();
}

// The lock covers the lookup only, not what the caller then does with the face.
const PdfFtFace* PdfFontRegistry::Face(int32_t index) const {
  std::lock_guard<std::mutex> hold(lock_);
  const Entry* e = At(index);
  return e != nullptr ? e->face.get() : nullptr;
}

int32_t PdfFontRegistry::UseCount(int32_t index) const {
  std::lock_guard<std::mutex> hold(lock_);
  const Entry* e = At(index);
  return e != nullptr ? e->useCount : 0;
}

int32_t PdfFontRegistry::PinCount(int32_t index) const {
  std::lock_guard<std::mutex> hold(lock_);
  const Entry* e = At(index);
  return e != nullptr ? static_cast<int32_t>(e->pinnedBy.size()) : 0;
}

int32_t PdfFontRegistry::Registered() const {
  std::lock_guard<std::mutex> hold(lock_);
  return registered_;
}

int32_t PdfFontRegistry::Waiting() const {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int32_t>(waiters_.size());
}

PdfFontRegistryUse::PdfFontRegistryUse(PdfFontRegistry* registry, const PdfFont& font, bool mayWait) {
  if (registry == nullptr || PdfFontTrueTypeProgram(font) == nullptr) return;
  const int32_t index = registry->Find(&font);
  if (index < 0) return;
  status_ = registry->Activate(index, mayWait);
  // registry_ is set only after a counted use, so the destructor ends exactly that one and does
  // nothing after a failed activation.
  if (status_ == kPdfOk) {
    registry_ = registry;
    index_ = index;
  }
}

PdfFontRegistryUse::~PdfFontRegistryUse() {
  if (registry_ != nullptr) registry_->EndUse(index_);
}

int PdfFontUnregisterPages(PdfFontRegistry* registry, PdfDocument* doc, PdfPageCache* pages, int32_t first,
                           int32_t last) {
  if (doc == nullptr || !doc->catalog) return kPdfFontNoDocument;
  const auto count = static_cast<int32_t>(doc->catalog->pages.items.size());
  if (count == 0) return kPdfFontNoPageList;
  // With -1 the given first is ignored: for 3 pages, 2 and -1 become 0 to 2. Otherwise 0 to 3 is
  // refused, since the last page is 2.
  if (last == -1) {
    first = 0;
    last = count - 1;
  } else if (first < 0 || last > count - 1) {
    return kPdfFontBadPageRange;
  }
  // Comes after the checks, so a bad document or range is reported even without a registry.
  if (registry == nullptr) return kPdfOk;
  for (int32_t page = first; page <= last; ++page) {
    // The page lock before the registry's, the order every holder of both keeps.
    std::unique_lock<std::recursive_mutex> pageLock;
    if (pages != nullptr) pageLock = pages->LockPage(page);
    registry->UnpinPage(page);
  }
  return kPdfOk;
}

}  // namespace folvex
