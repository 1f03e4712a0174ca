// Predefined CMaps and simple encodings: a name becomes one flag word, the
// flag word chooses a character set, a converter to UTF-16 and, for the
// Japanese CMaps, a code-to-CID table; CIDs of the Adobe-Japan1 collection
// map to Unicode, and Unicode values to their vertical-writing class.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "folvex/resources/res_font.h"

namespace folvex {

// Flag words. Bit 31 marks vertical writing; families are tested with the masks.
inline constexpr uint32_t kPdfCMapVertical = 0x80000000u;
inline constexpr uint32_t kPdfCMapJisMask = 0x780, kPdfCMapMsSjisMask = 0x78000, kPdfCMapUnicodeMask = 0x780000;
inline constexpr uint32_t kPdfCMapWinAnsi = 0x1, kPdfCMapMacRoman = 0x4, kPdfCMap83pv = 0x8, kPdfCMap90pv = 0x10,
                          kPdfCMapAddRksj = 0x20, kPdfCMapExtRksj = 0x40, kPdfCMapJis = 0x80,
                          kPdfCMapIdentity = 0x800, kPdfCMap90ms = 0x8000, kPdfCMap90msp = 0x10000,
                          kPdfCMapUniJisUcs2 = 0x80000, kPdfCMapUniJisUcs2Hw = 0x100000;

// Character sets a flag word gives.
inline constexpr int32_t kPdfCharsetAnsi = 0, kPdfCharsetDefault = 1, kPdfCharsetShiftJis = 128;

// Number of CIDs of Adobe-Japan1 the CID-to-Unicode map covers (0..15443).
inline constexpr uint32_t kPdfJapan1CidCount = 15444;

// The flag word of a CMap or encoding name given with its slash (exact,
// case-sensitive); 0 for any other name.
uint32_t PdfCMapIdentify(std::string_view name);
int32_t PdfCMapToCharset(uint32_t flag);

// Converters of a code string (up to its first NUL) to UTF-16. Not
// converting: the bytes the output needs (its units and a 0 unit). Converting:
// the units written into out (as many as fit before a 0 unit). -1 for a
// missing input.
int32_t PdfCMap90pvToUnicode(std::span<char16_t> out, bool convert, const char* input);
int32_t PdfCMap83pvToUnicode(std::span<char16_t> out, bool convert, const char* input);
int32_t PdfCMapSjisToUnicode(std::span<char16_t> out, bool convert, const char* input);
int32_t PdfCMapExtRksjToUnicode(std::span<char16_t> out, bool convert, const char* input);
int32_t PdfCMapAddRksjToUnicode(std::span<char16_t> out, bool convert, const char* input);
int32_t PdfCMapJisToUnicode(std::span<char16_t> out, bool convert, const char* input);
int32_t PdfCMapWinAnsiToUnicode(std::span<char16_t> out, bool convert, const char* input);
int32_t PdfCMapMacRomanToUnicode(std::span<char16_t> out, bool convert, const char* input);

// Hex digits to bytes followed by two zero bytes (an odd last digit is the
// high half of its byte; other characters are passed over). With an empty
// out, the room needed (twice the text's length plus 4); otherwise the
// bytes written, or -1 when out is too small.
int32_t PdfCMapHexToBytes(std::span<uint8_t> out, std::string_view hex);

// The big-endian code of two bytes.
uint16_t PdfCMapReadCode16(const uint8_t bytes[2]);

// One UTF-16 unit per two-byte code of codes: through the ToUnicode pairs
// (code in the low half, unit in the high half) or the CID-to-Unicode map,
// as the font's descendant asks. Gives the number of codes written (as many
// as out holds); *unmapped, when given, is set when a code of a CIDFont
// other than CIDFontType0 is not in the pairs.
int32_t PdfCMapCodesToUnicode(std::span<char16_t> out, std::span<const uint8_t> codes,
                              std::span<const uint32_t> pairs, const PdfFont* font, int32_t* unmapped);

// The Unicode value of an Adobe-Japan1 CID (0 when it has none); a value
// of kPdfJapan1CidCount or more has none.
uint16_t PdfCMapCidToUnicode(uint32_t cid);

// The CID of code under flag's table (a vertical one falling back to its
// horizontal table); the code itself for a flag word without a table; 0
// when no entry holds the code.
uint16_t PdfCMapCodeToCid(uint32_t code, uint32_t flag);

// The vertical-writing class of a Unicode value; 0 when it has none.
int32_t PdfCMapVerticalClass(uint32_t unicode);

}  // namespace folvex
