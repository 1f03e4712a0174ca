// The keys a page-tree node is read for, found in one pass over its tokens.
#pragma once

#include <string_view>

namespace folvex {

// The values a page-tree node is read for, found in one pass over its
// tokens. Each is what a search for the key alone would give: the token
// after the key's first occurrence, empty when the key is missing.
struct NodeKeys {
  std::string_view type, kids, count, mediaBox, cropBox, rotate, hid, dur, trans, resources, parent;
};

NodeKeys ReadNodeKeys(std::string_view dict);

}  // namespace folvex
