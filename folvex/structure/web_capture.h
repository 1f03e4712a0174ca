// Web capture: the catalog's /SpiderInfo with the commands that fetched the
// pages (each with its post data and settings), and the content sets that
// the /URLS and /IDS name trees hold, with their source information, URL
// aliases and commands. Each is a record of its own, one per object; every
// key they do not link (URLs, dates, ids, the pages and images a set names)
// is kept as read.
#pragma once

#include <string_view>

#include "folvex/structure/record_graph.h"

namespace folvex {

enum PdfWebCaptureKind : int32_t {
  kPdfWebCapInfo,
  kPdfWebCapCommand,
  kPdfWebCapPostData,  // a command's /P when it is a stream object
  kPdfWebCapSettings,
  kPdfWebCapContentSet,
  kPdfWebCapSource,
  kPdfWebCapAlias,
};

const PdfRecordSchema& PdfWebCaptureSchema();

// Reads the catalog's /SpiderInfo. Null when it is no dictionary.
PdfGraphRecord* PdfWebCaptureInfoRead(const PdfStructRead& read, std::string_view value);
// Reads the value of a /URLS or /IDS entry: a content set or an array of
// them. False when it is neither (it then stays kept).
bool PdfWebCaptureSetsRead(const PdfStructRead& read, std::string_view value, PdfGraphList* sets);

}  // namespace folvex
