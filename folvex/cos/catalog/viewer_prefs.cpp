// Viewer preferences: the window flags, the full-screen exit mode, the
// reading direction and the four box names.
#include "folvex/cos/catalog/catalog_limits.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/catalog/entry_values.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

using catalog_detail::BeginDict;
using catalog_detail::EndDict;
using catalog_detail::KeepEntry;
using catalog_detail::WriteKeptEntries;

// The stored mode is the index in this array plus one, for reading and writing alike:
// "/UseOutlines" is 2. Changing the order changes what stored codes mean.
constexpr std::string_view kFullScreenModes[] = {"/UseNone", "/UseOutlines", "/UseThumbs"};

// Gives the record field that a flag key sets, or null for other keys, which lets the reader look
// up and test in one condition.
int32_t* ViewerFlag(PdfViewerPrefs* r, std::string_view key) {
  if (key == "/HideToolbar") return &r->hideToolbar;
  if (key == "/HideMenubar") return &r->hideMenubar;
  if (key == "/HideWindowUI") return &r->hideWindowUI;
  if (key == "/FitWindow") return &r->fitWindow;
  if (key == "/CenterWindow") return &r->centerWindow;
  return nullptr;
}

// Same scheme for the box names. The pointer leads into the record, so it is valid only as long as
// the record is.
std::string* ViewerBox(PdfViewerPrefs* r, std::string_view key) {
  if (key == "/ViewArea") return &r->viewArea;
  if (key == "/ViewClip") return &r->viewClip;
  if (key == "/PrintArea") return &r->printArea;
  if (key == "/PrintClip") return &r->printClip;
  return nullptr;
}

}  // namespace

// Fills a record the caller owns: keys missing from the dictionary leave their fields untouched,
// and entries met before a broken one have already been applied when kPdfBadArgument comes back.
int PdfViewerPrefsRead(PdfViewerPrefs* record, std::string_view value, PdfFile* file) {
  if (record == nullptr || file == nullptr || value.empty()) return kPdfBadArgument;
  std::string text;
  // A reference that does not load leaves the defaults.
  if (PdfResolveValue(file, value, PdfStrings::kDecrypted, &text, &record->id) != kPdfOk) return kPdfNoMemory;
  const bool whole = PdfForEachDictEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    // Only a direct true or false is taken. A flag given as a reference or as another type falls
    // through to KeepEntry below.
    if (int32_t* flag = ViewerFlag(record, key); flag != nullptr && !v.isRef && (v.text == "true" || v.text == "false")) {
      *flag = v.text == "true" ? 1 : 0;
      return true;
    }
    if (key == "/NonFullScreenPageMode") {
      for (size_t i = 0; i < std::size(kFullScreenModes); ++i) {
        if (v.text == kFullScreenModes[i]) {
          // "/UseThumbs" at index 2 is stored as 3. An unlisted name matches nothing and drops
          // through to the kept entries.
          record->nonFullScreenPageMode = static_cast<int32_t>(i + 1);
          return true;
        }
      }
    }
    if (key == "/Direction" && (v.text == "/L2R" || v.text == "/R2L")) {
      record->direction = v.text == "/R2L" ? 1 : 0;
      return true;
    }
    // A box name longer than the field holds is kept whole with the other keys.
    if (std::string* box = ViewerBox(record, key);
        box != nullptr && !v.text.empty() && v.text[0] == '/' && v.text.size() <= limits::kMaxBoxNameBytes) {
      box->assign(v.text);
      return true;
    }
    // Reached by unknown keys and also by known keys whose value was not accepted above, such as a
    // /Direction other than the two names.
    KeepEntry(&record->other, key, v.text);
    return true;
  });
  return whole ? kPdfOk : kPdfBadArgument;
}

// Writes the modelled fields first and the kept entries after them, all inside the one dictionary
// opened under the record's id.
int PdfViewerPrefsWrite(const PdfViewerPrefs* record, PdfFile* file, PdfWriter* writer, const PdfSaveHooks* hooks) {
  if (record == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  int s = BeginDict(record->id, file, writer);
  const struct {
    std::string_view key;
    int32_t value;
  } flags[] = {{"/HideToolbar", record->hideToolbar},
               {"/HideMenubar", record->hideMenubar},
               {"/HideWindowUI", record->hideWindowUI},
               {"/FitWindow", record->fitWindow},
               {"/CenterWindow", record->centerWindow}};
  for (const auto& f : flags) {
    // False is the PDF default for these flags, so only a 1 is written and an explicit false in
    // the source becomes a missing key.
    if (s == kPdfOk && f.value == 1) s = PdfWriteKeyText(writer, f.key, "true");
  }
  // The range check protects the array index: codes 1 to 3 become indexes 0 to 2, and any other
  // value leaves the key out.
  if (s == kPdfOk && record->nonFullScreenPageMode >= 1 && record->nonFullScreenPageMode <= 3) {
    s = PdfWriteKeyText(writer, "/NonFullScreenPageMode", kFullScreenModes[record->nonFullScreenPageMode - 1]);
  }
  // /L2R is the PDF default and is expressed by leaving the key out.
  if (s == kPdfOk && record->direction == 1) s = PdfWriteKeyText(writer, "/Direction", "/R2L");
  const struct {
    std::string_view key;
    const std::string* name;
  } boxes[] = {{"/PrintArea", &record->printArea},
               {"/PrintClip", &record->printClip},
               {"/ViewArea", &record->viewArea},
               {"/ViewClip", &record->viewClip}};
  for (const auto& b : boxes) {
    // /CropBox is the PDF default for all four box keys, so it need not be spelled out.
    if (s == kPdfOk && *b.name != "/CropBox") s = PdfWriteKeyText(writer, b.key, *b.name);
  }
  if (s == kPdfOk) s = WriteKeptEntries(record->other, file, writer, hooks);
  if (s == kPdfOk) s = EndDict(writer);
  return s;
}

}  // namespace folvex
