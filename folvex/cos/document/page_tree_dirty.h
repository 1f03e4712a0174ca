// The /Pages nodes an incremental save rewrites: page operations list the
// nodes they changed; before the save each listed node gets its new text
// (its /Kids and /Count rebuilt from the page list), /Count changes are
// carried up to the root, and the new texts are appended to the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "folvex/cos/document/document.h"
#include "folvex/cos/file/writer.h"

namespace folvex {

// Status of a node that cannot be rewritten (it does not load, or its
// /Parent chain turns back on itself).
inline constexpr int kPdfNodeNotLoaded = 1;
inline constexpr int kPdfDirtyNullArgument = -2;

// Pushes a copy of entry at the head of list. kPdfOk; kPdfDirtyNullArgument
// for a null list; kPdfNoMemory when memory runs out.
int PdfPageTreeDirtyAdd(std::forward_list<PdfPageTreeDirty>* list, const PdfPageTreeDirty& entry);
// The first entry with that object number, or null.
PdfPageTreeDirty* PdfPageTreeDirtyFind(std::forward_list<PdfPageTreeDirty>* list, int32_t number);
void PdfPageTreeDirtyFree(std::forward_list<PdfPageTreeDirty>* list);

struct PdfNodeRewrite {
  std::string text;         // "<<" ... ">>\nendobj\n"
  int64_t countChange = 0;  // with rebuild: old /Count minus the pages found
  int32_t parent = 0;       // the node's /Parent number, 0 for the root
};

// Builds the new text of node number from oldText (the node loaded from
// source when oldText is empty). With rebuild, /Kids lists the pages of the
// page list whose parent is this node and /Count is their number; without,
// /Count drops by countChange and /Kids stays. Every other key is kept.
// 0; 5; 1 when the node does not load or is no dictionary.
int PdfPageTreeNodeRewrite(PdfDocument* doc, PdfFile* source, int32_t number, std::string_view oldText, bool rebuild,
                           int64_t countChange, PdfNodeRewrite* out);

// Carries a /Count change from parent up to the root, rewriting (and listing)
// each ancestor. 0; 1 for a node that does not load or a /Parent chain that
// comes back to a node already met; kPdfNoMemory.
int PdfPageTreeDirtyPropagate(PdfDocument* doc, PdfFile* source, int32_t parent, int64_t countChange);

// Rewrites every entry marked rebuild and carries its change upwards.
// kPdfDirtyNullArgument for a null argument; else kPdfOk or the first failure.
int PdfPageTreeDirtyRewriteAll(PdfDocument* doc, PdfWriter* writer);

// Appends the rewritten nodes in list order (stopping at the first entry not
// rewritten), each at an offset recorded in file. 0, 5 or the writer's error.
int PdfPageTreeDirtyWrite(PdfWriter* writer, PdfFile* file, const std::forward_list<PdfPageTreeDirty>* list);

}  // namespace folvex
