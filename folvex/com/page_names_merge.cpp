// The name-tree merge of an insertion.
#include "folvex/com/page_names_merge.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "folvex/com/page_ops_limits.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/structure/dest.h"
#include "folvex/structure/name_tree.h"
#include "folvex/structure/record_graph.h"

namespace folvex {
namespace {

// The trees whose entries come along.
constexpr std::string_view kTrees[] = {"/Dests", "/Pages", "/Templates", "/URLS", "/IDS", "/JavaScript", "/AP"};

struct Entry {
  std::string key;    // the key's token
  std::string bytes;  // what the tree is ordered by
  std::string value;  // in the target's numbering
};

struct Tree {
  std::string key;
  std::vector<Entry> source, target;
  int32_t node = 0;  // the merged tree's root, a new object
};

// The trees of a /Names value, each read whole (a tree that cannot be read
// whole is left out).
std::vector<std::pair<std::string, std::vector<PdfNameTreeValue>>> ReadTrees(PdfDocument* doc, std::string_view value,
                                                                          std::string* dict, int32_t* number) {
  std::vector<std::pair<std::string, std::vector<PdfNameTreeValue>>> trees;
  std::lock_guard<std::mutex> hold(doc->lock);
  PdfStructRead read;
  if (value.empty() || PdfStructReadInit(doc, &read) != kPdfOk || !PdfStructResolve(read, value, dict, number) ||
      dict->rfind("<<", 0) != 0) {
    dict->clear();
    return trees;
  }
  for (const std::string_view key : kTrees) {
    const std::string_view root = PdfGraphValueOf(*dict, key);
    PdfNameTree tree;
    if (!root.empty() && PdfNameTreeRead(read, root, &tree)) trees.emplace_back(std::string(key), std::move(tree.values));
  }
  return trees;
}

std::string HexToken(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string token = "<";
  for (const char c : bytes) {
    token += kDigits[static_cast<uint8_t>(c) >> 4];
    token += kDigits[static_cast<uint8_t>(c) & 0xF];
  }
  return token + ">";
}

// A key the tree does not hold yet: bytes with "-n" after it (in UTF-16
// when the key is a UTF-16 text).
std::string FreshKey(const std::string& bytes, const std::set<std::string>& taken) {
  const bool wide = bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF;
  for (size_t n = 1;; ++n) {
    std::string fresh = bytes;
    for (const char c : "-" + std::to_string(n)) {
      if (wide) fresh += '\0';
      fresh += c;
    }
    if (!taken.count(fresh)) return fresh;
  }
}

// A dictionary text whose /Dest or /D names a destination that was renamed
// (given in place in it or in a dictionary inside it) names the new key.
bool Rename(std::string* dict, const std::map<std::string, std::string>& renamed, int depth = 0) {
  bool changed = false;
  std::vector<std::pair<std::string, std::string>> sets;
  PdfForEachDictEntry(*dict, [&](std::string_view key, const PdfDictValue& v) {
    const std::string_view text = v.text;
    if ((key == "/Dest" || key == "/D") && !v.isRef && (text.rfind("(", 0) == 0 || (text.rfind("<", 0) == 0 && text.rfind("<<", 0) != 0))) {
      if (const auto it = renamed.find(PdfStringBytes(text)); it != renamed.end()) sets.emplace_back(key, it->second);
    } else if (text.rfind("<<", 0) == 0 && depth < 4) {
      std::string inner(text);
      if (Rename(&inner, renamed, depth + 1)) sets.emplace_back(key, std::move(inner));
    }
    return true;
  });
  for (auto& [key, value] : sets) {
    *dict = PdfDictWithKey(*dict, key, value);
    changed = true;
  }
  return changed;
}

}  // namespace

int PdfNamesMergeStage(PdfCopyContext* copy, PdfNamesMerge* merge) {
  PdfDocument* source = copy->source();
  PdfDocument* target = copy->target();
  std::string sourceDict, targetDict;
  int32_t sourceNumber = 0, targetNumber = 0;
  const auto fromSource = ReadTrees(source, PdfCatalogKeptValue(source, "/Names"), &sourceDict, &sourceNumber);
  if (fromSource.empty()) return kPdfOk;
  const std::string targetValue = PdfCatalogKeptValue(target, "/Names");
  const auto fromTarget = ReadTrees(target, targetValue, &targetDict, &targetNumber);

  auto trees = std::make_shared<std::vector<Tree>>();
  std::string values = "[";
  for (const auto& [key, entries] : fromSource) {
    // A tree of the target that cannot be read whole is left as it is.
    const bool targetHas = !PdfGraphValueOf(targetDict, key).empty();
    const auto mine = std::find_if(fromTarget.begin(), fromTarget.end(), [&key = key](const auto& t) { return t.first == key; });
    if (targetHas && mine == fromTarget.end()) continue;
    Tree tree;
    tree.key = key;
    for (const PdfNameTreeValue& v : entries) {
      tree.source.push_back(Entry{v.name, v.bytes, {}});
      values += " " + v.value;
    }
    if (mine != fromTarget.end()) {
      for (const PdfNameTreeValue& v : mine->second) tree.target.push_back(Entry{v.name, v.bytes, v.value});
    }
    tree.node = copy->Reserve();
    trees->push_back(std::move(tree));
  }
  if (trees->empty()) return kPdfOk;
  auto mapped = std::make_shared<std::string>();
  if (const int s = copy->CopyValue(values + " ]", mapped.get()); s != kPdfOk) return s;
  merge->newObject = targetNumber <= 0;
  merge->names = merge->newObject ? copy->Reserve() : targetNumber;
  const std::string base = targetDict.empty() ? std::string("<< >>") : targetDict;
  copy->AddFinisher([copy, trees, mapped, base, names = merge->names] {
    // The copied values come back in the order they went in.
    std::vector<std::string> copied;
    PdfForEachArrayItem(*mapped, limits::kMaxCopyObjects, [&](const PdfDictValue& item) {
      copied.emplace_back(item.text);
      return true;
    });
    size_t next = 0;
    std::map<std::string, std::string> renamed;  // old bytes -> new key token (named destinations)
    std::string dict = base;
    for (Tree& tree : *trees) {
      std::vector<Entry> merged = tree.target;
      std::set<std::string> taken;
      std::map<std::string, size_t> at;
      for (size_t i = 0; i < merged.size(); ++i) {
        taken.insert(merged[i].bytes);
        at.emplace(merged[i].bytes, i);
      }
      for (Entry& e : tree.source) {
        e.value = next < copied.size() ? copied[next] : "null";
        ++next;
        if (const auto same = at.find(e.bytes); same != at.end()) {
          if (merged[same->second].value == e.value) continue;
          const std::string fresh = FreshKey(e.bytes, taken);
          if (tree.key == "/Dests") renamed.emplace(e.bytes, HexToken(fresh));
          e.key = HexToken(fresh);
          e.bytes = fresh;
        }
        taken.insert(e.bytes);
        merged.push_back(e);
      }
      // Readers look keys up by bisection.
      std::stable_sort(merged.begin(), merged.end(), [](const Entry& a, const Entry& b) { return a.bytes < b.bytes; });
      std::string node = "<< /Names [";
      for (const Entry& e : merged) node += " " + e.key + " " + e.value;
      copy->PutObject(tree.node, node + " ] >>");
      dict = PdfDictWithKey(dict, tree.key, PdfRefText(tree.node));
    }
    copy->PutObject(names, dict);
    if (!renamed.empty()) copy->EditCopies([&](std::string* text) { Rename(text, renamed); });
  });
  merge->active = true;
  return PdfCatalogMakeRoom(target);
}

void PdfNamesMergeCommit(const PdfNamesMerge& merge, PdfDocument* target) {
  if (merge.active && merge.newObject) PdfCatalogSetKept(target, "/Names", PdfRefText(merge.names));
}

}  // namespace folvex
