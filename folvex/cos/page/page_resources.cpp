// Reading and writing resource dictionaries: every resource shared by object
// number, read into its kind's record or kept as a pass-through record.
#include "folvex/cos/page/page_resources.h"

#include <algorithm>

#include "folvex/cos/document/document.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/page/page_limits.h"
#include "folvex/cos/file/writer.h"
#include "folvex/cos/syntax/number_text.h"

namespace folvex {
namespace {

// Turns a /Resources dictionary into one table of named rows per resource kind, and writes such
// tables back as a single object. PdfResourcesRead hands each table to ReadKind, which acquires a
// shared record for a referenced entry and keeps a value given in place in its row. A new record
// is loaded by the document's installed reader, or else as a pass-through, and loading may acquire
// further records from the same store. Acquiring takes a use, so whoever read the resources later
// passes PdfResourcesUses to PdfResourceStore::Release. Writing names the shared objects by
// reference and does not write them.
struct KindKey {
  std::string_view key;
  int32_t kind;
};

// /XObject enters as kPdfResImage because the key does not tell the subtype; the record's final
// kind decides between the image, form and PostScript tables.
constexpr KindKey kKinds[] = {
    {"/Font", kPdfResFont},           {"/XObject", kPdfResImage},  {"/ExtGState", kPdfResExtGState},
    {"/ColorSpace", kPdfResColorSpace}, {"/Pattern", kPdfResPattern}, {"/Shading", kPdfResShading},
    {"/Properties", kPdfResProperties},
};

// An XObject's kind by its /Subtype.
int32_t XObjectKind(const PdfPassThrough& data) {
  // The copy starts from the text "N G R", so the first object copied is the XObject itself. The
  // list is empty when that object could not be read, and the kind then stays image, as it does
  // for an unknown /Subtype.
  if (data.objects.empty()) return kPdfResImage;
  const std::string& text = data.objects.front().text;
  size_t n = 0;
  const char* v = PdfLexFindKeyValue(text.data(), text.data() + text.size(), "/Subtype", &n);
  const std::string_view subtype = v ? std::string_view(v, n) : std::string_view();
  if (subtype == "/Form") return kPdfResForm;
  if (subtype == "/PS") return kPdfResPostScript;
  return kPdfResImage;
}

PdfResourceInPlaceReader InPlaceReader(PdfFile* file, int32_t kind) {
  const PdfResourceReaders* readers = file->document != nullptr ? file->document->resourceReaders : nullptr;
  return readers != nullptr ? readers->readInPlace[static_cast<size_t>(kind)] : nullptr;
}

// Bits are added to what procSet already holds: "[/PDF /Text]" gives 1 | 2 = 3. A value that
// cannot be resolved adds nothing.
void ReadProcSet(PdfFile* file, const PdfDictValue& value, int32_t* procSet) {
  std::string text;
  PdfObjRef from;
  if (PdfResolveValue(file, value, PdfStrings::kAsStored, &text, nullptr, &from) != kPdfOk) return;
  const struct {
    std::string_view name;
    int32_t bit;
  } names[] = {{"/PDF", kPdfProcSetPdf},
               {"/Text", kPdfProcSetText},
               {"/ImageB", kPdfProcSetImageB},
               {"/ImageC", kPdfProcSetImageC},
               {"/ImageI", kPdfProcSetImageI}};
  for (const auto& n : names) {
    if (text.find(n.name) != std::string::npos) *procSet |= n.bit;
  }
}

void ReadKind(PdfFile* file, PdfResourceStore* store, std::string_view key, const PdfDictValue& value,
              const PdfObjRef& owner, int32_t kind, PdfResources* resources) {
  std::string dict;
  // Stays the owner for a table given in place; for a referenced one PdfResolveValue replaces it,
  // so that strings below are decrypted under the object that really holds them.
  PdfObjRef from = owner;
  PdfObjRef object;
  if (PdfResolveValue(file, value, PdfStrings::kAsStored, &dict, &object, &from) != kPdfOk) return;
  bool whole = true;
  PdfForEachDictEntry(dict, [&](std::string_view name, const PdfDictValue& entry) {
    PdfResourceEntry row;
    row.name.assign(name.substr(0, limits::kMaxResourceName));
    int32_t rowKind = kind;
    if (entry.isRef) {
      row.shared = PdfResourceAcquire(file, store, entry.ref, kind);
      // The record may know better than the table key: /Fm1 named under /XObject is asked for as
      // an image, comes back as kPdfResForm, and its row goes to the form table.
      rowKind = row.shared->kind;
    } else {
      row.inlineValue.emplace();
      row.inlineValue->value = PdfDecryptValueStrings(file, entry.text, from);
      // The objects the value reaches are the store's, copied once for all
      // the pages that name them; a store for drawing reads them when they
      // are used (a soft mask's group, which pgf names from every state of
      // a page, reaches all the others through its resources).
      if (store->keepsEverything()) store->KeepReached(file, row.inlineValue->value);
      const PdfResourceInPlaceReader read = InPlaceReader(file, kind);
      if (read != nullptr) row.inPlace = read(file, store, row.inlineValue->value);
    }
    auto& table = resources->tables[static_cast<size_t>(rowKind)];
    if (!table) table.emplace();
    if (table->size() >= limits::kMaxResourceEntries) {
      whole = false;
      return false;
    }
    table->push_back(std::move(row));
    return true;
  });
  // A table of its own stays one, named by every page that names it; one
  // cut short is written out with the rows that were read.
  if (value.isRef && object.number > 0 && whole) resources->tableObjects.emplace_back(std::string(key), object);
}

// The object a key's table was given as, or null when it is written out.
const PdfObjRef* TableObject(const PdfResources& resources, std::string_view key) {
  for (const auto& [name, ref] : resources.tableObjects) {
    if (name == key) return &ref;
  }
  return nullptr;
}

int WriteText(PdfWriter* writer, std::string_view text) {
  return PdfWriteToken(writer, text.data(), static_cast<int64_t>(text.size()), kPdfSepBlank);
}

// A row read in place is written from inlineValue, even when it also has an inPlace record. The
// first failure ends the loop and is returned.
int WriteRows(PdfWriter* writer, PdfFile* file, const std::vector<PdfResourceEntry>& rows) {
  int s = kPdfOk;
  for (const PdfResourceEntry& row : rows) {
    if (s != kPdfOk) break;
    if (row.shared != nullptr) {
      s = PdfWriteRef(writer, row.name, row.shared->ref.number, static_cast<uint16_t>(row.shared->ref.generation));
    } else if (row.inlineValue) {
      s = PdfWriteKeyValue(file, writer, row.name, row.inlineValue->value);
    }
  }
  return s;
}

}  // namespace

PdfSharedResource* PdfResourceAcquire(PdfFile* file, PdfResourceStore* store, const PdfObjRef& ref, int32_t kind) {
  if (file == nullptr || store == nullptr || kind < 0 || kind >= kPdfResKindCount) return nullptr;
  // The lambda runs only for a number the store does not hold yet. For a known number the existing
  // record comes back with its own kind, and the kind passed here is ignored.
  return store->Acquire(ref.number, [&](PdfSharedResource* record) {
    record->ref = ref;
    record->kind = kind;
    const PdfResourceReaders* readers = file->document != nullptr ? file->document->resourceReaders : nullptr;
    const PdfResourceReader read = readers != nullptr ? readers->read[static_cast<size_t>(kind)] : nullptr;
    // Acquire raises the depth before it loads, so the outermost load sees 1. Beyond the bound the
    // reader is not called, which stops readers from recursing ever deeper through nested
    // resources.
    if (read != nullptr && store->depth() <= limits::kMaxResourceNesting) {
      // The reader sets the kind as soon as it knows it, so that a use met
      // inside its own reading is entered in the right table.
      record->record = read(file, store, ref, &record->kind);
      if (record->record) return;
    }
    // The cast brings back generations above 32767, which a signed 16-bit field holds as negative:
    // 65535 is stored as -1 and printed as 65535 again.
    PdfPassThroughRead(file, PdfFormatInt(ref.number) + " " + PdfFormatInt(static_cast<uint16_t>(ref.generation)) + " R",
                       PdfObjRef{}, &record->data, store->streamBytes());
    // Set again from the table's kind, since a reader that gave up may have changed it already.
    record->kind = kind == kPdfResImage ? XObjectKind(record->data) : kind;
  });
}

void PdfResourceStore::Release(const std::vector<PdfSharedResource*>& records) {
  // A record freed gives back the uses it held of others: a work list, not
  // recursion, so that a long chain of them cannot exhaust the stack.
  std::vector<PdfSharedResource*> pending(records.rbegin(), records.rend());
  // Declared before the lock guard, so it is destroyed after the lock is let go: record
  // destructors run unlocked. It also keeps a freed record readable if its pointer turns up again
  // in pending.
  std::vector<std::unique_ptr<PdfSharedResource>> freed;
  std::lock_guard<std::mutex> hold(lock_);
  while (!pending.empty()) {
    PdfSharedResource* record = pending.back();
    pending.pop_back();
    std::unique_ptr<PdfSharedResource>* owner = nullptr;
    auto shared = records_.find(record->ref.number);
    auto retired = retired_.find(record);
    // The number alone is not enough: after Retire, a new record may be shared under the number of
    // a retired one, so the pointer must match too.
    if (shared != records_.end() && shared->second.get() == record) {
      owner = &shared->second;
    } else if (retired != retired_.end()) {
      owner = &retired->second;
    } else {
      continue;
    }
    // Each appearance in the list drops one use: a record with two uses, listed twice, goes to 1
    // and then to 0 and is freed. Only then are the uses it held queued for release.
    if (--(*owner)->useCount > 0) continue;
    if ((*owner)->record) {
      for (PdfSharedResource* used : (*owner)->record->Uses()) pending.push_back(used);
    }
    freed.push_back(std::move(*owner));
    if (retired != retired_.end()) {
      retired_.erase(retired);
    } else {
      records_.erase(shared);
    }
  }
}

void PdfResourceStore::Retire() {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto& [number, record] : records_) {
    // Taken before the move empties the map's pointer. The record itself does not move, so
    // pointers held in rows stay valid and Release can find it by address.
    const PdfSharedResource* key = record.get();
    retired_.emplace(key, std::move(record));
  }
  records_.clear();
  reached_ = PdfPassThrough{};
  // Cleared together with the copies: a number left here would count as visited, and the new
  // file's object of that number would never be copied.
  reachedNumbers_.clear();
}

void PdfResourceStore::KeepReached(PdfFile* file, std::string_view value) {
  if (keepsEverything()) PdfPassThroughAddReached(file, value, &reached_, &reachedNumbers_, streamBytes_);
}

size_t PdfResourceStore::size() {
  std::lock_guard<std::mutex> hold(lock_);
  return records_.size() + retired_.size();
}

int PdfResourcesRead(std::string_view value, const PdfObjRef& owner, PdfFile* file, PdfResourceStore* store,
                     std::unique_ptr<PdfResources>* out) {
  if (file == nullptr || store == nullptr || out == nullptr) return kPdfBadArgument;
  out->reset();
  auto resources = std::make_unique<PdfResources>();
  PdfDictValue top = PdfValueFromText(value);
  // Text that opens with "<<" is a dictionary in place, whatever PdfValueFromText made of it.
  if (value.rfind("<<", 0) == 0) top.isRef = false;
  std::string dict;
  PdfObjRef from = owner;
  PdfObjRef object;
  if (PdfResolveValue(file, top, PdfStrings::kAsStored, &dict, &object, &from) != kPdfOk) return 1;
  // The dictionary's own number, also for a member of an object stream,
  // whose strings have no key of their own (from is then none).
  if (top.isRef) resources->ref = object;
  std::vector<std::string_view> tableKeys;
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& entry) {
    if (key == "/ProcSet") {
      ReadProcSet(file, entry, &resources->procSet);
      return true;
    }
    for (const KindKey& k : kKinds) {
      if (key == k.key) {
        // With "/Font 5 0 R /Font << /F2 6 0 R >>" the first pass records object 5 as the table
        // and the second adds /F2 to the same rows. The reference to 5 is then dropped so that the
        // merged rows are written out. The drop comes after ReadKind, which may itself add a
        // reference.
        const bool again = std::find(tableKeys.begin(), tableKeys.end(), k.key) != tableKeys.end();
        if (!again) tableKeys.push_back(k.key);
        ReadKind(file, store, key, entry, from, k.kind, resources.get());
        // A key given twice has its rows merged: no one object holds them.
        if (again) std::erase_if(resources->tableObjects, [&](const auto& table) { return table.first == k.key; });
        return true;
      }
    }
    PdfPassThrough kept;
    PdfPassThroughRead(file, entry.text, from, &kept, store->streamBytes());
    resources->otherKeys.emplace_back(std::string(key), std::move(kept));
    return true;
  });
  *out = std::move(resources);
  return kPdfOk;
}

// A record named by two rows is listed twice, matching the two uses taken when they were read.
std::vector<PdfSharedResource*> PdfResourcesSharedRecords(const PdfResources& resources) {
  std::vector<PdfSharedResource*> records;
  for (const auto& table : resources.tables) {
    if (!table) continue;
    for (const PdfResourceEntry& row : *table) {
      if (row.shared != nullptr) records.push_back(row.shared);
    }
  }
  return records;
}

// What a shared record uses in turn is left out, because Release gives those uses back when that
// record is freed.
std::vector<PdfSharedResource*> PdfResourcesUses(const PdfResources& resources) {
  std::vector<PdfSharedResource*> records = PdfResourcesSharedRecords(resources);
  for (const auto& table : resources.tables) {
    if (!table) continue;
    for (const PdfResourceEntry& row : *table) {
      if (!row.inPlace) continue;
      const std::vector<PdfSharedResource*> used = row.inPlace->Uses();
      records.insert(records.end(), used.begin(), used.end());
    }
  }
  return records;
}

int PdfWriteResources(PdfResources* resources, PdfFile* file, PdfWriter* writer) {
  if (resources == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  // From here s keeps the first failure and the later steps are skipped. The header follows this
  // call because the call gets the ref by pointer and may change it.
  int s = PdfWriteBeginObject(&resources->ref, writer, file);
  if (s == kPdfOk) s = PdfWriteObjectHeader(writer, resources->ref);
  if (s == kPdfOk) s = WriteText(writer, "<<");
  // A procSet of 5 is 1 + 4 and gives "/ProcSet [ /PDF /ImageB ]"; 0 leaves the key out.
  if (s == kPdfOk && resources->procSet != 0) {
    std::string text = "/ProcSet [";
    for (const auto& [bit, name] : {std::pair{kPdfProcSetPdf, " /PDF"}, std::pair{kPdfProcSetText, " /Text"},
                                    std::pair{kPdfProcSetImageB, " /ImageB"}, std::pair{kPdfProcSetImageC, " /ImageC"},
                                    std::pair{kPdfProcSetImageI, " /ImageI"}}) {
      if (resources->procSet & bit) text += name;
    }
    text += " ]\n";
    s = PdfWriteToken(writer, text.data(), static_cast<int64_t>(text.size()), kPdfSepNone);
  }
  // The return type is spelled out as a reference: returning by value would copy the rows, which
  // their unique_ptr members forbid.
  auto table = [&](int32_t kind) -> const std::optional<std::vector<PdfResourceEntry>>& {
    return resources->tables[static_cast<size_t>(kind)];
  };
  // Joins the tables of several kinds under one key, so /Im1 from the image table and /Fm1 from
  // the form table end up in one /XObject dictionary, images first. A group without tables writes
  // nothing, and one with a table object writes only the reference.
  auto writeGroup = [&](std::string_view key, std::initializer_list<int32_t> kinds) {
    bool any = false;
    for (const int32_t k : kinds) any = any || table(k).has_value();
    if (!any || s != kPdfOk) return;
    if (const PdfObjRef* object = TableObject(*resources, key); object != nullptr) {
      s = PdfWriteRef(writer, key, object->number, static_cast<uint16_t>(object->generation));
      return;
    }
    s = WriteText(writer, key);
    if (s == kPdfOk) s = WriteText(writer, "<<");
    for (const int32_t k : kinds) {
      if (s == kPdfOk && table(k)) s = WriteRows(writer, file, *table(k));
    }
    if (s == kPdfOk) s = WriteText(writer, ">>");
  };
  writeGroup("/Font", {kPdfResFont});
  writeGroup("/XObject", {kPdfResImage, kPdfResForm, kPdfResPostScript});
  writeGroup("/ExtGState", {kPdfResExtGState});
  writeGroup("/ColorSpace", {kPdfResColorSpace});
  writeGroup("/Pattern", {kPdfResPattern});
  writeGroup("/Shading", {kPdfResShading});
  writeGroup("/Properties", {kPdfResProperties});
  for (const auto& [key, kept] : resources->otherKeys) {
    if (s == kPdfOk) s = PdfWriteKeyValue(file, writer, key, kept.value);
  }
  if (s == kPdfOk) s = WriteText(writer, ">>");
  if (s == kPdfOk) s = PdfWriteToken(writer, "endobj", 6, kPdfSepLine);
  return s;
}

}  // namespace folvex
