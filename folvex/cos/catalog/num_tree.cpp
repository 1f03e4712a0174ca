// Number trees (page labels, structure parents) and page-label records.
#include <charconv>
#include <climits>
#include <set>

#include "folvex/cos/catalog/catalog_limits.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/catalog/entry_values.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

using catalog_detail::BeginDict;
using catalog_detail::EndDict;
using catalog_detail::RefText;

constexpr std::string_view kStyles[] = {"/D", "/R", "/r", "/A", "/a"};

// One /Nums array, pair by pair: integer key, then an "N G R" reference or
// an inline value. 0, or damaged for a pair that is not one.
int ReadNums(std::string_view nums, std::vector<PdfNumTreeEntry>* out) {
  const char* p = nums.data();
  const char* end = nums.data() + nums.size();
  if (!PdfLexExpectArrayOpen(&p, end)) return kPdfNumTreeDamaged;
  for (;;) {
    const char* key = nullptr;
    size_t keyLength = 0;
    PdfLexNextToken(&p, end, &key, &keyLength);
    if (keyLength == 1 && key[0] == ']') return kPdfOk;
    if (keyLength == 0) return kPdfNumTreeDamaged;  // no closing bracket
    // Keys are page indexes and parent keys: whole numbers from 0 that fit.
    int64_t keyValue = -1;
    const auto [rest, error] = std::from_chars(key, key + keyLength, keyValue);
    if (error != std::errc() || rest != key + keyLength || keyValue < 0 || keyValue > INT32_MAX) {
      return kPdfNumTreeDamaged;
    }
    if (out->size() >= static_cast<size_t>(limits::kMaxNumTreeEntries)) return kPdfNumTreeDamaged;
    PdfNumTreeEntry entry;
    entry.key = static_cast<int32_t>(keyValue);
    while (p < end && (PdfLexClass(*p) & kLexWhite)) ++p;
    int32_t number = 0;
    if (PdfLexIsReference(p, end, &number)) {
      int16_t generation = 0;
      int32_t third = 0;
      const char* at = p;
      PdfLexReadRef(&p, end, &entry.ref.number, &generation, &third);
      entry.ref.generation = generation;
      entry.text.assign(at, static_cast<size_t>(p - at));
    } else {
      const char* v = nullptr;
      size_t n = 0;
      PdfLexNextToken(&p, end, &v, &n);
      if (n == 0 || (n == 1 && v[0] == ']')) return kPdfNumTreeDamaged;  // a key without a value
      entry.text.assign(v, n);
    }
    out->push_back(std::move(entry));
  }
}

struct Node {
  std::string text;
  int depth = 0;
};

// The /Kids references of a node, in order. 0, or damaged.
int ReadKids(std::string_view kids, std::vector<PdfObjRef>* out) {
  const char* p = kids.data();
  const char* end = kids.data() + kids.size();
  if (!PdfLexExpectArrayOpen(&p, end)) return kPdfNumTreeDamaged;
  for (;;) {
    while (p < end && (PdfLexClass(*p) & kLexWhite)) ++p;
    if (p < end && *p == ']') return kPdfOk;
    PdfObjRef kid;
    if (!PdfLexIsReference(p, end, &kid.number)) return kPdfNumTreeDamaged;
    int16_t generation = 0;
    int32_t third = 0;
    PdfLexReadRef(&p, end, &kid.number, &generation, &third);
    kid.generation = generation;
    if (out->size() >= static_cast<size_t>(limits::kMaxNumTreeNodes)) return kPdfNumTreeDamaged;
    out->push_back(kid);
  }
}

// The values of entries are read after the walk: references loaded, and
// page labels parsed.
int ReadValues(PdfNumTree* tree, PdfFile* file) {
  for (PdfNumTreeEntry& entry : tree->entries) {
    if (entry.ref.number >= 0) {
      if (PdfLoadObjectText(file, entry.ref.number, PdfStrings::kDecrypted, &entry.text) != kPdfOk) return kPdfNumTreeDamaged;
    }
    if (tree->kind == kPdfNumTreePageLabels && PdfPageLabelRead(entry.text, &entry.label) != kPdfOk) {
      return kPdfNumTreeDamaged;
    }
  }
  return kPdfOk;
}

}  // namespace

int PdfPageLabelRead(std::string_view value, std::unique_ptr<PdfPageLabel>* out) {
  if (out == nullptr) return kPdfBadArgument;
  out->reset();
  auto label = std::make_unique<PdfPageLabel>();
  bool plain = true;
  const bool whole = PdfForEachDictEntry(value, [&](std::string_view key, const PdfDictValue& v) {
    if (v.isRef) {
      plain = false;  // a label refers to nothing; one that does is left as read
      return false;
    }
    if (key == "/P") {
      label->prefix.assign(v.text);
    } else if (key == "/Type") {
      if (v.text == "/PageLabel") label->flags |= kPdfPageLabelTyped;
    } else if (key == "/S") {
      for (size_t i = 0; i < std::size(kStyles); ++i) {
        if (v.text == kStyles[i]) label->style = static_cast<int32_t>(i + 1);
      }
    } else if (key == "/St") {
      label->start = PdfLexStrInt(v.text);
      label->flags |= kPdfPageLabelHasStart;
    }
    return true;
  });
  if (!whole || !plain) return kPdfBadArgument;
  *out = std::move(label);
  return kPdfOk;
}

int PdfNumTreeRead(PdfNumTree* tree, std::string_view value, PdfFile* file) {
  if (tree == nullptr || file == nullptr || value.empty()) return kPdfBadArgument;
  tree->entries.clear();
  Node root;
  if (PdfResolveValue(file, value, PdfStrings::kDecrypted, &root.text, &tree->id) != kPdfOk) return kPdfNoMemory;

  // Depth first with an explicit stack, so that the entries come in leaf
  // order; every node is entered once, which ends a /Kids loop.
  std::set<int32_t> visited;
  if (tree->id.number > 0) visited.insert(tree->id.number);
  std::vector<Node> pending;
  pending.push_back(std::move(root));
  int nodes = 0;
  while (!pending.empty()) {
    Node node = std::move(pending.back());
    pending.pop_back();
    if (++nodes > limits::kMaxNumTreeNodes) return kPdfNumTreeDamaged;
    std::string_view nums, kids;
    const bool whole = PdfForEachDictEntry(node.text, [&](std::string_view key, const PdfDictValue& v) {
      if (key == "/Nums") nums = v.text;
      if (key == "/Kids") kids = v.text;
      return true;
    });
    if (!whole) return kPdfNumTreeDamaged;
    if (!nums.empty()) {
      const int s = ReadNums(nums, &tree->entries);
      if (s != kPdfOk) return s;
    }
    if (kids.empty()) continue;
    std::vector<PdfObjRef> refs;
    int s = ReadKids(kids, &refs);
    if (s != kPdfOk) return s;
    if (!refs.empty() && node.depth + 1 > limits::kMaxNumTreeDepth) return kPdfNumTreeDamaged;
    // Pushed last kid first, so that the first kid is taken next.
    for (auto kid = refs.rbegin(); kid != refs.rend(); ++kid) {
      // Counted as they are loaded, so that one wide node cannot hold more.
      if (!visited.insert(kid->number).second || visited.size() > static_cast<size_t>(limits::kMaxNumTreeNodes)) {
        return kPdfNumTreeDamaged;
      }
      Node child;
      child.depth = node.depth + 1;
      if (PdfLoadObjectText(file, kid->number, PdfStrings::kDecrypted, &child.text) != kPdfOk) return kPdfNumTreeDamaged;
      pending.push_back(std::move(child));
    }
  }
  return ReadValues(tree, file);
}

int PdfPageLabelsWrite(const PdfNumTree* tree, PdfFile* file, PdfWriter* writer) {
  if (tree == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  for (const PdfNumTreeEntry& entry : tree->entries) {
    if (!entry.label || entry.ref.number <= 0) return kPdfBadArgument;
  }
  std::string nums = "[";
  for (const PdfNumTreeEntry& entry : tree->entries) {
    nums.append(" ").append(PdfFormatInt(entry.key)).append(" ").append(RefText(entry.ref));
  }
  nums.append(" ]");
  int s = BeginDict(tree->id, file, writer);
  if (s == kPdfOk) s = PdfWriteKeyText(writer, "/Nums", nums);
  if (s == kPdfOk) s = EndDict(writer);
  for (const PdfNumTreeEntry& entry : tree->entries) {
    if (s != kPdfOk) break;
    const PdfPageLabel& label = *entry.label;
    s = BeginDict(entry.ref, file, writer);
    if (s == kPdfOk && (label.flags & kPdfPageLabelTyped)) s = PdfWriteKeyText(writer, "/Type", "/PageLabel");
    if (s == kPdfOk && label.style >= 1 && label.style <= 5) {
      s = PdfWriteKeyText(writer, "/S", kStyles[label.style - 1]);
    }
    if (s == kPdfOk && !label.prefix.empty()) s = PdfWriteKeyValue(file, writer, "/P", label.prefix);
    if (s == kPdfOk && (label.flags & kPdfPageLabelHasStart)) s = PdfWriteInt(writer, "/St", label.start);
    if (s == kPdfOk) s = EndDict(writer);
  }
  return s;
}

}  // namespace folvex
