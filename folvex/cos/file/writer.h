// Writing PDF text: a buffered output file, typed key/value writers, object
// framing with the output offsets recorded in the output file layer, stream
// bodies, the cross-reference table and the trailer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/filters/pdf_stream.h"
#include "folvex/cos/syntax/values.h"
#include "folvex/cos/file/xref.h"

namespace folvex {

struct PdfDocument;

inline constexpr int kPdfSepNone = 0;
inline constexpr int kPdfSepBlank = 1;
inline constexpr int kPdfSepLine = 2;

class PdfWriter {
 public:
  static constexpr size_t kBufferData = 1022;

  PdfWriter() = default;
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  int fd = -1;
  char buffer[kBufferData + 2] = {};
  int32_t count = 0;
  int64_t written = 0;  // bytes handed to the file so far
};

// mode "wb" (create or truncate) or "a+b" (append). 0, 5, or an errno code.
int PdfWriterOpen(PdfWriter* writer, const std::string& path, const char* mode);
// Writes to `fd` from now on (closing the writer's previous file); `written`
// is where the writer stands in it.
void PdfWriterAdopt(PdfWriter* writer, int fd, int64_t written);
int PdfWriteToken(PdfWriter* writer, const char* bytes, int64_t length, int separator);
int PdfWriteRaw(PdfWriter* writer, std::string_view bytes);
int PdfWriterFlush(PdfWriter* writer);
int PdfWriterWriteData(PdfWriter* writer, const uint8_t* bytes, size_t length);
int PdfWriterTell(PdfWriter* writer, int64_t* position);
// Flushes and closes; the caller syncs the file where it becomes the saved one.
int PdfWriterClose(PdfWriter* writer);

// Typed writers: a key (blank) then the value (line end). 0, 5, or the first
// write failure.
int PdfWriteBool(PdfWriter* writer, std::string_view key, int value);
int PdfWriteInt(PdfWriter* writer, std::string_view key, int32_t value);
int PdfWriteLong(PdfWriter* writer, std::string_view key, int64_t value);
int PdfWriteReal(PdfWriter* writer, std::string_view key, float value);
int PdfWriteNumber(PdfWriter* writer, std::string_view key, const PdfNumber& value);
int PdfWriteIntArray(PdfWriter* writer, std::string_view key, const int32_t* values, int count);
int PdfWriteRealArray(PdfWriter* writer, std::string_view key, const float* values, int count);
// Up to count numbers, stopping at the first unset one; nothing when the first is unset.
int PdfWriteNumberArrayN(const PdfNumber* numbers, int count, std::string_view key, PdfWriter* writer);
int PdfWriteRect(const PdfNumber* numbers, std::string_view key, PdfWriter* writer);
int PdfWriteNumberArray(PdfWriter* writer, std::string_view key, const PdfNumber* numbers, int count);
std::string PdfNumberToText(const PdfNumber& number);
int PdfWriteRef(PdfWriter* writer, std::string_view key, int32_t number, int32_t generation);
int PdfWriteKeyValue(PdfFile* file, PdfWriter* writer, std::string_view key, std::string_view value);
int PdfWriteStringValue(PdfFile* file, PdfWriter* writer, std::string_view value);
int PdfWriteKeyText(PdfWriter* writer, std::string_view key, std::string_view text);

struct PdfDate {
  int32_t year = 0;
  int8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char zone = 0;
  int8_t zoneHours = 0, zoneMinutes = 0;
};
int PdfWriteDate(const PdfDate& date, PdfWriter* writer, PdfFile* file, std::string_view key);

// An array of records through an item writer: "[" items "]" for several, a
// single item bare, nothing for none; the key first when given.
using PdfItemWriter = int (*)(PdfWriter* writer, const void* item, PdfFile* file);
int PdfWriteArrayOf(PdfWriter* writer, std::string_view key, const PdfPtrArray* array, PdfFile* file,
                    PdfItemWriter itemWriter);

// One /DecodeParms entry: "null" or its parameter dictionary.
int PdfFilterParmsWrite(PdfWriter* writer, const PdfFilterParms* parms, PdfFile* file);

// Records the object's output offset in file (the first offset stays), makes
// it current and clears its write bits. 0, 5, or 1 when memory runs out.
int PdfWriteBeginObject(PdfObjRef* ref, PdfWriter* writer, PdfFile* file);
// Writes "N G obj" after PdfWriteBeginObject.
int PdfWriteObjectHeader(PdfWriter* writer, const PdfObjRef& ref);
// /Length, /DecodeParms, /Filter, ">>", the data and "endstream endobj".
int PdfWriteStreamBody(const PdfStream* stream, PdfWriter* writer, PdfFile* file, bool encrypt);
// The table of every number up to Size: objects begun are "n", every other
// number is written free, so a number given but not written never cuts the
// table. Returns in *missing how many numbers were free gaps.
int PdfWriteXref(PdfFile* file, PdfWriter* writer, int32_t* missing = nullptr);
// One 20-byte line of a cross-reference table ("0000004711 00000 n \n").
// False (line untouched) for an offset outside 0..9,999,999,999.
bool PdfXrefTableLine(int64_t offset, uint16_t generation, char type, std::string* line);
int PdfWriteTrailer(const PdfDocument* doc, PdfFile* file, int64_t startxref, PdfWriter* writer);
// The trailer's keys after /Size, each "/Key value" and a line end: /Info,
// /Root, /Encrypt, /ID and the other keys of file (see PdfWriteTrailer).
std::string PdfTrailerKeys(const PdfDocument* doc, const PdfFile* file);

// One entry of a cross-reference stream: type 0 free, 1 in use at offset
// (field2) with generation (field3).
struct PdfXrefRow {
  int64_t number = 0;
  uint8_t type = 0;
  uint64_t field2 = 0;
  uint16_t field3 = 0;
};
// Whether every entry in use of file has an offset a table can write.
bool PdfXrefFitsTable(const PdfFile* file);
// The cross-reference section as a stream object numbered self at the
// writer's position, for offsets past a table's ten digits: rows (any
// order; the stream's own row is added) in subsections of consecutive
// numbers, /Size size, the trailer keys given as lines of "/Key value",
// then startxref and %%EOF. Neither the stream nor its dictionary is
// encrypted. 0 or the writer's status.
// Offsets (field2 of the rows given, and the stream's own) count from
// headerOffset.
int PdfWriteXrefStream(PdfWriter* writer, int32_t self, std::vector<PdfXrefRow> rows, int64_t size,
                       std::string_view keys, int64_t headerOffset = 0);
// The end of a written file: table and trailer, or (offsets past ten
// digits) a cross-reference stream numbered after every object, with the
// same entries and keys. missing as for PdfWriteXref.
int PdfWriteXrefAndTrailer(const PdfDocument* doc, PdfFile* file, PdfWriter* writer, int32_t* missing = nullptr);

}  // namespace folvex
