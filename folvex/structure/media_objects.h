// The objects of their own that annotations and actions name: a movie
// dictionary with its poster image, a movie's activation, a sound stream
// (its samples, or only the external file it names), a signature value, a
// launch action's parameters, a script stream, a transition, and the
// appearance and parent field of a widget the document edited. Each is a
// record of its own, one per object; its owner keeps the reference as read
// and the save's numbering makes it name the record. Everything inside them
// is kept as read.
#pragma once

#include <string_view>
#include <unordered_map>

#include "folvex/structure/record_graph.h"

namespace folvex {

enum PdfMediaObjectKind : int32_t {
  kPdfMovieObject,       // an annotation's /Movie
  kPdfMovieActivation,   // a movie annotation's /A given by reference
  kPdfSoundObject,       // a sound annotation's or action's /Sound
  kPdfPosterImage,       // a movie's /Poster image
  kPdfSigValue,          // a signature field's /V or /DV
  kPdfLaunchParams,      // a launch action's /Win
  kPdfScriptStream,      // a script action's /JS given as a stream
  kPdfTransitionObject,  // a transition action's /Trans
  kPdfAppearanceStream,  // an edited widget's new appearance
  kPdfAppearanceResources,
  kPdfAppearanceFonts,
  kPdfAppearanceFont,
  kPdfEditedField,       // an edited field a widget names as its /Parent
  kPdfEditedArray,       // an edited array object
};

// Every object the document edited that no record carries yet, as a record
// of its own: a full save then writes it as edited wherever the file's
// version of it would otherwise be copied.
void PdfMediaAdoptEdits(const PdfStructRead& read, const std::unordered_map<int32_t, bool>& owned);

const PdfRecordSchema& PdfMediaObjectSchema();

// The record of the object value names, read as kind; null for a value
// given in place (kept as read) or one that cannot be read.
PdfGraphRecord* PdfMediaObjectRead(const PdfStructRead& read, PdfMediaObjectKind kind, std::string_view value);

}  // namespace folvex
