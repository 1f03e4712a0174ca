// Every string of a value text, however deeply nested in dictionaries and
// arrays, passed through one operation (decrypting on reading, encrypting on
// writing) while the rest of the text is copied unchanged.
#pragma once

#include <string>
#include <string_view>

namespace folvex {

struct PdfFile;
using PdfStringHook = int (*)(PdfFile* file, std::string* token);

// Copies text into out with each literal "(...)" and hex "<...>" string
// token replaced by what hook makes of it (names and comments are stepped
// over, so a "(" inside them is no string). A string without its end runs to
// the end of the text. Returns 0 or the hook's first failure (out is then
// left empty). A null hook copies the text.
int PdfMapValueStrings(std::string_view text, std::string* out, PdfFile* file, PdfStringHook hook);

}  // namespace folvex
