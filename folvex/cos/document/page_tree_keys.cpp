#include "folvex/cos/document/page_tree_keys.h"

#include <cstdint>
#include <iterator>

#include "folvex/cos/syntax/lexer.h"

namespace folvex {

// One walk over the tokens instead of one search per key: a node's text is
// lexed once whatever it holds, and the walk ends as soon as every key has
// been seen.
NodeKeys ReadNodeKeys(std::string_view dict) {
  NodeKeys keys;
  struct Wanted {
    std::string_view key;
    std::string_view NodeKeys::*value;
  };
  static constexpr Wanted kWanted[] = {
      {"/Type", &NodeKeys::type},         {"/Kids", &NodeKeys::kids},         {"/Count", &NodeKeys::count},
      {"/MediaBox", &NodeKeys::mediaBox}, {"/CropBox", &NodeKeys::cropBox},   {"/Rotate", &NodeKeys::rotate},
      {"/Hid", &NodeKeys::hid},           {"/Dur", &NodeKeys::dur},           {"/Trans", &NodeKeys::trans},
      {"/Resources", &NodeKeys::resources}, {"/Parent", &NodeKeys::parent},
  };
  uint32_t found = 0;
  std::string_view NodeKeys::*pending = nullptr;  // a key just read, waiting for its value
  const char* p = dict.data();
  const char* end = dict.data() + dict.size();
  if (p == nullptr) return keys;
  if (end - p >= 2 && p[0] == '<' && p[1] == '<') p += 2;
  while (p < end && (found != (1u << std::size(kWanted)) - 1 || pending != nullptr)) {
    const char* start = nullptr;
    size_t n = 0;
    PdfLexNextToken(&p, end, &start, &n);
    if (pending != nullptr) {
      keys.*pending = n != 0 ? std::string_view(start, n) : std::string_view();
      pending = nullptr;
    }
    if (n == 0) break;
    if (start[0] != '/') continue;
    // The value token is looked at as a key too: a search for that key
    // would find it there.
    for (size_t k = 0; k < std::size(kWanted); ++k) {
      if ((found >> k & 1) == 0 && PdfLexTokenEquals(start, n, kWanted[k].key)) {
        found |= 1u << k;
        pending = kWanted[k].value;
        break;
      }
    }
  }
  return keys;
}


}  // namespace folvex
