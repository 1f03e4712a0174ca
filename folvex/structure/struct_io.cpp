// Reading and writing the dictionaries of the structure records.
#include "folvex/structure/struct_io.h"

#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/xref.h"
#include "folvex/structure/dest.h"

namespace folvex {

// A value that is no reference, the empty one included, is copied out as it stands and succeeds
// with number 0. So "(abc)" gives "(abc)" and 0, while "12 0 R" gives the text of object 12 and
// 12. The number is set only once the object was read, so it stays 0 on every failure.
bool PdfStructResolve(PdfFile* file, std::string_view value, std::string* text, int32_t* number) {
  *number = 0;
  int32_t n = 0;
  if (value.empty() || !PdfLexIsReference(value.data(), value.data() + value.size(), &n)) {
    text->assign(value);
    return true;
  }
  // An inline value needs no file, so the null check waits until the value is known to be a
  // reference.
  if (file == nullptr || n <= 0) return false;
  PdfObjectScope object(file, n);
  // A stream is no record's dictionary: its data would be lost were its
  // dictionary read as one, so the value stays kept for the save to carry.
  if (!object.loaded() || object.isStream() || object.TakePlainText(text) != kPdfOk) return false;
  *number = n;
  return true;
}

bool PdfStructResolve(const PdfStructRead& read, std::string_view value, std::string* text, int32_t* number) {
  int32_t n = 0;
  if (read.edits != nullptr && !value.empty() && PdfLexIsReference(value.data(), value.data() + value.size(), &n)) {
    // The edits are searched before the file, so the edited text of an object wins over the stored
    // one, and such an object resolves even when read.file is null.
    if (const auto edit = read.edits->find(n); edit != read.edits->end()) {
      if (edit->second.isStream) return false;  // as for a stream of the file
      *text = edit->second.text;
      *number = n;
      return true;
    }
  }
  return PdfStructResolve(read.file, value, text, number);
}

bool PdfStructForEachElement(std::string_view array, size_t limit,
                             const std::function<bool(const PdfDictValue& element)>& visit) {
  return PdfForEachArrayItem(array, limit, visit);
}

std::string PdfStructRefText(const PdfObjRef& ref) {
  return PdfFormatInt(ref.number) + " " + PdfFormatInt(static_cast<uint16_t>(ref.generation)) + " R";
}

int PdfStructBeginDict(const PdfStructWrite& w, PdfObjRef* ref, bool* skip) {
  *skip = false;
  if (w.writer == nullptr || w.out == nullptr || ref == nullptr || ref->number <= 0) return kPdfBadArgument;
  // The number is entered before anything is written, so a record that leads back to itself finds
  // its own mark and is skipped. A write that fails later leaves the mark set. Without a set
  // nothing is skipped.
  if (w.written != nullptr && !w.written->insert(ref->number).second) {
    *skip = true;
    return kPdfOk;
  }
  int s = PdfWriteBeginObject(ref, w.writer, w.out);
  if (s == kPdfOk) s = PdfWriteObjectHeader(w.writer, *ref);
  if (s == kPdfOk) s = PdfWriteToken(w.writer, "<<", 2, kPdfSepLine);
  return s;
}

int PdfStructEndDict(const PdfStructWrite& w) {
  int s = PdfWriteToken(w.writer, ">>", 2, kPdfSepLine);
  if (s == kPdfOk) s = PdfWriteToken(w.writer, "endobj", 6, kPdfSepLine);
  return s;
}

std::string PdfStructMapped(const PdfStructWrite& w, std::string_view value) {
  return w.mapValue ? w.mapValue(value) : std::string(value);
}

int PdfStructWriteValue(const PdfStructWrite& w, const PdfObjRef& owner, std::string_view key,
                        std::string_view value) {
  // Mapping comes before encryption because it looks for references in clear text; encrypted
  // string bytes could no longer be read that way.
  std::string text = PdfStructMapped(w, value);
  int s = w.encryptNested ? w.encryptNested(owner, &text) : kPdfOk;
  if (s == kPdfOk) s = PdfWriteKeyValue(w.out, w.writer, key, text);
  return s;
}

int PdfStructWriteKept(const PdfStructWrite& w, const PdfObjRef& owner, const PdfKeptEntries& kept) {
  // The first entry that fails ends the loop with its status; the entries before it are already in
  // the output.
  for (const PdfCatalogEntry& entry : kept) {
    const int s = PdfStructWriteValue(w, owner, entry.key, entry.value);
    if (s != kPdfOk) return s;
  }
  return kPdfOk;
}

int PdfStructWriteRef(const PdfStructWrite& w, std::string_view key, const PdfObjRef& ref) {
  return PdfWriteRef(w.writer, key, ref.number, static_cast<uint16_t>(ref.generation));
}

}  // namespace folvex
