// Mark info: whether the document is tagged, and its letter-spacing flags.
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

}  // namespace

int PdfMarkInfoRead(PdfMarkInfo* record, std::string_view value, PdfFile* file) {
  if (record == nullptr || file == nullptr || value.empty()) return kPdfBadArgument;
  std::string text;
  // A value that does not resolve counts as no mark info: the caller gets kPdfOk, and neither
  // flags nor kept entries are touched.
  if (PdfResolveValue(file, value, PdfStrings::kDecrypted, &text, &record->id) != kPdfOk) return kPdfOk;
  const bool whole = PdfForEachDictEntry(text, [&](std::string_view key, const PdfDictValue& v) {
    // Only the two literal booleans are modelled. Anything else, such as a reference "5 0 R",
    // falls through to the kept entries and is written back as text.
    if (key == "/Marked" && (v.text == "true" || v.text == "false")) {
      record->marked = v.text == "true" ? 1 : 0;
    } else if (key == "/LetterspaceFlags" && !v.isRef && v.text.find_first_not_of("+-0123456789") == std::string_view::npos) {
      record->letterspaceFlags = PdfLexStrInt(v.text);
    } else {
      KeepEntry(&record->other, key, v.text);
    }
    return true;
  });
  // The callback fills the record as it goes, so kPdfBadArgument can come with the entries read
  // before the damage.
  return whole ? kPdfOk : kPdfBadArgument;
}

int PdfMarkInfoWrite(const PdfMarkInfo* record, PdfFile* file, PdfWriter* writer, const PdfSaveHooks* hooks) {
  if (record == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  int s = BeginDict(record->id, file, writer);
  // A false flag is left out, which reads the same because /Marked defaults to false in PDF.
  if (s == kPdfOk && record->marked == 1) s = PdfWriteKeyText(writer, "/Marked", "true");
  // -1 stands for no flags to write; 0 is a value and is written.
  if (s == kPdfOk && record->letterspaceFlags != -1) s = PdfWriteInt(writer, "/LetterspaceFlags", record->letterspaceFlags);
  if (s == kPdfOk) s = WriteKeptEntries(record->other, file, writer, hooks);
  if (s == kPdfOk) s = EndDict(writer);
  return s;
}

}  // namespace folvex
