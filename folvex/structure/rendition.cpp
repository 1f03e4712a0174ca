// The kinds of the rendition records.
#include "folvex/structure/rendition.h"

namespace folvex {
namespace {

// Describes the rendition tree as tables for the generic record graph reader, which does the
// walking. Each link array pairs a dictionary key with the kind of record its value becomes, and
// kList marks keys whose value is an array of such records. The kind table joins these arrays with
// two classifiers that look at /S to turn a general kind into a specific one. Reading starts from
// the general rendition kind and follows the links from there.
constexpr auto kList = PdfLinkForm::kList;

constexpr PdfRecordLink kMediaLinks[] = {{"/C", kPdfMediaClip},
                                         {"/P", kPdfMediaPlayParams},
                                         {"/SP", kPdfMediaScreenParams},
                                         {"/MH", kPdfRenditionMhBe},
                                         {"/BE", kPdfRenditionMhBe}};
constexpr PdfRecordLink kChoiceLinks[] = {
    {"/R", kPdfRendition, kList}, {"/MH", kPdfRenditionMhBe}, {"/BE", kPdfRenditionMhBe}};
constexpr PdfRecordLink kOtherLinks[] = {{"/MH", kPdfRenditionMhBe}, {"/BE", kPdfRenditionMhBe}};
constexpr PdfRecordLink kMhBeLinks[] = {{"/C", kPdfMediaCriteria}};
constexpr PdfRecordLink kCriteriaLinks[] = {
    {"/D", kPdfMediaLeaf}, {"/Z", kPdfMediaLeaf}, {"/V", kPdfMediaLeaf, kList}};
// A clip's /D (a filespec or a form) stays as read.
constexpr PdfRecordLink kClipDataLinks[] = {
    {"/P", kPdfMediaLeaf}, {"/PL", kPdfMediaPlayers}, {"/MH", kPdfMediaLeaf}, {"/BE", kPdfMediaLeaf}};
// /D leads back to the general clip kind, so its target is classified afresh and a section may lie
// over another section as well as over clip data.
constexpr PdfRecordLink kClipSectionLinks[] = {
    {"/D", kPdfMediaClip}, {"/MH", kPdfMediaClipSectionMhBe}, {"/BE", kPdfMediaClipSectionMhBe}};
constexpr PdfRecordLink kSectionMhBeLinks[] = {{"/B", kPdfMediaOffset}, {"/E", kPdfMediaOffset}};
constexpr PdfRecordLink kOffsetLinks[] = {{"/T", kPdfMediaLeaf}};
constexpr PdfRecordLink kPlayersLinks[] = {
    {"/MU", kPdfMediaPlayerInfo, kList}, {"/A", kPdfMediaPlayerInfo, kList}, {"/NU", kPdfMediaPlayerInfo, kList}};
constexpr PdfRecordLink kPlayerInfoLinks[] = {{"/PID", kPdfMediaLeaf}};
constexpr PdfRecordLink kPlayParamsLinks[] = {
    {"/PL", kPdfMediaPlayers}, {"/MH", kPdfMediaPlayMhBe}, {"/BE", kPdfMediaPlayMhBe}};
constexpr PdfRecordLink kPlayMhBeLinks[] = {{"/D", kPdfMediaDuration}};
constexpr PdfRecordLink kDurationLinks[] = {{"/T", kPdfMediaLeaf}};
constexpr PdfRecordLink kScreenParamsLinks[] = {{"/MH", kPdfMediaScreenMhBe}, {"/BE", kPdfMediaScreenMhBe}};
constexpr PdfRecordLink kScreenMhBeLinks[] = {{"/F", kPdfMediaLeaf}};

bool IsDict(std::string_view t) { return t.rfind("<<", 0) == 0; }

int32_t ClassifyRendition(std::string_view text) {
  // Kinds count from 0, so -1 can't be mistaken for one; it says the text fits no kind here.
  if (!IsDict(text)) return -1;
  const std::string_view subtype = PdfGraphValueOf(text, "/S");
  if (subtype == "/MR") return kPdfMediaRendition;
  if (subtype == "/SR") return kPdfChoiceRendition;
  return kPdfRenditionOther;
}

int32_t ClassifyClip(std::string_view text) {
  if (!IsDict(text)) return -1;
  // A missing or unknown /S counts as clip data, whereas a rendition in that state gets a kind of
  // its own.
  return PdfGraphValueOf(text, "/S") == "/MCS" ? kPdfMediaClipSection : kPdfMediaClipData;
}

// Rows carry no number, so they must stay in the order of PdfRenditionKind: kPdfMediaClip is 6,
// and row 6 is the one with ClassifyClip. A new kind needs its row at the same place.
constexpr PdfRecordKind kKinds[] = {
    {"Rendition", {}, ClassifyRendition},
    {"MediaRendition", kMediaLinks},
    {"SelectorRendition", kChoiceLinks},
    {"Rendition", kOtherLinks},
    {"RenditionMHBE", kMhBeLinks},
    {"MediaCriteria", kCriteriaLinks},
    {"MediaClip", {}, ClassifyClip},
    {"MediaClipData", kClipDataLinks},
    {"MediaClipSection", kClipSectionLinks},
    {"MediaClipSectionMHBE", kSectionMhBeLinks},
    {"MediaOffset", kOffsetLinks},
    {"MediaPlayers", kPlayersLinks},
    {"MediaPlayerInfo", kPlayerInfoLinks},
    {"MediaPlayParams", kPlayParamsLinks},
    {"MediaPlayParamsMHBE", kPlayMhBeLinks},
    {"MediaDuration", kDurationLinks},
    {"MediaScreenParams", kScreenParamsLinks},
    {"MediaScreenParamsMHBE", kScreenMhBeLinks},
    {"MediaLeaf", {}},
};

constexpr PdfRecordSchema kSchema{kKinds};

}  // namespace

const PdfRecordSchema& PdfRenditionSchema() { return kSchema; }

PdfGraphRecord* PdfRenditionRead(const PdfStructRead& read, std::string_view value) {
  PdfGraphRecord* rendition = PdfGraphRead(read, read.graph, kSchema, kPdfRendition, value);
  // The schema is compared by address, so a record that belongs to another schema comes back as
  // null rather than being taken for a rendition.
  return rendition != nullptr && rendition->schema == &kSchema ? rendition : nullptr;
}

}  // namespace folvex
