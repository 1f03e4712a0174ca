// The resource dictionary of a page: names bound to resources. Until the
// graphics-resource readers exist, each resource is kept as a pass-through
// record, shared by object number between the pages of a document and
// counted, so a font or image used by many pages is copied once.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/syntax/values.h"

namespace folvex {

struct PdfFile;
class PdfWriter;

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

// One resource object shared by the pages that name it.
struct PdfSharedResource {
  PdfObjRef ref;
  int32_t kind = kPdfResFont;
  PdfPassThrough data;  // value: "N G R"; objects: the resource and what it references
  int32_t useCount = 0;  // guarded by the store's lock
};

// A document's shared resources by object number.
class PdfResourceStore {
 public:
  // The record of object number (loaded through load when new), its use
  // raised. Null when it cannot be made.
  template <typename Load>
  PdfSharedResource* Acquire(int32_t number, Load load);
  // Drops one use of each record; records left unused are freed.
  void Release(const std::vector<PdfSharedResource*>& records);
  size_t size();

 private:
  std::mutex lock_;
  std::map<int32_t, std::unique_ptr<PdfSharedResource>> records_;
};

struct PdfResourceEntry {
  std::string name;                       // with its "/"
  PdfSharedResource* shared = nullptr;    // a referenced resource
  std::optional<PdfPassThrough> inlineValue;  // a value given in place (colour space name, inline dictionary)
};

struct PdfResources {
  PdfObjRef ref;  // number of the dictionary object; 0 when given inline
  int32_t procSet = 0;
  // A table exists once its first entry was entered.
  std::array<std::optional<std::vector<PdfResourceEntry>>, kPdfResKindCount> tables;
  // Keys of the dictionary that are none of the above, kept as they are.
  std::vector<std::pair<std::string, PdfPassThrough>> otherKeys;
};

// Reads a /Resources value (inline or "N G R"/"N"); owner is the object the
// value was read from, for decrypting inline strings. 0; 1 when the object
// cannot be read. The caller holds the document's read lock.
int PdfResourcesRead(std::string_view value, const PdfObjRef& owner, PdfFile* file, PdfResourceStore* store,
                     std::unique_ptr<PdfResources>* out);
// Every shared record the resources name, once per entry.
std::vector<PdfSharedResource*> PdfResourcesSharedRecords(const PdfResources& resources);
// Writes the dictionary as the object numbered by resources->ref.
int PdfWriteResources(PdfResources* resources, PdfFile* file, PdfWriter* writer);

// ---- template ------------------------------------------------------------------

template <typename Load>
PdfSharedResource* PdfResourceStore::Acquire(int32_t number, Load load) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = records_.find(number);
    if (it != records_.end()) {
      ++it->second->useCount;
      return it->second.get();
    }
  }
  auto record = std::make_unique<PdfSharedResource>();
  if (!load(record.get())) return nullptr;
  std::lock_guard<std::mutex> hold(lock_);
  auto [it, inserted] = records_.emplace(number, std::move(record));
  ++it->second->useCount;  // another reader may have entered it meanwhile
  return it->second.get();
}

}  // namespace folvex
