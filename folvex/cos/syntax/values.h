// The small value records the readers fill: numbers, byte strings, and the
// object reference every indirectly written record carries.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string_view>

namespace folvex {

// A number token's value: kind 0 unset, 1 null, 2 integer, 3 real; the value
// word holds an int32 (kind 2) or the bits of a float (kind 3).
struct PdfNumber {
  static constexpr int32_t kUnset = 0;
  static constexpr int32_t kNull = 1;
  static constexpr int32_t kInteger = 2;
  static constexpr int32_t kReal = 3;

  int32_t kind = kUnset;
  uint32_t value = 0;

  static PdfNumber Integer(int32_t v) { return {kInteger, static_cast<uint32_t>(v)}; }
  static PdfNumber Real(float v) { return {kReal, std::bit_cast<uint32_t>(v)}; }
  int32_t AsInt() const { return static_cast<int32_t>(value); }
  float AsReal() const { return std::bit_cast<float>(value); }
};

// kind 2 converted, kinds 0 and 3 the stored bits; kind 1 leaves out alone.
int PdfNumberToFloat(const PdfNumber& number, float* out);
// Four numbers to four floats; kinds other than 2 and 3 give 0.0. 5 for null.
int PdfNumbersToFloats(const PdfNumber* numbers, float* out);

// An owned byte string; data holds length bytes and a NUL, or is null.
struct PdfBytes {
  uint32_t length = 0;
  std::unique_ptr<char[]> data;

  std::string_view View() const { return data ? std::string_view(data.get(), length) : std::string_view(); }
};

// Replaces the record's contents with a copy of source (null source: empty).
// 1 when memory runs out (the record is then empty).
int PdfBytesSet(PdfBytes* record, uint32_t length, const char* source);
int PdfBytesSetString(PdfBytes* record, const char* text);
// Null records equal each other only.
bool PdfBytesEqual(const PdfBytes* a, const PdfBytes* b);

// Number, generation, file offset when read, and state bits (bit 0: to be
// written; bit 2: stream-list item made by a copy).
struct PdfObjRef {
  int32_t number = 0;
  int16_t generation = 0;
  int64_t offset = 0;
  uint8_t state = 0;
};

// Fills ref with the four values and returns it (copies keep the source's
// reference until the target is saved).
PdfObjRef* PdfObjRefInit(PdfObjRef* ref, int32_t number, int16_t generation, int64_t offset, uint8_t state);

// A record of three 32-bit words copied by value (a date, an identifier).
struct PdfObjId {
  uint32_t words[3] = {};
};
void PdfObjIdSet(PdfObjId* record, uint32_t a, uint32_t b, uint32_t c);

}  // namespace folvex
