// Records that name records: the logical structure, article threads, web
// capture and media renditions are trees and rings of small dictionaries
// whose only work for the engine is to come back whole. A table per kind
// says which keys name records of which kinds; every other key is kept as
// read. Each object is one record however many paths reach it (registered
// before the records it names are read, so loops end), the reading is one
// work list with no recursion, and every record is written as an object of
// its own (a dictionary given in place becomes one too).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folvex/structure/dest.h"
#include "folvex/structure/struct_io.h"

namespace folvex {

enum class PdfLinkForm : uint8_t {
  kOne,       // the value is one record
  kList,      // an array of records (other elements kept in place), or one record
  kOddItems,  // an array of pairs whose second items are records (/Nums, /Names)
};

// A key whose value names records of kind (an index in the schema).
// The key "" is the elements of an array record; "*" every key not listed.
struct PdfRecordLink {
  std::string_view key;
  int32_t kind = 0;
  PdfLinkForm form = PdfLinkForm::kOne;
  bool refOnly = false;  // a value given in place stays kept (a stream cannot be)
};

struct PdfRecordKind {
  std::string_view name;
  std::span<const PdfRecordLink> links;
  // The kind a value of this kind really is, from its object's text; -1 for
  // text that is none (the value stays kept). Null: a dictionary (or
  // stream) is this kind, or an array when isArray.
  int32_t (*classify)(std::string_view text) = nullptr;
  bool isArray = false;
};

struct PdfRecordSchema {
  std::span<const PdfRecordKind> kinds;
};

struct PdfGraphRecord;

// One element of a linked value: a record, or the element as read.
struct PdfGraphItem {
  PdfGraphRecord* record = nullptr;
  std::string kept;
};

// A linked value: one item, or an array of them.
struct PdfGraphList {
  bool isArray = false;
  std::vector<PdfGraphItem> items;
};

struct PdfGraphEntry {
  std::string key;
  bool linked = false;  // else list.items[0].kept is the value as read
  PdfGraphList list;
  // A string the file stores in the clear even when it is encrypted (a
  // signature's /Contents): written as stored, never encrypted.
  bool asStored = false;
};

struct PdfGraphRecord {
  PdfObjRef ref;        // its number in the output, once numbered
  int32_t source = 0;   // its number in the file read; 0 when given in place
  const PdfRecordSchema* schema = nullptr;
  int32_t kind = 0;
  bool isArray = false;
  bool isStream = false;
  std::vector<uint8_t> streamData;    // a stream's bytes as stored (decrypted, still encoded)
  std::vector<PdfGraphEntry> entries; // in file order; an array record has one, keyed ""
  // A record another one now stands for (a node of a tree rewritten): not
  // numbered or written.
  bool dropped = false;
};

// The records of one document, each once.
struct PdfRecordGraph {
  std::vector<std::unique_ptr<PdfGraphRecord>> records;  // in reading order
  std::unordered_map<int32_t, PdfGraphRecord*> bySource;
};

// Reads the record value names (a reference, or a dictionary or array
// given in place, strings already decrypted) as kind of schema, with every
// record it links in turn. A reference read before gives its record again.
// Null when the value is no record of the kind (it then stays kept).
PdfGraphRecord* PdfGraphRead(const PdfStructRead& read, PdfRecordGraph* graph, const PdfRecordSchema& schema,
                             int32_t kind, std::string_view value);
// Reads the object a reference names as kind of schema, as PdfGraphRead,
// for an owner that keeps the reference as read (the save's numbering then
// makes it name the record). Null for a value that is no reference.
PdfGraphRecord* PdfGraphAdopt(const PdfStructRead& read, const PdfRecordSchema& schema, int32_t kind,
                              std::string_view value);
// Reads a value that an owner writes in place as a list of records of kind
// (the catalog's /Threads, a page's /B). False when it is no array or
// record; list then holds nothing.
bool PdfGraphReadList(const PdfStructRead& read, PdfRecordGraph* graph, const PdfRecordSchema& schema,
                      int32_t kind, std::string_view value, PdfGraphList* list);

// The value of key in a dictionary text ("/Type" names the kind of most
// records), or empty.
std::string_view PdfGraphValueOf(std::string_view dict, std::string_view key);

// The record's entry for key, or null.
PdfGraphEntry* PdfGraphFind(PdfGraphRecord* record, std::string_view key);
// The record an entry of one item names, or null.
PdfGraphRecord* PdfGraphLinked(PdfGraphRecord* record, std::string_view key);

void PdfGraphNumber(PdfRecordGraph* graph, const PdfStructAssign& assign);
// A list as the output holds it (strings in the clear).
std::string PdfGraphListText(const PdfStructWrite& w, const PdfGraphList& list);
// Every record, in reading order.
int PdfGraphWrite(const PdfStructWrite& w, PdfRecordGraph* graph);

}  // namespace folvex
