#include "folvex/cos/document/page_tree_keys.h"

#include <cstdint>
#include <iterator>

#include "folvex/cos/syntax/lexer.h"

namespace folvex {

namespace {

// The field of a wanted key (by its bit in `found`), or -1: keys are told
// apart by length first, so most names are turned down by one comparison.
int WantedKey(std::string_view token) {
  switch (token.size()) {
    case 4: return token == "/Hid" ? 6 : token == "/Dur" ? 7 : -1;
    case 5: return token == "/Type" ? 0 : token == "/Kids" ? 1 : -1;
    case 6: return token == "/Count" ? 2 : token == "/Trans" ? 8 : -1;
    case 7: return token == "/Rotate" ? 5 : token == "/Parent" ? 10 : -1;
    case 8: return token == "/CropBox" ? 4 : -1;
    case 9: return token == "/MediaBox" ? 3 : -1;
    case 10: return token == "/Resources" ? 9 : -1;
    default: return -1;
  }
}

constexpr std::string_view NodeKeys::*kFields[] = {
    &NodeKeys::type,   &NodeKeys::kids, &NodeKeys::count, &NodeKeys::mediaBox,  &NodeKeys::cropBox, &NodeKeys::rotate,
    &NodeKeys::hid,    &NodeKeys::dur,  &NodeKeys::trans, &NodeKeys::resources, &NodeKeys::parent,
};
constexpr uint32_t kAllFound = (1u << std::size(kFields)) - 1;

}  // namespace

// One walk over the tokens instead of one search per key: a node's text is
// lexed once whatever it holds, and the walk ends as soon as every key has
// been seen.
NodeKeys ReadNodeKeys(std::string_view dict) {
  NodeKeys keys;
  uint32_t found = 0;
  std::string_view NodeKeys::*pending = nullptr;  // a key just read, waiting for its value
  const char* p = dict.data();
  const char* end = dict.data() + dict.size();
  if (p == nullptr) return keys;
  if (end - p >= 2 && p[0] == '<' && p[1] == '<') p += 2;
  while (p < end && (found != kAllFound || pending != nullptr)) {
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
    const int k = WantedKey(std::string_view(start, n));
    if (k >= 0 && (found >> k & 1) == 0) {
      found |= 1u << k;
      pending = kFields[k];
    }
  }
  return keys;
}

}  // namespace folvex
