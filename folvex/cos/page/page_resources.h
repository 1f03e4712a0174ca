// The resource dictionary of a page: names bound to resources. Each resource
// is shared by object number between the pages of a document and counted, so
// a font or image used by many pages is read and written once. A kind whose
// reader the resource layer installed is held as that kind's record; any
// other kind, or an object the reader cannot take, as a pass-through record.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <string_view>
#include <vector>

#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/syntax/values.h"

namespace folvex {

struct PdfFile;
class PdfWriter;
class PdfRenumberMap;
class PdfResourceStore;
struct PdfSharedResource;

enum PdfResKind : int32_t {
  kPdfResFont = 0,
  kPdfResImage,
  kPdfResForm,
  kPdfResPostScript,
  kPdfResExtGState,
  kPdfResColorSpace,
  kPdfResPattern,
  kPdfResShading,
  kPdfResProperties,
  kPdfResKindCount,
};

// /ProcSet bits.
inline constexpr int32_t kPdfProcSetPdf = 1, kPdfProcSetText = 2, kPdfProcSetImageB = 4, kPdfProcSetImageC = 8,
                         kPdfProcSetImageI = 16;

// A resource read into the record of its kind by the resource layer: the
// save numbers and writes it through these, and the store releases the
// shared records it uses when the last use of it goes.
class PdfResourceRecord {
 public:
  virtual ~PdfResourceRecord() = default;
  // Gives the record's own object and its owned sub-objects their numbers
  // in a save, in the kind's order; values it keeps whole are numbered by
  // the save through Kept.
  virtual void Number(PdfRenumberMap* map) = 0;
  // The values the record does not model, with the objects they reach.
  virtual const PdfPassThrough* Kept() const = 0;
  // Writes the record's objects, references mapped through map; an object
  // whose new number is in written was written already and is left out.
  virtual int Write(PdfWriter* writer, PdfFile* out, const PdfRenumberMap& map,
                    std::unordered_set<int32_t>* written) const = 0;
  // Other shared records this one holds a use of (an image's colour space).
  virtual std::vector<PdfSharedResource*> Uses() const { return {}; }
};

// Reads the object ref of a resource kind into its record. kind is the
// table it was named in; an XObject reader sets the subtype's kind before it
// reads what the object names. Null when the object is not one it can take:
// it then stays a pass-through.
using PdfResourceReader = std::unique_ptr<PdfResourceRecord> (*)(PdfFile* file, PdfResourceStore* store,
                                                                   const PdfObjRef& ref, int32_t* kind);

// Reads a value given in place in a table of a kind (its text, strings
// decrypted) into the record of that kind; the objects it references are
// owned or used by the record as a referenced one's are. Null when the value
// is not one it can take.
using PdfResourceInPlaceReader = std::unique_ptr<PdfResourceRecord> (*)(PdfFile* file, PdfResourceStore* store,
                                                                        std::string_view value);

// The readers of the resource layer, one per kind (null: kept as a
// pass-through). A document points at the table its opener installed.
struct PdfResourceReaders {
  std::array<PdfResourceReader, kPdfResKindCount> read{};
  std::array<PdfResourceInPlaceReader, kPdfResKindCount> readInPlace{};
};

// One resource object shared by the pages that name it.
struct PdfSharedResource {
  PdfObjRef ref;
  int32_t kind = kPdfResFont;
  PdfPassThrough data;  // value: "N G R"; objects: the resource and what it references (no record)
  std::unique_ptr<PdfResourceRecord> record;  // the kind's record, when its reader took the object
  int32_t useCount = 0;  // guarded by the store's lock
  bool loading = false;  // being read: a use met inside its own reading closes a cycle
};

// A document's shared resources by object number.
class PdfResourceStore {
 public:
  // What the records of a store hold of the values they do not model (an
  // in-place resource's objects, the objects a record's other entries
  // reach, a soft mask's group form): a store read for a save holds every
  // one of them, to be written; one read for drawing and looking at pages
  // holds their references alone, since a save reads the pages again into
  // a store of its own.
  enum class Keeps { kEverything, kReferences };
  PdfResourceStore() = default;
  explicit PdfResourceStore(Keeps keeps) : keeps_(keeps) {}
  bool keepsEverything() const { return keeps_ == Keeps::kEverything; }

  // The record of object number (loaded through load when new), its use
  // raised. The record is entered before load
  // runs, so that a resource reached again inside its own reading (a form
  // naming itself) gets the record being read instead of a second reading.
  // Loads happen under the document's read lock, one at a time.
  template <typename Load>
  PdfSharedResource* Acquire(int32_t number, Load load);
  // Drops one use of each record; records left unused are freed, and with
  // them the uses they held of others.
  void Release(const std::vector<PdfSharedResource*>& records);
  // Takes every record out of sharing: they stay valid for the uses held
  // and are freed as those are given back, but no later acquire gets one;
  // the objects KeepReached copied are dropped. Called when the document is
  // bound to another file, whose object numbers name other objects.
  void Retire();
  // Records held, shared or retired.
  size_t size();
  // The first record, highest object number first, for which match(record)
  // is true; no use is taken. Null when none.
  template <typename Match>
  PdfSharedResource* FindIf(Match match);
  // Loads running inside one another on this store (for the nesting bound).
  int depth() const { return depth_; }
  // How the records read into this store take stream data: a save's store
  // leaves it in the file, which the save copies it from; records meant for
  // drawing hold it. Set before the first record is read.
  void SetStreamBytes(PdfStreamHolding bytes) { streamBytes_ = bytes; }
  PdfStreamHolding streamBytes() const { return streamBytes_; }
  // In a store that keeps everything: copies the objects a value given in
  // place reaches (a soft mask's group form, the ICC stream of a colour
  // space array) that the store does not hold yet. Each is copied once
  // whichever page or table names it (pgf names every soft-mask group from
  // every page's states, and each group's resources name them all again), so
  // a save reads and writes it once. The value's strings are decrypted
  // already. Called under the document's read lock.
  void KeepReached(PdfFile* file, std::string_view value);
  // What KeepReached copied, in the order met.
  const PdfPassThrough& reached() const { return reached_; }

 private:
  std::mutex lock_;
  std::map<int32_t, std::unique_ptr<PdfSharedResource>> records_;
  std::map<const PdfSharedResource*, std::unique_ptr<PdfSharedResource>> retired_;
  int depth_ = 0;  // under the document's read lock
  PdfStreamHolding streamBytes_ = PdfStreamHolding::kHeld;
  Keeps keeps_ = Keeps::kEverything;
  // Under the document's read lock, as depth_.
  PdfPassThrough reached_;
  std::unordered_set<int32_t> reachedNumbers_;
};

// How readers into store take stream data (held when there is no store).
inline PdfStreamHolding PdfStoreStreamBytes(const PdfResourceStore* store) {
  return store != nullptr ? store->streamBytes() : PdfStreamHolding::kHeld;
}

struct PdfResourceEntry {
  std::string name;                       // with its "/"
  PdfSharedResource* shared = nullptr;    // a referenced resource
  std::optional<PdfPassThrough> inlineValue;  // a value given in place (colour space name, inline dictionary)
  // The record read from inlineValue when its kind has an in-place reader.
  // A save still writes inlineValue; the uses the record holds are given
  // back with the resources (PdfResourcesUses).
  std::unique_ptr<PdfResourceRecord> inPlace;

  // The record the name stands for, however it was given; null for a
  // pass-through.
  const PdfResourceRecord* record() const { return shared != nullptr ? shared->record.get() : inPlace.get(); }
};

struct PdfResources {
  PdfObjRef ref;  // number of the dictionary object; 0 when given inline
  int32_t procSet = 0;
  // A table exists once its first entry was entered.
  std::array<std::optional<std::vector<PdfResourceEntry>>, kPdfResKindCount> tables;
  // Keys of the dictionary that are none of the above, kept as they are.
  std::vector<std::pair<std::string, PdfPassThrough>> otherKeys;
  // The tables given as objects of their own, by key ("/ExtGState"): they
  // are written as references to those objects, which a full save writes
  // once (renumbering these refs), so that the pages sharing one table (pgf
  // names one table of states from every page) keep sharing it.
  std::vector<std::pair<std::string, PdfObjRef>> tableObjects;
};

// Reads a /Resources value (inline or "N G R"/"N"); owner is the object the
// value was read from, for decrypting inline strings. 0; 1 when the object
// cannot be read. The caller holds the document's read lock.
int PdfResourcesRead(std::string_view value, const PdfObjRef& owner, PdfFile* file, PdfResourceStore* store,
                     std::unique_ptr<PdfResources>* out);
// The shared record of resource object ref named in a table of kind: read
// through the document's reader of that kind (else kept as a pass-through)
// when it is new, its use raised. Null only for a bad argument.
PdfSharedResource* PdfResourceAcquire(PdfFile* file, PdfResourceStore* store, const PdfObjRef& ref, int32_t kind);
// Every shared record the resources name, once per entry.
std::vector<PdfSharedResource*> PdfResourcesSharedRecords(const PdfResources& resources);
// The uses the resources hold: the shared records they name and those their
// in-place records use. Whoever read the resources gives these back.
std::vector<PdfSharedResource*> PdfResourcesUses(const PdfResources& resources);
// Writes the dictionary as the object numbered by resources->ref.
int PdfWriteResources(PdfResources* resources, PdfFile* file, PdfWriter* writer);

// ---- template ------------------------------------------------------------------

template <typename Load>
PdfSharedResource* PdfResourceStore::Acquire(int32_t number, Load load) {
  PdfSharedResource* record = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = records_.find(number);
    if (it != records_.end()) {
      ++it->second->useCount;
      return it->second.get();
    }
    auto fresh = std::make_unique<PdfSharedResource>();
    fresh->loading = true;
    fresh->useCount = 1;
    record = fresh.get();
    records_.emplace(number, std::move(fresh));
  }
  ++depth_;
  load(record);
  --depth_;
  // A record that could not be read stays entered (and is written as null):
  // uses taken inside its reading may point at it already.
  std::lock_guard<std::mutex> hold(lock_);
  record->loading = false;
  return record;
}

template <typename Match>
PdfSharedResource* PdfResourceStore::FindIf(Match match) {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (!it->second->loading && match(*it->second)) return it->second.get();
  }
  return nullptr;
}

}  // namespace folvex
