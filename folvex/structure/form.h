// The interactive form as the engine reads it: the catalog's /AcroForm with
// its field tree (each field object once; /Kids linked once, so a loop of
// /Kids or /Parent ends where it comes back), the fully qualified names
// ("a.b") of the fields, and the properties a field shows: its value, font,
// size, alignment and read-only flag, inherited from its parents and the
// form where the field does not set them. The form's other keys (/CO,
// /XFA, /DR ...) are kept as read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folvex/structure/dest.h"
#include "folvex/structure/struct_io.h"

namespace folvex {

// The font of a /DA string: the operands of its last "Tf". The string is
// read as its content whole, however long, so that a rewrite never cuts it.
struct PdfDAFont {
  std::string content;      // the string's bytes
  std::string font;         // the resource name ("/Helv")
  double size = 0;
  size_t sizeAt = 0, sizeLength = 0;  // the size operand in content
  bool found = false;
};
PdfDAFont PdfFormParseDA(std::string_view da);

// The resource name the engine gives a form font ("Helvetica" or
// "/Helvetica" -> "/Helv", "HeiseiKakuGo-W5" -> "/KaGo" ...); empty for a
// font outside the sixteen.
std::string_view PdfFormFontResourceName(std::string_view base);

// Field kinds from /FT: 0 /Btn, 1 /Tx, 2 /Ch, 3 /Sig; -1 without /FT.
int32_t PdfFieldTypeCode(std::string_view ft);

inline constexpr int kPdfFormNoField = -807;
inline constexpr int kPdfFormNotWidget = -808;
inline constexpr int kPdfFormBadSize = -809;
inline constexpr int kPdfFormButtonValue = -817;
inline constexpr int kPdfFormFieldNotFound = -801;
inline constexpr int kPdfFormEmptyName = -806;
inline constexpr int kPdfFormNoFields = -800;

struct PdfFormField {
  int32_t source = 0;            // its object number in the file read
  PdfFormField* parent = nullptr;
  std::vector<PdfFormField*> kids;
  std::string partialName;       // /T as bytes; empty when absent
  std::string fullName;          // the partial names from the top, joined by "."
  bool isWidget = false;         // the dictionary is a widget annotation too
  // As the field's own dictionary gives them (empty or -1 when absent).
  int32_t ownKind = -1;
  int64_t ownFlags = -1;
  int32_t ownQuadding = -1;
  std::string ownValue;          // /V token as read (strings decrypted)
  std::string ownDA;             // /DA token, whole, however long
};

struct PdfForm {
  int32_t source = 0;
  bool needAppearances = false;
  int32_t sigFlags = 0;
  int32_t quadding = 0;
  std::string defaultAppearance;  // /DA token, whole
  std::vector<std::unique_ptr<PdfFormField>> fields;  // every field once, in reading order
  std::vector<PdfFormField*> top;                     // /Fields, in order
  std::unordered_map<int32_t, PdfFormField*> bySource;
  PdfKeptEntries other;  // every key but /Fields (/DR, /CO, /XFA ...), in file order
};

// Reads the catalog's /AcroForm value with its field tree. 0; 5 for a
// value that is no dictionary; 1 when it cannot be read.
int PdfFormRead(const PdfStructRead& read, std::string_view value, PdfForm* form);
// The document's form from its catalog. 0; -800 when it has none.
int PdfFormReadDocument(PdfDocument* doc, PdfForm* form);

// The first field whose fully qualified name is name, else the first whose
// partial name is name. -806 for an empty name, -800 without fields, -801
// when none matches.
int PdfFormFindField(const PdfForm& form, std::string_view name, const PdfFormField** field);

// Inherited through the parents (then the form, for /DA and /Q).
int32_t PdfFormFieldKind(const PdfFormField& field);
int64_t PdfFormFieldFlags(const PdfFormField& field);

// The value's bytes (a string's content, a name without its "/") and so
// its real length. -817 for a button, 5 for a signature, -2 when empty.
int PdfFormGetFieldValue(const PdfFormField& field, std::string* value);
// "left", "center" or "right".
int PdfFormGetFieldAlignment(const PdfForm& form, const PdfFormField& field, std::string* alignment);
// The base-font name ("/Helvetica" ...) of the nearest /DA's font, empty
// for a resource name outside the form fonts; 5 for a signature.
int PdfFormGetFieldFontName(const PdfForm& form, const PdfFormField& field, std::string* name);
// The size of the nearest /DA's font (0: auto). 5 for a signature; -809
// for a size neither 0 nor within 4..144.
int PdfFormGetFieldSize(const PdfForm& form, const PdfFormField& field, int32_t* size);
// /Ff bit 1 of this field only.
int PdfFormGetFieldReadOnly(const PdfFormField& field, bool* readOnly);

}  // namespace folvex
