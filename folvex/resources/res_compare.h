// Comparing the resources of two files as an independent tool reads them:
// object by object, key by key, with references followed in step (a
// reference maps one object of the first file to one of the second) and
// decoded stream bytes compared too.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/save/save_test_support.h"

namespace folvex::restest {

using savetest::Args;
using savetest::QpdfPassword;
using savetest::ToolOutput;

struct Side {
  std::filesystem::path path;
  std::string password;
  std::string Qpdf(const std::vector<std::string>& args) const {
    return ToolOutput(Args({{"qpdf"}, QpdfPassword(password), args, {path.string()}}));
  }
};

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsEnd(const std::string& t, size_t i) {
  return i >= t.size() || std::string_view(" \t\r\n/[]<>()").find(t[i]) != std::string_view::npos;
}

// "N G R" at i (i at a token start): its length, or 0.
inline size_t RefAt(const std::string& t, size_t i, int* number) {
  size_t j = i;
  while (j < t.size() && IsDigit(t[j])) ++j;
  if (j == i || j >= t.size() || t[j] != ' ') return 0;
  size_t k = j + 1;
  const size_t g = k;
  while (k < t.size() && IsDigit(t[k])) ++k;
  if (k == g || k + 1 >= t.size() || t[k] != ' ' || t[k + 1] != 'R' || !IsEnd(t, k + 2)) return 0;
  *number = std::stoi(t.substr(i, j - i));
  return k + 2 - i;
}

// A value text with its references cut out (into refs) and /Length left out
// (a file may give it directly or by reference). Strings are qpdf's output,
// where a reference never sits inside one that matters here.
inline std::string Shape(const std::string& text, std::vector<int>* refs) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const bool tokenStart = i == 0 || IsEnd(text, i - 1) || text[i - 1] == ' ';
    int number = 0;
    if (text.compare(i, 8, "/Length ") == 0) {
      size_t j = i + 8;
      if (const size_t n = RefAt(text, j, &number); n > 0) {
        j += n;
      } else {
        while (j < text.size() && IsDigit(text[j])) ++j;
      }
      i = j;
      continue;
    }
    if (tokenStart && IsDigit(text[i])) {
      if (const size_t n = RefAt(text, i, &number); n > 0) {
        out += "@R";
        refs->push_back(number);
        i += n;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

inline std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  const size_t e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

class ObjectCompare {
 public:
  ObjectCompare(Side a, Side b) : a_(std::move(a)), b_(std::move(b)) {}

  // Compares value texts ta (of a) and tb (of b) and what they reference.
  void Values(const std::string& ta, const std::string& tb, const std::string& where) {
    std::vector<int> ra, rb;
    const std::string sa = Trim(Shape(ta, &ra)), sb = Trim(Shape(tb, &rb));
    EXPECT_EQ(sa, sb) << where;
    if (sa != sb || ra.size() != rb.size()) return;
    for (size_t i = 0; i < ra.size(); ++i) Objects(ra[i], rb[i], where + " > " + std::to_string(ra[i]));
  }

  void Objects(int na, int nb, const std::string& where) {
    if (auto it = map_.find(na); it != map_.end()) {
      EXPECT_EQ(it->second, nb) << where << ": one object became two";
      return;
    }
    map_[na] = nb;
    if (++visited_ > 2000) return;
    const std::string ta = a_.Qpdf({"--show-object=" + std::to_string(na)});
    const std::string tb = b_.Qpdf({"--show-object=" + std::to_string(nb)});
    if (ta.find("/Type /Page") != std::string::npos && ta.find("/Type /Pages") == std::string::npos) return;
    Values(ta, tb, where);
    if (ta.find("/Length") != std::string::npos) {
      EXPECT_EQ(a_.Qpdf({"--filtered-stream-data", "--show-object=" + std::to_string(na)}),
                b_.Qpdf({"--filtered-stream-data", "--show-object=" + std::to_string(nb)}))
          << where << ": stream data";
    }
  }

  // Two dictionaries entry by entry, a sub-dictionary given in place or by
  // reference alike down to depth 1 (a resource dictionary's kinds).
  void Dicts(const std::string& da, const std::string& db, const std::string& where, int depth) {
    std::map<std::string, std::string> ea, eb;
    auto collect = [](const std::string& d, std::map<std::string, std::string>* out) {
      PdfForEachDictEntry(d, [&](std::string_view key, const PdfDictValue& v) {
        (*out)[std::string(key)] = std::string(v.text);
        return true;
      });
    };
    collect(da, &ea);
    collect(db, &eb);
    std::string keysA, keysB;
    for (const auto& [k, v] : ea) keysA += k + " ";
    for (const auto& [k, v] : eb) keysB += k + " ";
    EXPECT_EQ(keysA, keysB) << where;
    for (const auto& [key, va] : ea) {
      auto it = eb.find(key);
      if (it == eb.end()) continue;
      const std::string sa = Dereference(a_, va), sb = Dereference(b_, it->second);
      if (depth == 0 && sa.find("<<") != std::string::npos) {
        Dicts(sa, sb, where + " " + key, depth + 1);
      } else {
        Values(va, it->second, where + " " + key);
      }
    }
  }

  // Every page's /Resources, page by page.
  void PageResources() {
    const std::vector<int> pa = Pages(a_), pb = Pages(b_);
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); ++i) {
      // Given in place or as an object of its own, it is the same dictionary.
      const std::string ra = Dereference(a_, ResourcesOf(a_, pa[i]));
      const std::string rb = Dereference(b_, ResourcesOf(b_, pb[i]));
      EXPECT_FALSE(ra.empty());
      Dicts(ra, rb, "page " + std::to_string(i + 1), 0);
    }
  }

  // How many objects of b the walk met (each once).
  size_t Distinct() const {
    std::map<int, int> inverse;
    for (const auto& [a, b] : map_) inverse[b] = a;
    return inverse.size();
  }
  size_t Met() const { return map_.size(); }

 private:
  static std::vector<int> Pages(const Side& side) {
    std::vector<int> out;
    std::istringstream lines(side.Qpdf({"--show-pages"}));
    std::string line;
    while (std::getline(lines, line)) {
      int page = 0, number = 0;
      if (std::sscanf(line.c_str(), "page %d: %d 0 R", &page, &number) == 2) out.push_back(number);
    }
    return out;
  }

  static std::string Dereference(const Side& side, const std::string& value) {
    int number = 0;
    if (RefAt(value, 0, &number) != value.size() || value.empty()) return value;
    return side.Qpdf({"--show-object=" + std::to_string(number)});
  }

  // The page's /Resources, or the nearest ancestor's it inherits.
  static std::string ResourcesOf(const Side& side, int page) {
    int number = page;
    for (int depth = 0; depth < 32 && number > 0; ++depth) {
      const std::string text = side.Qpdf({"--show-object=" + std::to_string(number)});
      std::string out;
      int parent = 0;
      PdfForEachDictEntry(text, [&](std::string_view key, const PdfDictValue& v) {
        if (key == "/Resources") out.assign(v.text);
        if (key == "/Parent" && v.isRef) parent = v.ref.number;
        return true;
      });
      if (!out.empty()) return out;
      number = parent;
    }
    return {};
  }

  Side a_, b_;
  std::map<int, int> map_;
  size_t visited_ = 0;
};

}  // namespace folvex::restest
