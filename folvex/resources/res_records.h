// The records of the resource kinds beside colour spaces and images: what a
// drawing needs of each, read from the objects their record keeps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "folvex/cos/image/image_records.h"
#include "folvex/cos/page/page_resources.h"
#include "folvex/resources/res_record.h"

namespace folvex {

// A function entry that may also be a name ("/Identity", "/Default").
struct PdfFuncSlot {
  std::string name;  // with its "/", when the value was a name
  std::vector<PdfFunction> functions;  // one, or one per component for an array
};

// An OPI dictionary (/OPI of an image or form): the versions it gives.
struct PdfOpi {
  bool version13 = false, version20 = false;
  std::string fileSpec13, fileSpec20;  // the /F values as they stand (kept values)
};

// A halftone (types 1, 5, 6, 10, 16).
struct PdfHalftone {
  int32_t type = 0;
  std::string name;  // /HalftoneName, as it stands
  float frequency = 0, angle = 0;
  PdfFuncSlot spotFunction, transferFunction;
  int32_t width = 0, height = 0, width2 = 0, height2 = 0, xsquare = 0, ysquare = 0;
  std::unique_ptr<PdfStream> stream;  // threshold arrays of types 6, 10, 16
  // Type 5: each colorant with its halftone, in file order.
  std::vector<std::pair<std::string, std::unique_ptr<PdfHalftone>>> colorants;
};

// Blend-mode codes, from 1 for /Compatible to 17 for /Color; 0 another name.
int32_t PdfBlendModeCode(std::string_view name);

struct PdfSoftMask {
  bool none = false;         // /SMask /None
  int32_t subtype = -1;      // 0 /Alpha, 1 /Luminosity
  // The /G form by reference: the drawing does not use it, and a save
  // writes it with what the record keeps.
  PdfObjRef group;
  std::vector<float> backdrop;         // /BC
  PdfFuncSlot transfer;                // /TR
};

struct PdfExtGState {
  PdfObjRef ref;
  float lineWidth = -1, miterLimit = -1, flatness = -1, smoothness = -1;
  int32_t lineCap = -1, lineJoin = -1, overprintMode = -1;
  std::string dash;        // /D as it stands
  std::string intent;      // /RI as it stands
  char strokeAdjust = 0, overprintStroke = 0, overprintFill = 0, alphaIsShape = 0, textKnockout = 0;  // 'y' 'n' or 0
  std::optional<float> strokeAlpha, fillAlpha;  // /CA, /ca
  std::vector<int32_t> blendModes;
  PdfObjRef font;          // /Font [ref size]
  PdfSharedResource* fontUse = nullptr;  // that font's shared record, used by the state
  float fontSize = -1;
  PdfFuncSlot blackGeneration, blackGeneration2, undercolor, undercolor2, transfer, transfer2;
  std::string halftoneName;                 // /HT given as a name stays a name
  std::unique_ptr<PdfHalftone> halftone;    // /HT given as a dictionary or stream
  std::optional<PdfSoftMask> softMask;
};

struct PdfShading {
  PdfObjRef ref;
  int32_t type = 0;  // /ShadingType 1..7
  std::shared_ptr<PdfColorSpace> colorSpace;
  std::vector<float> background, bbox;
  char antiAlias = 0;
  std::vector<float> coords, domain, matrix, decode;
  std::array<char, 2> extend{'n', 'n'};
  int32_t bitsPerCoordinate = 0, bitsPerComponent = 0, bitsPerFlag = 0, verticesPerRow = 0;
  std::vector<PdfFunction> functions;
  std::unique_ptr<PdfStream> stream;  // the mesh data of types 4 to 7
};

struct PdfFormXObject;

struct PdfPattern {
  PdfObjRef ref;
  int32_t type = 0;  // 1 tiling, 2 shading
  int32_t paintType = 0, tilingType = 0;
  std::vector<float> bbox, matrix;
  float xStep = 0, yStep = 0;
  std::unique_ptr<PdfResources> resources;  // a tiling pattern's, every kind
  std::unique_ptr<PdfStream> stream;        // a tiling pattern's cell
  PdfSharedResource* shading = nullptr;     // a shading pattern's shading (used)
  std::unique_ptr<PdfShading> inlineShading;  // or one given in place
  PdfSharedResource* extGState = nullptr;     // its /ExtGState
};

struct PdfFormXObject {
  PdfObjRef ref;
  std::vector<float> bbox, matrix;
  int32_t formType = 1;
  std::unique_ptr<PdfResources> resources;
  std::unique_ptr<PdfStream> stream;
  std::optional<PdfOpi> opi;
  bool hasGroup = false;
  int32_t structParent = -100, structParents = -100;
};

struct PdfPostScriptXObject {
  PdfObjRef ref;
  std::unique_ptr<PdfStream> stream;
  std::unique_ptr<PdfStream> level1;  // /Level1
};

// A property list (marked-content properties): its dictionary as it stands.
struct PdfPropertyList {
  PdfObjRef ref;
  std::string type;  // /Type, e.g. /OCG, /OCMD; empty when absent
};

// The records held by the resource store, one class per kind.
class PdfResExtGStateRecord : public PdfResRecord {
 public:
  PdfExtGState state;
};
class PdfResShadingRecord : public PdfResRecord {
 public:
  PdfShading shading;
};
class PdfResPatternRecord : public PdfResRecord {
 public:
  PdfPattern pattern;
};
class PdfResFormRecord : public PdfResRecord {
 public:
  PdfFormXObject form;
};
class PdfResPostScriptRecord : public PdfResRecord {
 public:
  PdfPostScriptXObject xobject;
};
class PdfResPropertiesRecord : public PdfResRecord {
 public:
  PdfPropertyList properties;
};
class PdfResImageRecord : public PdfResRecord {
 public:
  PdfImage image;
  PdfSharedResource* colorSpaceUse = nullptr;
  std::optional<PdfOpi> opi;
};

// Readers shared by several kinds.
bool PdfResReadFuncSlot(PdfResReader* reader, std::string_view value, PdfFuncSlot* slot);
bool PdfResReadOpi(PdfResReader* reader, std::string_view value, PdfOpi* out);
bool PdfResReadHalftone(PdfResReader* reader, std::string_view value, PdfHalftone* out, int depth = 0);
bool PdfResReadShading(PdfResReader* reader, std::string_view text, const PdfPassThroughObject* object,
                       PdfShading* out);
// A /Resources value of a form or tiling pattern: every kind, shared
// through the store; the record uses each named resource.
bool PdfResReadNestedResources(PdfResReader* reader, std::string_view value, const PdfPassThroughObject* owner,
                               std::unique_ptr<PdfResources>* out);

// The readers of each kind, as installed for documents.
std::unique_ptr<PdfResourceRecord> PdfResReadExtGStateResource(PdfFile*, PdfResourceStore*, const PdfObjRef&, int32_t*);
// A graphics state given as a dictionary in place in an /ExtGState table.
std::unique_ptr<PdfResourceRecord> PdfResReadExtGStateInPlace(PdfFile*, PdfResourceStore*, std::string_view value);
std::unique_ptr<PdfResourceRecord> PdfResReadShadingResource(PdfFile*, PdfResourceStore*, const PdfObjRef&, int32_t*);
std::unique_ptr<PdfResourceRecord> PdfResReadPatternResource(PdfFile*, PdfResourceStore*, const PdfObjRef&, int32_t*);
// Shadings and shading patterns written as dictionaries in their tables (pgf
// and beamer write every shading so); mesh shadings and tiling patterns
// are streams and so never direct.
std::unique_ptr<PdfResourceRecord> PdfResReadShadingInPlace(PdfFile*, PdfResourceStore*, std::string_view value);
std::unique_ptr<PdfResourceRecord> PdfResReadPatternInPlace(PdfFile*, PdfResourceStore*, std::string_view value);
std::unique_ptr<PdfResourceRecord> PdfResReadXObjectResource(PdfFile*, PdfResourceStore*, const PdfObjRef&, int32_t*);
std::unique_ptr<PdfResourceRecord> PdfResReadPropertiesResource(PdfFile*, PdfResourceStore*, const PdfObjRef&,
                                                                int32_t*);
// Each XObject subtype, for the /XObject reader: the object read already.
std::unique_ptr<PdfResourceRecord> PdfResReadImage(PdfFile* file, PdfResourceStore* store,
                                                   PdfPassThroughObject object);
std::unique_ptr<PdfResourceRecord> PdfResReadForm(PdfFile* file, PdfResourceStore* store,
                                                  PdfPassThroughObject object);
std::unique_ptr<PdfResourceRecord> PdfResReadPostScript(PdfFile* file, PdfResourceStore* store,
                                                        PdfPassThroughObject object);

// The shared record of a stream read as a form XObject whatever its
// /Subtype says (annotation appearances often say nothing), its use raised;
// an object that is no form stays a pass-through. Null for a bad argument.
// The caller holds the document's read lock.
PdfSharedResource* PdfResAcquireForm(PdfFile* file, PdfResourceStore* store, const PdfObjRef& ref);

}  // namespace folvex
