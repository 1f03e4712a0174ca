// The catalog's structure records as a whole.
#include "folvex/structure/catalog_structure.h"

#include <algorithm>

#include "folvex/cos/status.h"
#include "folvex/structure/logical_structure.h"
#include "folvex/structure/media_objects.h"
#include "folvex/structure/web_capture.h"

namespace folvex {
namespace {

// Sorts the dictionary into destinations and values to keep, so that an entry which cannot be read
// is carried on instead of lost. On a result other than kPdfOk the caller drops the record and
// /Dests stays as read.
int ReadDests(const PdfStructRead& read, std::string_view value, PdfDestsDict* dests) {
  std::string text;
  if (!PdfStructResolve(read, value, &text, &dests->source)) return 1;
  if (text.rfind("<<", 0) != 0) return kPdfBadArgument;
  PdfStructForEachEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    PdfDestValue dest;
    // A name or string reads well as a named destination but is no target in itself, so it goes to
    // other, as does an inline dictionary with /D, which PdfDestValueRead refuses.
    if (PdfDestValueRead(read, v.text, &dest) && dest.kind != kPdfDestNamed) {
      dests->entries.emplace_back(std::string(key), std::move(dest));
    } else {
      dests->other.push_back({std::string(key), std::string(v.text)});
    }
  });
  return kPdfOk;
}

int WriteDests(const PdfStructWrite& w, PdfDestsDict* dests) {
  bool skip = false;
  int s = PdfStructBeginDict(w, &dests->ref, &skip);
  if (s != kPdfOk || skip) return s;
  // Destinations come first and kept values after them, so the order can differ from the file: A,
  // B, C with B kept is written as A, C, B.
  for (const auto& [key, dest] : dests->entries) {
    if (s == kPdfOk) s = PdfDestValueWrite(w, dests->ref, key, dest);
  }
  if (s == kPdfOk) s = PdfStructWriteKept(w, dests->ref, dests->other);
  if (s == kPdfOk) s = PdfStructEndDict(w);
  return s;
}

// An /OpenAction is a destination array (inline or in an object of its
// own) or an action dictionary.
void ReadOpenAction(const PdfStructRead& read, std::string_view value, PdfCatalogStructure* records) {
  std::string text;
  int32_t number = 0;
  if (!PdfStructResolve(read, value, &text, &number)) return;
  if (!text.empty() && text[0] == '[') {
    auto dest = std::make_unique<PdfDestValue>();
    // Reads value and not the resolved text: for a reference to an array the destination stays a
    // reference, and the array is not copied into the catalog.
    if (PdfDestValueRead(read, value, dest.get())) records->openDest = std::move(dest);
    return;
  }
  auto action = std::make_unique<PdfAction>();
  if (PdfActionRead(read, value, action.get()) == kPdfOk) records->openAction = std::move(action);
}


// A name dictionary whose trees hold no value and that has no other key.
bool NamesEmpty(const PdfNames& names) {
  // Any other key counts as content, even when the trees are bare.
  if (!names.other.empty()) return false;
  for (const auto& tree : names.trees) {
    if (!tree->values.empty()) return false;
  }
  return true;
}

// A form without fields (and without an XFA form in their place).
bool FormEmpty(const PdfStructRead& read, std::string_view value) {
  std::string text;
  int32_t number = 0;
  // A form that cannot be resolved or is no dictionary is not called empty, since empty forms are
  // left out of a full save.
  if (!PdfStructResolve(read, value, &text, &number) || text.rfind("<<", 0) != 0) return false;
  if (!PdfGraphValueOf(text, "/XFA").empty()) return false;
  std::string fields(PdfGraphValueOf(text, "/Fields"));
  if (!fields.empty() && fields[0] != '[') {
    std::string loaded;
    if (!PdfStructResolve(read, fields, &loaded, &number)) return false;
    fields = std::move(loaded);
  }
  // Looks for anything besides brackets and white space: "[ ]" and a missing /Fields are empty,
  // "[7 0 R]" is not.
  return fields.find_first_not_of("[] \t\r\n\f") == std::string::npos;
}

}  // namespace

// Goes through the kept entries once and fills a member only when its reader succeeds; a failure
// leaves the member unset and does not change the result, which is still kPdfOk. For a key that
// occurs twice the first one recorded wins, as the tests on the members show.
// PdfCatalogStructureNumber, PdfCatalogStructureValues and PdfCatalogStructureWrite then work on
// what was set here.
int PdfCatalogStructureRead(PdfDocument* doc, const PdfStructRead& read, PdfCatalogStructure* records) {
  if (doc == nullptr || !doc->catalog || records == nullptr) return kPdfBadArgument;
  *records = PdfCatalogStructure{};
  for (const PdfCatalogEntry& kept : doc->catalog->kept) {
    const std::string_view key = kept.key;
    if (key == "/Outlines" && !records->outline) {
      auto outline = std::make_unique<PdfOutline>();
      if (PdfOutlineReadCatalogEntry(kept.value, outline.get()) == kPdfOk &&
          PdfOutlineLoad(read, outline.get()) == kPdfOk) {
        // Without a first item the outline counts as empty only if it is not marked truncated; a
        // truncated one remains a record.
        if (outline->first == nullptr && !outline->truncated) {
          records->empty.push_back(kept.key);
        } else {
          records->outline = std::move(outline);
        }
      }
    } else if (key == "/OpenAction" && !records->openDest && !records->openAction) {
      ReadOpenAction(read, kept.value, records);
    } else if (key == "/AA" && !records->aa) {
      auto aa = std::make_unique<PdfAdditionalActions>();
      if (PdfAARead(read, kept.value, kPdfAAOwnerCatalog, aa.get()) == kPdfOk) records->aa = std::move(aa);
    } else if (key == "/URI" && !records->uri) {
      auto uri = std::make_unique<PdfAction>();
      if (PdfActionRead(read, kept.value, uri.get()) == kPdfOk) records->uri = std::move(uri);
    } else if (key == "/Names" && !records->names) {
      auto names = std::make_unique<PdfNames>();
      if (PdfNamesRead(read, kept.value, names.get()) == kPdfOk) {
        // The record is dropped and only its key noted, so PdfCatalogStructureValues gives no
        // /Names for it.
        if (NamesEmpty(*names)) {
          records->empty.push_back(kept.key);
        } else {
          records->names = std::move(names);
        }
      }
    } else if (key == "/Dests" && !records->dests) {
      auto dests = std::make_unique<PdfDestsDict>();
      if (ReadDests(read, kept.value, dests.get()) == kPdfOk) records->dests = std::move(dests);
    } else if (key == "/StructTreeRoot" && records->structTree == nullptr) {
      records->structTree = PdfStructTreeRead(read, kept.value);
      // A root without elements; it stays a record (nothing else names it).
      if (records->structTree != nullptr && PdfGraphFind(records->structTree, "/K") == nullptr) {
        records->empty.push_back(kept.key);
      }
    } else if (key == "/Threads" && !records->threads) {
      auto threads = std::make_unique<PdfGraphList>();
      if (PdfArticleReadThreads(read, kept.value, threads.get())) records->threads = std::move(threads);
    } else if (key == "/SpiderInfo" && records->spiderInfo == nullptr) {
      records->spiderInfo = PdfWebCaptureInfoRead(read, kept.value);
    } else if (key == "/AcroForm" && FormEmpty(read, kept.value)) {
      // Tested before the branch for edited forms, so a form without fields lands here even when
      // the document has edits.
      records->empty.push_back(kept.key);
    } else if (key == "/AcroForm" && read.edits != nullptr && !read.edits->empty()) {
      // A form the document edited (a field added) is carried as edited;
      // the catalog keeps naming it.
      PdfMediaObjectRead(read, kPdfEditedField, kept.value);
    }
  }
  return kPdfOk;
}

// Must come before the values and the writing, which both use the refs set here. openDest needs no
// number because its text stands in the catalog itself. The graph's records (structTree, threads,
// spiderInfo) get none here, yet PdfCatalogStructureValues uses their refs, so they have to be
// numbered by then as well.
void PdfCatalogStructureNumber(PdfCatalogStructure* records, const PdfStructAssign& assign) {
  if (records == nullptr) return;
  PdfOutlineNumber(records->outline.get(), assign);
  PdfActionNumber(records->openAction.get(), assign);
  PdfAANumber(records->aa.get(), assign);
  PdfActionNumber(records->uri.get(), assign);
  if (records->dests) records->dests->ref = PdfObjRef{assign(records->dests->source), 0, 0, 0};
  PdfNamesNumber(records->names.get(), assign);
}

int PdfCatalogStructureValues(const PdfStructWrite& w, const PdfCatalogStructure& records,
                              std::vector<PdfCatalogEntry>* values) {
  values->clear();
  if (records.outline) values->push_back({"/Outlines", PdfStructRefText(records.outline->ref)});
  // This and the next line give the same key, but ReadOpenAction sets at most one of the two
  // records, so /OpenAction does not appear twice.
  if (records.openAction) values->push_back({"/OpenAction", PdfStructRefText(records.openAction->ref)});
  if (records.openDest) values->push_back({"/OpenAction", PdfDestValueText(w, *records.openDest)});
  if (records.aa) values->push_back({"/AA", PdfAAText(w, *records.aa)});
  if (records.uri) values->push_back({"/URI", PdfStructRefText(records.uri->ref)});
  if (records.dests) values->push_back({"/Dests", PdfStructRefText(records.dests->ref)});
  if (records.names) values->push_back({"/Names", PdfStructRefText(records.names->ref)});
  // An empty outline or name dictionary has no record, but an empty structure tree keeps its own,
  // so the list of empty keys has to be asked.
  const bool treeEmpty =
      std::find(records.empty.begin(), records.empty.end(), "/StructTreeRoot") != records.empty.end();
  if (records.structTree && !treeEmpty) {
    values->push_back({"/StructTreeRoot", PdfStructRefText(records.structTree->ref)});
  }
  if (records.threads) values->push_back({"/Threads", PdfGraphListText(w, *records.threads)});
  if (records.spiderInfo) values->push_back({"/SpiderInfo", PdfStructRefText(records.spiderInfo->ref)});
  return kPdfOk;
}

// Writes the objects that the catalog's values refer to and stops at the first failure. openDest
// is absent because its value is already complete in the catalog, and of the additional actions
// only the objects are left to write. The graph's records are not written here.
int PdfCatalogStructureWrite(const PdfStructWrite& w, PdfCatalogStructure* records) {
  if (records == nullptr) return kPdfOk;
  int s = PdfOutlineWrite(w, records->outline.get());
  if (s == kPdfOk) s = PdfActionWrite(w, records->openAction.get());
  if (s == kPdfOk) s = PdfAAWriteObjects(w, records->aa.get());
  if (s == kPdfOk) s = PdfActionWrite(w, records->uri.get());
  if (s == kPdfOk && records->dests) s = WriteDests(w, records->dests.get());
  if (s == kPdfOk) s = PdfNamesWrite(w, records->names.get());
  return s;
}

}  // namespace folvex
