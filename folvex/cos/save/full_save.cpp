// The full rewrite of a document: every page loaded, every object the
// document reaches numbered anew from 1 and written once, the file checked
// by reading it back, then put in place of the target and the document
// bound to it.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "folvex/cos/catalog/catalog_entries.h"
#include "folvex/cos/document/catalog_write.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/document/info.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/save/kept_write.h"
#include "folvex/cos/save/nested_strings.h"
#include "folvex/cos/save/renumber.h"
#include "folvex/cos/save/safe_output.h"
#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/value_strings.h"
#include "folvex/cos/file/writer.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/structure/doc_structure.h"

namespace folvex {

namespace {

// The header line and its comment of four bytes above 127, which tells
// transfer programs that the file is binary.
std::string HeaderFor(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string first = ext == ".kxr" ? "%KXR-1.3\n" : "%PDF-1.3\n";
  return first + "%\xE2\xE3\xCF\xD3\n";
}

// A dictionary naming itself a /Pages node: a node of the old tree, which
// the new file replaces by its one node.
bool IsPagesNode(std::string_view text) {
  bool pages = false;
  PdfForEachDictEntry(text, [&](std::string_view key, const PdfDictValue& value) {
    if (key != "/Type") return true;
    pages = value.text == "/Pages";
    return false;
  });
  return pages;
}

// The refs the save changes in the document itself, put back when the save fails.
struct DocNumbers {
  PdfObjRef info, catalog, root, handler;
  std::vector<PdfObjRef> pages;
  std::vector<std::string> trans, resources, mediaBoxText, cropBoxText;
};

struct PendingObject {
  const PdfPassThroughObject* object = nullptr;  // null: written as "null"
  PdfObjRef ref;
};

class FullSave {
 public:
  FullSave(PdfDocument* doc, PdfSecHandler* handler) : doc_(doc), handler_(handler) {
    // Stream data stays in the file until it is written: the save copies it
    // from there piece by piece and never holds the file whole.
    store_.SetStreamBytes(PdfStreamHolding::kLeftInFile);
  }

  int Run(const std::string& path) {
    // The data is copied from the file as it is now; a file that changes
    // meanwhile would make a copy of neither version.
    if (!doc_->file->input.StampNow(&sourceStamp_)) return kPdfSaveSourceChanged;
    int s = LoadAll();
    if (s != kPdfOk) return s;
    Snapshot();
    Number();
    ApplyNumbers();
    s = Write(path);
    if (s != kPdfOk) Restore();
    return s;
  }

 private:
  int LoadAll() {
    PdfCatalog& catalog = *doc_->catalog;
    for (size_t i = 0; i < catalog.pages.items.size(); ++i) {
      auto content = std::make_unique<PdfPageContent>();
      const int s = PdfPageLoad(doc_, static_cast<int32_t>(i), true, true, &store_, content.get());
      if (s != kPdfOk) return s;
      LetContentDataGo(content.get());
      // A transition whose record could not be read is kept as it stands.
      const PdfPage& page = *catalog.pages.items[i];
      if (!content->trans && !page.trans.empty()) {
        const int kept = PdfPassThroughRead(doc_->file.get(), page.trans, PdfObjRef{}, &transKept_.emplace_back(), kLeft);
        if (kept != kPdfOk) return kept;
      }
      // Separation info is written from its record, its pages in page order.
      if (content->separationInfo) {
        std::erase_if(content->kept, [](const auto& kept) { return kept.first == "/SeparationInfo"; });
      }
      contentOf_[catalog.pages.items[i].get()] = content.get();
      contents_.push_back(std::move(content));
    }
    // A content stream's /JBIG2Globals names a stream the save writes too.
    for (const auto& content : contents_) {
      for (PdfContentsNode& node : content->contents) {
        for (const auto& parms : ParmsOf(node)) {
          if (!parms || parms->kind != PdfFilterParms::kJbig2 || parms->jbig2Globals.number <= 0) continue;
          globalsKept_.emplace_back();
          const std::string ref = PdfFormatInt(parms->jbig2Globals.number) + " 0 R";
          const int s = PdfPassThroughRead(doc_->file.get(), ref, PdfObjRef{}, &globalsKept_.back(), kLeft);
          if (s != kPdfOk) return s;
        }
      }
    }
    std::lock_guard<std::mutex> hold(doc_->lock);
    // The entries the engine models as records; metadata that does not load
    // is left to the kept entry (its reference then reads as null).
    int s = PdfCatalogEntriesRead(doc_, &entries_);
    if (s != kPdfOk) return s;
    if (entries_.metadata && PdfMetadataLoad(entries_.metadata.get(), doc_) != kPdfOk) entries_.metadata.reset();
    // Outlines, actions, destinations and annotations, read before the kept
    // values so that the objects they own are written from the records.
    for (const auto& content : contents_) pageContents_.push_back(content.get());
    s = PdfDocStructureRead(doc_, pageContents_, &structure_);
    if (s != kPdfOk) return s;
    // An outline, name dictionary, structure tree or form that holds
    // nothing is left out of the new file.
    entries_.droppedKeys = structure_.catalog.empty;
    // Catalog values are kept with their strings decrypted already: they
    // are read as values of no object, only what they reference is decrypted.
    catalogKept_.resize(catalog.kept.size());
    for (size_t i = 0; i < catalog.kept.size(); ++i) {
      const auto& dropped = entries_.droppedKeys;
      if (std::find(dropped.begin(), dropped.end(), catalog.kept[i].key) != dropped.end()) continue;
      s = PdfPassThroughRead(doc_->file.get(), catalog.kept[i].value, PdfObjRef{}, &catalogKept_[i], kLeft);
      if (s != kPdfOk) return s;
    }
    // The trailer's other keys, with what they reference.
    trailerKept_.resize(doc_->file->trailerOther.size());
    for (size_t i = 0; i < trailerKept_.size(); ++i) {
      s = PdfPassThroughRead(doc_->file.get(), doc_->file->trailerOther[i].second, PdfObjRef{}, &trailerKept_[i],
                             kLeft);
      if (s != kPdfOk) return s;
    }
    // Info keys the engine does not model, with what they reference.
    if (doc_->info) {
      infoKept_.resize(doc_->info->kept.size());
      for (size_t i = 0; i < doc_->info->kept.size(); ++i) {
        s = PdfPassThroughRead(doc_->file.get(), doc_->info->kept[i].value, PdfObjRef{}, &infoKept_[i], kLeft);
        if (s != kPdfOk) return s;
      }
    }
    return kPdfOk;
  }

  // The data of a page's content streams is read again when the stream is
  // written and let go after it, so that a save holds one stream's data at a
  // time, not every page's.
  void LetContentDataGo(PdfPageContent* content) {
    for (PdfContentsNode& node : content->contents) {
      if (!node.stream || !node.stream->data) continue;
      contentData_[&node] = LeftData{node.ref.number, node.stream->length};
      node.stream->data.reset();
      node.stream->length = 0;
    }
  }

  // Reads the data of a content stream back for its writing: the same
  // bytes as when the page was loaded, or the file changed meanwhile.
  int TakeContentDataBack(PdfContentsNode* node) {
    const auto left = contentData_.find(node);
    if (left == contentData_.end()) return kPdfOk;
    PdfStream fresh;
    std::lock_guard<std::mutex> hold(doc_->lock);
    if (!PdfReadStreamObject(doc_->file.get(), left->second.source, &fresh) || fresh.length != left->second.length) {
      return kPdfSaveSourceChanged;
    }
    node->stream->data = std::move(fresh.data);
    node->stream->length = fresh.length;
    return kPdfOk;
  }

  void Snapshot() {
    PdfCatalog& catalog = *doc_->catalog;
    if (doc_->info) old_.info = doc_->info->id;
    old_.catalog = catalog.id;
    old_.root = catalog.pages.root;
    if (handler_ != nullptr) old_.handler = handler_->ref;
    for (const auto& page : catalog.pages.items) {
      old_.pages.push_back(page->ref);
      old_.trans.push_back(page->trans);
      old_.resources.push_back(page->resources);
      old_.mediaBoxText.push_back(page->mediaBoxText);
      old_.cropBoxText.push_back(page->cropBoxText);
    }
  }

  void Restore() {
    PdfCatalog& catalog = *doc_->catalog;
    if (doc_->info) doc_->info->id = old_.info;
    catalog.id = old_.catalog;
    catalog.pages.root = old_.root;
    if (handler_ != nullptr) handler_->ref = old_.handler;
    for (size_t i = 0; i < catalog.pages.items.size(); ++i) {
      catalog.pages.items[i]->ref = old_.pages[i];
      catalog.pages.items[i]->trans = old_.trans[i];
      catalog.pages.items[i]->resources = old_.resources[i];
      catalog.pages.items[i]->mediaBoxText = old_.mediaBoxText[i];
      catalog.pages.items[i]->cropBoxText = old_.cropBoxText[i];
    }
  }

  // The parameter entries of a content stream (none when it did not load).
  static std::span<std::unique_ptr<PdfFilterParms>> ParmsOf(PdfContentsNode& node) {
    if (!node.stream) return {};
    return node.stream->parameters;
  }

  // Objects the engine models come first, so that a kept value reaching one
  // of them (an annotation's /P, an outline's destination) refers to the
  // object written, never to a second copy.
  void Number() {
    PdfCatalog& catalog = *doc_->catalog;
    if (doc_->info) numbers_.info = map_.Assign(doc_->info->id.number);
    numbers_.catalog = AssignOwn(catalog.id.number);
    numbers_.root = AssignOwn(catalog.pages.root.number);
    for (const auto& page : catalog.pages.items) numbers_.pages.push_back(AssignOwn(page->ref.number));
    for (const auto& content : contents_) {
      if (content->resources) content->resources->ref = MapKeepingState(content->resources->ref);
      for (PdfContentsNode& node : content->contents) node.ref = MapKeepingState(node.ref);
      // Each page's transition is an object of its own, written from its record.
      if (content->trans) content->trans->ref = map_.Assign(0);
    }
    PdfCatalogEntriesNumberWith(
        &entries_, [](int32_t old, void* self) { return static_cast<FullSave*>(self)->map_.Assign(old).number; }, this);
    // A structure record naming an object numbered already (a page, the
    // catalog, or one record reached twice) is written as an object of its
    // own: one number is never written twice.
    PdfDocStructureNumber(&structure_, [this](int32_t old) { return AssignOwn(old).number; });
    for (const auto& content : contents_) {
      if (content->resources) {
        for (PdfSharedResource* shared : PdfResourcesSharedRecords(*content->resources)) NumberShared(shared);
        NumberTables(content->resources.get());
        for (auto& [key, kept] : content->resources->otherKeys) NumberKept(kept);
      }
      for (auto& [key, kept] : content->kept) NumberKept(kept);
      if (PdfSeparationInfo* separation = content->separationInfo.get(); separation != nullptr) {
        separation->ref = map_.Assign(0);
        if (separation->colorSpace) NumberKept(*separation->colorSpace);
      }
      for (const PdfContentsNode& node : content->contents) {
        for (auto& [key, kept] : node.kept) NumberKept(kept);
      }
    }
    // What the values given in place in the resource tables reach, copied
    // once by the store for every page that names it.
    NumberKept(store_.reached());
    for (PdfPassThrough& kept : catalogKept_) NumberKept(kept);
    for (PdfPassThrough& kept : infoKept_) NumberKept(kept);
    for (PdfPassThrough& kept : trailerKept_) NumberKept(kept);
    for (PdfPassThrough& kept : globalsKept_) NumberKept(kept);
    for (PdfPassThrough& kept : transKept_) NumberKept(kept);
    if (handler_ != nullptr) numbers_.handler = map_.Assign(0);
    // A page's old /Parent is a node of the old tree, which the one new node
    // replaces; only what nothing else took is one (a damaged /Parent may
    // name the page itself, another page or a content stream).
    for (const auto& page : catalog.pages.items) {
      if (page->parentNumber > 0 && map_.Find(page->parentNumber) == nullptr) {
        map_.Alias(page->parentNumber, numbers_.root);
      }
    }
  }

  // A number of its own for an object the save writes itself: an old number
  // another of them already took (the catalog listed as a page, /Info naming
  // the page tree, a page listed twice) gets a new one, so that no number is
  // written twice and no page is lost.
  PdfObjRef AssignOwn(int32_t oldNumber) {
    return map_.Assign(map_.Find(oldNumber) != nullptr ? 0 : oldNumber);
  }

  // A shared resource and every one it uses in turn, each once: a record
  // numbers its own objects; a pass-through its copy (a resource that could
  // not be read keeps its name bound, to null).
  void NumberShared(PdfSharedResource* first) {
    std::vector<PdfSharedResource*> work{first};
    while (!work.empty()) {
      PdfSharedResource* shared = work.back();
      work.pop_back();
      if (!sharedSeen_.insert(shared).second) continue;
      if (shared->record) {
        recordOrder_.push_back(shared->record.get());
        shared->record->Number(&map_);
        if (const PdfPassThrough* kept = shared->record->Kept(); kept != nullptr) NumberKept(*kept);
        for (PdfSharedResource* used : shared->record->Uses()) work.push_back(used);
        continue;
      }
      NumberKept(shared->data);
      if (map_.Find(shared->ref.number) == nullptr) {
        pending_.push_back(PendingObject{nullptr, map_.Assign(shared->ref.number)});
      }
    }
  }

  // The tables a page's resources name as objects of their own, each
  // written once as it is in the file: what its rows name is numbered with
  // the rows. A table whose number the save gave to something else (the
  // file named a page as a table) is written out in the resources instead.
  void NumberTables(PdfResources* resources) {
    std::erase_if(resources->tableObjects, [this](const std::pair<std::string, PdfObjRef>& table) {
      const int32_t old = table.second.number;
      if (map_.Find(old) != nullptr) return passedThrough_.count(old) == 0;
      PdfPassThroughObject& object = tablesKept_.emplace_back();
      if (!PdfPassThroughReadObject(doc_->file.get(), old, &object, kLeft) || object.isStream ||
          IsPagesNode(object.text)) {
        tablesKept_.pop_back();
        return true;
      }
      pending_.push_back(PendingObject{&object, map_.Assign(old)});
      passedThrough_.insert(old);
      return false;
    });
  }

  PdfObjRef MapKeepingState(const PdfObjRef& old) {
    PdfObjRef ref = map_.Assign(old.number);
    ref.state = old.state;
    return ref;
  }

  void NumberKept(const PdfPassThrough& kept) {
    for (const PdfPassThroughObject& object : kept.objects) {
      if (map_.Find(object.ref.number) != nullptr) continue;
      if (IsPagesNode(object.text)) {
        map_.Alias(object.ref.number, numbers_.root);
        continue;
      }
      pending_.push_back(PendingObject{&object, map_.Assign(object.ref.number)});
      passedThrough_.insert(object.ref.number);
    }
  }

  std::string Remap(std::string_view text) const {
    std::string out;
    PdfRemapReferences(text, map_, &out);
    return out;
  }

  void ApplyNumbers() {
    PdfCatalog& catalog = *doc_->catalog;
    if (doc_->info) doc_->info->id = numbers_.info;
    catalog.id = numbers_.catalog;
    catalog.pages.root = numbers_.root;
    if (handler_ != nullptr) handler_->ref = numbers_.handler;
    for (size_t i = 0; i < catalog.pages.items.size(); ++i) {
      PdfPage& page = *catalog.pages.items[i];
      page.ref = numbers_.pages[i];
      // Values the page inherited are read again from these texts.
      const PdfPageContent* content = contentOf_[&page];
      page.trans = content != nullptr && content->trans ? RefText(content->trans->ref) : Remap(page.trans);
      page.mediaBoxText = Remap(page.mediaBoxText);
      page.cropBoxText = Remap(page.cropBoxText);
      // The resources are those the page is written with: their dictionary
      // under the number this save gave it. The text as read may name
      // objects the new file does not hold (a /Font table of its own object
      // is written into the resources, an object-stream member has no
      // number of its own), which would leave the page without fonts.
      page.resources.clear();
      if (content != nullptr && content->resources) page.resources = RefText(content->resources->ref);
    }
    for (const auto& content : contents_) {
      for (auto& [key, kept] : content->kept) kept.value = Remap(kept.value);
      if (PdfSeparationInfo* separation = content->separationInfo.get(); separation != nullptr) {
        if (separation->colorSpace) separation->colorSpace->value = Remap(separation->colorSpace->value);
        PdfPassThrough named;
        named.value = RefText(separation->ref);
        content->kept.emplace_back("/SeparationInfo", std::move(named));
      }
      for (PdfContentsNode& node : content->contents) {
        for (auto& [key, kept] : node.kept) kept.value = Remap(kept.value);
        for (auto& parms : ParmsOf(node)) {
          if (!parms || parms->jbig2Globals.number <= 0) continue;
          const PdfObjRef* to = map_.Find(parms->jbig2Globals.number);
          parms->jbig2Globals = to != nullptr ? *to : PdfObjRef{};
        }
      }
      if (!content->resources) continue;
      for (PdfSharedResource* shared : PdfResourcesSharedRecords(*content->resources)) {
        if (const PdfObjRef* to = map_.Find(shared->ref.number); to != nullptr && !remappedShared_.count(shared)) {
          shared->ref = *to;
          remappedShared_.insert(shared);
        }
      }
      for (auto& table : content->resources->tables) {
        if (!table) continue;
        for (PdfResourceEntry& row : *table) {
          if (row.inlineValue) row.inlineValue->value = Remap(row.inlineValue->value);
        }
      }
      for (auto& [key, kept] : content->resources->otherKeys) kept.value = Remap(kept.value);
      for (auto& [key, table] : content->resources->tableObjects) table = *map_.Find(table.number);
    }
  }

  static std::string RefText(const PdfObjRef& ref) {
    return PdfFormatInt(ref.number) + " " + PdfFormatInt(static_cast<uint16_t>(ref.generation)) + " R";
  }

  static int MapValue(std::string_view value, std::string* out, void* context) {
    PdfRemapReferences(value, static_cast<FullSave*>(context)->map_, out);
    return kPdfOk;
  }

  int EncryptNested(std::string* value, const PdfObjRef& owner) {
    return PdfEncryptNestedStrings(&out_, owner, value);
  }

  static int WritePage(PdfPage& page, const PdfObjRef& parent, PdfFile* file, PdfWriter* writer, void* context) {
    auto* self = static_cast<FullSave*>(context);
    PdfPageContent* content = self->contentOf_[&page];
    int s = kPdfOk;
    if (content != nullptr) {
      for (auto& [key, kept] : content->kept) {
        if (s == kPdfOk) s = self->EncryptNested(&kept.value, page.ref);
      }
    }
    if (s == kPdfOk) s = PdfPageWrite(page, content, &parent, file, writer);
    if (s != kPdfOk || content == nullptr) return s;
    if (content->resources && self->written_.insert(content->resources->ref.number).second) {
      s = PdfWriteResourcesEncrypted(content->resources.get(), &self->out_, writer);
    }
    for (PdfContentsNode& node : content->contents) {
      if (s != kPdfOk) break;
      if (!self->written_.insert(node.ref.number).second) continue;
      s = self->TakeContentDataBack(&node);
      if (s == kPdfOk) s = PdfContentsNodeWrite(&node, file, writer);
      if (node.stream) {
        node.stream->data.reset();
        node.stream->length = 0;
      }
    }
    if (s == kPdfOk && content->trans) s = PdfWriteTransition(content->trans.get(), file, writer);
    if (s == kPdfOk && content->separationInfo) {
      s = PdfWriteSeparationInfo(content->separationInfo.get(), &self->doc_->catalog->pages, file, writer);
    }
    return s;
  }

  int WritePending(const PendingObject& pending, PdfWriter* writer) {
    if (pending.object == nullptr) return PdfWriteNullObject(pending.ref, &out_, writer);
    return PdfWriteKeptObject(*pending.object, pending.ref, map_, &out_, writer);
  }

  int WriteBody(PdfWriter* writer) {
    PdfSaveHooks hooks;
    hooks.mapValue = MapValue;
    hooks.writePage = WritePage;
    hooks.context = this;
    int s = PdfWriteRaw(writer, header_);
    if (s == kPdfOk && doc_->info) {
      out_.infoNumber = doc_->info->id.number;
      out_.infoGeneration = static_cast<uint16_t>(doc_->info->id.generation);
      s = PdfWriteBeginObject(&doc_->info->id, writer, &out_);
      if (s == kPdfOk) s = PdfWriteObjectHeader(writer, doc_->info->id);
      if (s == kPdfOk) s = PdfWriteInfoEntries(writer, doc_->info.get(), &out_, &hooks);
      if (s == kPdfOk) s = PdfWriteToken(writer, "endobj", 6, kPdfSepLine);
    }
    if (s == kPdfOk && handler_ != nullptr) s = PdfWriteEncryptDict(writer, &out_, handler_);
    PdfStructWrite records;
    records.out = &out_;
    records.writer = writer;
    records.pages = &doc_->catalog->pages;
    records.mapValue = [this](std::string_view value) { return Remap(value); };
    records.encryptNested = [this](const PdfObjRef& owner, std::string* value) { return EncryptNested(value, owner); };
    records.written = &written_;
    if (s == kPdfOk) s = PdfDocStructureValues(records, &structure_, pageContents_, &entries_.recordValues);
    if (s == kPdfOk) s = PdfCatalogEntriesWriteAll(writer, doc_, &out_, &entries_, &hooks);
    if (s == kPdfOk) s = PdfDocStructureWrite(records, &structure_);
    for (const PendingObject& pending : pending_) {
      if (s != kPdfOk) break;
      if (written_.insert(pending.ref.number).second) s = WritePending(pending, writer);
    }
    for (const PdfResourceRecord* record : recordOrder_) {
      if (s == kPdfOk) s = record->Write(writer, &out_, map_, &written_);
    }
    // Objects begun, a number begun twice counted twice (the table keeps
    // only the first of them).
    const int32_t begun = out_.size;
    out_.trailerOther.clear();
    for (const auto& [key, value] : doc_->file->trailerOther) out_.trailerOther.emplace_back(key, Remap(value));
    if (s == kPdfOk) s = AddFileId();
    int32_t missing = 0;
    if (s == kPdfOk) s = PdfWriteXrefAndTrailer(doc_, &out_, writer, &missing);
    // Every number given must be an object written: a gap would leave a
    // reference pointing at nothing.
    if (s == kPdfOk && (missing != 0 || out_.size != map_.Count())) s = kPdfSaveObjectNotWritten;
    if (s == kPdfOk && begun != map_.Count()) s = kPdfSaveNumberWrittenTwice;
    if (s == kPdfOk) s = PdfWriterClose(writer);
    return s;
  }

  // A file read without an identifier gets one, so that programs that tell
  // files and their versions apart by it can. An encrypted output has its
  // own already: its key is made from it. The identifier is made from what
  // is saved (the size of the file read, the Info values), not from the
  // time or the name written under: a save goes to a temporary name that
  // is renamed over the target, and saving the same document must give the
  // same bytes, run after run.
  int AddFileId() {
    if (handler_ != nullptr || doc_->file->id[0].length > 0) return kPdfOk;
    const std::string source = "size " + PdfFormatInt(doc_->file->input.fileSize()) + " ";
    std::pair<std::string, std::string> id;
    const int s = PdfMakeFileId(doc_->file.get(), std::string(), doc_->info.get(), source, &id);
    if (s == kPdfOk) out_.trailerOther.emplace_back("/ID", "[" + id.first + id.second + "]");
    return s;
  }

  // Reads the written file back as a file layer: what the document will
  // work on, and the proof that the file is whole before it replaces anything.
  int Reopen(const std::string& path, std::unique_ptr<PdfFile>* out) {
    auto file = std::make_unique<PdfFile>();
    int s = file->input.Open(path);
    int64_t header = 0;
    int64_t startxref = 0;
    if (s == kPdfOk) s = PdfFileCheckHeader(file->input, &header, &file->version);
    if (s == kPdfOk) s = PdfFileFindStartXref(file->input, &startxref);
    if (s == kPdfOk) s = PdfXrefInit(file.get(), startxref, header);
    if (s == kPdfOk) s = PdfXrefReadChain(file.get());
    if (s != kPdfOk) return s;
    file->encrypt.clear();
    file->document = doc_;
    if (out_.encryptOutput != 0) PdfSecInstallReadHooks(file.get(), handler_);
    s = CheckPages(file.get());
    if (s != kPdfOk) return s;
    *out = std::move(file);
    return kPdfOk;
  }

  // The written page tree lists every page the document lists.
  int CheckPages(PdfFile* file) {
    const PdfPageList& pages = doc_->catalog->pages;
    PdfPageList written;
    const int s = PdfPageTreeRead(file, pages.root.number, pages.root.generation, &written);
    for (const auto& page : written.items) PdfXrefClearLoaded(file, page->ref.number);
    if (s != kPdfOk) return s;
    return written.items.size() == pages.items.size() && !written.truncated ? kPdfOk : kPdfSavePagesLost;
  }

  void Bind(std::unique_ptr<PdfFile> file, const std::string& path) {
    std::lock_guard<std::mutex> hold(doc_->lock);
    PdfCatalog& catalog = *doc_->catalog;
    for (const auto& page : catalog.pages.items) {
      std::string text;
      if (PdfLoadObjectText(file.get(), page->ref.number, PdfStrings::kAsStored, &text) == kPdfOk) {
        page->dictText = std::move(text);
        page->parentNumber = catalog.pages.root.number;
      }
      PdfXrefSetLoaded(file.get(), page->ref.number, page.get(), kPdfLoadOther);
      page->ref.state &= static_cast<uint8_t>(~0x01);
    }
    std::string text;
    if (PdfLoadObjectText(file.get(), catalog.id.number, PdfStrings::kAsStored, &text) == kPdfOk) {
      catalog.dictText = std::move(text);
    }
    catalog.id.state &= static_cast<uint8_t>(~0x01);
    // The values kept as read name objects by their old numbers: from now
    // on they are read from, and written again into, the new file.
    for (PdfCatalogEntry& entry : catalog.kept) entry.value = Remap(entry.value);
    if (doc_->info) {
      for (PdfCatalogEntry& entry : doc_->info->kept) entry.value = Remap(entry.value);
    }
    doc_->pageTreeDirty.clear();
    doc_->edits.clear();  // written under the new file's numbers
    doc_->file = std::move(file);
    doc_->path = path;
    doc_->fileGeneration.fetch_add(1);
    // Security set up since the file was read is now how the file is read.
    if (doc_->security && handler_ != nullptr && doc_->security->secChanged.get() == handler_) {
      doc_->security->secRead = std::move(doc_->security->secChanged);
    }
  }

  int Write(const std::string& path) {
    path_ = path;
    header_ = HeaderFor(path);
    if (handler_ != nullptr) PdfSecInstallWriteHooks(&out_, handler_);
    PdfSafeOutput output;
    PdfWriter writer;
    int s = output.Open(path, &writer);
    if (s == kPdfOk) s = WriteBody(&writer);
    std::unique_ptr<PdfFile> reread;
    if (s == kPdfOk) s = Reopen(output.tempPath(), &reread);
    PdfInput::Stamp now;
    if (s == kPdfOk && (!doc_->file->input.StampNow(&now) || now != sourceStamp_)) s = kPdfSaveSourceChanged;
    if (s == kPdfOk) s = output.Commit();
    if (s == kPdfOk) Bind(std::move(reread), path);
    return s;
  }

  static constexpr PdfStreamHolding kLeft = PdfStreamHolding::kLeftInFile;

  PdfDocument* doc_;
  PdfSecHandler* handler_;  // the handler the output is encrypted with, or null
  PdfInput::Stamp sourceStamp_;
  PdfFile out_;
  std::string header_;
  std::string path_;
  PdfRenumberMap map_;
  PdfResourceStore store_;
  std::vector<std::unique_ptr<PdfPageContent>> contents_;
  std::unordered_map<const PdfPage*, PdfPageContent*> contentOf_;
  // Content streams whose data was let go after loading: the object it is
  // read back from and its length then.
  struct LeftData {
    int32_t source = 0;
    int32_t length = 0;
  };
  std::unordered_map<const PdfContentsNode*, LeftData> contentData_;
  PdfCatalogEntries entries_;
  std::vector<PdfPageContent*> pageContents_;
  PdfDocStructure structure_;
  std::vector<PdfPassThrough> catalogKept_;
  std::vector<PdfPassThrough> infoKept_;
  std::vector<PdfPassThrough> trailerKept_;
  std::deque<PdfPassThrough> transKept_;  // pending objects point into these too
  std::deque<PdfPassThrough> globalsKept_;  // pending objects point into these: a deque keeps them in place
  std::deque<PdfPassThroughObject> tablesKept_;  // the same for the resource tables of their own
  // Old numbers numbered as copies of what the file holds under them.
  std::unordered_set<int32_t> passedThrough_;
  std::vector<PendingObject> pending_;
  std::unordered_set<int32_t> written_;
  std::unordered_set<const PdfSharedResource*> remappedShared_;
  // Shared resources numbered, and those read into their kinds' records in
  // numbering order.
  std::unordered_set<const PdfSharedResource*> sharedSeen_;
  std::vector<const PdfResourceRecord*> recordOrder_;
  DocNumbers old_;
  DocNumbers numbers_;
};

}  // namespace

int PdfDocWriteFile(PdfDocument* doc, const std::string& path, bool collectGarbage) {
  (void)collectGarbage;  // only what the document reaches is ever written
  if (doc == nullptr || !doc->catalog || !doc->file) return kPdfBadArgument;
  if (path.empty()) return kPdfSaveNullPath;
  // The pages the open could not list would not be written.
  if (doc->catalog->pages.truncated || doc->catalog->pages.damaged) return kPdfSavePagesLost;
  // Without encryptOnSave the file is written in the clear; the document
  // keeps its handler either way.
  PdfSecHandler* handler = nullptr;
  if (doc->security && doc->security->encryptOnSave != 0) handler = doc->security->secActive;
  FullSave save(doc, handler);
  return save.Run(path);
}

int PdfDocSave(PdfDocument* doc, const std::string& path, int32_t flags) {
  if (doc == nullptr || !doc->catalog) return kPdfSaveNoCatalog;
  const bool collectGarbage = (flags & (kPdfSaveFull | kPdfSaveCollectGarbage)) != 0;
  if (flags == kPdfSaveIncremental) return PdfDocSaveIncremental(doc, path);
  return PdfDocWriteFile(doc, path, collectGarbage);
}

}  // namespace folvex
