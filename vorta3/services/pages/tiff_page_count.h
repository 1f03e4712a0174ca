// The number of images in a TIFF file, from its directory chain.
#pragma once

#include <string_view>

namespace vorta3 {

// -1 for a file that cannot be read, is not a classic TIFF ("II" or "MM" with
// magic 42), or whose directory chain is damaged: an offset outside the
// file, a directory that runs past its end, a loop back to a directory seen
// before, or more directories than any scan holds.
int CountTiffPages(std::string_view path);

}  // namespace vorta3
