// Whether an object a copy would bring along is one the target has
// already: a font or colour space equal to one of the target's is not
// copied again, the copy names the target's instead.
//
// Two objects are equal when they hold the same entries (in any order)
// with equal values, the same stream data (as stored, decrypted), and
// the objects they reference are equal in turn, compared the same way, so
// a font's widths (/W, /W2 of its CIDFont), program, encoding, ToUnicode
// map and Type 3 glyphs and resources all count. Texts compare byte for
// byte and numbers as written. Pages, page-tree nodes and catalogs are
// never equal to anything: an object that names a page is copied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/syntax/dict_entries.h"

namespace folvex {

class PdfCopyEquality {
 public:
  PdfCopyEquality(PdfDocument* a, PdfDocument* b) : a_(a), b_(b) {}

  // Value text va of a equals vb of b. Each object is read under its
  // document's lock; no lock may be held by the caller.
  bool Values(std::string_view va, std::string_view vb);
  // Objects na of a and nb of b are equal.
  bool Objects(int32_t na, int32_t nb);
  // After an equal comparison: each object of a met, with its equal in b.
  const std::unordered_map<int32_t, int32_t>& pairs() const { return pairs_; }

 private:
  bool Items(const PdfDictValue& x, const PdfDictValue& y);
  bool Dicts(std::string_view x, std::string_view y, bool stream);
  bool Arrays(std::string_view x, std::string_view y);

  PdfDocument* a_;
  PdfDocument* b_;
  std::unordered_map<int32_t, int32_t> pairs_;
  int depth_ = 0;
};

// The fonts and colour spaces a target's pages, forms, patterns and form
// defaults name, as value texts ("N 0 R", or an array given in place), by
// a short key that equal values share (font subtype and name, colour space
// family).
class PdfCopyTargetResources {
 public:
  // Reads what target names; the caller holds no lock.
  explicit PdfCopyTargetResources(PdfDocument* target);
  const std::vector<std::string>* Candidates(std::string_view kind, const std::string& key) const;

 private:
  std::unordered_map<std::string, std::vector<std::string>> fonts_, spaces_;
};

// The key equal values share, for a value of a /Font or /ColorSpace table
// of doc (the caller holds doc->lock); empty when the value names no object.
std::string PdfCopyResourceKey(PdfDocument* doc, std::string_view kind, std::string_view value);

}  // namespace folvex
