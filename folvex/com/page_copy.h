// Copying pages of one document into another as object graphs.
//
// A copy context collects everything one operation makes: the target's new
// objects (text with strings in the clear, stream data as stored) under
// numbers the target does not use yet, and the new page records. Each
// source object is copied once per operation: it is entered in the memo,
// keyed by its source object number, before the objects it references are
// looked at, so a form, pattern or appearance that names itself, or any
// other cycle, ends. Nothing reaches the target before the commit.
//
// References to pages follow the operation's page mapping: a source page of
// the copied run stands for its copy, any other page for nothing (null). The
// source's page-tree nodes and catalog are never copied.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "folvex/com/page_copy_equal.h"
#include "folvex/com/page_ops.h"
#include "folvex/cos/document/document.h"
#include "folvex/cos/save/renumber.h"

namespace folvex {

// One object made for the target.
struct PdfStagedObject {
  int32_t number = 0;
  std::string text;  // references still in the source's numbering until the copy ends
  bool isStream = false;
  std::vector<uint8_t> data;
};

class PdfCopyContext {
 public:
  // Numbers for new objects start at the target's next free number.
  PdfCopyContext(PdfDocument* target, PdfDocument* source, const PdfCopyFaults& faults);

  // Gives source page sourceIndex (of the copied run) its copy's number:
  // fresh, or reuse (a replaced page's number) when reuse > 0.
  void MapPage(int32_t sourceIndex, int32_t reuse);

  // Stages the copy of source page sourceIndex (mapped before) as a page of
  // the target whose parent node is parent. kPdfOk, or kPdfCopyTooLarge /
  // kPdfNoMemory; kPdfBadArgument when the page belongs to a separation
  // group whose other pages are not all mapped. The page record is appended
  // to pages().
  int CopyPage(int32_t sourceIndex, int32_t parent);

  // Stages a copy of the object graph that value (a value text of the
  // source, strings in the clear) reaches; the value comes back in the
  // target's numbering in *mapped once Finish has run (pass the address of
  // a string that lives until then).
  int CopyValue(std::string_view value, std::string* mapped);

  // A new object of the target made by the operation itself (its text in
  // the target's numbering); its number.
  int32_t NewObject(std::string text);
  // A number given now, for an object staged later with PutObject.
  int32_t Reserve() { return next_++; }
  void PutObject(int32_t number, std::string text);
  void PutStream(int32_t number, std::string dict, std::vector<uint8_t> data);
  // A new content stream holding text, unfiltered; its number.
  int32_t NewStream(std::string_view text);

  // Runs at the end of Finish, when every copy has its number (to stage
  // objects made from mapped values).
  void AddFinisher(std::function<void()> finisher) { finishers_.push_back(std::move(finisher)); }

  // The copy of source object sourceNumber will not have key (a link that
  // would close a cycle).
  void DropKeyInCopy(int32_t sourceNumber, std::string key) { dropped_.emplace_back(sourceNumber, std::move(key)); }

  // Changes the text of a copied object (by its target number) once the
  // copy has run (from a finisher). False when no such copy was staged.
  bool EditCopy(int32_t number, const std::function<void(std::string*)>& edit);
  // The same for any object staged so far, copied or made by the operation
  // (the last one staged under that number).
  bool EditStaged(int32_t number, const std::function<void(std::string*)>& edit);
  // Changes the text of every copied dictionary or array (from a finisher).
  void EditCopies(const std::function<void(std::string*)>& edit);
  // The text of a copied object, not a stream (by its target number, in the
  // target's numbering once Finish has run), or null. Valid until the next
  // object is staged.
  const std::string* CopyText(int32_t number);
  // Stages one more object made after Finish from copies (its text in the
  // target's numbering), under the operation's bounds; 0, or
  // kPdfCopyTooLarge / kPdfNoMemory.
  int AddCopy(int32_t number, std::string text);

  // Maps a source object onto a target number (set before the copy meets it).
  void Alias(int32_t sourceNumber, int32_t targetNumber);
  // The copy of source object number, or 0 when it was not copied.
  int32_t CopyOf(int32_t sourceNumber) const;

  // The fonts and colour spaces a resource dictionary (a value text of the
  // source) names that equal one the target has already are not copied:
  // the copy names the target's. To be called before the dictionary's
  // references are followed.
  void ShareEqualResources(std::string_view resources);

  // Copies what the staged values reach and rewrites every staged text in
  // the target's numbering.
  int Finish();

  // Stages the page objects as their texts stand now (after Finish and any
  // change made to them since).
  void StagePages();

  // Joins everything to the target: the objects become objects of its file
  // (read like the file's own, written by the next save). Only what cannot
  // fail is left for this step.
  void Commit();

  std::vector<std::unique_ptr<PdfPage>>& pages() { return pages_; }
  // Notes the annotations (an array text of the source) that come along
  // with source page sourcePage (its object number), for the form merge
  // and for the copies' /P.
  void NoteSourceAnnots(std::string_view array, int32_t sourcePage);
  // The source annotations of the pages copied so far, in page order.
  const std::vector<int32_t>& sourceAnnots() const { return sourceAnnots_; }
  PdfDocument* target() { return target_; }
  PdfDocument* source() { return source_; }

 private:
  int Walk();
  // Gives an annotation or form field the text its copy has; the text whose
  // references are followed (without the links that hold only when their
  // other end comes along anyway) in *followed.
  void CopyTyped(int32_t number, std::string* text, std::string* followed);
  int Stage(PdfStagedObject object);
  void Queue(std::string_view text);
  // Every page a /SeparationInfo value lists is a mapped page of the
  // source. The caller holds the source's lock.
  bool GroupInRun(std::string_view info) const;

  PdfDocument* target_;
  PdfDocument* source_;
  PdfCopyFaults faults_;
  int32_t next_ = 1;
  PdfRenumberMap map_;             // source number -> target number (the memo)
  std::unordered_set<int32_t> seen_;  // source numbers met (copied, dropped or queued)
  std::vector<int32_t> pending_;   // source numbers still to copy
  std::vector<PdfStagedObject> copied_;   // texts in source numbering
  std::vector<PdfStagedObject> own_;      // texts in target numbering
  std::unordered_map<int32_t, size_t> copiedAt_;  // target number -> place in copied_
  size_t copiedIndexed_ = 0;                      // copied_ entries entered in copiedAt_
  std::vector<std::pair<std::string, std::string*>> values_;  // values to map at Finish
  std::vector<std::function<void()>> finishers_;
  std::vector<std::pair<int32_t, std::string>> dropped_;
  std::vector<std::unique_ptr<PdfPage>> pages_;
  std::vector<int32_t> sourceAnnots_;
  std::unordered_map<int32_t, int32_t> annotPage_;  // source annotation -> source page listing it
  bool formInTarget_ = false;                       // the target has or gets a form
  struct WeakLink {
    int32_t from;       // source object holding the key
    std::string key;
    int32_t to;         // source object the key names
  };
  std::vector<WeakLink> weak_;
  std::vector<std::pair<PdfPage*, std::string>> pageTexts_;   // dictionaries in source numbering
  std::unordered_set<int32_t> sourcePages_;  // every page object of the source
  std::unordered_set<int32_t> stops_;        // source objects never copied (catalog, tree nodes)
  std::unique_ptr<PdfCopyTargetResources> targetResources_;  // read when first needed
  int64_t staged_ = 0;
  size_t bytes_ = 0;
};

// A page's dictionary with its strings in the clear (as objects made in
// memory hold them).
std::string PdfPageTextInClear(PdfDocument* doc, const PdfPage& page);

// "N 0 R".
std::string PdfRefText(int32_t number);
// The object number a value names ("N G R"), or 0.
int32_t PdfRefNumber(std::string_view value);
// The value of key among a catalog's kept entries, or empty.
std::string PdfCatalogKeptValue(const PdfDocument* doc, std::string_view key);

// Makes room for the catalog entries one operation may add (a form, an
// outline, name trees), so that setting them cannot fail. 0 or kPdfNoMemory.
int PdfCatalogMakeRoom(PdfDocument* doc);

// Sets a catalog entry kept as read (added at the end when absent); the
// catalog is written again by the next save. Room must have been made.
void PdfCatalogSetKept(PdfDocument* doc, std::string_view key, std::string value);

// A dictionary text with key set to value (added at the end when absent).
std::string PdfDictWithKey(std::string_view dict, std::string_view key, std::string_view value);

// A dictionary text without key.
std::string PdfDictWithout(std::string_view dict, std::string_view key);


}  // namespace folvex
