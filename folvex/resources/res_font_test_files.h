// Files with fonts the font tests make: cairo's PDF surface embedding
// TrueType subsets of the system's Liberation and IPA fonts.
#pragma once

#include <filesystem>

namespace folvex::fonttest {

// Two pages of text in Liberation Sans, Liberation Serif and IPA Gothic
// (Japanese); pages pages in all. False when cairo could not write it.
bool MakeCairoFontFile(const std::filesystem::path& path, int pages = 2);

}  // namespace folvex::fonttest
