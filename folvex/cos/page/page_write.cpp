// Writing a page object and its content streams.
#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/value_strings.h"
#include "folvex/cos/file/writer.h"

namespace folvex {
namespace {

// Writes a page dictionary and the nodes of its content as numbered objects. PdfPageWrite names
// the resources, content nodes and parent by reference only, so their numbers must be settled
// before it runs. PdfContentsNodeWrite writes one such node, with its stream if it has one. In
// both, a status carries the first failure to the end and later steps are skipped.
int WriteText(PdfWriter* writer, std::string_view text) {
  return PdfWriteToken(writer, text.data(), static_cast<int64_t>(text.size()), kPdfSepBlank);
}

// A box as read, or as the file gave it when its numbers could not be read.
int WriteBox(PdfWriter* writer, std::string_view key, const std::array<PdfNumber, 4>& box, const std::string& unread,
             bool read) {
  // The file's own text wins over the parsed numbers. With neither text nor a box read, nothing is
  // written and that counts as success.
  if (!unread.empty()) return PdfWriteKeyText(writer, key, unread);
  return read ? PdfWriteRect(box.data(), key, writer) : kPdfOk;
}

}  // namespace

int PdfPageWrite(const PdfPage& page, PdfPageContent* content, const PdfObjRef* parentRef, PdfFile* file,
                 PdfWriter* writer) {
  if (file == nullptr || writer == nullptr) return kPdfBadArgument;
  // A copy, since the page is const and PdfWriteBeginObject takes the ref by pointer; the header
  // uses the copy.
  PdfObjRef ref = page.ref;
  int s = PdfWriteBeginObject(&ref, writer, file);
  if (s == kPdfOk) PdfXrefSetLoaded(file, ref.number, const_cast<PdfPage*>(&page), kPdfLoadOther);
  if (s == kPdfOk) s = PdfWriteObjectHeader(writer, ref);
  if (s == kPdfOk) s = WriteText(writer, "<<");
  if (s == kPdfOk) s = PdfWriteKeyText(writer, "/Type", "/Page");
  if (s == kPdfOk && parentRef != nullptr) {
    s = PdfWriteRef(writer, "/Parent", parentRef->number, static_cast<uint16_t>(parentRef->generation));
  }
  if (s == kPdfOk) s = WriteBox(writer, "/MediaBox", page.mediaBox, page.mediaBoxText, true);
  if (s == kPdfOk) s = PdfWriteInt(writer, "/Rotate", page.rotate);
  if (content != nullptr) {
    if (s == kPdfOk && content->resources) {
      s = PdfWriteRef(writer, "/Resources", content->resources->ref.number,
                      static_cast<uint16_t>(content->resources->ref.generation));
    }
    // The value is an array even for a single node: nodes 12 and 15 give "[ 12 0 R 15 0 R ]". A
    // list that is empty or was not loaded leaves the key out.
    if (s == kPdfOk && content->contentsLoaded && !content->contents.empty()) {
      std::string refs = "[";
      for (const PdfContentsNode& node : content->contents) {
        refs += " " + std::to_string(node.ref.number) + " " + std::to_string(static_cast<uint16_t>(node.ref.generation)) +
                " R";
      }
      refs += " ]";
      s = PdfWriteKeyText(writer, "/Contents", refs);
    }
  }
  // Only boxes the page gave are written; a missing /CropBox stays missing.
  if (s == kPdfOk) s = WriteBox(writer, "/CropBox", page.cropBox, page.cropBoxText, page.hasCropBox);
  // Unlike /CropBox, these three boxes have no flag for being absent: they are written whenever
  // content is given.
  if (content != nullptr) {
    if (s == kPdfOk) s = PdfWriteRect(content->artBox.data(), "/ArtBox", writer);
    if (s == kPdfOk) s = PdfWriteRect(content->bleedBox.data(), "/BleedBox", writer);
    if (s == kPdfOk) s = PdfWriteRect(content->trimBox.data(), "/TrimBox", writer);
    if (s == kPdfOk && content->lastModified) s = PdfWriteKeyValue(file, writer, "/LastModified", *content->lastModified);
  }
  if (s == kPdfOk && !page.trans.empty()) s = PdfWriteKeyText(writer, "/Trans", page.trans);
  if (s == kPdfOk && page.hidden == 1) s = PdfWriteKeyText(writer, "/Hid", "true");
  if (s == kPdfOk && page.dur != 0.0f) s = PdfWriteReal(writer, "/Dur", page.dur);
  if (content != nullptr) {
    if (s == kPdfOk) s = PdfWriteNumber(writer, "/PZ", content->pz);
    for (const auto& [key, kept] : content->kept) {
      if (s == kPdfOk) s = PdfWriteKeyValue(file, writer, key, kept.value);
    }
  }
  // The content's value counts only once its dictionary was loaded; otherwise the page's own is
  // used. -100 means no key is written, while 0 is an ordinary value and is written.
  const int32_t structParents = content != nullptr && content->dictionaryLoaded ? content->structParents : page.structParents;
  if (s == kPdfOk && structParents != -100) s = PdfWriteInt(writer, "/StructParents", structParents);
  if (s == kPdfOk) s = WriteText(writer, ">>");
  if (s == kPdfOk) s = PdfWriteToken(writer, "endobj", 6, kPdfSepLine);
  return s;
}

int PdfContentsNodeWrite(PdfContentsNode* node, PdfFile* file, PdfWriter* writer) {
  if (node == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  // Must come before the kept keys, because it makes this node the current object under whose
  // number their strings are encrypted.
  int s = PdfWriteBeginObject(&node->ref, writer, file);
  if (s == kPdfOk) s = PdfWriteObjectHeader(writer, node->ref);
  if (s == kPdfOk) s = WriteText(writer, "<<");
  // Kept keys go first: the stream body closes the dictionary. Their strings,
  // at any depth, are encrypted under the node's number (the current object).
  const bool encrypt = file->security != nullptr && file->encryptString != nullptr;
  std::string encrypted;
  for (const auto& [key, kept] : node->kept) {
    if (s != kPdfOk) break;
    if (!encrypt) {
      s = PdfWriteKeyText(writer, key, kept.value);
      continue;
    }
    // A failure here writes nothing for this key, and the check at the top of the loop then ends
    // it.
    s = PdfMapValueStrings(kept.value, &encrypted, file, file->encryptString);
    if (s == kPdfOk) s = PdfWriteKeyText(writer, key, encrypted);
  }
  if (s != kPdfOk) return s;
  // Strings and stream data are switched separately: encryptOutput governs the stream, while the
  // kept strings depend on security and encryptString. The stream path returns at once; only a
  // node without a stream needs the closing tokens below.
  if (node->stream) return PdfWriteStreamBody(node->stream.get(), writer, file, file->encryptOutput != 0);
  s = WriteText(writer, ">>");
  return s == kPdfOk ? PdfWriteToken(writer, "endobj", 6, kPdfSepLine) : s;
}

}  // namespace folvex
