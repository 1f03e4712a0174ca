// The life cycle every graphics-resource record shares: the objects it was
// read from (its own first, then the sub-objects it owns, in its kind's
// order), the shared records it uses, and (in a store read for a save)
// every other value it reaches kept whole. A save numbers and writes exactly
// these, references mapped through its numbering, so a record loses nothing
// of what it was read from.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "folvex/cos/page/page_resources.h"
#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/filters/pdf_stream.h"
#include "folvex/cos/syntax/values.h"

namespace folvex {

class PdfResRecord : public PdfResourceRecord {
 public:
  void Number(PdfRenumberMap* map) override;
  const PdfPassThrough* Kept() const override { return &kept; }
  int Write(PdfWriter* writer, PdfFile* out, const PdfRenumberMap& map,
            std::unordered_set<int32_t>* written) const override;
  std::vector<PdfSharedResource*> Uses() const override { return uses; }
  // The owned objects in the order a save numbers and writes them (as
  // read, unless the kind fixes its own).
  virtual std::vector<const PdfPassThroughObject*> ObjectOrder() const;

  // The record's own object (when it has a number), then its owned
  // sub-objects; stable addresses, so readers may hold on to their texts.
  std::deque<PdfPassThroughObject> objects;
  std::vector<PdfSharedResource*> uses;
  PdfPassThrough kept;
};

// What a reader works with while it fills a record.
class PdfResReader {
 public:
  PdfResReader(PdfFile* file, PdfResourceStore* store, PdfResRecord* record)
      : file_(file), store_(store), record_(record) {}

  PdfFile* file() const { return file_; }
  PdfResourceStore* store() const { return store_; }

  // Reads object number into the record's objects (once); null when it
  // cannot be read or the record owns too many objects.
  const PdfPassThroughObject* Own(int32_t number);
  // A use of the shared resource ref of kind (read through its reader when
  // new); null when it cannot be had.
  PdfSharedResource* Use(const PdfObjRef& ref, int32_t kind);
  // Takes over a use acquired already (resources read through the store).
  void Adopt(PdfSharedResource* shared) {
    if (shared != nullptr) record_->uses.push_back(shared);
  }
  // The text of a value: itself, or the text of the object it references
  // (then owned by the record). False when the object cannot be read.
  bool Resolve(std::string_view value, std::string_view* text, const PdfPassThroughObject** from = nullptr);
  // A stream for the decoding code: the filters of object's dictionary and
  // its data as read (none when the store left the data in the file: such
  // records are only saved, never drawn). Null for an object that is no stream.
  std::unique_ptr<PdfStream> StreamOf(const PdfPassThroughObject& object) const;
  // Readings of nested parts (functions, colour spaces) left for this record.
  bool TakePart();
  // Keeps every reference of the record's objects that is neither owned nor
  // used, with all it reaches, when the store keeps everything (else the
  // references in the objects' texts are all that is kept). Called once, last.
  void Finish();
  // Ends a reading: a record read whole is finished and handed out; one
  // that failed gives back the uses it took and is dropped.
  template <typename Record>
  std::unique_ptr<PdfResourceRecord> Done(std::unique_ptr<Record> record, bool ok) {
    if (!ok) {
      store_->Release(record->uses);
      record->uses.clear();
      return nullptr;
    }
    Finish();
    return record;
  }

 private:
  PdfFile* file_;
  PdfResourceStore* store_;
  PdfResRecord* record_;
  size_t parts_ = 0;
};

}  // namespace folvex
