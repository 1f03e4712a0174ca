// A test oracle for "a save keeps every object the catalog and the pages
// reach": qpdf reads the file (decrypted, streams as stored) as JSON, and the
// graph of objects reached from the catalog and from each page is printed
// in one canonical text: keys sorted, a reference replaced by what it names,
// an object met again by the place it was first printed, a page by its
// index, a name or number tree by its pairs in key order. Two files that
// differ only in object numbers, in a dictionary given in place or by
// reference, in the page tree's nodes or in how a tree's pairs are grouped
// into nodes print the same.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "folvex/cos/save/save_test_support.h"

namespace folvex::graphoracle {

struct Json {
  enum Kind { kScalar, kString, kObject, kArray } kind = kScalar;
  std::string text;                                // a scalar as written; a string's raw contents
  std::vector<std::pair<std::string, Json>> members;  // an object's, in order
  std::vector<Json> items;

  const Json* Find(std::string_view key) const {
    for (const auto& [k, v] : members) {
      if (k == key) return &v;
    }
    return nullptr;
  }
};

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : t_(text) {}

  bool Parse(Json* out) {
    Skip();
    if (at_ >= t_.size()) return false;
    const char c = t_[at_];
    if (c == '{') {
      out->kind = Json::kObject;
      ++at_;
      Skip();
      if (Peek('}')) return ++at_, true;
      for (;;) {
        Json key;
        Skip();
        if (!ParseString(&key)) return false;
        Skip();
        if (!Peek(':')) return false;
        ++at_;
        Json value;
        if (!Parse(&value)) return false;
        out->members.emplace_back(std::move(key.text), std::move(value));
        Skip();
        if (Peek(',')) {
          ++at_;
          continue;
        }
        if (!Peek('}')) return false;
        return ++at_, true;
      }
    }
    if (c == '[') {
      out->kind = Json::kArray;
      ++at_;
      Skip();
      if (Peek(']')) return ++at_, true;
      for (;;) {
        Json value;
        if (!Parse(&value)) return false;
        out->items.push_back(std::move(value));
        Skip();
        if (Peek(',')) {
          ++at_;
          continue;
        }
        if (!Peek(']')) return false;
        return ++at_, true;
      }
    }
    if (c == '"') return ParseString(out);
    const size_t begin = at_;
    while (at_ < t_.size() && std::string_view(",]} \n\r\t").find(t_[at_]) == std::string_view::npos) ++at_;
    out->kind = Json::kScalar;
    out->text.assign(t_.substr(begin, at_ - begin));
    return at_ > begin;
  }

 private:
  void Skip() {
    while (at_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[at_]))) ++at_;
  }
  bool Peek(char c) const { return at_ < t_.size() && t_[at_] == c; }
  bool ParseString(Json* out) {
    if (!Peek('"')) return false;
    const size_t begin = ++at_;
    while (at_ < t_.size() && t_[at_] != '"') at_ += t_[at_] == '\\' ? 2 : 1;
    if (at_ >= t_.size()) return false;
    out->kind = Json::kString;
    out->text.assign(t_.substr(begin, at_ - begin));
    ++at_;
    return true;
  }

  std::string_view t_;
  size_t at_ = 0;
};

class Canonical {
 public:
  explicit Canonical(const Json& objects) : objects_(objects) {}

  // The object a "N G R" string names, or null.
  const Json* Target(const std::string& ref) const {
    const Json* object = objects_.Find("obj:" + ref);
    if (object == nullptr) return nullptr;
    if (const Json* value = object->Find("value"); value != nullptr) return value;
    return object->Find("stream");
  }

  static bool IsRef(const Json& v) {
    if (v.kind != Json::kString || v.text.size() < 5 || v.text.compare(v.text.size() - 2, 2, " R") != 0) return false;
    return std::all_of(v.text.begin(), v.text.end() - 2, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == ' '; });
  }

  static bool IsPage(const Json* v) {
    const Json* type = v != nullptr ? v->Find("/Type") : nullptr;
    return type != nullptr && type->text == "/Page";
  }

  // The pages in page-tree order.
  void FindPages(const Json& catalog) {
    std::vector<const Json*> work;
    if (const Json* root = catalog.Find("/Pages"); root != nullptr && IsRef(*root)) work.push_back(root);
    std::map<const Json*, bool> seen;
    while (!work.empty()) {
      const Json* ref = work.back();
      work.pop_back();
      const Json* node = Target(ref->text);
      if (node == nullptr || seen[node]) continue;
      if (IsPage(node)) {
        pages_.emplace(ref->text, static_cast<int>(pages_.size()));
        order_.push_back(node);
        continue;
      }
      seen[node] = true;
      if (const Json* kids = node->Find("/Kids"); kids != nullptr) {
        for (auto it = kids->items.rbegin(); it != kids->items.rend(); ++it) {
          if (IsRef(*it)) work.push_back(&*it);
        }
      }
    }
  }

  // A node of a name or number tree: only tree keys, with an array of
  // kids or pairs.
  bool IsTreeNode(const Json& v) const {
    if (v.kind != Json::kObject || v.members.empty()) return false;
    bool array = false;
    for (const auto& [key, value] : v.members) {
      if (key != "/Kids" && key != "/Nums" && key != "/Names" && key != "/Limits") return false;
      array = array || (key != "/Limits" && value.kind == Json::kArray);
    }
    return array;
  }

  // The pairs under a tree node, depth first, each node once.
  void TreePairs(const Json& node, std::vector<std::pair<std::string, const Json*>>* pairs,
                 std::unordered_map<const Json*, bool>* seen) {
    if ((*seen)[&node]) return;
    (*seen)[&node] = true;
    for (const auto& [key, value] : node.members) {
      if (key == "/Kids") {
        for (const Json& kid : value.items) {
          const Json* target = IsRef(kid) ? Target(kid.text) : &kid;
          if (target != nullptr && IsTreeNode(*target)) TreePairs(*target, pairs, seen);
        }
      } else if (key == "/Nums" || key == "/Names") {
        for (size_t i = 0; i + 1 < value.items.size(); i += 2) {
          std::string k = value.items[i].text;
          if (key == "/Nums") k = std::string(20 - std::min<size_t>(20, k.size()), '0') + k;  // numeric order
          pairs->emplace_back(k, &value.items[i + 1]);
        }
      }
    }
  }

  std::string Print(const Json& v, const std::vector<std::string_view>& skip = {}) {
    if (IsRef(v)) {
      if (auto page = pages_.find(v.text); page != pages_.end()) return "page#" + std::to_string(page->second);
      const Json* target = Target(v.text);
      return target == nullptr ? std::string("null") : Print(*target);
    }
    if (v.kind == Json::kScalar) return v.text;
    if (v.kind == Json::kString) return "\"" + v.text + "\"";
    if (auto seen = index_.find(&v); seen != index_.end()) return "@" + std::to_string(seen->second);
    const int self = next_++;
    index_.emplace(&v, self);
    if (IsTreeNode(v)) {
      // A tree prints as its pairs in key order, whatever its nodes.
      std::vector<std::pair<std::string, const Json*>> pairs;
      std::unordered_map<const Json*, bool> seen;
      TreePairs(v, &pairs, &seen);
      std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      std::string out = "tree{";
      for (const auto& [key, value] : pairs) out += " " + key + " " + Print(*value);
      return out + " }";
    }
    if (v.kind == Json::kArray) {
      std::string out = "[";
      for (const Json& item : v.items) out += " " + Print(item);
      return out + " ]";
    }
    if (const Json* dict = v.Find("dict"); dict != nullptr && v.members.size() <= 2 && v.Find("data") != nullptr) {
      return Print(*dict, {"/Length"}) + " stream " + v.Find("data")->text;
    }
    std::vector<const std::pair<std::string, Json>*> members;
    for (const auto& member : v.members) {
      if (std::find(skip.begin(), skip.end(), member.first) == skip.end()) members.push_back(&member);
    }
    std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->first < b->first; });
    std::string out = "<<";
    for (const auto* member : members) out += " " + member->first + " " + Print(member->second);
    return out + " >>";
  }

  const std::vector<const Json*>& pages() const { return order_; }

 private:
  const Json& objects_;
  std::unordered_map<std::string, int> pages_;
  std::vector<const Json*> order_;
  std::unordered_map<const Json*, int> index_;
  int next_ = 0;
};

// The canonical text of what the file's catalog and pages reach (the page
// tree's nodes, /Info, and the pages' contents, resources and rotation,
// which a full save writes on every page, left out).
inline std::string CanonicalGraph(const std::filesystem::path& path, const std::string& password = "") {
  const std::string json = savetest::ToolOutput(savetest::Args(
      {{"qpdf"}, savetest::QpdfPassword(password),
       {"--json=2", "--json-key=qpdf", "--json-stream-data=inline", "--decode-level=none", path.string()}}));
  Json doc;
  EXPECT_TRUE(JsonParser(json).Parse(&doc)) << json.substr(0, 400);
  const Json* qpdf = doc.Find("qpdf");
  if (qpdf == nullptr || qpdf->items.size() < 2) return "no qpdf section: " + json.substr(0, 400);
  const Json& objects = qpdf->items[1];
  const Json* trailer = objects.Find("trailer");
  const Json* trailerValue = trailer != nullptr ? trailer->Find("value") : nullptr;
  const Json* root = trailerValue != nullptr ? trailerValue->Find("/Root") : nullptr;
  Canonical canon(objects);
  const Json* catalog = root != nullptr ? canon.Target(root->text) : nullptr;
  if (catalog == nullptr) return "no catalog";
  canon.FindPages(*catalog);
  std::string out = "catalog " + canon.Print(*catalog, {"/Pages"}) + "\n";
  for (size_t i = 0; i < canon.pages().size(); ++i) {
    out += "page " + std::to_string(i) + " " +
           canon.Print(*canon.pages()[i], {"/Parent", "/Contents", "/Resources", "/Rotate"}) + "\n";
  }
  return out;
}

}  // namespace folvex::graphoracle
