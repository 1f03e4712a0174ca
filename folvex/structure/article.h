// Article threads and page thumbnails: the catalog's /Threads lists threads,
// each with its information dictionary and a ring of beads (/N next, /V
// previous, /T the thread, /P the page, /R the rectangle) that pages list
// under /B; a page's /Thumb is a small image of it. Threads and beads are
// records of their own, one per object, so a page's /B and the thread's ring
// name the same beads; every key they do not link is kept as read.
#pragma once

#include <string_view>

#include "folvex/structure/record_graph.h"

namespace folvex {

enum PdfArticleKind : int32_t { kPdfArticleThread, kPdfArticleBead, kPdfArticleThumb };

const PdfRecordSchema& PdfArticleSchema();

// Reads the catalog's /Threads value. Each thread's ring is closed over the
// beads read: reading follows /N from the first bead and ends at the first
// bead again, at a bead met before, at a bead of another thread or at one
// that cannot be read; the last bead read then leads back to the first and
// the first back to it. False when the value is no array of threads.
bool PdfArticleReadThreads(const PdfStructRead& read, std::string_view value, PdfGraphList* threads);
// Reads a page's /B: the beads the threads read already, each once.
bool PdfArticleReadPageBeads(const PdfStructRead& read, std::string_view value, PdfGraphList* beads);
// The thread of threads (the catalog's list) at index, counted in list
// order, or, for a negative index, the first whose /I /Title is title (a
// string token); null when there is none.
PdfGraphRecord* PdfArticleFindThread(const PdfGraphList& threads, int64_t index, std::string_view title);
// The bead at index counted over all threads in list order, each from its
// first bead around its ring; null when there are fewer beads.
PdfGraphRecord* PdfArticleFindBead(const PdfGraphList& threads, int64_t index);

// Reads a page's /Thumb image. Null when it is no image (it then stays kept).
PdfGraphRecord* PdfThumbRead(const PdfStructRead& read, std::string_view value);

}  // namespace folvex
