// Kept values are held with their strings decrypted. The object writers
// encrypt a value that is itself a string; strings deeper inside a value (an
// inline annotation's /Contents) are encrypted here, under the number of
// the object the value is written in.
#pragma once

#include <string>

#include "folvex/cos/syntax/values.h"

namespace folvex {

struct PdfFile;
struct PdfResources;
class PdfWriter;

// Encrypts in place every string nested in value for output's handler;
// nothing for an output written in the clear or a value that is a string
// itself. 0, or the encryption hook's failure (value is then unchanged).
int PdfEncryptNestedStrings(PdfFile* output, const PdfObjRef& owner, std::string* value);

// Writes a resource dictionary as its object, the strings nested in the
// values it holds in place encrypted under its number first.
int PdfWriteResourcesEncrypted(PdfResources* resources, PdfFile* output, PdfWriter* writer);

}  // namespace folvex
