// The kinds of the objects annotations and actions name.
#include "folvex/structure/media_objects.h"

#include "folvex/cos/file/object_access.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

// /Poster true or false is a flag, only a reference names an image.
constexpr PdfRecordLink kMovieLinks[] = {{"/Poster", kPdfPosterImage, PdfLinkForm::kOne, true}};

constexpr PdfRecordLink kAppearanceLinks[] = {{"/Resources", kPdfAppearanceResources}};
constexpr PdfRecordLink kResourcesLinks[] = {{"/Font", kPdfAppearanceFonts}};
constexpr PdfRecordLink kFontsLinks[] = {{"*", kPdfAppearanceFont}};
// A CID font made for an appearance names its descendant and descriptor.
constexpr PdfRecordLink kFontLinks[] = {{"/DescendantFonts", kPdfAppearanceFont, PdfLinkForm::kList},
                                        {"/FontDescriptor", kPdfAppearanceFont}};

constexpr PdfRecordKind kKinds[] = {
    {"Movie", kMovieLinks},
    {"MovieActivation", {}},
    {"Sound", {}},
    {"Poster", {}},
    {"SigValue", {}},
    {"LaunchParams", {}},
    {"Script", {}},
    {"Transition", {}},
    {"Appearance", kAppearanceLinks},
    {"AppearanceResources", kResourcesLinks},
    {"AppearanceFonts", kFontsLinks},
    {"AppearanceFont", kFontLinks},
    {"EditedField", {}},
    {"EditedArray", {}, nullptr, true},
};

constexpr PdfRecordSchema kSchema{kKinds};

}  // namespace

const PdfRecordSchema& PdfMediaObjectSchema() { return kSchema; }

PdfGraphRecord* PdfMediaObjectRead(const PdfStructRead& read, PdfMediaObjectKind kind, std::string_view value) {
  PdfGraphRecord* record = PdfGraphAdopt(read, kSchema, kind, value);
  if (record == nullptr || record->kind != kPdfSigValue) return record;
  // A signature's /Contents is stored in the clear in an encrypted file:
  // decrypting it would damage the signature bytes, so it is taken as stored.
  PdfGraphEntry* contents = PdfGraphFind(record, "/Contents");
  std::string stored;
  if (contents == nullptr || contents->linked ||
      PdfLoadObjectText(read.file, record->source, PdfStrings::kAsStored, &stored) != kPdfOk) {
    return record;
  }
  const std::string_view raw = PdfGraphValueOf(stored, "/Contents");
  if (!raw.empty()) {
    contents->list.items.assign(1, PdfGraphItem{nullptr, std::string(raw)});
    contents->asStored = true;
  }
  return record;
}

void PdfMediaAdoptEdits(const PdfStructRead& read, const std::unordered_map<int32_t, bool>& owned) {
  if (read.edits == nullptr || read.graph == nullptr) return;
  for (const auto& [number, edit] : *read.edits) {
    if (owned.count(number) != 0 || read.graph->bySource.count(number) != 0) continue;
    const bool array = !edit.isStream && !edit.text.empty() && edit.text[0] == '[';
    PdfGraphAdopt(read, kSchema, array ? kPdfEditedArray : kPdfEditedField, PdfStructRefText(PdfObjRef{number, 0, 0, 0}));
  }
}

}  // namespace folvex
