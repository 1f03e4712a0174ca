// The embedded fonts of a document as faces a font engine draws with: each
// font with an embedded TrueType program is rebuilt once and made a
// FreeType face from memory under a face name unique in the process. No
// file is written and nothing is visible to other processes.
//
// The registry still counts how many fonts are made ready at a time: the
// limit grows by 4 for every page being drawn, and a drawing that needs a
// font beyond it takes the place of an idle one or waits until another
// drawing gives one back. The wait is bounded (fonts pinned for a printer
// come back only when their pages are unregistered), and a drawing never
// waits for uses it holds itself; past the wait the font is made ready
// beyond the limit, since faces in memory take no shared resource.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "folvex/cos/page/page_resources.h"
#include "folvex/resources/res_font.h"
#include "folvex/resources/res_freetype.h"

namespace folvex {

struct PdfDocument;
class PdfPageCache;

// Status codes of unregistering pages.
inline constexpr int kPdfFontNoDocument = -112;
inline constexpr int kPdfFontNoPageList = -114;
inline constexpr int kPdfFontBadPageRange = -117;

class PdfFontRegistry {
 public:
  // The wait at the limit is bounded by kFontRegistryWaitMs, or by waitLimit.
  PdfFontRegistry();
  explicit PdfFontRegistry(std::chrono::milliseconds waitLimit) : waitLimit_(waitLimit) {}
  PdfFontRegistry(const PdfFontRegistry&) = delete;
  PdfFontRegistry& operator=(const PdfFontRegistry&) = delete;

  void RaiseLimit(int32_t amount);
  void LowerLimit(int32_t amount);
  int32_t Limit() const;

  // indexes[i] becomes the entry of the i-th font of the table, -1 for a
  // font without an embedded TrueType program. Programs are decoded
  // (charged to file's budget when given), rebuilt and loaded once per
  // font. 0, or -108 when a program cannot be decoded (the rest of the
  // table is left at -1).
  int PreparePage(std::span<const PdfResourceEntry> fonts, PdfFile* file, std::vector<int32_t>* indexes);
  // Makes entry index ready and counts one more use of it (a glyph run
  // drawn with it). At the limit an idle entry (no use, no pin) gives up
  // its place; without one a caller that may wait waits for a page drawing
  // to give one back (while another thread holds uses, at most the wait
  // limit). 0; -1 for a bad index; the rebuild's or FreeType's error for a
  // font that has no face, so that text is never drawn with a substitute
  // unnoticed.
  int Activate(int32_t index, bool mayWait);
  // Ends one use counted by Activate, on the thread that counted it.
  void EndUse(int32_t index);
  // Keeps the fonts of a printed page pinned until its pages are unregistered.
  void Pin(int32_t index, int32_t page);
  // Gives back the fonts of a page's table: an idle one stops counting
  // against the limit; with wake (a page drawing) each one given back wakes
  // the oldest waiting drawing, without it (unregistering) the page's pins
  // are dropped first. 0.
  int ReleasePage(std::span<const PdfResourceEntry> fonts, int32_t page, bool wake);
  // Drops the pins of page (as ReleasePage without wake, for a page whose
  // font table is no longer loaded): the pins say which entries it holds.
  void UnpinPage(int32_t page);
  // The entry of font (of its object, when it has a number), -1 when it has none.
  int32_t Find(const PdfFont* font) const;
  // Appends an entry for font with a new face name and gives its index
  // (the entry has no face until PreparePage loads it). The entry stays for
  // the registry's life. -1 for a null font.
  int32_t NewFile(const PdfFont* font);
  // Appends a cleared entry (no font, no face) and gives its index.
  int32_t NewEntry();
  // The face name of an entry (at most 31 characters), "" for a bad index.
  std::string FaceName(int32_t index) const;
  // The face of an entry, or null; borrowed for the registry's life, used
  // by one thread at a time.
  const PdfFtFace* Face(int32_t index) const;
  // Counts for tests and callers that report them.
  int32_t UseCount(int32_t index) const;
  int32_t PinCount(int32_t index) const;
  int32_t Registered() const;
  // Drawings waiting in Activate.
  int32_t Waiting() const;
  // Nothing was written to files: nothing to remove. 0.
  int RemoveFiles() { return 0; }

 private:
  struct Entry {
    const PdfFont* font = nullptr;
    PdfObjRef ref;  // the font object; entries are found by it when it has a number
    std::string faceName;
    std::unique_ptr<PdfFtFace> face;
    int status = 0;  // why there is no face
    bool loaded = false;  // PreparePage made its face, or found why there is none
    int32_t useCount = 0;
    std::map<std::thread::id, int32_t> usesBy;  // the threads holding its uses
    std::vector<int32_t> pinnedBy;  // pages, once per pin
    bool registered = false;
  };
  // A drawing waiting for an entry to be given back, oldest at the back of
  // the queue; it lives on the waiting thread's stack.
  struct Waiter {
    std::condition_variable wake;
    bool woken = false;
  };

  // All below run with lock_ held.
  const Entry* At(int32_t index) const;
  int32_t FindLocked(const PdfFont* font) const;
  int32_t NewEntryLocked();
  int32_t NewFileLocked(const PdfFont* font);
  void Register(Entry* e);
  void Unregister(Entry* e);
  bool Idle(const Entry& e) const { return e.useCount == 0 && e.registered && e.pinnedBy.empty(); }
  // Whether a thread other than the caller holds uses it will end.
  bool OthersHoldUses() const;
  void AddWaiter(Waiter* waiter);
  // Wakes the oldest waiter; false when none waits.
  bool PopWaiter();
  void DropWaiter(Waiter* waiter);

  const std::chrono::milliseconds waitLimit_;
  mutable std::mutex lock_;
  std::deque<Entry> entries_;
  std::deque<Waiter*> waiters_;  // newest at the front
  int32_t limit_ = 0;
  int32_t registered_ = 0;
};

// One glyph run's use of a font's registry entry, held for the holder's
// life: activated when the font has an entry (its embedded TrueType
// program was prepared), ended again at the end. Nothing without a
// registry or an entry.
class PdfFontRegistryUse {
 public:
  PdfFontRegistryUse(PdfFontRegistry* registry, const PdfFont& font, bool mayWait);
  ~PdfFontRegistryUse();
  PdfFontRegistryUse(const PdfFontRegistryUse&) = delete;
  PdfFontRegistryUse& operator=(const PdfFontRegistryUse&) = delete;
  // Activate's status; 0 when there was nothing to activate.
  int status() const { return status_; }

 private:
  PdfFontRegistry* registry_ = nullptr;
  int32_t index_ = -1;
  int status_ = 0;
};

// Unregisters the fonts of pages first..last of doc (last -1: all pages),
// page by page in ascending order, each under its page lock of pages
// (when given) taken before the registry's: 0; kPdfFontNoDocument without
// document or catalog; kPdfFontNoPageList without pages;
// kPdfFontBadPageRange for a range outside the pages. A range with first
// above last releases nothing.
int PdfFontUnregisterPages(PdfFontRegistry* registry, PdfDocument* doc, PdfPageCache* pages, int32_t first,
                           int32_t last);

}  // namespace folvex
