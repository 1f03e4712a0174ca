// Colour spaces read into the shared colour-space record: every family's
// data for the colour code, the spaces it names (shared per object number
// when given by reference) and the objects it is read from.
#pragma once

#include <memory>
#include <string_view>

#include "folvex/cos/image/image_records.h"
#include "folvex/resources/res_record.h"

namespace folvex {

// A colour space resource: its record and what it was read from.
class PdfResColorSpaceRecord : public PdfResRecord {
 public:
  std::shared_ptr<PdfColorSpace> space;
};

// The family code of the first name of a name, array or dictionary text.
int32_t PdfResColorSpaceFamily(std::string_view text);

// A colour space value (a name, an array, or a reference to either): a
// reference is shared through the store and used by the reader's record;
// one given in place is read into a new record whose objects the reader's
// record owns. depth counts spaces inside spaces. Null when it cannot be read.
std::shared_ptr<PdfColorSpace> PdfResColorSpaceValue(PdfResReader* reader, std::string_view value, int depth = 0);

// The reader of colour-space resources.
std::unique_ptr<PdfResourceRecord> PdfResReadColorSpaceResource(PdfFile* file, PdfResourceStore* store,
                                                                 const PdfObjRef& ref, int32_t* kind);
// The reader of a colour space given in place in a /ColorSpace table (a
// family name or an array): the same record, with no object of its own.
std::unique_ptr<PdfResourceRecord> PdfResReadColorSpaceInPlace(PdfFile* file, PdfResourceStore* store,
                                                                std::string_view value);

}  // namespace folvex
