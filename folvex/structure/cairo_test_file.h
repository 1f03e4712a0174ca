// A file made by cairo's PDF surface for the structure tests: outlines,
// links to web addresses and to named destinations.
#pragma once

#include <filesystem>

namespace folvex::structuretest {

// Writes the file at path; false when cairo could not.
bool MakeCairoFile(const std::filesystem::path& path);

}  // namespace folvex::structuretest
