// The folder search that continues numbering after the output already on
// disk: the highest "_n" number after a prefix among matching folders or
// files.
#pragma once

#include <string_view>

namespace vorta3 {

// `pattern` is a folder, "/", and a name pattern in which "*" stands for any
// run of characters and "?" for one character (case-insensitive, as names
// were matched on the system the format comes from); no other character is
// special. Returns the highest number counted, or -1 when nothing counts or
// the folder cannot be searched.
//   folders: directories only; the name equal to the prefix counts 0, else the
//            number after "_" that follows the prefix, when not 0.
//   files:   regular files whose name begins with the prefix; the part between
//            the prefix and the last dot counts 0 when empty, else the number
//            after "_", when not 0.
int FindHighestNumber(bool folders, std::string_view pattern, std::string_view prefix);

namespace pages {

// The wildcard match used above, exposed for its own tests.
bool MatchesWildcard(std::string_view name, std::string_view pattern);
}  // namespace pages

}  // namespace vorta3
