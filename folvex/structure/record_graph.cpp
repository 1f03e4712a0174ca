// Reading, numbering and writing records that name records.
#include "folvex/structure/record_graph.h"

#include <cstring>
#include <deque>
#include <new>

#include "folvex/cos/file/xref.h"
#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/structure/structure_limits.h"

namespace folvex {
namespace {

// Turns objects that refer to each other into a graph of records, then numbers that graph and
// writes it back. Resolve and ReadList turn a value into records through Load and Make, which
// queue each new record's text. Drain then works through the queue, and reading one record's
// entries may queue more. The entry points share one PdfRecordGraph, whose source-number map makes
// repeated references meet in the same record. PdfGraphNumber has to run before PdfGraphWrite,
// because references are written from the numbers it assigns.
bool IsDict(std::string_view t) { return t.rfind("<<", 0) == 0; }
bool IsArray(std::string_view t) { return !t.empty() && t[0] == '['; }

// An exact key wins over "*" wherever the two stand in the table, so the wildcard is only
// remembered until the loop ends. Null means the key is not linked and its value is kept as text.
// The result points into the schema's table.
const PdfRecordLink* LinkOf(const PdfRecordKind& kind, std::string_view key) {
  const PdfRecordLink* any = nullptr;
  for (const PdfRecordLink& link : kind.links) {
    if (link.key == key) return &link;
    if (link.key == "*") any = &link;
  }
  return any;
}

// An object as loaded for a record: its text and, for a stream, its bytes.
struct Loaded {
  std::string text;
  bool isStream = false;
  std::vector<uint8_t> data;
};

// One reading: the records made wait in a queue for their entries to be read.
class Reader {
 public:
  Reader(const PdfStructRead& read, PdfRecordGraph* graph) : read_(read), graph_(graph) {}

  // The record value names as kind, made (and queued) when it is new.
  PdfGraphRecord* Resolve(const PdfRecordSchema& schema, int32_t kind, std::string_view value, bool refOnly) {
    int32_t number = 0;
    const bool ref = PdfLexIsReference(value.data(), value.data() + value.size(), &number);
    if (ref) {
      // A number already registered gives back its record whatever kind or schema is asked for
      // now. Callers that depend on the schema have to check it themselves, as PdfGraphAdopt does.
      if (auto found = graph_->bySource.find(number); found != graph_->bySource.end()) return found->second;
      Loaded loaded;
      if (!Load(number, &loaded)) return nullptr;
      return Make(schema, kind, number, std::move(loaded));
    }
    // A value given in place has no number to register, so the same text met twice makes two
    // records, each with source 0.
    if (refOnly || !(IsDict(value) || IsArray(value))) return nullptr;
    return Make(schema, kind, 0, Loaded{std::string(value), false, {}});
  }

  // The elements of an array value (in place, or an array object of its
  // own whose elements are taken in place), each a record of kind where it
  // can be; one record when the value is no array. False when there is
  // neither, or the array is longer than the bound (it then stays as read).
  bool ReadList(const PdfRecordSchema& schema, const PdfRecordLink& link, std::string_view value, PdfGraphList* list) {
    list->items.clear();
    std::string text(value);
    int32_t number = 0;
    PdfGraphRecord* record = nullptr;
    // An object that is already a record is not loaded again: its reference is not array text, so
    // it falls through to Resolve below, which finds it by number.
    if (PdfLexIsReference(value.data(), value.data() + value.size(), &number) &&
        graph_->bySource.count(number) == 0) {
      Loaded loaded;
      if (!Load(number, &loaded)) return false;
      if (IsArray(loaded.text)) {
        // Only the array's elements are taken over. The array object's own number is not
        // registered, and the list is written in its owner's place.
        text = std::move(loaded.text);
      } else if (link.form != PdfLinkForm::kOddItems) {
        // The object is loaded already, so it goes straight to Make; calling Resolve would load it
        // a second time.
        record = Make(schema, link.kind, number, std::move(loaded));
        if (record == nullptr) return false;
      }
    }
    if (!IsArray(text)) {
      // A pair list has no single-record form, so anything but an array is refused and the caller
      // keeps the value as read.
      if (link.form == PdfLinkForm::kOddItems) return false;
      if (record == nullptr) record = Resolve(schema, link.kind, value, link.refOnly);
      if (record == nullptr) return false;
      list->isArray = false;
      list->items.push_back(PdfGraphItem{record, {}});
      return true;
    }
    list->isArray = true;
    size_t index = 0;
    bool whole = true;
    // One element more than the bound is asked for, so that an array of exactly the bound passes
    // while a longer one is noticed and refused rather than cut short.
    PdfForEachArrayItem(text, limits::kMaxGraphArrayItems + 1, [&](const PdfDictValue& element) {
      if (index++ >= limits::kMaxGraphArrayItems) {
        whole = false;
        return false;
      }
      // The index was already raised above, so it counts from 1 here. In [0 21 0 R 1 14 0 R] the
      // elements get 1, 2, 3 and 4, and the even ones, 21 0 R and 14 0 R, are resolved while the
      // keys 0 and 1 stay as text.
      const bool linked = link.form != PdfLinkForm::kOddItems || index % 2 == 0;
      PdfGraphRecord* record = linked ? Resolve(schema, link.kind, element.text, link.refOnly) : nullptr;
      list->items.push_back(PdfGraphItem{record, record != nullptr ? std::string() : std::string(element.text)});
      return true;
    });
    if (!whole) list->items.clear();
    return whole;
  }

  // Reads the entries of every record queued, and of those they name.
  void Drain() {
    while (!queue_.empty()) {
      // The pair is moved out before it is popped, because ReadEntries appends to this same queue
      // and works on views into the text, which must stay alive until it returns.
      auto [record, text] = std::move(queue_.front());
      queue_.pop_front();
      ReadEntries(record, text);
    }
  }

 private:
  bool Load(int32_t number, Loaded* out) {
    // Checked before the object is read, so a full graph costs no more file reads. Make checks
    // again because values given in place do not come through here.
    if (graph_->records.size() >= limits::kMaxGraphRecords) return false;
    // An edited object takes precedence over the one in the file, so the graph reflects changes
    // made since the file was opened.
    if (read_.edits != nullptr) {
      if (const auto edit = read_.edits->find(number); edit != read_.edits->end()) {
        *out = Loaded{edit->second.text, edit->second.isStream, edit->second.data};
        return true;
      }
    }
    PdfPassThroughObject object;
    if (!PdfPassThroughReadObject(read_.file, number, &object)) return false;
    out->text = std::move(object.text);
    out->isStream = object.isStream;
    out->data = std::move(object.streamData);
    return true;
  }

  // Checks the value against its kind and, if it fits, adds a record with no entries yet and
  // queues its text. On refusal nothing is registered, so the same object can still be read later
  // as another kind.
  PdfGraphRecord* Make(const PdfRecordSchema& schema, int32_t kind, int32_t number, Loaded loaded) {
    if (graph_->records.size() >= limits::kMaxGraphRecords || kind < 0 ||
        static_cast<size_t>(kind) >= schema.kinds.size()) {
      return nullptr;
    }
    const PdfRecordKind& asked = schema.kinds[static_cast<size_t>(kind)];
    // The classifier may pick another kind than the one asked for, and the shape check below uses
    // that final kind. A negative or out-of-range answer refuses the value.
    const int32_t actual = asked.classify != nullptr ? asked.classify(loaded.text) : kind;
    if (actual < 0 || static_cast<size_t>(actual) >= schema.kinds.size()) return nullptr;
    const PdfRecordKind& is = schema.kinds[static_cast<size_t>(actual)];
    if (is.isArray ? !IsArray(loaded.text) : !IsDict(loaded.text)) return nullptr;
    auto record = std::make_unique<PdfGraphRecord>();
    record->source = number;
    // Only the address is stored, and it is used again when the entries are read, so a schema must
    // outlive every graph read with it.
    record->schema = &schema;
    record->kind = actual;
    record->isArray = is.isArray;
    record->isStream = loaded.isStream;
    record->streamData = std::move(loaded.data);
    PdfGraphRecord* made = record.get();
    graph_->records.push_back(std::move(record));
    // Registered before what it names is read: a loop back to it ends here.
    if (number > 0) graph_->bySource.emplace(number, made);
    // The entries wait for Drain instead of being read here, so a long chain of records lengthens
    // the queue and not the call stack.
    queue_.emplace_back(made, std::move(loaded.text));
    return made;
  }

  void ReadEntries(PdfGraphRecord* record, std::string_view text) {
    const PdfRecordSchema& schema = *record->schema;
    const PdfRecordKind& kind = schema.kinds[static_cast<size_t>(record->kind)];
    // Stores a value in the unlinked form: one item with no record, its text in kept. Writing
    // relies on that item being there.
    auto keep = [&](std::string_view key, std::string_view value) {
      PdfGraphEntry entry;
      entry.key.assign(key);
      entry.list.items.push_back(PdfGraphItem{nullptr, std::string(value)});
      record->entries.push_back(std::move(entry));
    };
    if (record->isArray) {
      const PdfRecordLink* link = LinkOf(kind, "");
      PdfGraphEntry entry;
      // The array's own text is passed as the value, so its elements are resolved one by one. If
      // no link covers them or the list is refused, the whole array is kept as a single text.
      entry.linked = link != nullptr && ReadList(schema, *link, text, &entry.list);
      if (entry.linked) {
        record->entries.push_back(std::move(entry));
      } else {
        keep("", text);
      }
      return;
    }
    PdfStructForEachEntry(text, [&](std::string_view key, const PdfDictValue& v) {
      // A stream's length is that of the bytes written.
      if (record->isStream && key == "/Length") return;
      const PdfRecordLink* link = LinkOf(kind, key);
      if (link == nullptr) return keep(key, v.text);
      PdfGraphEntry entry;
      entry.key.assign(key);
      if (link->form == PdfLinkForm::kOne) {
        PdfGraphRecord* linked = Resolve(schema, link->kind, v.text, link->refOnly);
        entry.linked = linked != nullptr;
        if (entry.linked) entry.list.items.push_back(PdfGraphItem{linked, {}});
      } else {
        entry.linked = ReadList(schema, *link, v.text, &entry.list);
      }
      // A link that could not be followed falls back to the text as read, so the key is not lost.
      if (!entry.linked) return keep(key, v.text);
      record->entries.push_back(std::move(entry));
    });
  }

  const PdfStructRead& read_;
  PdfRecordGraph* graph_;
  // First in, first out: each record made, paired with the text its entries are still to be read
  // from.
  std::deque<std::pair<PdfGraphRecord*, std::string>> queue_;
};

// Finishes a stream object whose dictionary is still open: adds /Length, closes the dictionary,
// then writes the data and the end of the object.
int WriteStreamData(const PdfStructWrite& w, const std::vector<uint8_t>& plain) {
  PdfStream data;
  data.length = static_cast<int32_t>(std::min<size_t>(plain.size(), INT32_MAX));
  if (!plain.empty()) {
    data.data.reset(new (std::nothrow) uint8_t[plain.size()]);
    if (!data.data) return 1;
    // Encryption works on this copy, so the record's own bytes stay in the clear.
    std::memcpy(data.data.get(), plain.data(), plain.size());
    if (w.out->encryptOutput != 0 && w.out->encryptStream != nullptr) {
      const int s = w.out->encryptStream(w.out, &data);
      if (s != kPdfOk) return s;
    }
  }
  // Taken after encryption, which may change the length; /Length has to match the bytes that
  // follow.
  const size_t length = data.data ? static_cast<size_t>(std::max<int32_t>(data.length, 0)) : 0;
  int s = PdfWriteKeyText(w.writer, "/Length", PdfFormatInt(static_cast<int64_t>(length)));
  if (s == kPdfOk) s = PdfWriteRaw(w.writer, ">>\nstream\n");
  if (s == kPdfOk && length > 0) s = PdfWriterWriteData(w.writer, data.data.get(), length);
  if (s == kPdfOk) s = PdfWriteRaw(w.writer, "\nendstream\nendobj\n");
  return s;
}

int WriteRecord(const PdfStructWrite& w, PdfGraphRecord* record) {
  if (record->isArray) {
    // An object number already in the written set is skipped and counts as success, so no object
    // is written twice.
    if (w.written != nullptr && !w.written->insert(record->ref.number).second) return kPdfOk;
    int s = PdfWriteBeginObject(&record->ref, w.writer, w.out);
    if (s == kPdfOk) s = PdfWriteObjectHeader(w.writer, record->ref);
    std::string text = record->entries.empty() ? std::string("[]") : PdfGraphListText(w, record->entries[0].list);
    if (s == kPdfOk && !record->entries.empty() && !record->entries[0].linked) {
      text = PdfStructMapped(w, record->entries[0].list.items[0].kept);
    }
    // The text is built in the clear first and its strings are then encrypted for this record's
    // number, the object they are stored in.
    if (s == kPdfOk && w.encryptNested) s = w.encryptNested(record->ref, &text);
    if (s == kPdfOk) s = PdfWriteRaw(w.writer, text + "\nendobj\n");
    return s;
  }
  bool skip = false;
  int s = PdfStructBeginDict(w, &record->ref, &skip);
  if (s != kPdfOk || skip) return s;
  for (const PdfGraphEntry& entry : record->entries) {
    if (s != kPdfOk) break;
    const PdfGraphList& list = entry.list;
    // Tested first, so that a value marked this way goes out without the reference mapping or
    // encryption the other branches apply.
    if (entry.asStored && !list.items.empty()) {
      s = PdfWriteKeyText(w.writer, entry.key, list.items[0].kept);
    } else if (!entry.linked || (!list.isArray && list.items.size() == 1 && list.items[0].record == nullptr)) {
      s = PdfStructWriteValue(w, record->ref, entry.key, list.items.empty() ? "null" : list.items[0].kept);
    } else if (!list.isArray && list.items.size() == 1) {
      s = PdfStructWriteRef(w, entry.key, list.items[0].record->ref);
    } else {
      // Arrays mix references and kept texts, so the whole array is built in the clear and
      // encrypted in one pass before the key is written.
      std::string text = PdfGraphListText(w, list);
      if (w.encryptNested) s = w.encryptNested(record->ref, &text);
      if (s == kPdfOk) s = PdfWriteKeyText(w.writer, entry.key, text);
    }
  }
  if (s != kPdfOk) return s;
  // WriteStreamData closes the dictionary itself, so PdfStructEndDict is only for records without
  // a stream.
  if (record->isStream) return WriteStreamData(w, record->streamData);
  return PdfStructEndDict(w);
}

}  // namespace

PdfGraphRecord* PdfGraphRead(const PdfStructRead& read, PdfRecordGraph* graph, const PdfRecordSchema& schema,
                             int32_t kind, std::string_view value) {
  if (graph == nullptr || read.file == nullptr) return nullptr;
  Reader reader(read, graph);
  PdfGraphRecord* record = reader.Resolve(schema, kind, value, false);
  // The reader and its queue last only for this call. Without draining here, the new records would
  // stay registered with no entries, and later references would find them empty.
  reader.Drain();
  return record;
}

PdfGraphRecord* PdfGraphAdopt(const PdfStructRead& read, const PdfRecordSchema& schema, int32_t kind,
                              std::string_view value) {
  int32_t number = 0;
  if (!PdfLexIsReference(value.data(), value.data() + value.size(), &number)) return nullptr;
  PdfGraphRecord* record = PdfGraphRead(read, read.graph, schema, kind, value);
  // The object may have been read earlier under another schema, whose kind numbers mean something
  // else, so such a record is not handed out.
  return record != nullptr && record->schema == &schema ? record : nullptr;
}

bool PdfGraphReadList(const PdfStructRead& read, PdfRecordGraph* graph, const PdfRecordSchema& schema,
                      int32_t kind, std::string_view value, PdfGraphList* list) {
  *list = PdfGraphList{};
  if (graph == nullptr || read.file == nullptr) return false;
  Reader reader(read, graph);
  const PdfRecordLink link{"", kind, PdfLinkForm::kList, false};
  const bool ok = reader.ReadList(schema, link, value, list);
  // Drained even when the list is refused: an overlong array may already have added records for
  // its first elements, and those still need their entries.
  reader.Drain();
  return ok;
}

// The first match ends the walk. The result is a view and not a copy, so the text behind dict must
// outlive it.
std::string_view PdfGraphValueOf(std::string_view dict, std::string_view key) {
  std::string_view found;
  PdfForEachDictEntry(dict, [&](std::string_view k, const PdfDictValue& v) {
    if (k != key) return true;
    found = v.text;
    return false;
  });
  return found;
}

// With duplicate keys the first entry is returned. The pointer goes into the entries vector, so
// adding or removing entries can invalidate it.
PdfGraphEntry* PdfGraphFind(PdfGraphRecord* record, std::string_view key) {
  if (record == nullptr) return nullptr;
  for (PdfGraphEntry& entry : record->entries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

PdfGraphRecord* PdfGraphLinked(PdfGraphRecord* record, std::string_view key) {
  const PdfGraphEntry* entry = PdfGraphFind(record, key);
  // An array is refused even when it holds one record; such values have to be read through the
  // entry's list.
  if (entry == nullptr || !entry->linked || entry->list.isArray || entry->list.items.size() != 1) return nullptr;
  return entry->list.items[0].record;
}

void PdfGraphNumber(PdfRecordGraph* graph, const PdfStructAssign& assign) {
  if (graph == nullptr) return;
  for (auto& record : graph->records) {
    // Records given in place all pass source 0, yet each is numbered because it is written as an
    // object of its own.
    if (!record->dropped) record->ref = PdfObjRef{assign(record->source), 0, 0, 0};
  }
}

std::string PdfGraphListText(const PdfStructWrite& w, const PdfGraphList& list) {
  auto itemText = [&](const PdfGraphItem& item) {
    return item.record != nullptr ? PdfStructRefText(item.record->ref) : PdfStructMapped(w, item.kept);
  };
  // A single value is written bare; anything else gets brackets, so an empty list becomes "[ ]"
  // and a one-element array keeps its array form.
  if (!list.isArray && list.items.size() == 1) return itemText(list.items[0]);
  std::string text = "[";
  for (const PdfGraphItem& item : list.items) text += " " + itemText(item);
  return text + " ]";
}

int PdfGraphWrite(const PdfStructWrite& w, PdfRecordGraph* graph) {
  if (graph == nullptr) return kPdfOk;
  for (auto& record : graph->records) {
    if (record->dropped) continue;
    const int s = WriteRecord(w, record.get());
    // The first failure stops the writing and is returned as it is, with the records before it
    // already written.
    if (s != kPdfOk) return s;
  }
  return kPdfOk;
}

}  // namespace folvex
