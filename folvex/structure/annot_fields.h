// What an annotation says, field by field: the keys every annotation
// shares, the fields of each subtype (text, link, free text, stamp, line,
// square and circle, text markup, ink, file attachment, pop-up, polygon and
// polyline, caret, screen, movie, sound) and a widget's field data. Read
// from the annotation record and the records of the objects it names; the
// record itself still writes every key as it was read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folvex/structure/annot.h"

namespace folvex {

// Keys every annotation shares.
struct PdfAnnotCommon {
  std::vector<double> rect;        // /Rect
  std::string contents;            // /Contents token (decrypted)
  std::string name;                // /NM token
  std::string modified;            // /M token
  int64_t flags = 0;               // /F
  std::vector<double> border;      // /Border's numbers (the dash array left out)
  std::vector<double> color;       // /C
  std::string appearanceState;     // /AS
  int64_t structParent = -1;       // /StructParent
  std::string title;               // /T of a markup annotation
  double opacity = 1;              // /CA
};

// Line-ending codes: 0 a name outside the list, 1 /Square, 2 /Circle,
// 3 /Diamond, 4 /OpenArrow, 5 /ClosedArrow, 6 /None, 7 /Butt,
// 8 /ROpenArrow, 9 /RClosedArrow.
int32_t PdfLineEndingCode(std::string_view name);

struct PdfBorderEffect {
  int32_t style = 0;     // 0 unset, 1 /S, 2 /C
  double intensity = 0;  // /I
};

// The fields of the subtypes; those a subtype does not have keep their
// defaults.
struct PdfAnnotSubtypeFields {
  bool open = false;                      // /Open of Text and Popup
  std::string iconName;                   // /Name, or the subtype's default
  std::string stateModel, state;          // Text
  std::string defaultAppearance;          // FreeText /DA (the first one)
  int32_t quadding = 0;                   // FreeText /Q
  std::string defaultStyle;               // FreeText /DS
  std::vector<double> line;               // Line /L
  std::vector<double> background;         // /IC or /BG of Line, Square, Circle
  int32_t lineEndings[2] = {6, 6};        // /LE
  PdfBorderEffect borderEffect;           // /BE
  std::vector<double> rectDiff;           // /RD
  std::vector<double> quadPoints;         // /QuadPoints
  std::vector<std::vector<double>> ink;   // /InkList, an empty path kept empty
  std::vector<double> vertices;           // /Vertices
  int32_t caretSymbol = 0;                // /Sy: 0 unset, 1 /None, 2 /P
};

// A movie annotation's /A and /Movie, and a sound's /Sound.
struct PdfMovieFields {
  bool activate = true;             // /A false: 0
  bool hasActivation = false;       // /A is a dictionary
  int32_t mode = 1;                 // 1 /Once, 2 /Open, 3 /Repeat, 4 /Palindrome
  double rate = 1, volume = 1;
  bool showControls = false, synchronous = false;
  std::string start, duration;      // as written
  std::vector<double> aspect;       // /Aspect of the movie
  int64_t rotate = 0;
  bool poster = false;              // /Poster true, or a poster image
};

struct PdfSoundFields {
  double rate = 0;                  // /R
  int64_t channels = 1, bitsPerSample = 8;
  int32_t encoding = 0;             // 0 /Raw, 1 /Signed, 2 /MuLaw, 3 /ALaw
  std::string compression;          // /CO
  bool external = false;            // /F names a file: no samples of its own
};

// An /Opt entry: the export value (empty when none) and the text shown.
struct PdfFieldOption {
  std::string exportValue, display;
};

// A widget's field data (its own keys; what it inherits is the form's to
// tell, see form.h) and its appearance characteristics.
struct PdfWidgetFields {
  int32_t kind = -1;                // /FT: 0 /Btn, 1 /Tx, 2 /Ch, 3 /Sig, -1 absent
  int64_t flags = 0;                // /Ff
  std::string defaultAppearance;    // /DA, whole
  int32_t quadding = 0;             // /Q
  int64_t maxLen = 0, topIndex = 0;
  std::vector<PdfFieldOption> options;  // /Opt: an array, or one value taken as one option
  int64_t mkRotation = 0;               // /MK /R
  std::vector<double> borderColor, backgroundColor;  // /MK /BC, /BG
  std::string caption;                  // /MK /CA
  int32_t textPosition = 0;             // /MK /TP + 1 (1..7); 0 unset or out of range
};

void PdfAnnotReadCommon(const PdfAnnot& annot, PdfAnnotCommon* common);
void PdfAnnotReadSubtype(const PdfAnnot& annot, PdfAnnotSubtypeFields* fields);
void PdfAnnotReadMovie(const PdfAnnot& annot, PdfMovieFields* movie);
void PdfAnnotReadSound(const PdfAnnot& annot, PdfSoundFields* sound);
void PdfAnnotReadWidget(const PdfAnnot& annot, PdfWidgetFields* widget);

}  // namespace folvex
