// Drawing a page's annotations after its content: each from its normal
// appearance streams placed on its rectangle, or, for the kinds that can
// do without one, from its own keys (lines, rectangles, ellipses, ink,
// text markup, a free-text fill, a movie poster). Link and Popup
// annotations are never drawn.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/render/render_context.h"

namespace folvex {

struct PdfFormXObject;
struct PdfResourceEntry;

// Subtype codes of the drawing.
enum PdfRenderAnnotKind : int32_t {
  kPdfRaWidget = 0,
  kPdfRaText = 1,
  kPdfRaLink = 2,
  kPdfRaMovie = 3,
  kPdfRaSound = 4,
  kPdfRaFreeText = 5,
  kPdfRaStamp = 6,
  kPdfRaLine = 7,
  kPdfRaSquare = 8,
  kPdfRaCircle = 9,
  kPdfRaStrikeOut = 10,
  kPdfRaHighlight = 11,
  kPdfRaUnderline = 12,
  kPdfRaInk = 13,
  kPdfRaFileAttachment = 14,
  kPdfRaPopup = 15,
  kPdfRaSquiggly = 16,
  kPdfRaPolygon = 18,
  kPdfRaPolyLine = 19,
  kPdfRaCaret = 20,
  kPdfRaScreen = 21,
};

// /F bits the drawing reads.
inline constexpr uint32_t kPdfAnnotFlagHidden = 2, kPdfAnnotFlagPrint = 4, kPdfAnnotFlagNoRotate = 16;

// Field kinds of a widget: -1 none given, 0 /Btn, 1 /Tx, 2 /Ch (and any
// other /FT), 3 /Sig.
inline constexpr int32_t kPdfFieldNone = -1, kPdfFieldButton = 0, kPdfFieldText = 1, kPdfFieldChoice = 2,
                         kPdfFieldSignature = 3;

// One normal appearance: its form and the state it stands under (empty
// when /N is a single stream).
struct PdfRenderAppearanceEntry {
  const PdfFormXObject* form = nullptr;
  std::string state;
};

// What the drawing reads of an annotation. Colours are three components
// 0..1, each -1 when the key is absent.
struct PdfRenderAnnot {
  int32_t subtype = -1;
  uint32_t flags = 0;
  std::array<float, 4> rect{};  // as stored
  std::array<float, 3> color{-1, -1, -1};     // /C
  std::array<float, 3> interior{-1, -1, -1};  // /IC
  int32_t borderStyle = 0;  // /BS /S: 0 none, 1 /S, 2 /D, 3 /B, 4 /I, 5 /U
  float borderWidth = 1.0f; // /BS /W
  std::string dash = "[3]"; // /BS /D as it stands
  std::string border;       // /Border as it stands; empty when absent
  // /AP /N: absent (no list) and present but empty differ.
  std::optional<std::vector<PdfRenderAppearanceEntry>> normal;
  std::optional<std::string> state;  // /AS
  std::optional<std::vector<float>> quadPoints;
  std::optional<std::vector<std::vector<float>>> inkList;
  std::optional<std::array<float, 4>> line;  // /L
  std::string name;         // /Name, with the subtype's default
  bool inReplyTo = false;   // /IRT given
  const PdfResourceEntry* poster = nullptr;  // a movie's /Poster image, named "/MovIm"
  int32_t fieldKind = kPdfFieldNone;         // a widget's, its parents' taken already
};

// Draws the annotations in order (null entries skipped) on the context of a
// page drawing with the page's rotation and visible box; stops before the
// next annotation once the drawing is cancelled, and leaves the world
// transform at the identity. 0.
int PdfRenderAnnotations(std::span<const PdfRenderAnnot* const> annots, int32_t rotation, const PdfBox& box,
                         PdfRenderContext* ctx);

// Draws one annotation as its subtype asks. 1 when something was drawn.
// Stamp, FileAttachment, FreeText, Line, Square, Circle, StrikeOut,
// Underline, Ink, Sound, Squiggly, Polygon, PolyLine, Caret and Screen are
// drawn from their appearances, else from their keys where their kind has
// a drawing of its own.
int PdfRenderAnnotDraw(const PdfRenderAnnot* a, int32_t rotation, const PdfBox& box, PdfRenderContext* ctx);

// The drawers with rules of their own: nothing for a null record or one of
// another subtype. 1 when something was drawn.
int PdfRenderAnnotWidget(const PdfRenderAnnot* a, int32_t rotation, const PdfBox& box, PdfRenderContext* ctx);
int PdfRenderAnnotText(const PdfRenderAnnot* a, int32_t rotation, const PdfBox& box, PdfRenderContext* ctx);
int PdfRenderAnnotMovie(const PdfRenderAnnot* a, int32_t rotation, const PdfBox& box, PdfRenderContext* ctx);
int PdfRenderAnnotHighlight(const PdfRenderAnnot* a, int32_t rotation, const PdfBox& box, PdfRenderContext* ctx);

// Icon and stamp names of Text, FileAttachment and Stamp annotations: 140
// to 166 for the known names, -1 for any other.
int32_t PdfAnnotIconCode(std::string_view name);

}  // namespace folvex
