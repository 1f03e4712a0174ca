// Saving a document: a full rewrite into a new file (every object numbered
// anew from 1, only what the document reaches written) or an incremental
// update appended to the document's own file.
#pragma once

#include <cstdint>
#include <string>

#include "folvex/cos/document/document.h"

namespace folvex {

// Save flags of the type library.
inline constexpr int32_t kPdfSaveIncremental = 0;
inline constexpr int32_t kPdfSaveFull = 1;
inline constexpr int32_t kPdfSaveCopy = 2;
inline constexpr int32_t kPdfSaveLinearized = 4;
inline constexpr int32_t kPdfSaveWithPSHeader = 8;
inline constexpr int32_t kPdfSaveBinaryOK = 16;
inline constexpr int32_t kPdfSaveCollectGarbage = 32;

// Status codes of saving.
inline constexpr int kPdfSaveNoCatalog = -600;
inline constexpr int kPdfSaveNullPath = -2;
// A full save numbered an object it then did not write.
inline constexpr int kPdfSaveObjectNotWritten = -601;
// An incremental update cannot change how the file is encrypted (the old
// sections stay under the old key): such a document needs a full save.
inline constexpr int kPdfSaveNeedsFullRewrite = -602;
// The incremental path does not name the document's own file.
inline constexpr int kPdfSaveNotOwnFile = -603;
// A full save would have written two objects under one number.
inline constexpr int kPdfSaveNumberWrittenTwice = -604;
// A full save would have written fewer pages than the document lists, or the
// document's page list lacks pages of its file (PdfPageList::truncated, or
// ::damaged).
inline constexpr int kPdfSavePagesLost = -605;
// The file the document is read from was cut short or changed while a save
// copied from it: the copy would not be the document.
inline constexpr int kPdfSaveSourceChanged = -606;

// 0; -600 without a catalog; the codes of the full or incremental save. A
// failed full save leaves the file at path as it was; a failed incremental
// save cuts the file back to its length before the save.
int PdfDocSave(PdfDocument* doc, const std::string& path, int32_t flags);

// The full rewrite: writes the file under a temporary name next to path,
// checks that it reads back, renames it over path and binds the document
// to it. The document's numbering is only changed when the save succeeds.
int PdfDocWriteFile(PdfDocument* doc, const std::string& path, bool collectGarbage);

// Appends the changed objects, the Info dictionary with a fresh /ModDate,
// the changed page-tree nodes, a cross-reference section and a trailer
// with /Prev to the document's own file (path must name it). An encrypted
// document's objects are encrypted with its key, and the trailer repeats
// /Encrypt and /ID.
int PdfDocSaveIncremental(PdfDocument* doc, const std::string& path);

}  // namespace folvex
