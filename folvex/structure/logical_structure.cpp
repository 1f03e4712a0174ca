// The kinds of the logical structure's records, and the parent tree and ID
// tree written anew in key order.
#include "folvex/structure/logical_structure.h"

#include <algorithm>
#include <unordered_set>

#include "folvex/cos/document/document.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/structure/structure_limits.h"

namespace folvex {
namespace {

constexpr auto kList = PdfLinkForm::kList;
constexpr auto kOdd = PdfLinkForm::kOddItems;

constexpr PdfRecordLink kRootLinks[] = {{"/K", kPdfStructKid, kList},
                                        {"/RoleMap", kPdfStructRoleMap},
                                        {"/ClassMap", kPdfStructClassMap},
                                        {"/ParentTree", kPdfStructNumNode},
                                        {"/IDTree", kPdfStructIdNode}};
// An attribute list may hold revision numbers after attribute objects:
// they stay in place as read.
constexpr PdfRecordLink kElemLinks[] = {
    {"/K", kPdfStructKid, kList}, {"/P", kPdfStructParent}, {"/A", kPdfStructAttr, kList}};
constexpr PdfRecordLink kClassMapLinks[] = {{"*", kPdfStructAttr, kList}};
constexpr PdfRecordLink kNumNodeLinks[] = {{"/Kids", kPdfStructNumNode, kList},
                                           {"/Nums", kPdfStructParentValue, kOdd}};
// A null element marks a marked-content id without an element: it is kept
// in its place, so every element stays at its own index.
constexpr PdfRecordLink kParentArrayLinks[] = {{"", kPdfStructElem, kList}};
constexpr PdfRecordLink kIdNodeLinks[] = {{"/Kids", kPdfStructIdNode, kList}, {"/Names", kPdfStructElem, kOdd}};

bool IsDict(std::string_view t) { return t.rfind("<<", 0) == 0; }

int32_t ClassifyKid(std::string_view text) {
  if (!IsDict(text)) return -1;
  const std::string_view type = PdfGraphValueOf(text, "/Type");
  if (type == "/MCR") return kPdfStructMcr;
  if (type == "/OBJR") return kPdfStructObjr;
  return kPdfStructElem;
}

int32_t ClassifyParent(std::string_view text) {
  if (!IsDict(text)) return -1;
  return PdfGraphValueOf(text, "/Type") == "/StructTreeRoot" ? kPdfStructRoot : kPdfStructElem;
}

int32_t ClassifyParentValue(std::string_view text) {
  if (!text.empty() && text[0] == '[') return kPdfStructParentArray;
  return IsDict(text) ? kPdfStructElem : -1;
}

constexpr PdfRecordKind kKinds[] = {
    {"StructTreeRoot", kRootLinks},
    {"Kid", {}, ClassifyKid},
    {"StructElem", kElemLinks},
    {"MCR", {}},
    {"OBJR", {}},
    {"Attribute", {}},
    {"RoleMap", {}},
    {"ClassMap", kClassMapLinks},
    {"Parent", {}, ClassifyParent},
    {"ParentTreeNode", kNumNodeLinks},
    {"ParentTreeValue", {}, ClassifyParentValue},
    {"ParentArray", kParentArrayLinks, nullptr, true},
    {"IDTreeNode", kIdNodeLinks},
};

constexpr PdfRecordSchema kSchema{kKinds};

bool Is(const PdfGraphRecord* record, int32_t kind) {
  return record != nullptr && record->schema == &kSchema && record->kind == kind && !record->isArray;
}

// One key and value of a tree, with what it is ordered by.
struct TreePair {
  PdfGraphItem key;
  PdfGraphItem value;
  int64_t number = 0;  // a number tree's key
  std::string bytes;   // a name tree's key
};

// The key and value pairs of the tree under root, depth first with kids in
// order, each node once; its nodes into nodes. False when a key is of the
// wrong kind or a node's arrays are no lists: the tree then stays as read.
bool CollectTree(PdfGraphRecord* root, int32_t nodeKind, std::string_view pairsKey, bool numbers,
                 std::vector<TreePair>* pairs, std::vector<PdfGraphRecord*>* nodes) {
  std::unordered_set<const PdfGraphRecord*> seen;
  std::vector<PdfGraphRecord*> work{root};
  while (!work.empty()) {
    PdfGraphRecord* node = work.back();
    work.pop_back();
    if (!seen.insert(node).second) continue;
    nodes->push_back(node);
    for (const PdfGraphEntry& entry : node->entries) {
      if (entry.key == "/Kids") {
        if (!entry.linked) return false;
        for (auto kid = entry.list.items.rbegin(); kid != entry.list.items.rend(); ++kid) {
          if (!Is(kid->record, nodeKind)) return false;
          work.push_back(kid->record);
        }
      } else if (entry.key == pairsKey) {
        if (!entry.linked || !entry.list.isArray || entry.list.items.size() % 2 != 0) return false;
        for (size_t i = 0; i < entry.list.items.size(); i += 2) {
          TreePair pair{entry.list.items[i], entry.list.items[i + 1], 0, {}};
          const std::string& key = pair.key.kept;
          if (pair.key.record != nullptr) return false;
          if (numbers ? !PdfParseIntToken(key, &pair.number)
                      : key.empty() || !(key[0] == '(' || (key[0] == '<' && key.rfind("<<", 0) != 0))) {
            return false;
          }
          if (!numbers) pair.bytes = PdfStringBytes(key);
          pairs->push_back(std::move(pair));
        }
      }
    }
  }
  return true;
}

PdfGraphList PairList(std::vector<TreePair>::const_iterator from, std::vector<TreePair>::const_iterator to) {
  PdfGraphList list{true, {}};
  for (auto pair = from; pair != to; ++pair) {
    list.items.push_back(pair->key);
    list.items.push_back(pair->value);
  }
  return list;
}

// Drops the tree's nodes other than its root, unless a record outside the
// tree names one (it then stays, written as read).
void DropNodes(PdfRecordGraph* graph, const std::vector<PdfGraphRecord*>& nodes) {
  std::unordered_set<const PdfGraphRecord*> tree(nodes.begin(), nodes.end());
  std::unordered_set<const PdfGraphRecord*> named;
  for (const auto& record : graph->records) {
    if (tree.count(record.get()) != 0) continue;
    for (const PdfGraphEntry& entry : record->entries) {
      for (const PdfGraphItem& item : entry.list.items) {
        if (item.record != nullptr && tree.count(item.record) != 0) named.insert(item.record);
      }
    }
  }
  for (size_t i = 1; i < nodes.size(); ++i) {
    if (named.count(nodes[i]) == 0) nodes[i]->dropped = true;
  }
}

// The root's entries other than the tree's own keys, then entries.
void ReplaceTreeKeys(PdfGraphRecord* root, std::vector<PdfGraphEntry> entries) {
  std::erase_if(root->entries, [](const PdfGraphEntry& e) {
    return e.key == "/Kids" || e.key == "/Nums" || e.key == "/Names" || e.key == "/Limits";
  });
  for (PdfGraphEntry& entry : entries) root->entries.push_back(std::move(entry));
}

// The parent tree as one node whose /Nums holds every entry in key order;
// each value keeps its place, null elements of its arrays too.
void FlattenParentTree(PdfRecordGraph* graph, PdfGraphRecord* root) {
  std::vector<TreePair> pairs;
  std::vector<PdfGraphRecord*> nodes;
  if (!CollectTree(root, kPdfStructNumNode, "/Nums", true, &pairs, &nodes)) return;
  std::stable_sort(pairs.begin(), pairs.end(), [](const TreePair& a, const TreePair& b) { return a.number < b.number; });
  ReplaceTreeKeys(root, {PdfGraphEntry{"/Nums", true, PairList(pairs.begin(), pairs.end()), false}});
  DropNodes(graph, nodes);
}

// The ID tree sorted by key bytes, in leaves of at most 50 with true
// /Limits under the root (the root alone when one leaf holds them all), so
// that a reader's bisection finds every id.
void RegroupIdTree(PdfRecordGraph* graph, PdfGraphRecord* root) {
  std::vector<TreePair> pairs;
  std::vector<PdfGraphRecord*> nodes;
  if (!CollectTree(root, kPdfStructIdNode, "/Names", false, &pairs, &nodes)) return;
  std::stable_sort(pairs.begin(), pairs.end(), [](const TreePair& a, const TreePair& b) { return a.bytes < b.bytes; });
  const size_t per = limits::kNameTreeLeafValues;
  if (pairs.size() <= per) {
    ReplaceTreeKeys(root, {PdfGraphEntry{"/Names", true, PairList(pairs.begin(), pairs.end()), false}});
    DropNodes(graph, nodes);
    return;
  }
  PdfGraphList kids{true, {}};
  for (size_t from = 0; from < pairs.size(); from += per) {
    const size_t to = std::min(from + per, pairs.size());
    auto leaf = std::make_unique<PdfGraphRecord>();
    leaf->schema = &kSchema;
    leaf->kind = kPdfStructIdNode;
    const std::string limits = "[ " + pairs[from].key.kept + " " + pairs[to - 1].key.kept + " ]";
    leaf->entries.push_back(PdfGraphEntry{"/Limits", false, PdfGraphList{false, {PdfGraphItem{nullptr, limits}}}, false});
    leaf->entries.push_back(PdfGraphEntry{
        "/Names", true, PairList(pairs.begin() + static_cast<std::ptrdiff_t>(from), pairs.begin() + static_cast<std::ptrdiff_t>(to)),
        false});
    kids.items.push_back(PdfGraphItem{leaf.get(), {}});
    graph->records.push_back(std::move(leaf));
  }
  ReplaceTreeKeys(root, {PdfGraphEntry{"/Kids", true, std::move(kids), false}});
  DropNodes(graph, nodes);
}

}  // namespace

const PdfRecordSchema& PdfLogicalStructureSchema() { return kSchema; }

PdfGraphRecord* PdfStructTreeRead(const PdfStructRead& read, std::string_view value) {
  PdfGraphRecord* root = PdfGraphRead(read, read.graph, kSchema, kPdfStructRoot, value);
  if (!Is(root, kPdfStructRoot)) return nullptr;
  if (PdfGraphRecord* parents = PdfGraphLinked(root, "/ParentTree"); Is(parents, kPdfStructNumNode)) {
    FlattenParentTree(read.graph, parents);
  }
  if (PdfGraphRecord* ids = PdfGraphLinked(root, "/IDTree"); Is(ids, kPdfStructIdNode)) {
    RegroupIdTree(read.graph, ids);
  }
  return root;
}

}  // namespace folvex
