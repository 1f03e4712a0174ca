// A value the engine does not interpret yet, kept whole: its text and every
// object it references (followed transitively), each with its stream data as
// it is in the file (decrypted, still encoded). A page and a later save lose
// nothing of it. The copy stops at the page tree: a reference to a page is
// kept as a reference only (the page is not among the objects), and a
// /Pages node is kept as "<< /Type /Pages >>" without its kids, since a
// writer replaces the tree by its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/filters/pdf_stream.h"
#include "folvex/cos/syntax/values.h"

namespace folvex {

struct PdfFile;

// How a copy takes the data of the streams it reaches: held in memory, or
// left in the file with where it lies noted (a save copies it from there
// piece by piece, so that a large file is never held whole).
enum class PdfStreamHolding { kHeld, kLeftInFile };

struct PdfPassThroughObject {
  PdfObjRef ref;
  std::string text;                 // the object's value text (decrypted strings)
  bool isStream = false;
  std::vector<uint8_t> streamData;  // the raw stream bytes, decrypted; empty when left in the file
  PdfStreamExtent inFile;           // where the raw bytes lie when they were left in the file
};

struct PdfPassThrough {
  std::string value;  // the value as it stood where it was named (decrypted strings)
  std::vector<PdfPassThroughObject> objects;  // in the order they were met
  bool complete = true;  // false when an object could not be read or a limit cut the copy
};

// The object numbers of the "N G R" references in a value text (strings,
// names and comments stepped over), in order; each once when unique.
std::vector<PdfObjRef> PdfFindReferences(std::string_view text, bool unique = true);

// Copies value and the objects it reaches. Strings in value are decrypted
// with the key of owner (the object the value was read from; number 0: not
// encrypted). 0; 5 for a null argument. Objects that cannot be read are
// left out and mark the copy incomplete.
int PdfPassThroughRead(PdfFile* file, std::string_view value, const PdfObjRef& owner, PdfPassThrough* out,
                       PdfStreamHolding bytes = PdfStreamHolding::kHeld);

// Adds to out's objects those value reaches that visited does not hold yet
// (value's strings are decrypted already; out's value is left alone), and
// enters them in visited: one copy of objects that many values reach. 0; 5
// for a null argument.
int PdfPassThroughAddReached(PdfFile* file, std::string_view value, PdfPassThrough* out,
                             std::unordered_set<int32_t>* visited, PdfStreamHolding bytes = PdfStreamHolding::kHeld);

// Reads object number alone (no object it references): its text, strings
// decrypted, and its stream data as stored (decrypted, still encoded). False
// when it cannot be read or is a page.
bool PdfPassThroughReadObject(PdfFile* file, int32_t number, PdfPassThroughObject* out,
                              PdfStreamHolding bytes = PdfStreamHolding::kHeld);

}  // namespace folvex
