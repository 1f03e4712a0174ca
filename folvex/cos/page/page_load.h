// The halves of a page loaded on demand (its dictionary half: resources and
// the page-level entries; its contents half: the content streams), counted
// by the acquires that use them and dropped again by the last release.
// Several threads may acquire pages of one document at once.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/page/page_dicts.h"
#include "folvex/cos/page/page_piece_info.h"
#include "folvex/cos/page/page_resources.h"
#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/filters/pdf_stream.h"
#include "folvex/cos/syntax/values.h"

namespace folvex {

struct PdfDocument;
struct PdfPage;
class PdfWriter;

// Status codes of releasing a page.
inline constexpr int kPdfPageNoDocument = -112;
inline constexpr int kPdfPageNoCatalog = -113;
inline constexpr int kPdfPageNoPageList = -7001;
inline constexpr int kPdfPageBadIndex = -7000;
inline constexpr int kPdfPageNoRecord = -117;

// One content stream of a page; the data is decrypted, still encoded.
struct PdfContentsNode {
  PdfObjRef ref;
  std::unique_ptr<PdfStream> stream;  // an empty stream when the object could not be read
  // The other keys of the stream's dictionary (/DL, private keys), in file
  // order with their strings decrypted, so that a save keeps them.
  std::vector<std::pair<std::string, PdfPassThrough>> kept;
};

// What a page loads on demand.
struct PdfPageContent {
  bool dictionaryLoaded = false;  // recorded apart: a page may have no /Resources
  bool contentsLoaded = false;
  std::unique_ptr<PdfResources> resources;
  std::vector<PdfContentsNode> contents;
  std::array<PdfNumber, 4> artBox{}, trimBox{}, bleedBox{};
  PdfNumber pz;
  std::optional<std::string> lastModified;  // the date string, decrypted; absent or empty: none
  PdfObjRef parentRef;
  int32_t structParents = -100;  // absent
  // Read from the entries kept below (and, for /Trans, from the page tree's
  // value), so that callers have them as records.
  std::unique_ptr<PdfTransition> trans;
  std::unique_ptr<PdfGroup> group;
  std::unique_ptr<PdfBoxColorInfo> boxColorInfo;
  std::unique_ptr<PdfPieceInfo> pieceInfo;
  std::unique_ptr<PdfSeparationInfo> separationInfo;
  // Page-level entries the engine does not interpret yet (/Annots, /AA, /B,
  // /Group, /BoxColorInfo, /ID, /PieceInfo, /SeparationInfo, /Thumb and any
  // other key), each with what it references, in dictionary order.
  std::vector<std::pair<std::string, PdfPassThrough>> kept;
};

// Loads the requested halves of page index into content. The document's
// read lock is taken for the reading. 0; -1 for a bad index.
int PdfPageLoad(PdfDocument* doc, int32_t index, bool loadContents, bool loadDictionary, PdfResourceStore* store,
                PdfPageContent* content);

// The on-demand pages of one open document. It must not outlive the document.
class PdfPageCache {
 public:
  explicit PdfPageCache(PdfDocument* doc);
  ~PdfPageCache();
  PdfPageCache(const PdfPageCache&) = delete;
  PdfPageCache& operator=(const PdfPageCache&) = delete;

  // Counts one use of page index and loads what it has not loaded. The
  // content stays valid until the matching release. 0, or the release codes.
  int Acquire(int32_t index, const PdfPageContent** out);
  // Drops one use; the last one unloads the page (unless it was built in memory).
  int Release(int32_t index);
  // Marks a page built in memory: it stays loaded after its last release.
  void KeepLoaded(int32_t index);
  int32_t UseCount(int32_t index) const;
  // Follows a change of the page list: count pages went in at index (they
  // start unused), count pages at first came out, the page at index was
  // replaced. The uses of pages taken out are dropped with them.
  void Inserted(int32_t index, int32_t count);
  void Removed(int32_t first, int32_t count);
  void Replaced(int32_t index);
  bool IsLoaded(int32_t index) const;
  // Holds the lock of page index, the one its loading and unloading take,
  // for the holder's life (others that work on the page's state, such as
  // giving back its fonts, take it first); not held for a bad index.
  std::unique_lock<std::recursive_mutex> LockPage(int32_t index);
  // The store pages are read into from now on.
  PdfResourceStore& store();

 private:
  struct Slot {
    mutable std::recursive_mutex lock;
    std::atomic<int32_t> useCount{0};
    bool keepLoaded = false;
    std::unique_ptr<PdfPageContent> content;
  };
  int Check(int32_t index) const;
  void Unload(Slot* slot);

  PdfDocument* doc_;
  std::vector<std::unique_ptr<Slot>> slots_;
  // Pages are read here for drawing and looking: a save reads them again.
  PdfResourceStore store_{PdfResourceStore::Keeps::kReferences};
  // The document's file generation the store's shared records were read in.
  std::atomic<uint64_t> fileGeneration_{0};
};

// Writes the page object; parentRef null: no /Parent. 0 or the writer's status.
int PdfPageWrite(const PdfPage& page, PdfPageContent* content, const PdfObjRef* parentRef, PdfFile* file,
                 PdfWriter* writer);
// Writes one content stream as its own object.
int PdfContentsNodeWrite(PdfContentsNode* node, PdfFile* file, PdfWriter* writer);

}  // namespace folvex
