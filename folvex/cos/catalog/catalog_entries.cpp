// The modelled catalog entries as a whole: read from the catalog's kept
// entries, numbered, and written with the catalog by a full save.
#include <algorithm>
#include <set>
#include <utility>

#include "folvex/cos/catalog/entry_values.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

using catalog_detail::RefText;

// An empty value is answered before its data pointer, which may be null in a string_view, reaches
// the lexer.
bool IsReference(std::string_view value) {
  int32_t number = 0;
  return !value.empty() && PdfLexIsReference(value.data(), value.data() + value.size(), &number);
}

// The reference (or array of references) the catalog gives for a record;
// empty when the record is absent.
std::string RecordValue(const PdfCatalogEntries& e, std::string_view key) {
  if (key == "/ViewerPreferences" && e.viewerPrefs) return RefText(e.viewerPrefs->id);
  if (key == "/PageLabels" && e.pageLabels) return RefText(e.pageLabels->id);
  if (key == "/Metadata" && e.metadata) return RefText(e.metadata->id);
  if (key == "/MarkInfo" && e.markInfo) return RefText(e.markInfo->id);
  for (const PdfCatalogEntry& record : e.recordValues) {
    if (record.key == key) return record.value;
  }
  // This stands after recordValues, so a value held there under /OutputIntents wins over the
  // intents read; for the four keys above the record wins. Intents numbered 6 and 8 give "[ 6 0 R
  // 8 0 R ]"; an empty list gives "[ ]", which still counts as a value.
  if (key == "/OutputIntents" && e.outputIntents) {
    std::string refs = "[";
    for (const auto& intent : *e.outputIntents) refs.append(" ").append(RefText(intent->id));
    return refs + " ]";
  }
  return {};
}

constexpr std::string_view kModelledKeys[] = {"/ViewerPreferences", "/PageLabels", "/OutputIntents", "/Metadata",
                                              "/MarkInfo"};

// The save's own hooks, with the values that name our records passed
// through as they are: they already hold the output's numbers.
struct Wrapped {
  const PdfSaveHooks* inner = nullptr;
  // Addresses of value texts, not the texts: "4 0 R" may be both a record's new reference and a
  // value read from the file.
  std::set<const char*> ours;
};

// Copies a value unchanged when its text starts at an address in ours or when the caller gave no
// mapping; any other goes to the caller's hook with the caller's own context.
int MapValue(std::string_view value, std::string* out, void* context) {
  const auto* w = static_cast<const Wrapped*>(context);
  if (w->ours.count(value.data()) != 0 || w->inner == nullptr || w->inner->mapValue == nullptr) {
    out->assign(value);
    return kPdfOk;
  }
  return w->inner->mapValue(value, out, w->inner->context);
}

// inner is not tested for null, because this hook is installed only when the caller gave a
// writePage.
int WritePage(PdfPage& page, const PdfObjRef& parent, PdfFile* file, PdfWriter* writer, void* context) {
  const auto* w = static_cast<const Wrapped*>(context);
  return w->inner->writePage(page, parent, file, writer, w->inner->context);
}

}  // namespace

int PdfCatalogEntriesRead(PdfDocument* doc, PdfCatalogEntries* entries) {
  if (doc == nullptr || !doc->catalog || !doc->file || entries == nullptr) return kPdfBadArgument;
  PdfFile* file = doc->file.get();
  *entries = PdfCatalogEntries{};
  // A key given twice is modelled from the first value that reads well: a failed reader leaves the
  // pointer null, so a later entry of that key is still tried.
  for (const PdfCatalogEntry& kept : doc->catalog->kept) {
    const std::string_view key = kept.key;
    const std::string_view value = kept.value;
    const bool ref = IsReference(value);
    // A record is made only from a value read whole; any other stays kept.
    if (key == "/ViewerPreferences" && !entries->viewerPrefs) {
      auto r = std::make_unique<PdfViewerPrefs>();
      if (PdfViewerPrefsRead(r.get(), value, file) == kPdfOk) entries->viewerPrefs = std::move(r);
    } else if (key == "/PageLabels" && !entries->pageLabels) {
      auto r = std::make_unique<PdfNumTree>();
      r->kind = kPdfNumTreePageLabels;
      if (PdfNumTreeRead(r.get(), value, file) == kPdfOk) entries->pageLabels = std::move(r);
    } else if (key == "/OutputIntents" && !entries->outputIntents) {
      auto r = std::make_unique<std::vector<std::unique_ptr<PdfOutputIntent>>>();
      if (PdfOutputIntentsRead(r.get(), value, file) == kPdfOk) entries->outputIntents = std::move(r);
    } else if (key == "/Metadata" && !entries->metadata && ref) {
      auto r = std::make_unique<PdfMetadata>();
      const char* p = value.data();
      int16_t generation = 0;
      int32_t third = 0;
      PdfLexReadRef(&p, value.data() + value.size(), &r->id.number, &generation, &third);
      r->id.generation = generation;
      // Numbering overwrites id with the output's number; source keeps the one to read the stream
      // from.
      r->source = r->id;
      entries->metadata = std::move(r);  // loaded before a save
    } else if (key == "/MarkInfo" && !entries->markInfo) {
      auto r = std::make_unique<PdfMarkInfo>();
      // A referenced mark info needs its object number in the record, as numbering passes it on as
      // the old number; an inline value has none.
      if (PdfMarkInfoRead(r.get(), value, file) == kPdfOk && (!ref || r->id.number > 0)) {
        entries->markInfo = std::move(r);
      }
    }
  }
  return kPdfOk;
}

// The order is fixed: metadata, mark info, each intent followed by its profile, viewer
// preferences, the label tree, then its labels. It does not depend on the order of the catalog's
// keys.
void PdfCatalogEntriesNumberWith(PdfCatalogEntries* e, PdfAssignNumber assign, void* context) {
  if (e == nullptr || assign == nullptr) return;
  auto give = [&](PdfObjRef* ref) {
    // An inline label's ref holds -1, which is passed on as 0.
    const int32_t old = ref->number > 0 ? ref->number : 0;
    *ref = PdfObjRef{assign(old, context), 0, 0, 0};
  };
  if (e->metadata) {
    give(&e->metadata->id);
    if (e->metadata->body) e->metadata->body->id = e->metadata->id;
  }
  if (e->markInfo) give(&e->markInfo->id);
  if (e->outputIntents) {
    for (auto& intent : *e->outputIntents) {
      give(&intent->id);
      if (intent->profile) give(&intent->profile->id);
    }
  }
  if (e->viewerPrefs) give(&e->viewerPrefs->id);
  if (e->pageLabels) {
    give(&e->pageLabels->id);
    for (PdfNumTreeEntry& entry : e->pageLabels->entries) give(&entry.ref);
  }
}

// Uses an assign that ignores the old number: with *next at 4, three objects get 4, 5 and 6 and
// *next ends at 7.
void PdfCatalogEntriesNumber(PdfCatalogEntries* e, int32_t* next) {
  if (next == nullptr) return;
  PdfCatalogEntriesNumberWith(
      e, [](int32_t, void* context) { return (*static_cast<int32_t*>(context))++; }, next);
}

int PdfCatalogEntriesWriteAll(PdfWriter* writer, PdfDocument* doc, PdfFile* file, PdfCatalogEntries* entries,
                              const PdfSaveHooks* hooks) {
  if (writer == nullptr || doc == nullptr || !doc->catalog || file == nullptr || entries == nullptr) {
    return kPdfBadArgument;
  }
  // Metadata whose stream cannot be read would be a dangling reference.
  bool dropMetadata = false;
  // Loaded before the catalog is built, since the catalog is written first and a reference in it
  // could not be taken back.
  if (entries->metadata && PdfMetadataLoad(entries->metadata.get(), doc) != kPdfOk) {
    entries->metadata.reset();
    dropMetadata = true;
  }

  // The catalog names each record where the file named its entry (once,
  // should the file give the key twice); a record the program added goes
  // after the entries read.
  std::vector<PdfCatalogEntry> output;
  std::set<std::string_view> placed;
  for (const PdfCatalogEntry& kept : doc->catalog->kept) {
    // With its record gone, RecordValue gives nothing for /Metadata, so without this skip the kept
    // value would be copied below.
    if (kept.key == "/Metadata" && dropMetadata) continue;
    if (std::find(entries->droppedKeys.begin(), entries->droppedKeys.end(), kept.key) != entries->droppedKeys.end()) {
      continue;
    }
    std::string value = RecordValue(*entries, kept.key);
    if (value.empty()) {
      output.push_back(kept);
    } else if (placed.insert(kept.key).second) {
      output.push_back(PdfCatalogEntry{kept.key, std::move(value)});
    }
  }
  std::vector<std::string_view> keys(std::begin(kModelledKeys), std::end(kModelledKeys));
  for (const PdfCatalogEntry& record : entries->recordValues) keys.push_back(record.key);
  for (std::string_view key : keys) {
    std::string value = RecordValue(*entries, key);
    if (!value.empty() && placed.insert(key).second) output.push_back(PdfCatalogEntry{std::string(key), std::move(value)});
  }
  Wrapped wrapped{hooks, {}};
  // Addresses are taken only when output is complete: growing the vector can move its strings, and
  // a short string's text moves with it. The swap below exchanges the vectors' buffers, so the
  // entries stay at these addresses during the write.
  for (const PdfCatalogEntry& entry : output) {
    if (placed.count(entry.key) != 0) wrapped.ours.insert(entry.value.data());
  }

  PdfSaveHooks ownHooks;
  ownHooks.mapValue = MapValue;
  ownHooks.writePage = hooks != nullptr && hooks->writePage != nullptr ? WritePage : nullptr;
  ownHooks.context = &wrapped;
  std::swap(doc->catalog->kept, output);
  // The writer takes its entries from doc, so output stands in for kept during this call; the swap
  // back also happens after a failure.
  int s = PdfCatalogWriteAll(writer, doc, file, &ownHooks);
  std::swap(doc->catalog->kept, output);  // the document keeps what it read

  // The records get the caller's hooks, not ownHooks: their kept values, such as /PrintScaling 4 0
  // R, still use the file's numbers and need mapping.
  if (s == kPdfOk && entries->metadata) s = PdfMetadataWrite(entries->metadata.get(), file, doc, writer, hooks);
  if (s == kPdfOk && entries->markInfo) s = PdfMarkInfoWrite(entries->markInfo.get(), file, writer, hooks);
  if (s == kPdfOk && entries->outputIntents) s = PdfOutputIntentsWrite(*entries->outputIntents, file, writer, hooks);
  if (s == kPdfOk && entries->viewerPrefs) s = PdfViewerPrefsWrite(entries->viewerPrefs.get(), file, writer, hooks);
  if (s == kPdfOk && entries->pageLabels) s = PdfPageLabelsWrite(entries->pageLabels.get(), file, writer);
  return s;
}

}  // namespace folvex
