// Name trees and the /Names dictionary: the trees of named destinations,
// named pages and templates, web-capture sets, document scripts and named
// appearances are read in key order into one sorted list each and written
// back as leaves of at most 50 values with true /Limits under one root.
// Trees of other keys (/EmbeddedFiles, /AlternatePresentations,
// /Renditions ...) and a tree that cannot be read whole stay kept as read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/structure/dest.h"
#include "folvex/structure/record_graph.h"
#include "folvex/structure/struct_io.h"

namespace folvex {

struct PdfNameTreeValue {
  std::string name;   // the key string token as read (decrypted)
  std::string bytes;  // its bytes: what the tree is ordered by
  std::string value;  // the value as read; written in the output's numbering
  // The web-capture content sets a /URLS or /IDS value names, when read.
  bool linked = false;
  PdfGraphList sets;
};

struct PdfNameTree {
  std::string key;       // its key in /Names (/Dests ...)
  int32_t source = 0;    // the root's number in the file read; 0 when inline
  std::vector<int32_t> nodes;             // every node's number in the file read, root first
  std::vector<PdfNameTreeValue> values;   // in key order
  std::vector<PdfObjRef> written;         // root (when there are leaves under it), then the leaves
};

struct PdfNames {
  PdfObjRef ref;
  int32_t source = 0;  // the dictionary's number in the file read; 0 when inline
  std::vector<std::unique_ptr<PdfNameTree>> trees;  // in the dictionary's order
  PdfKeptEntries other;                             // every key not read as a tree
};

// Reads one tree from its root value (a reference or an inline dictionary).
// False when the tree cannot be read whole (a node that does not load, a
// loop, a bound passed): it then stays kept.
bool PdfNameTreeRead(const PdfStructRead& read, std::string_view value, PdfNameTree* tree);
// Reads the /Names value. 0; 5 for no dictionary; 1 when it does not load.
int PdfNamesRead(const PdfStructRead& read, std::string_view value, PdfNames* names);
void PdfNamesNumber(PdfNames* names, const PdfStructAssign& assign);
// The dictionary object, then every tree's nodes.
int PdfNamesWrite(const PdfStructWrite& w, PdfNames* names);

}  // namespace folvex
