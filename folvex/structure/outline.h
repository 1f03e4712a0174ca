// The document outline (bookmarks): the root the catalog's /Outlines names
// and its items, read on first use through the document's open file. The
// outline owns every item in one list; the tree links between items are
// borrowed pointers, so that no walk over it (reading, numbering, writing,
// freeing) nests once per level or per sibling.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/structure/action.h"
#include "folvex/structure/dest.h"
#include "folvex/structure/struct_io.h"

namespace folvex {

struct PdfOutlineItem {
  PdfObjRef ref;          // the item's number in the output, once numbered
  int32_t source = 0;     // its number in the file read; 0 when it was inline
  std::string title;      // /Title, the string token as read (decrypted)
  std::unique_ptr<PdfDestValue> dest;  // /Dest
  std::unique_ptr<PdfAction> action;   // /A
  bool hasCount = false;
  int32_t count = 0;      // /Count; negative for a closed item
  PdfOutlineItem* parent = nullptr;    // null for a top-level item
  PdfOutlineItem* prev = nullptr;
  PdfOutlineItem* next = nullptr;
  PdfOutlineItem* first = nullptr;
  PdfOutlineItem* last = nullptr;
  PdfKeptEntries other;   // /C, /F, /SE and any other key, in file order
};

struct PdfOutline {
  PdfObjRef ref;          // the root's number in the output, once numbered
  int32_t source = 0;     // the root's number in the file read; 0 when inline
  std::string inlineText; // the root's dictionary when the catalog gave it inline
  bool loaded = false;
  bool hasCount = false;
  int32_t count = 0;
  PdfOutlineItem* first = nullptr;
  PdfOutlineItem* last = nullptr;
  std::vector<std::unique_ptr<PdfOutlineItem>> items;  // every item, in reading order
  PdfKeptEntries other;   // /Type and any other key of the root
  bool truncated = false; // the item limit cut the reading
};

// Takes the catalog's /Outlines value: a reference is read on first use, an
// inline dictionary is kept for it. 0; 5 for a value that is neither.
int PdfOutlineReadCatalogEntry(std::string_view value, PdfOutline* outline);
// Reads the root and its items when not read yet. An item met a second time
// (a /First or /Next cycle) ends its chain. 0 (also when read before); 1
// when the root cannot be read (the outline stays unread).
int PdfOutlineLoad(const PdfStructRead& read, PdfOutline* outline);
// The root, each item and each item's actions.
void PdfOutlineNumber(PdfOutline* outline, const PdfStructAssign& assign);
// The root object, then every item with its actions.
int PdfOutlineWrite(const PdfStructWrite& w, PdfOutline* outline);

}  // namespace folvex
