// The page operations across documents behind ICPDFDoc: inserting and
// replacing pages with copies of another document's pages, deleting pages
// and inserting blank ones. Each is all or nothing: everything is built
// aside first and joined to the document only when nothing can fail any
// more, so a refused or failed call leaves the document as it was.
//
// Copies never move anything out of their source. The document's pages are
// records of its page list; a page record a call takes out of the list
// (deleted or replaced) is handed back to the caller in `detached`, so that
// whoever still names it can tell it is no page of the document any more.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "folvex/cos/document/document.h"

namespace folvex {

// Statuses of the page operations (the document layer's numbers).
inline constexpr int kPdfOpsNoCatalog = -100;
inline constexpr int kPdfInsertNoPageList = -200;
inline constexpr int kPdfInsertPastEnd = -201;
inline constexpr int kPdfInsertSourceRange = -202;
inline constexpr int kPdfInsertBadNumbers = -204;
inline constexpr int kPdfReplaceNoPageList = -300;
inline constexpr int kPdfReplacePastEnd = -301;
inline constexpr int kPdfReplaceSourceRange = -302;
inline constexpr int kPdfReplaceBadCount = -303;
inline constexpr int kPdfReplaceBadNumbers = -304;
inline constexpr int kPdfBlankBadSize = -405;
inline constexpr int kPdfDeleteNoDocument = -112;
inline constexpr int kPdfDeleteNoCatalog = -113;
inline constexpr int kPdfDeleteNoPageList = -114;
inline constexpr int kPdfDeleteBadIndex = -1100;
inline constexpr int kPdfDeleteBadOrder = -1101;
inline constexpr int kPdfDeleteEveryPage = -1102;
// A source holds more than the copy limits allow (page_ops_limits.h).
inline constexpr int kPdfCopyTooLarge = -108;

// What a test may make a copy do: fail when the nth object is staged
// (1-based; 0 never), as if memory ran out there.
struct PdfCopyFaults {
  int64_t failAtObject = 0;
};

struct PdfPageOpResult {
  // Page records taken out of the page list, kept alive for their holders.
  std::vector<std::unique_ptr<PdfPage>> detached;
};

// Copies of source pages start .. start + count - 1 go in after target page
// after (-1: before the first). bookmarks: the source's outline comes along
// under a new last top-level item named after the source file.
int PdfDocInsertPages(PdfDocument* target, int32_t after, PdfDocument* source, int32_t start, int32_t count,
                      bool bookmarks, const PdfCopyFaults& faults = {});

// Target pages first .. first + count - 1 are replaced, in order, by copies
// of source pages sourceFirst ..; each copy keeps the object number of the
// page it replaces, so what pointed at the old page points at the new one.
// mergeTextAnnotations: the Text annotations of each replaced page stay on
// its replacement.
int PdfDocReplacePages(PdfDocument* target, int32_t first, PdfDocument* source, int32_t sourceFirst, int32_t count,
                       bool mergeTextAnnotations, PdfPageOpResult* result, const PdfCopyFaults& faults = {});

// Deletes pages first .. last (inclusive); a document keeps one page at least.
int PdfDocDeletePages(PdfDocument* doc, int32_t first, int32_t last, PdfPageOpResult* result);

// A blank page of width x height points after page after (-1: first).
int PdfDocInsertWhitePage(PdfDocument* doc, int32_t after, int32_t width, int32_t height);

// Statuses of laying pages over others.
inline constexpr int kPdfOverlayDestPastEnd = -6001;
inline constexpr int kPdfOverlaySourcePastEnd = -6002;
inline constexpr int kPdfOverlayNegative = -6004;
inline constexpr int kPdfOverlayBackwards = -6005;
inline constexpr int kPdfOverlayNoPageList = -6007;

// Lays source pages firstSrc .. lastSrc over destination pages firstDest ..
// lastDest (inclusive), the source pages taken in turn: each destination page
// keeps its content and gets its source page drawn on top, moved and turned
// so that the two MediaBoxes and rotations line up and clipped to the source
// page's visible box. The source page goes in as one form XObject, under a
// name no resource of the destination page uses, so its resource names never
// meet the destination's.
int PdfDocOverlayPages(PdfDocument* dest, int32_t firstDest, int32_t lastDest, PdfDocument* source, int32_t firstSrc,
                       int32_t lastSrc, const PdfCopyFaults& faults = {});

// Where a source page goes on a destination page, as content: the move
// ("1 0 0 1 tx ty cm"), the turn ("a b -b a e f cm") and, when the source's
// crop box differs from its media box, the clip to its visible box.
std::string PdfOverlayPlacement(const PdfPage& dest, const PdfPage& source);

// The permission words that forbid each operation without owner authority.
inline constexpr int32_t kPdfInsertDenied40 = 0x4, kPdfInsertDenied128 = 0xD00;
inline constexpr int32_t kPdfReplaceDenied40 = 0x4, kPdfReplaceDenied128 = 0xF00;
inline constexpr int32_t kPdfOverlayDenied40 = 0x4, kPdfOverlayDenied128 = 0xF00;

}  // namespace folvex
