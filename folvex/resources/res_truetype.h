// Rebuilding an embedded TrueType program into a whole font that a font
// engine loads: thirteen tables kept, glyphs that do not fit their loca
// extent removed, cmap, name, post and OS/2 built where the program lacks
// them (or where its vendor is "APPL"), every name string renamed to a
// family of the caller's choice, a fresh directory with checksums and the
// head's checkSumAdjustment computed over what is written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/resources/res_font.h"
#include "folvex/resources/res_tounicode.h"

namespace folvex {

struct PdfFile;

// Status of a rebuild: the program is not a TrueType program the rebuild
// can read (a table outside it, a short header, head or maxp too short, a
// glyph table that cannot be rewritten).
inline constexpr int kPdfTrueTypeDamaged = -1;

// What the font dictionary adds to its program.
struct PdfTrueTypeSource {
  bool hasToUnicode = false;
  std::vector<PdfToUnicodeRange> ranges;  // the ToUnicode ranges
  std::vector<uint8_t> cidToGid;          // a CIDFontType2's CIDToGIDMap stream (empty: identity)
};

// The program stream of a font with an embedded TrueType program (a
// TrueType font, or a Type 0 font over a CIDFontType2, whose descriptor
// has a font file); null for any other font.
const PdfStream* PdfFontTrueTypeProgram(const PdfFont& font);

// Decodes a font's program and gathers its source (the ToUnicode ranges
// read with the font, the CIDToGIDMap), each decoding charged to file's
// decode budget when a file is given. 0; the decoder's status; -108 when the budget is spent or the
// program is larger than the rebuild takes.
int PdfFontTrueTypeInput(const PdfFont& font, PdfFile* file, std::vector<uint8_t>* program, PdfTrueTypeSource* source);

// The family name of a BaseFont: without its slash, "#xx" escapes
// resolved, at most 31 bytes.
std::string PdfFontFamilyName(std::string_view baseFont);

// Rebuilds program into out under family. 0; kPdfTrueTypeDamaged; -108
// when memory runs out. out is left empty on failure.
int PdfTrueTypeRebuild(std::span<const uint8_t> program, std::string_view family, const PdfTrueTypeSource& source,
                       std::vector<uint8_t>* out);

// The checksum of a table: the sum of its big-endian 32-bit words, the
// last one padded with zero bytes, modulo 2^32.
uint32_t PdfTrueTypeChecksum(std::span<const uint8_t> table);

}  // namespace folvex
