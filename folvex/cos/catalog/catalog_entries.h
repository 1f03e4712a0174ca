// Records of the catalog entries the engine models beyond the page tree:
// viewer preferences, page labels (a number tree), output intents, metadata
// and mark info. Each has a reader, a writer and is freed by its owner.
// Keys of these dictionaries that are not modelled are kept with their value
// text and written back, so that a save loses nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/document/catalog_write.h"
#include "folvex/cos/document/document.h"
#include "folvex/cos/filters/pdf_stream.h"
#include "folvex/cos/file/writer.h"

namespace folvex {

// A number tree walked into a loop, too deep or too large, or a node that is
// no dictionary, does not load or holds a broken /Nums or /Kids array.
inline constexpr int kPdfNumTreeDamaged = -1151;

struct PdfViewerPrefs {
  PdfObjRef id;
  int32_t hideToolbar = 0, hideMenubar = 0, hideWindowUI = 0, fitWindow = 0, centerWindow = 0;
  int32_t nonFullScreenPageMode = 0;  // 0 not given, 1 /UseNone, 2 /UseOutlines, 3 /UseThumbs
  int32_t direction = 0;              // 0 /L2R or not given, 1 /R2L
  std::string viewArea = "/CropBox", viewClip = "/CropBox", printClip = "/CropBox", printArea = "/CropBox";
  std::vector<PdfCatalogEntry> other;  // keys not modelled, in file order
};

struct PdfPageLabel {
  int32_t style = 0;   // 0 none, 1 /D, 2 /R, 3 /r, 4 /A, 5 /a
  std::string prefix;  // the /P string token (decrypted)
  int32_t start = 0;   // /St
  int32_t flags = 0;   // bit 0 /Type /PageLabel given, bit 1 /St given
};
inline constexpr int32_t kPdfPageLabelTyped = 1;
inline constexpr int32_t kPdfPageLabelHasStart = 2;

inline constexpr int32_t kPdfNumTreePageLabels = 0;
inline constexpr int32_t kPdfNumTreeParents = 1;

struct PdfNumTreeEntry {
  int32_t key = 0;
  PdfObjRef ref{-1, static_cast<int16_t>(0xFFFF), 0, 0};  // number -1: the value was inline
  std::unique_ptr<PdfPageLabel> label;  // page-label trees
  std::string text;                     // the value text as read (decrypted)
};

struct PdfNumTree {
  PdfObjRef id;
  int32_t kind = kPdfNumTreePageLabels;
  std::vector<PdfNumTreeEntry> entries;  // in leaf order
};

// An ICC profile or metadata stream carried with the dictionary keys that
// are not stream framing.
struct PdfStreamObject {
  PdfObjRef id;
  std::vector<PdfCatalogEntry> other;
  PdfStream stream;
};

struct PdfOutputIntent {
  PdfObjRef id;
  int32_t subtype = -1;     // 0 /GTS_PDFX; -1 any other or none
  std::string subtypeName;  // the /S name as read; written back unchanged
  std::unique_ptr<PdfStreamObject> profile;  // /DestOutputProfile
  std::string outputConditionIdentifier, registryName, outputCondition, info;  // string tokens
  std::vector<PdfCatalogEntry> other;
};

struct PdfMetadata {
  PdfObjRef id;      // in the output, once numbered
  PdfObjRef source;  // the stream object in the document's file
  bool loaded = false;
  std::string subtype;  // e.g. "/XML"
  std::unique_ptr<PdfStreamObject> body;
};

struct PdfMarkInfo {
  PdfObjRef id;
  int32_t marked = 0;
  int32_t letterspaceFlags = -1;  // -1 not given
  std::vector<PdfCatalogEntry> other;
};

// ---- readers: value is the catalog's value text ("N G R" or inline, strings
// of inline values already decrypted). A referenced value stores its number
// in the record's id.
// 0; 5 for a value that is no whole dictionary; -108 when the reference does
// not load (the record then keeps its defaults).
int PdfViewerPrefsRead(PdfViewerPrefs* record, std::string_view value, PdfFile* file);
int PdfMarkInfoRead(PdfMarkInfo* record, std::string_view value, PdfFile* file);
// 0; 5; -108 when the array does not load; the first failing intent's code
// (the intents read before stay in out).
int PdfOutputIntentsRead(std::vector<std::unique_ptr<PdfOutputIntent>>* out, std::string_view value, PdfFile* file);
int PdfOutputIntentRead(std::string_view value, PdfFile* file, std::unique_ptr<PdfOutputIntent>* out);
// Reads the stream object through the document's open file. 0 (also when
// loaded before); 5; 1 when the object does not load or is no stream.
int PdfMetadataLoad(PdfMetadata* record, PdfDocument* doc);
// The entries of a number tree (its kind set beforehand), in leaf order,
// through every level of /Kids. 0; 5; -108 when the root does not load;
// kPdfNumTreeDamaged (the entries met before stay in the record).
int PdfNumTreeRead(PdfNumTree* tree, std::string_view value, PdfFile* file);
// 0; 5 for an empty value or one that is no dictionary.
int PdfPageLabelRead(std::string_view value, std::unique_ptr<PdfPageLabel>* out);

// ---- writers: each writes its object(s) under the numbers it holds. hooks
// (may be null) maps the kept values of keys not modelled. 0, 5 for a null
// argument or a record without a number, or the writer's error.
int PdfViewerPrefsWrite(const PdfViewerPrefs* record, PdfFile* file, PdfWriter* writer, const PdfSaveHooks* hooks);
int PdfMarkInfoWrite(const PdfMarkInfo* record, PdfFile* file, PdfWriter* writer, const PdfSaveHooks* hooks);
int PdfOutputIntentsWrite(const std::vector<std::unique_ptr<PdfOutputIntent>>& intents, PdfFile* file,
                          PdfWriter* writer, const PdfSaveHooks* hooks);
int PdfMetadataWrite(const PdfMetadata* record, PdfFile* file, const PdfDocument* doc, PdfWriter* writer,
                     const PdfSaveHooks* hooks);
// The tree object with its /Nums, then one object per label. A tree without
// entries is written as an empty /Nums array.
int PdfPageLabelsWrite(const PdfNumTree* tree, PdfFile* file, PdfWriter* writer);

// ---- the catalog's modelled entries together --------------------------------

struct PdfCatalogEntries {
  std::unique_ptr<PdfViewerPrefs> viewerPrefs;
  std::unique_ptr<PdfNumTree> pageLabels;
  std::unique_ptr<std::vector<std::unique_ptr<PdfOutputIntent>>> outputIntents;
  std::unique_ptr<PdfMetadata> metadata;
  std::unique_ptr<PdfMarkInfo> markInfo;
  // Catalog values of records the layers above keep (outlines, actions ...),
  // already in the output's numbering: written in place of the kept entry
  // of their key, never mapped again.
  std::vector<PdfCatalogEntry> recordValues;
  // Keys the full save leaves out of the catalog (trees that hold nothing).
  std::vector<std::string> droppedKeys;
};

// Reads the modelled keys from the catalog's kept entries. An entry whose
// reader fails gets no record: it stays kept and is written as read.
int PdfCatalogEntriesRead(PdfDocument* doc, PdfCatalogEntries* entries);
// Gives every record, and every object a record owns, the next numbers.
void PdfCatalogEntriesNumber(PdfCatalogEntries* entries, int32_t* next);
// The same through the save's own numbering: assign is given the number the
// object had in the file that was read (0 for a value that was inline) and
// returns its number in the output, so that other values referring to that
// object are mapped to the record's object. For records as read (each id
// still names the object in the file).
using PdfAssignNumber = int32_t (*)(int32_t oldNumber, void* context);
void PdfCatalogEntriesNumberWith(PdfCatalogEntries* entries, PdfAssignNumber assign, void* context);
// The full save of the catalog: the catalog object naming the records'
// objects where the file named them (every other kept entry through hooks),
// the page tree, then the records' objects. Metadata that does not load is
// left out, the catalog then has no /Metadata. Stops at the first error.
int PdfCatalogEntriesWriteAll(PdfWriter* writer, PdfDocument* doc, PdfFile* file, PdfCatalogEntries* entries,
                              const PdfSaveHooks* hooks);

}  // namespace folvex
