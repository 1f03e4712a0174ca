// The logical structure of a tagged document: the structure tree root with
// its role map, class map, parent tree and ID tree, the structure elements,
// their marked-content and object references and their attribute objects.
// Every element, attribute object and reference dictionary is a record of
// its own (one per object, however many parents, parent-tree entries, ID
// tree names or outline items reach it); integers (marked-content ids) and
// null entries of the parent tree keep their places; keys the engine does
// not interpret (/S, /Pg, /E, /ActualText, /C ...) are kept as read.
#pragma once

#include <string_view>

#include "folvex/structure/record_graph.h"

namespace folvex {

enum PdfStructKind : int32_t {
  kPdfStructRoot,
  kPdfStructKid,          // an element's kid: an element, an /MCR or an /OBJR
  kPdfStructElem,
  kPdfStructMcr,
  kPdfStructObjr,
  kPdfStructAttr,         // an attribute object (dictionary or stream)
  kPdfStructRoleMap,
  kPdfStructClassMap,
  kPdfStructParent,       // an element's /P: the root or an element
  kPdfStructNumNode,      // a node of the parent tree
  kPdfStructParentValue,  // a parent-tree value: an element or an array of them
  kPdfStructParentArray,
  kPdfStructIdNode,       // a node of the ID tree
};

const PdfRecordSchema& PdfLogicalStructureSchema();

// Reads the catalog's /StructTreeRoot value with the whole tree into the
// reading's graph; the parent tree becomes one node with every entry in key
// order and the ID tree sorted leaves with true /Limits (a tree whose keys
// or nodes are not what they should be stays as read). Null when it is no
// tree root (it then stays kept).
PdfGraphRecord* PdfStructTreeRead(const PdfStructRead& read, std::string_view value);

}  // namespace folvex
