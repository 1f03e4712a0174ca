// After a page edit the list's entries of the edited file are named after
// their places again: file(1), file(2), ... in list order.
#pragma once

#include <string>

namespace vorta3 {

class CPageManager;

// Renames the entries of `file` (names compared exactly); the index of the
// first of them (the list's count when there is none). `last` gets the
// number of the last one (0 for none).
int RenumberFileEntries(CPageManager& list, const std::string& file, int* last = nullptr);

}  // namespace vorta3
