// An open PDF document: the file layer, the Info dictionary, and the catalog
// with the flattened page list. Opening reads only this skeleton; the one
// descriptor stays open for what is read later.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <forward_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/file/xref.h"
#include "folvex/cos/syntax/values.h"
#include "platform/clock.h"

namespace folvex {

// Status codes of opening.
inline constexpr int kPdfOpenInfoFailed = -103;
inline constexpr int kPdfOpenCatalogFailed = -104;
inline constexpr int kPdfOpenPasswordFailed = -9003;
// The cross-reference table names the page tree's root where it is not:
// the table is damaged, and the file is refused rather than opened with
// no pages.
inline constexpr int kPdfOpenXrefDamaged = -108;

// One page as the page tree gives it, with the values it inherits.
struct PdfPage {
  int32_t index = 0;
  PdfObjRef ref;
  int32_t parentNumber = 0;
  std::array<PdfNumber, 4> mediaBox{};
  std::array<float, 4> mediaBoxF{};
  std::array<PdfNumber, 4> cropBox{};
  std::array<float, 4> cropBoxF{};
  bool hasCropBox = false;  // given by the page or an ancestor
  // A /MediaBox or /CropBox whose numbers cannot be read (1e400), as the
  // nearest node gives it: written back as it stands, not dropped.
  std::string mediaBoxText, cropBoxText;
  int32_t hidden = 0;
  int32_t rotate = 0;
  float dur = 0.0f;
  std::string trans;        // the /Trans value text, inherited like the boxes
  std::string resources;    // the /Resources value: the page's own or the nearest ancestor's
  std::string dictText;     // the page object's dictionary, for the page loader
  int32_t structParents = -100;
};

struct PdfPageList {
  PdfObjRef root;
  int32_t count = 0;
  std::vector<std::unique_ptr<PdfPage>> items;
  // The tree goes deeper than the walk follows: pages below that depth are
  // not listed. The open still succeeds; a full save is refused.
  bool truncated = false;
  // The root's /Count is not the number of pages the tree gave, or a part
  // of the tree is damaged: pages may be missing, and a page count says so.
  bool pagesMissing = false;
  // A node or page the cross-reference table names did not load: the file
  // holds pages the list lacks. The open still succeeds; a full save is
  // refused, as it would drop them.
  bool damaged = false;
};

// A catalog entry the engine does not interpret: its key and value token as
// read ("N G R" for a reference; a top-level string decrypted).
struct PdfCatalogEntry {
  std::string key;
  std::string value;
};

struct PdfCatalog {
  PdfObjRef id;
  float version = 0.0f;      // of the header; /Version overrides when higher
  std::string versionName;   // the /Version value, when given
  int32_t pageMode = 0;      // 1 UseNone, 2 UseOutlines, 3 UseThumbs, 4 FullScreen, 5 UseOC, 6 UseAttachments
  int32_t pageLayout = 0;    // 1 SinglePage, 2 OneColumn, 3 TwoColumnLeft, 4 TwoColumnRight, 5 TwoPageLeft, 6 TwoPageRight
  std::vector<PdfCatalogEntry> kept;  // every other entry, in file order, so that no key is lost
  std::string dictText;      // the whole catalog dictionary as read
  PdfPageList pages;
};

// The code of a /PageMode or /PageLayout name (0 for an unknown key or name),
// and the name of a code (empty for 0 or an unknown code).
int32_t PdfCatalogNameCode(std::string_view key, std::string_view name);
std::string_view PdfCatalogCodeName(std::string_view key, int32_t code);

// The nine keys of the Info dictionary, each the value token as in the file
// (absent keys are empty optionals).
struct PdfInfo {
  PdfObjRef id;
  std::optional<std::string> author, creator, producer, title, subject, keywords, trapped, creationDate, modDate;
  // Every other key (a company name, private keys), in file order with its
  // strings decrypted at any depth, so that a save keeps it.
  std::vector<PdfCatalogEntry> kept;
};

// A /Pages node changed by page operations, rewritten at the next
// incremental save.
struct PdfPageTreeDirty {
  PdfObjRef id;
  std::string text;       // the node's new dictionary and "endobj", once rewritten
  bool rewritten = false;
  int32_t rebuild = 0;    // nonzero: /Kids and /Count are rebuilt from the page list
};

struct PdfSecState;
struct PdfResourceReaders;

// An object changed or made since the file was read (a filled form field,
// its new appearance): its text with strings in the clear and, for a
// stream, its bytes as they are to be stored (still encoded).
struct PdfEditedObject {
  std::string text;
  bool isStream = false;
  std::vector<uint8_t> data;
};

struct PdfDocument {
  std::unique_ptr<PdfInfo> info;
  // The security state of an encrypted document, made by the security layer.
  std::shared_ptr<PdfSecState> security;
  std::unique_ptr<PdfCatalog> catalog;
  std::forward_list<PdfPageTreeDirty> pageTreeDirty;  // newest first
  std::unique_ptr<PdfFile> file;
  std::string path;
  std::mutex lock;
  // Raised each time the document is bound to another file (a full save):
  // object numbers read before it name other objects of the new file, so
  // what was read under them must not be shared with what is read after.
  std::atomic<uint64_t> fileGeneration{0};
  // The resource layer's readers, when its opener installed them; without
  // them every resource is kept as a pass-through value.
  const PdfResourceReaders* resourceReaders = nullptr;
  // Where saves and security set-up read the time (a test fixes it to make
  // saved files byte-identical).
  const vd::platform::Clock* clock = &vd::platform::SystemClock();
  // Edited and new objects by number, read in place of the file's by the
  // structure records and written by the next save, which then clears them.
  std::map<int32_t, PdfEditedObject> edits;
};

// A stream's dictionary with /Length set to length (any other /Length
// entry, direct or by reference, taken out).
std::string PdfStreamDictWithLength(std::string_view dict, size_t length);

// Whether the rights the document was opened with forbid changing it (a
// change no permission bit of its own allows).
bool PdfDocChangeForbidden(const PdfDocument* doc);

// Makes object number of doc (strings in the clear, stream data as stored)
// in memory: it is read like the file's objects and written by the next
// save. The caller holds doc->lock.
void PdfDocPutObject(PdfDocument* doc, int32_t number, const std::string& text, bool isStream,
                     const std::vector<uint8_t>& data);

int PdfDocInit(const std::string& path, PdfDocument* doc);
// The security step of opening, given by the security layer: reads /Encrypt,
// checks the password, sets doc->security and the file's handler and hooks.
using PdfDocSecurityOpen = int (*)(PdfDocument* doc, std::string_view password, bool emptyPasswordOnly);

// kPdfOk with the document open; the file layer's codes; the security
// step's codes; kPdfOpenInfoFailed; kPdfOpenCatalogFailed;
// kPdfOpenXrefDamaged. An
// encrypted file without a security step gives kPdfOpenPasswordFailed. On
// failure the document is discarded.
int PdfDocOpen(PdfDocument* doc, const std::string& path, const std::string& password, bool emptyPasswordOnly,
               PdfDocSecurityOpen securityOpen = nullptr);
void PdfDocDiscard(PdfDocument* doc);
int PdfDocClose(PdfDocument* doc);

// Owns a document from open to close: PdfDocClose runs on every path, pages
// before the file layer whose entries point at them.
class PdfDocumentOwner {
 public:
  PdfDocumentOwner() = default;
  ~PdfDocumentOwner() { PdfDocClose(&doc_); }
  PdfDocumentOwner(const PdfDocumentOwner&) = delete;
  PdfDocumentOwner& operator=(const PdfDocumentOwner&) = delete;

  PdfDocument* get() { return &doc_; }
  PdfDocument* operator->() { return &doc_; }
  PdfDocument& operator*() { return doc_; }

 private:
  PdfDocument doc_;
};
int32_t PdfDocGetPageCount(const PdfDocument* doc);
// The number a new object of the document takes: above every number its
// file defines (a /Size that is too small included) and above its edits.
int32_t PdfDocNextFreeNumber(const PdfDocument* doc);
inline constexpr int kPdfNoPageTree = -400;
// The number of pages into count: 0, or -400 when there is no page tree (no
// document, no catalog, or a catalog without /Pages).
int PdfDocGetPageCount(const PdfDocument* doc, int32_t* count);
// Not a failure: the count is that of the pages found, and the file is
// damaged so that pages may be missing (the page tree names more, or an
// update was cut short). The COM document reports it as the last status of
// a page count that succeeded.
inline constexpr int kPdfPagesMissing = -407;

// Builds the page list from the /Pages root. -1 for a root number that is
// not positive; 1 when the root is not in the file; kPdfPageTreeRootDamaged
// when the cross-reference table names it but it does not load there; 0.
inline constexpr int kPdfPageTreeRootDamaged = 2;
int PdfPageTreeRead(PdfFile* file, int32_t rootNumber, int32_t rootGeneration, PdfPageList* pages);
int PdfCatalogRead(PdfDocument* doc);
// Reads an Info dictionary given inline or by object number. 5; 1 when the
// object does not load; 0.
int PdfInfoRead(std::string_view value, PdfInfo* info, PdfFile* file);

// A PDF text string token (literal with escapes, or hex; UTF-16BE with its
// byte-order mark, else PDFDocEncoding) as UTF-8.
std::string PdfTextStringToUtf8(std::string_view token);
// The bytes of a literal or hex string token.
std::string PdfStringBytes(std::string_view token);

}  // namespace folvex
