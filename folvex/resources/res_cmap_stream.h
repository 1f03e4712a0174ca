// A CMap embedded in the file as a Type 0 font's /Encoding: its codespace
// ranges (how many bytes each code of a string takes), its cidrange,
// cidchar and notdef entries, its writing mode, and the CMap it builds on
// (a predefined one named by usecmap or /UseCMap, or a /UseCMap stream).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "folvex/resources/res_font.h"

namespace folvex {

class PdfDrawDecodes;

// Codes of 1..4 bytes. A code lies in a codespace range when each of its
// bytes lies between the bytes of low and high at that place.
struct PdfCMapCodespace {
  uint8_t bytes = 0;
  uint32_t low = 0, high = 0;
};

// Codes first..last of bytes bytes are CIDs cid, cid + 1, ...
struct PdfCMapCidRange {
  uint8_t bytes = 0;
  uint32_t first = 0, last = 0, cid = 0;
};

class PdfEmbeddedCMap {
 public:
  // Bytes of the code that starts at codes[at] (at < codes.size()), never
  // past the end: the codespace range it lies in; a code in none takes the
  // bytes of a range its first byte starts, else one byte.
  uint8_t CodeLength(std::string_view codes, size_t at) const;
  // The CID of a code of bytes bytes: this CMap's entries (of overlapping
  // ones the one defined last), else its notdef entries, else the CMap it
  // builds on; 0 when none holds it.
  uint32_t Cid(uint32_t code, uint8_t bytes) const;
  bool vertical() const { return vertical_; }
  // The predefined CMap (its flag word) this one builds on; 0 for none.
  uint32_t baseFlag() const { return baseFlag_; }
  bool empty() const {
    return codespaces_.empty() && ranges_.entries.empty() && notdefs_.entries.empty() && baseFlag_ == 0 && !base_;
  }

  // Reads the text of a CMap over base (the CMap it builds on, or empty);
  // entries after the limit of ranges are dropped. 0, or kPdfCMapNoEntries
  // for a text that defines no codespace, no CID and no predefined base
  // (nothing of it is kept then).
  int Parse(std::string_view text, const PdfEmbeddedCMap& base);

 private:
  friend int PdfEmbeddedCMapLoad(const PdfFontEncoding&, PdfDrawDecodes*, PdfEmbeddedCMap*);

  // Entries in the order they are defined until Resolve, then disjoint
  // pieces sorted by bytes and first, each code in the piece of the entry
  // defined last that holds it.
  struct Table {
    std::vector<PdfCMapCidRange> entries;
    // counting: a piece cut from a range starts at its own CID; a notdef
    // piece keeps its one CID.
    void Resolve(bool counting);
    const PdfCMapCidRange* Find(uint32_t code, uint8_t bytes) const;
  };

  std::vector<PdfCMapCodespace> codespaces_;
  Table ranges_;
  Table notdefs_;  // each maps its codes to its one CID
  std::shared_ptr<const PdfEmbeddedCMap> base_;  // a CMap stream this one builds on
  uint32_t baseFlag_ = 0;
  bool vertical_ = false;
};

// The big-endian value of the bytes bytes of codes from at on (the caller
// keeps at + bytes within codes).
inline uint32_t PdfCMapCodeValue(std::string_view codes, size_t at, uint8_t bytes) {
  uint32_t code = 0;
  for (size_t k = 0; k < bytes; ++k) code = code << 8 | static_cast<uint8_t>(codes[at + k]);
  return code;
}

// A CMap text that defines nothing usable.
inline constexpr int kPdfCMapNoEntries = -2150;

// Reads the font's embedded CMap (its /UseCMap stream or name first);
// each stream is charged to record, the file's record of decodings, the
// first time it is decoded (PdfFontStreamRead; null: not charged). 0; the
// decoder's status; kPdfNoMemory once the budget is spent;
// kPdfCMapNoEntries. On failure *out is left empty.
int PdfEmbeddedCMapLoad(const PdfFontEncoding& encoding, PdfDrawDecodes* record, PdfEmbeddedCMap* out);

// Reads the embedded CMap and the ToUnicode stream of a font just read
// into font->encoding.cmapRead and font->toUnicodeRanges, charged to
// font->drawDecodes (the file's record; set it first). Done where fonts
// are read, so that the drawing and the text export take them from the
// font and never decode them again; a font read again (its page dropped
// and read again) decodes them again but does not pay again. Fonts
// without either are left as they are.
void PdfFontReadCMaps(PdfFont* font);

}  // namespace folvex
