// Media renditions: what a Rendition action's /R describes, a media
// rendition (clip, play and screen parameters) or a choice among
// renditions, with must-honour and best-effort criteria, players, offsets,
// timespans, durations and floating windows. Every dictionary of the tree
// is a record of its own and each object is one record however often the
// tree names it, so a child repeated at every level stays one record; the
// keys the records do not link (numbers, flags, texts, a clip's
// filespec or form) are kept as read. Nothing here plays anything.
#pragma once

#include <string_view>

#include "folvex/structure/record_graph.h"

namespace folvex {

enum PdfRenditionKind : int32_t {
  kPdfRendition,           // /S decides: media, choice or neither
  kPdfMediaRendition,
  kPdfChoiceRendition,
  kPdfRenditionOther,
  kPdfRenditionMhBe,
  kPdfMediaCriteria,
  kPdfMediaClip,           // /S decides: data or section
  kPdfMediaClipData,
  kPdfMediaClipSection,
  kPdfMediaClipSectionMhBe,
  kPdfMediaOffset,
  kPdfMediaPlayers,
  kPdfMediaPlayerInfo,
  kPdfMediaPlayParams,
  kPdfMediaPlayMhBe,
  kPdfMediaDuration,
  kPdfMediaScreenParams,
  kPdfMediaScreenMhBe,
  kPdfMediaLeaf,           // a dictionary that names no other record
};

const PdfRecordSchema& PdfRenditionSchema();

// Reads a Rendition action's /R. Null when it is no rendition dictionary
// (it then stays kept).
PdfGraphRecord* PdfRenditionRead(const PdfStructRead& read, std::string_view value);

}  // namespace folvex
