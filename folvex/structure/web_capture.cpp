// The kinds of the web-capture records.
#include "folvex/structure/web_capture.h"

namespace folvex {
namespace {

constexpr auto kList = PdfLinkForm::kList;

constexpr PdfRecordLink kInfoLinks[] = {{"/C", kPdfWebCapCommand, kList}};
// Post data given in place as a dictionary would be a stream without its
// data: only a stream object of its own is one, anything else stays as read.
constexpr PdfRecordLink kCommandLinks[] = {{"/P", kPdfWebCapPostData, PdfLinkForm::kOne, true},
                                           {"/S", kPdfWebCapSettings}};
constexpr PdfRecordLink kContentSetLinks[] = {{"/SI", kPdfWebCapSource, kList}};
constexpr PdfRecordLink kSourceLinks[] = {{"/AU", kPdfWebCapAlias}, {"/C", kPdfWebCapCommand}};

constexpr PdfRecordKind kKinds[] = {
    {"SpiderInfo", kInfoLinks},  {"Command", kCommandLinks}, {"PostData", {}},
    {"Settings", {}},            {"ContentSet", kContentSetLinks}, {"SourceInformation", kSourceLinks},
    {"URLAlias", {}},
};

constexpr PdfRecordSchema kSchema{kKinds};

}  // namespace

const PdfRecordSchema& PdfWebCaptureSchema() { return kSchema; }

PdfGraphRecord* PdfWebCaptureInfoRead(const PdfStructRead& read, std::string_view value) {
  PdfGraphRecord* info = PdfGraphRead(read, read.graph, kSchema, kPdfWebCapInfo, value);
  return info != nullptr && info->schema == &kSchema && info->kind == kPdfWebCapInfo ? info : nullptr;
}

bool PdfWebCaptureSetsRead(const PdfStructRead& read, std::string_view value, PdfGraphList* sets) {
  return PdfGraphReadList(read, read.graph, kSchema, kPdfWebCapContentSet, value, sets);
}

}  // namespace folvex
