// The engine's lexer: cuts tokens out of bounded (pointer, end) text and reads
// numbers, arrays, references and keys from them. Nothing here allocates while
// scanning, and nothing reads at or past `end`; NUL bytes are ordinary bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/syntax/operators.h"
#include "folvex/cos/syntax/values.h"

namespace folvex {

// ---- character classes -----------------------------------------------------

inline constexpr uint32_t kLexWhite = 0x001;       // HT LF CR space
inline constexpr uint32_t kLexDot = 0x002;         // "."
inline constexpr uint32_t kLexNameEnd = 0x004;     // white space and ( ) < > [ ] { } / %
inline constexpr uint32_t kLexArrayStop = 0x008;   // % ( < [ ]
inline constexpr uint32_t kLexDictStop = 0x010;    // % ( < [ >
inline constexpr uint32_t kLexTokenEnd = 0x020;    // as kLexNameEnd
inline constexpr uint32_t kLexDigit = 0x040;       // 0-9
inline constexpr uint32_t kLexSign = 0x080;        // + -
inline constexpr uint32_t kLexBrace = 0x100;       // { }
inline constexpr uint32_t kLexLineEnd = 0x200;     // LF CR

extern const uint32_t PdfLexClassTable[256];

inline uint32_t PdfLexClass(char c) { return PdfLexClassTable[static_cast<unsigned char>(c)]; }

// ---- token scanners ----------------------------------------------------------

// Cuts the next token at *cursor (a dictionary or array comes back whole and
// balanced). Start and length are always set. Returns 1 when a token was cut,
// text remains and the nesting did not fall below 0; else 0.
int PdfLexNextToken(const char** cursor, const char* end, const char** start, size_t* length);

// As PdfLexNextToken, but a literal string ends at its first unescaped ")".
// Returns the position after the token.
const char* PdfLexScanToken(const char* text, size_t length, const char** start, size_t* tokenLength);

// First token of a NUL-terminated text.
const char* PdfLexStrToken(const char* text, const char** start, size_t* length);
// First token of (text, length) copied NUL-terminated into out (replaced).
const char* PdfLexBufTokenDup(const char* text, size_t length, std::string* out);
// First token of a NUL-terminated text copied into a new string (replaced).
const char* PdfLexStrTokenDup(const char* text, std::string* out);
// First token copied NUL-terminated into the caller's buffer. A token longer
// than the buffer holds is cut to fit (the terminator always fits); an empty
// buffer receives nothing. copied (when given) is the number of bytes copied.
const char* PdfLexStrTokenCopy(const char* text, std::span<char> dest, size_t* copied = nullptr);
const char* PdfLexBufTokenCopy(const char* text, size_t length, std::span<char> dest, size_t* copied);

// Each skips white space (not comments) and steps over its delimiter: 1 when
// it did, 0 with the cursor on the first non-white byte otherwise.
int PdfLexExpectDictOpen(const char** cursor, const char* end);
int PdfLexExpectArrayOpen(const char** cursor, const char* end);
int PdfLexExpectArrayClose(const char** cursor, const char* end);

// ---- value readers -----------------------------------------------------------

// 1 "true", 0 "false", 2 anything else.
int PdfLexReadBool(const char** cursor, const char* end);
// The run of digits and signs after white space, read as an integer (stops at
// the first non-digit after an optional sign; saturates at the int32 range).
int32_t PdfLexReadInt(const char** cursor, const char* end);
// The same saturating at the int64 range, for offsets and stream lengths.
int64_t PdfLexReadInt64(const char** cursor, const char* end);
// The run of digits, signs and "." read as a real; 0 for an empty or overlong run.
double PdfLexReadReal(const char** cursor, const char* end);
// As PdfLexReadReal into a PdfNumber (integer unless the run holds "."):
// 0, or -1 for an empty or overlong run.
int PdfLexReadNumber(const char** cursor, const char* end, PdfNumber* out);
// Steps over the "[" and reads count numbers within length bytes; on failure
// every entry is zeroed and -1 returned.
int PdfLexReadNumbers(const char** cursor, size_t length, PdfNumber* out, int count);
int PdfLexReadRectNumbers(const char** cursor, size_t length, PdfNumber* out);
// Elements of the array at text: "n g R" counts once. Stops at "]" or end.
int PdfLexCountArrayItems(const char* text, const char* end);
// Reads "[" count values "]" (missing values stay as they were).
int PdfLexReadRealArray(float* out, int count, const char** cursor, const char* end);
int PdfLexReadIntArray(int32_t* out, int count, const char** cursor, const char* end);

struct PdfFloatArray {
  int32_t count = 0;
  std::unique_ptr<float[]> items;
};
// Counts the array's items and reads them into a new record (null when out
// of memory). Returns 0.
int PdfLexReadRealArrayAlloc(std::unique_ptr<PdfFloatArray>* out, const char** cursor, const char* end);
// "N G R": number, generation, and the first byte of the third token.
int PdfLexReadRef(const char** cursor, const char* end, int32_t* number, int16_t* generation, int32_t* third);

// Value kinds of PdfLexPeekValueKind.
enum PdfValueKind : int {
  kPdfValueOther = 0,
  kPdfValueRef = 1,
  kPdfValueDict = 2,
  kPdfValueName = 3,
  kPdfValueArray = 4,
  kPdfValueHexString = 5,
  kPdfValueLiteralString = 6,
  kPdfValueNoArguments = 7,
};
int PdfLexPeekValueKind(const char** cursor, const char* end, const char** start, size_t* length);
// True when the text at value reads "N G R" (N set), not a plain number.
bool PdfLexIsReference(const char* value, const char* end, int32_t* number);

// Writes source with \b \t \n \f \r ( ) and backslash escaped; returns the
// written length (with a null dest, the length it would write). 5 for a null
// source.
int64_t PdfEscapeString(char* dest, const char* source, int64_t length);

// ---- keys in dictionary text -----------------------------------------------

bool PdfLexTokenEquals(const char* start, size_t length, std::string_view key);
// The token after the first token equal to key; null and 0 when absent.
const char* PdfLexFindKeyValue(const char* text, const char* end, std::string_view key, size_t* valueLength);
// NUL-terminated copy of the value token; false when the key is absent.
bool PdfLexFindKeyValueDup(const char* text, const char* end, std::string_view key, std::string* out);
// The start of the key token itself (also steps over a leading "["); null when absent.
int PdfLexFindKey(const char* text, const char* end, const char** found, std::string_view key);

// ---- content operators -------------------------------------------------------

// The code of an operator (a PdfOp value), kPdfOpOther for any other word.
int PdfLexOperatorCode(std::string_view name);
int PdfLexOperatorCodeHash(const char* start, size_t length);

// ---- other text helpers ------------------------------------------------------

int32_t PdfLexStrInt(std::string_view text);
double PdfLexStrReal(std::string_view text);
// First token of text against s over the longer length: 0, -1 or 1.
int PdfLexStrTokenCompare(std::string_view text, std::string_view s);
int PdfLexCountTokens(std::string_view text);
// Tokens between the first and the last byte of text.
int PdfLexCountBracketTokens(std::string_view text);
std::vector<std::string> PdfLexSplitTokens(std::string_view text);
// "<<" count minus ">>" count when the text starts with "<<"; else 100.
int PdfLexDictDepth(std::string_view text);
const char* PdfMemFind(const char* bytes, std::string_view pattern, size_t count);
const char* PdfMemFindLast(const char* bytes, size_t count, const char* pattern, size_t patternLength);

}  // namespace folvex
