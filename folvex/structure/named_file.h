// Filespecs: the file an action, an attachment or a sound names,
// either a string alone or a /Filespec dictionary with its embedded files.
// The embedded file streams travel with the save's objects (their data
// decrypted on reading and encrypted once on writing); the record names them
// under their /EF keys through the save's numbering.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/structure/dest.h"
#include "folvex/structure/struct_io.h"

namespace folvex {

// An embedded file stream named under /EF. The stream object itself is
// carried by the save with the other objects the document reaches; the
// record names it through the save's numbering.
struct PdfEmbeddedFile {
  int32_t source = 0;     // the stream's number in the file read
  int16_t generation = 0;
  std::string key;        // the /EF key it is listed under ("/F", "/UF" ...)
};

struct PdfFileSpec {
  PdfObjRef ref;          // the dictionary's number in the output (none when inline)
  int32_t source = 0;     // its number in the file read; 0 when it was inline
  bool isInline = false;  // a string: fileName holds the whole token
  std::string fileName;   // /F (string token, decrypted)
  std::vector<PdfEmbeddedFile> embedded;  // /EF entries given by reference, in file order
  PdfKeptEntries efOther;  // /EF entries that are no reference, kept as read
  PdfKeptEntries other;    // every other key (/UF, /Desc, /RF, /ID ...) in file order
};

// Reads a filespec value (a string, a dictionary or a reference to
// either). 0; 5 for an empty value or one of another kind; 1 when the
// referenced object cannot be read.
int PdfFileSpecRead(const PdfStructRead& read, std::string_view value, PdfFileSpec* spec);
// Numbers the dictionary (nothing for a string).
void PdfFileSpecNumber(PdfFileSpec* spec, const PdfStructAssign& assign);
// The value an owner writes under its key: the string, or the reference.
int PdfFileSpecWriteEntry(const PdfStructWrite& w, const PdfObjRef& owner, std::string_view key,
                          const PdfFileSpec& spec);
// Writes the dictionary object (nothing for a string).
int PdfFileSpecWrite(const PdfStructWrite& w, PdfFileSpec* spec);
// The embedded file whose stream had number in the file read, or null.
const PdfEmbeddedFile* PdfFileSpecFindEmbedded(const PdfFileSpec& spec, int32_t number);

}  // namespace folvex
