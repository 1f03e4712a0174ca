// Font records: simple fonts, Type 0 fonts with their descendant CIDFont,
// font descriptors and Type 3 fonts, read from the objects their record
// keeps (programs, CMaps and /W texts travel byte for byte).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/filters/pdf_stream.h"
#include "folvex/resources/res_record.h"
#include "folvex/resources/res_tounicode.h"

namespace folvex {

class PdfEmbeddedCMap;
class PdfDrawDecodes;

// Font subtype codes.
enum PdfFontSubtype : uint32_t {
  kPdfFontOther = 0,
  kPdfFontTrueType = 2,
  kPdfFontType0 = 3,
  kPdfFontType1 = 4,
  kPdfFontMMType1 = 5,
  kPdfFontType3 = 6,
  kPdfFontCIDType0 = 7,  // descendant CIDFonts
  kPdfFontCIDType2 = 8,
};

struct PdfFontDescriptor {
  PdfObjRef ref;
  std::string fontName;
  int32_t flags = 0;
  std::vector<float> fontBBox;
  float italicAngle = 0, ascent = 0, descent = 0, capHeight = 0, stemV = 0, missingWidth = 0, xHeight = 0;
  float stemH = 0, avgWidth = 0, leading = 0, maxWidth = 0;
  std::string charSet, lang;    // string tokens as read, "" when absent
  std::string panose;           // /Style's /Panose string token, "" when absent
  int32_t fontFileKind = 0;     // 1 /FontFile, 2 /FontFile2, 3 /FontFile3; 0 none
  std::string fontFileSubtype;  // /Subtype of a /FontFile3 (/Type1C, /CIDFontType0C, /OpenType)
  std::unique_ptr<PdfStream> fontFile;  // the program as stored
  PdfObjRef fontFileRef;
  std::vector<PdfObjRef> fdRefs;  // the /FD descriptors of a CIDFont's descriptor, in order (kept as read)
  PdfObjRef cidSetRef;
};

// One run of a CIDFont's /W: codes first..last, each its own width (widths
// holds last - first + 1) or all the same (widths holds one).
struct PdfCIDWidthRun {
  int32_t first = 0, last = 0;
  std::vector<float> widths;
};

// One run of a CIDFont's /W2: CIDs first..last, each its own vertical
// metrics (metrics holds last - first + 1) or all the same (one). A
// metric is w1y negated (so -1000 is kept as 1000), v1x, v1y.
struct PdfCIDMetricRun {
  int32_t first = 0, last = 0;
  std::vector<std::array<float, 3>> metrics;
};

struct PdfCIDFont {
  PdfObjRef ref;
  uint32_t subtype = kPdfFontOther;  // kPdfFontCIDType0 or kPdfFontCIDType2
  std::string baseFont;
  std::string registry, ordering;  // the CIDSystemInfo strings as they stand
  int32_t supplement = 0;
  float defaultWidth = 1000;
  std::vector<float> dw2;  // /DW2 (two numbers), empty when absent
  std::string w, w2;  // /W and /W2 as read
  std::vector<PdfCIDWidthRun> widthRuns;
  std::vector<PdfCIDMetricRun> metricRuns;
  std::unique_ptr<PdfFontDescriptor> descriptor;
  std::string cidToGidName;              // "/Identity" when given as a name
  std::unique_ptr<PdfStream> cidToGidMap;  // or the map as stored
  PdfObjRef cidToGidRef;
};

struct PdfFontEncoding {
  PdfObjRef ref;            // an encoding dictionary or CMap stream of its own
  PdfObjRef useCMapRef;     // an embedded CMap's /UseCMap stream
  std::string name;         // /Encoding as a name, or the dictionary's /BaseEncoding
  std::string differences;  // /Differences as read
  std::unique_ptr<PdfStream> cmap;  // an embedded CMap
  std::string cmapName;
  // What the embedded CMap builds on: a predefined CMap's name, or the
  // /UseCMap stream (owned through useCMapRef); its dictionary's /WMode
  // (-1 when absent).
  std::string useCMapName;
  std::unique_ptr<PdfStream> useCMap;
  int32_t cmapWMode = -1;
  // The embedded CMap as read with the font (PdfFontReadCMaps); null when
  // there is none or it gives nothing usable.
  std::shared_ptr<const PdfEmbeddedCMap> cmapRead;
};

struct PdfFont {
  PdfObjRef ref;
  uint32_t subtype = kPdfFontOther;
  std::string baseFont;
  PdfFontEncoding encoding;
  int32_t firstChar = 0, lastChar = 0;
  std::vector<float> widths;  // from FirstChar on, reals kept as reals
  std::unique_ptr<PdfFontDescriptor> descriptor;
  std::unique_ptr<PdfCIDFont> descendant;
  std::unique_ptr<PdfStream> toUnicode;
  PdfObjRef toUnicodeRef;
  // The ToUnicode stream's ranges as read with the font, and the status of
  // that reading (PdfToUnicodeLoadRanges).
  std::vector<PdfToUnicodeRange> toUnicodeRanges;
  int toUnicodeStatus = 0;
  // The file's record of what reading and drawing fonts decode (CMaps,
  // ToUnicode streams, programs, CIDToGIDMap streams), charged there once
  // per object; null for a font not read from a file.
  std::shared_ptr<PdfDrawDecodes> drawDecodes;
  // Type 3
  std::vector<float> fontBBox, fontMatrix;
  PdfObjRef charProcsRef;
  std::vector<std::pair<std::string, std::unique_ptr<PdfStream>>> charProcs;
  std::vector<PdfObjRef> charProcRefs;  // parallel to charProcs
  std::unique_ptr<PdfResources> resources;
};

// A font record numbers and writes its objects part by part: the font,
// its encoding object and UseCMap stream, its descriptor and program, the
// descendant CIDFont with its descriptor, /FD descriptors, CIDSet, program
// and CIDToGIDMap, the ToUnicode stream, the CharProcs dictionary and each
// glyph; any other object it owns follows in the order it was read.
class PdfResFontRecord : public PdfResRecord {
 public:
  std::vector<const PdfPassThroughObject*> ObjectOrder() const override;

  PdfFont font;
};

// The object numbers of font's parts in the order above (each part that is
// an object of its own, once).
std::vector<int32_t> PdfFontPartNumbers(const PdfFont& font);

// The objects of a font made in memory, written from its record (parts
// without a number are left out): the font dictionary, its CIDFont and
// their descriptors, keys in the order fonts are written.
std::vector<PdfPassThroughObject> PdfFontComposeObjects(const PdfFont& font);

// Parses a /W text into runs; false when it is malformed or too long.
bool PdfCIDWidthsParse(std::string_view text, std::vector<PdfCIDWidthRun>* runs);
// Parses a /W2 text into runs; false when it is malformed or too long.
bool PdfCIDMetricsParse(std::string_view text, std::vector<PdfCIDMetricRun>* runs);

std::unique_ptr<PdfResourceRecord> PdfResReadFontResource(PdfFile* file, PdfResourceStore* store,
                                                          const PdfObjRef& ref, int32_t* kind);
// A font dictionary written in place in a /Font table; the parts it names
// by reference (descriptor, program, ToUnicode, glyph procedures) are read
// into the record as they are for a font of its own object.
std::unique_ptr<PdfResourceRecord> PdfResReadFontInPlace(PdfFile* file, PdfResourceStore* store,
                                                         std::string_view value);

// The width /Widths gives a simple font's code, when the array covers it
// (FirstChar <= code <= LastChar and inside the array); none otherwise.
std::optional<float> PdfFontCodeWidth(const PdfFont& font, uint8_t code);

}  // namespace folvex
