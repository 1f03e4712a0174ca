// Locale-free conversions between number text and values: every number the
// engine reads from a file or writes into one goes through these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace folvex {

// An optional sign then digits, stopping at the first other byte; 0 when no
// digit follows; saturates at the int32 range.
int32_t PdfParseIntPrefix(std::string_view text);
// The same, saturating at the int64 range: file offsets and stream lengths.
int64_t PdfParseInt64Prefix(std::string_view text);
// The whole token as a decimal integer ("-" allowed, no "+", no white
// space): false for an empty token, any other byte, or a value outside int64.
bool PdfParseIntToken(std::string_view token, int64_t* out);
// As PdfParseIntToken, but the token must start with a digit (object numbers,
// generations, offsets).
bool PdfParseUnsignedToken(std::string_view token, int64_t* out);
// The longest prefix that reads as a decimal real (optional sign, digits, one
// "."); 0 when none.
double PdfParseRealPrefix(std::string_view text);

// "%d"-like and "%.*f"-like text, whatever the process locale.
std::string PdfFormatInt(int64_t value);
std::string PdfFormatReal(double value, int decimals);

// The text every writer gives a real number: the shortest fixed-notation
// text that reads back to the same value of the type given (a float read as
// 595.2 is written "595.2", never "595.200012"). No exponent and no locale;
// -0 is written "0", and NaN and the infinities, which a file cannot hold,
// are written "0" too.
std::string PdfFormatNumber(float value);
std::string PdfFormatNumber(double value);

}  // namespace folvex
