// Names made from outside text (barcode, OCR and imprinter results) must stay
// names: one path component inside the chosen output folder, valid UTF-8,
// never ".", ".." or empty, never hidden by a leading dot, and cut only at
// character boundaries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorta3::pages {

// Makes `text` usable as one folder or file name: malformed UTF-8 bytes
// become U+FFFD, "/" and NUL become "-", leading dots become "_", an empty
// result becomes "_", and the result is cut to `maxBytes` at a character
// boundary (the cut never brings back a leading dot or an empty name).
std::string MakeSafeNameComponent(std::string_view text, std::size_t maxBytes);

// The same without the empty-name rule: an empty text stays empty (used where
// an empty part is later joined to a non-empty one).
std::string MakeSafeNamePart(std::string_view text, std::size_t maxBytes);

}  // namespace vorta3::pages
