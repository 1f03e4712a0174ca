// A file made by cairo's PDF surface for the structure tests: outlines,
// links to web addresses and to named destinations, and a tagged one.
#pragma once

#include <filesystem>

namespace folvex::structuretest {

// Writes the file at path; false when cairo could not.
bool MakeCairoFile(const std::filesystem::path& path);

// A tagged file: a document of a heading and two paragraphs over two
// pages, one with a link, and named destinations; false when cairo could not.
bool MakeCairoTaggedFile(const std::filesystem::path& path);

}  // namespace folvex::structuretest
