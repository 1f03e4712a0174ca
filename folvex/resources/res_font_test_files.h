// Files with fonts the font tests make: cairo's PDF surface embedding
// TrueType subsets of the system's Liberation and IPA fonts and a CFF
// (Type 1C) subset of Nimbus Sans.
#pragma once

#include <filesystem>

namespace folvex::fonttest {

// Pages of text in Liberation Sans, Liberation Serif, Nimbus Sans and IPA
// Gothic (Japanese), pages of them. False when cairo could not write it.
bool MakeCairoFontFile(const std::filesystem::path& path, int pages = 2);

}  // namespace folvex::fonttest
