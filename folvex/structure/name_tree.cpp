// Reading, regrouping and writing name trees.
#include "folvex/structure/name_tree.h"

#include <algorithm>
#include <set>

#include "folvex/cos/document/document.h"
#include "folvex/cos/status.h"
#include "folvex/structure/structure_limits.h"
#include "folvex/structure/web_capture.h"

namespace folvex {
namespace {

// The trees whose values this layer regroups; others stay as read.
constexpr std::string_view kTreeKeys[] = {"/Dests", "/Pages", "/Templates", "/URLS", "/IDS", "/JavaScript", "/AP"};

// Tells a string token from other values by its opening. Both a hex string and a dictionary begin
// with '<', so the second character decides: <48> passes, <</Kids ...>> and an empty view do not.
bool IsString(std::string_view v) { return !v.empty() && (v[0] == '(' || (v[0] == '<' && v.substr(0, 2) != "<<")); }

// One /Names array: key and value pairs. False for a key that is no string.
bool ReadPairs(const PdfStructRead& read, std::string_view array, PdfNameTree* tree) {
  // The callback sees one element at a time, so its state lives out here: haveKey says that a key
  // waits for its value, and whole records a failure that has to reach the final return.
  bool whole = true;
  std::string key;
  bool haveKey = false;
  const bool isArray = PdfStructForEachElement(array, limits::kMaxNameTreeValues * 2, [&](const PdfDictValue& e) {
    if (!haveKey) {
      std::string text;
      int32_t number = 0;
      // A key in an object of its own is read from there.
      if (!PdfStructResolve(read, e.text, &text, &number) || !IsString(text)) {
        // One bad key refuses the whole array, and through it the whole tree, so no caller goes on
        // with a list that lacks some names.
        whole = false;
        return false;
      }
      key = std::move(text);
      haveKey = true;
      return true;
    }
    // The bound is on the list of the tree, which all its leaves fill together, and not on this
    // one array.
    if (tree->values.size() >= limits::kMaxNameTreeValues) {
      whole = false;
      return false;
    }
    // The token is kept for writing and the bytes for ordering, because (A) and <41> are different
    // tokens for the same key. The value is not resolved: a reference stays a reference.
    tree->values.push_back(PdfNameTreeValue{key, PdfStringBytes(key), std::string(e.text), false, {}});
    haveKey = false;
    return true;
  });
  // A key still waiting at the end means an odd number of elements: [ (a) 1 0 R (b) ] is refused.
  return isArray && whole && !haveKey;
}

// A node still to be read, with its distance from the root; depth 0 marks the root itself.
struct Pending {
  std::string value;
  int depth = 0;
};

}  // namespace

// Walks the nodes with a stack of its own, so a deep tree costs no call depth. On false the tree
// may be partly filled and is to be dropped by the caller. Equal keys all stay, in reading order,
// because the closing sort is stable.
bool PdfNameTreeRead(const PdfStructRead& read, std::string_view value, PdfNameTree* tree) {
  tree->values.clear();
  tree->nodes.clear();
  std::set<int32_t> seen;
  // Depth first, kids in order: the values come in the tree's key order
  // whatever the depth of each leaf.
  std::vector<Pending> stack{{std::string(value), 0}};
  while (!stack.empty()) {
    Pending node = std::move(stack.back());
    stack.pop_back();
    // Both bounds are tested before the node is loaded. The root has depth 0, so a node at exactly
    // kMaxNameTreeDepth is still read.
    if (node.depth > limits::kMaxNameTreeDepth || tree->nodes.size() >= limits::kMaxNameTreeNodes) return false;
    std::string text;
    int32_t number = 0;
    if (!PdfStructResolve(read, node.value, &text, &number) || text.rfind("<<", 0) != 0) return false;
    if (number > 0 && !seen.insert(number).second) return false;  // a loop, or a node listed twice
    if (node.depth == 0) tree->source = number;
    // An inline node is listed too, as 0, which keeps the root at index 0 for the numbering.
    tree->nodes.push_back(number);
    bool whole = true;
    std::vector<std::string> kids;
    PdfStructForEachEntry(text, [&](std::string_view key, const PdfDictValue& v) {
      if (key == "/Names") {
        std::string names;
        int32_t from = 0;
        // A node may carry both /Names and /Kids, and both are taken. Once whole is false the
        // short circuit keeps further entries from being read.
        whole = whole && PdfStructResolve(read, v.text, &names, &from) && ReadPairs(read, names, tree);
      } else if (key == "/Kids") {
        std::string array;
        int32_t from = 0;
        whole = whole && PdfStructResolve(read, v.text, &array, &from) &&
                PdfStructForEachElement(array, limits::kMaxNameTreeNodes, [&](const PdfDictValue& kid) {
                  // The text is copied because the array it points into ends with this branch,
                  // while the kids are pushed after the loop.
                  kids.emplace_back(kid.text);
                  return true;
                });
      }
    });
    if (!whole) return false;
    // Pushed last to first, so that the first kid is popped first: for [ A B C ] the whole of A is
    // read before B.
    for (auto kid = kids.rbegin(); kid != kids.rend(); ++kid) stack.push_back(Pending{std::move(*kid), node.depth + 1});
  }
  // A reader looks names up by bisection: the written tree must be in order.
  std::stable_sort(tree->values.begin(), tree->values.end(),
                   [](const PdfNameTreeValue& a, const PdfNameTreeValue& b) { return a.bytes < b.bytes; });
  return true;
}

// Each entry ends up in one of two places: as a sorted tree in trees, or as its unread text in
// other.
int PdfNamesRead(const PdfStructRead& read, std::string_view value, PdfNames* names) {
  *names = PdfNames{};
  std::string text;
  if (!PdfStructResolve(read, value, &text, &names->source)) return 1;
  if (text.rfind("<<", 0) != 0) return kPdfBadArgument;
  PdfStructForEachEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    const bool regrouped = std::find(std::begin(kTreeKeys), std::end(kTreeKeys), key) != std::end(kTreeKeys);
    auto tree = std::make_unique<PdfNameTree>();
    tree->key.assign(key);
    // True while no earlier tree has this key; a repeated key is not read as a second tree.
    const bool taken = std::none_of(names->trees.begin(), names->trees.end(),
                                    [&](const auto& t) { return t->key == key; });
    // A tree that fails half way is dropped with its unique_ptr, and the entry's original text is
    // kept instead, so no names are lost.
    if (regrouped && taken && PdfNameTreeRead(read, v.text, tree.get())) {
      if (key == "/URLS" || key == "/IDS") {
        for (PdfNameTreeValue& value : tree->values) {
          // The result decides what WriteLeaf puts after the name: the list of sets when linked,
          // else the value text.
          value.linked = PdfWebCaptureSetsRead(read, value.value, &value.sets);
        }
      }
      names->trees.push_back(std::move(tree));
    } else {
      names->other.push_back({std::string(key), std::string(v.text)});
    }
  });
  return kPdfOk;
}

// Has to run before PdfNamesWrite, which takes the dictionary's ref and each tree's written list
// from here.
void PdfNamesNumber(PdfNames* names, const PdfStructAssign& assign) {
  if (names == nullptr) return;
  names->ref = PdfObjRef{assign(names->source), 0, 0, 0};
  for (auto& tree : names->trees) {
    // The new nodes take the old nodes' numbers where they can, so that the
    // old nodes are not carried besides them.
    const size_t leaves = std::max<size_t>(1, (tree->values.size() + limits::kNameTreeLeafValues - 1) /
                                                  limits::kNameTreeLeafValues);
    // A single leaf serves as the root, more leaves need a root above them. With 50 values to a
    // leaf, 120 values give 3 leaves and 4 nodes; 50 values, or none, give one node.
    const size_t count = leaves == 1 ? 1 : leaves + 1;
    tree->written.clear();
    for (size_t i = 0; i < count; ++i) {
      // Index 0 is the root in both lists, so the old root's number is offered to the new root.
      // New nodes beyond the old ones ask with 0.
      const int32_t old = i < tree->nodes.size() ? tree->nodes[i] : 0;
      tree->written.push_back(PdfObjRef{assign(old), 0, 0, 0});
    }
  }
}

namespace {

// Writes the values from up to, but not including, to. The root leaf passes limits as false, since
// /Limits belongs to the nodes below a root.
int WriteLeaf(const PdfStructWrite& w, PdfObjRef* ref, const std::vector<PdfNameTreeValue>& values, size_t from,
              size_t to, bool limits) {
  bool skip = false;
  int s = PdfStructBeginDict(w, ref, &skip);
  if (s != kPdfOk || skip) return s;
  if (limits && from < to) {
    // The first and last names are the true limits only because PdfNameTreeRead left the values
    // sorted by their bytes. The test above keeps to - 1 from reaching outside an empty range.
    std::string text = "[ " + values[from].name + " " + values[to - 1].name + " ]";
    s = w.encryptNested ? w.encryptNested(*ref, &text) : kPdfOk;
    if (s == kPdfOk) s = PdfWriteKeyText(w.writer, "/Limits", text);
  }
  std::string names = "[";
  for (size_t i = from; i < to; ++i) {
    const PdfNameTreeValue& v = values[i];
    names += " " + v.name + " " + (v.linked ? PdfGraphListText(w, v.sets) : PdfStructMapped(w, v.value));
  }
  names += " ]";
  // The names are held decrypted, so the finished array is encrypted as a whole under this leaf's
  // ref, together with strings inside the values.
  if (s == kPdfOk && w.encryptNested) s = w.encryptNested(*ref, &names);
  if (s == kPdfOk) s = PdfWriteKeyText(w.writer, "/Names", names);
  if (s == kPdfOk) s = PdfStructEndDict(w);
  return s;
}

// Relies on written having been filled for the present number of values, as the leaf ranges are
// worked out again from it.
int WriteTree(const PdfStructWrite& w, PdfNameTree* tree) {
  const size_t per = limits::kNameTreeLeafValues;
  if (tree->written.size() == 1) return WriteLeaf(w, &tree->written[0], tree->values, 0, tree->values.size(), false);
  bool skip = false;
  int s = PdfStructBeginDict(w, &tree->written[0], &skip);
  if (s != kPdfOk || skip) return s;
  std::string kids = "[";
  for (size_t i = 1; i < tree->written.size(); ++i) kids += " " + PdfStructRefText(tree->written[i]);
  s = PdfWriteKeyText(w.writer, "/Kids", kids + " ]");
  if (s == kPdfOk) s = PdfStructEndDict(w);
  // The leaves follow once the root is closed. Leaf i starts at (i - 1) * per: with 120 values and
  // 50 to a leaf, the third covers 100 up to 120, cut off by the min.
  for (size_t i = 1; s == kPdfOk && i < tree->written.size(); ++i) {
    const size_t from = (i - 1) * per;
    s = WriteLeaf(w, &tree->written[i], tree->values, from, std::min(from + per, tree->values.size()), true);
  }
  return s;
}

}  // namespace

int PdfNamesWrite(const PdfStructWrite& w, PdfNames* names) {
  if (names == nullptr) return kPdfOk;
  bool skip = false;
  int s = PdfStructBeginDict(w, &names->ref, &skip);
  if (s != kPdfOk || skip) return s;
  // Only references go into the dictionary; the nodes are objects of their own and are written
  // after it has been closed.
  for (const auto& tree : names->trees) {
    if (s == kPdfOk) s = PdfStructWriteRef(w, tree->key, tree->written[0]);
  }
  if (s == kPdfOk) s = PdfStructWriteKept(w, names->ref, names->other);
  if (s == kPdfOk) s = PdfStructEndDict(w);
  for (auto& tree : names->trees) {
    if (s == kPdfOk) s = WriteTree(w, tree.get());
  }
  return s;
}

}  // namespace folvex
