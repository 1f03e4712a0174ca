// Reading stream objects: the stream dictionary (/Length, /Filter,
// /DecodeParms) and the raw bytes that follow "stream".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/filters/pdf_stream.h"
#include "folvex/cos/syntax/values.h"

namespace folvex {

struct PdfFile;

// An integer given directly or as "N G R" (then object N's integer, the
// input position kept). 0 when it cannot be read. The first saturates at
// the int32 range, the second (stream lengths) at the int64 range.
int32_t PdfObjReadIntValue(const char** cursor, const char* end, PdfFile* file);
int64_t PdfObjReadInt64Value(const char** cursor, const char* end, PdfFile* file);

// Appends " code" for each known filter name of a name or array value; the
// text becomes "-1" at the first other name or when it would outgrow the
// filter-code field. Returns 0.
int PdfFilterNamesToCodes(std::string_view value, std::string* codes);
// The /Filter entry for a filter-code text ("" for none).
std::string PdfFilterCodesToNames(std::string_view codes);

// Builds one parameter entry per filter of the /Filter value from the
// /DecodeParms value (each may be an object number). 0; 5 for an empty
// value; -108 when a referenced object cannot be read.
int PdfFilterReadParms(std::vector<std::unique_ptr<PdfFilterParms>>* out, std::string_view filter,
                       std::string_view decodeParms, PdfFile* file);

struct PdfStreamDictInfo {
  int64_t length = -1;  // the /Length; -1 when it is missing or negative
  std::string filterCodes;
  PdfBytes rawFilter;
  std::vector<std::unique_ptr<PdfFilterParms>> parameters;
};
void PdfStreamParseDict(std::string_view dict, PdfFile* file, PdfStreamDictInfo* info);

// Fills stream from value: an object number (the object is loaded and its
// data read) or the dictionary text itself (data read at the input's
// position). /Length is capped by what the file holds. 0; 5; -108 when the
// object cannot be loaded.
int PdfStreamRead(PdfStream* stream, std::string_view value, PdfFile* file, bool decrypt);

// Where a stream's data lies in the file it was read from, so that a copy
// can be taken from there piece by piece instead of being held.
struct PdfStreamExtent {
  const PdfFile* file = nullptr;  // null: no extent
  int64_t offset = 0;             // in the file itself (never in bytes held in memory)
  int64_t length = 0;             // the bytes PdfStreamRead would read
  PdfObjRef keyOwner;             // the object whose key decrypts them; number 0: stored in the clear
};
// The extent of the data that follows dictionary dict at the input's
// position, as PdfStreamRead would read it (/Length checked against
// "endstream", cut at the end of the file), without reading it; the input's
// position stays. False (extent cleared) when there is no data, or when it
// lies in the bytes held in memory.
bool PdfStreamLocate(std::string_view dict, PdfFile* file, bool decrypt, PdfStreamExtent* extent);
int PdfStreamNew(std::unique_ptr<PdfStream>* out, std::string_view value, PdfFile* file, bool decrypt);
void PdfStreamFree(PdfStream* stream);

}  // namespace folvex
