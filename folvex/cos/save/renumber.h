// Object numbers of a full save: every object keeps its place in the old
// file's numbering until it is given its number in the new file, and every
// reference in a value text is rewritten through that map.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "folvex/cos/syntax/values.h"

namespace folvex {

class PdfRenumberMap {
 public:
  // The number the next object gets (numbers start at 1).
  int32_t Next() const { return next_; }
  // A new number for the old object number (the one it already has when it
  // was given one); old 0 means an object that had no number before.
  PdfObjRef Assign(int32_t oldNumber);
  // Makes old refer to an object numbered already (e.g. every /Pages node of
  // the old tree to the one new node).
  void Alias(int32_t oldNumber, const PdfObjRef& to) { map_[oldNumber] = to; }
  const PdfObjRef* Find(int32_t oldNumber) const;
  // Numbers given so far (the highest is Next() - 1).
  int32_t Count() const { return next_ - 1; }

 private:
  std::unordered_map<int32_t, PdfObjRef> map_;
  int32_t next_ = 1;
};

// Copies text into out with every "N G R" reference rewritten to its new
// number; a reference to an object the map does not hold becomes "null"
// (a dangling reference reads as null, and its old number may now be some
// other object). Strings, names and comments are copied untouched.
void PdfRemapReferences(std::string_view text, const PdfRenumberMap& map, std::string* out);

}  // namespace folvex
