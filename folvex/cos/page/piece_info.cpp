// Reading, numbering and writing page piece info.
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/page/page_limits.h"
#include "folvex/cos/page/page_piece_info.h"
#include "folvex/cos/file/writer.h"

namespace folvex {
namespace {

// Longest slice of a /RoundTrip or /ExportCrispy value that is kept: a nine-letter token survives
// whole, a tenth character is dropped.
constexpr size_t kShortToken = 9;

// Resolves value, direct or by reference, and accepts it only when the text starts with "<<".
// Strings stay as stored, so callers preset from to the enclosing object and later decrypt with
// what it holds. Check the result before using dict: an array resolves too and fills it, yet gives
// false.
bool DictOf(PdfFile* file, const PdfDictValue& value, std::string* dict, PdfObjRef* from) {
  return PdfResolveValue(file, value, PdfStrings::kAsStored, dict, nullptr, from) == kPdfOk &&
         dict->rfind("<<", 0) == 0;
}

// Accepts a reference or a bare object number ("12" gives ref 12) and returns null for anything
// else; an empty text is tested as a blank, so text[0] is not read. A non-null record says only
// that a number was named, not that its stream could be read.
std::unique_ptr<PdfPieceInfoStreamRecord> StreamRecord(PdfFile* file, const PdfDictValue& v, bool withSize) {
  if (!v.isRef && !(PdfLexClass(v.text.empty() ? ' ' : v.text[0]) & kLexDigit)) return nullptr;
  auto record = std::make_unique<PdfPieceInfoStreamRecord>();
  record->ref.number = v.isRef ? v.ref.number : PdfLexStrInt(v.text);
  std::string dict;
  PdfReadStreamObject(file, record->ref.number, &record->stream, &dict);
  if (withSize) {
    size_t n = 0;
    // The size comes from the stream's own dictionary, not from the entry that names it; without
    // the key, record->size keeps its default.
    if (const char* size = PdfLexFindKeyValue(dict.data(), dict.data() + dict.size(), "/Size", &n)) {
      record->size = PdfLexStrInt(std::string_view(size, n));
    }
  }
  return record;
}

// Sorts the entries of a private dictionary into p; keys not listed here are dropped and will not
// be written back.
void ReadPrivate(PdfFile* file, std::string_view dict, PdfPieceInfoPrivate* p) {
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    // The two keys share one record and may come in either order, so whichever is met first
    // creates it. The branches below use p->textStream without a null check and rely on this.
    if (key == "/MvSearchFlag" || key == "/MvTextStream") {
      if (!p->textStream) p->textStream = std::make_unique<PdfPieceInfoTextStream>();
    }
    if (key == "/MvSearchFlag") {
      p->textStream->searchFlag = PdfLexStrInt(v.text);
    } else if (key == "/MvTextStream") {
      // A reference to a stream fills stream; when the read fails, the text it left goes to
      // rawBytes. A direct value goes to rawBytes too and has no ref until PdfPieceInfoNumber
      // gives it one.
      if (v.isRef) {
        p->textStream->ref = v.ref;
        auto stream = std::make_unique<PdfStream>();
        std::string text;
        if (PdfReadStreamObject(file, v.ref.number, stream.get(), &text)) {
          p->textStream->stream = std::move(stream);
        } else {
          p->textStream->rawBytes = std::move(text);
        }
      } else {
        p->textStream->rawBytes.assign(v.text);
      }
    } else if (key == "/ExportCrispy") {
      p->exportCrispy.assign(v.text.substr(0, kShortToken));
    } else if (key == "/RoundTrip") {
      p->roundTrip.assign(v.text.substr(0, kShortToken));
    } else if (key == "/ImageResources") {
      p->imageResources = StreamRecord(file, v, true);
    } else if (key == "/StandardImageFileData") {
      p->standardImage = StreamRecord(file, v, false);
    } else if (key == "/XObject") {
      std::string images;
      PdfObjRef from;
      if (DictOf(file, v, &images, &from)) {
        PdfForEachDictEntry(images, [&](std::string_view name, const PdfDictValue& image) {
          // Only indirect images are kept. Those met after the limit is reached are passed over,
          // and long names are cut.
          if (image.isRef && p->images.size() < limits::kMaxResourceEntries) {
            p->images.emplace_back(std::string(name.substr(0, limits::kMaxResourceName)), image.ref);
          }
          return true;
        });
      }
    }
    return true;
  });
}

// Reads one application's entry, or returns null when it is no dictionary. ref is set only for an
// indirect value; from tracks the object whose key fits the strings inside.
std::unique_ptr<PdfPieceInfoData> ReadData(PdfFile* file, const PdfDictValue& value, const PdfObjRef& owner) {
  std::string dict;
  PdfObjRef from = owner;
  if (!DictOf(file, value, &dict, &from)) return nullptr;
  auto data = std::make_unique<PdfPieceInfoData>();
  if (value.isRef) data->ref = value.ref;
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    if (key == "/LastModified") {
      std::string text;
      // The date may be a reference of its own, with its strings encrypted for that other object.
      // Resolving into a copy keeps from right for the entries that follow.
      PdfObjRef dateFrom = from;
      if (PdfResolveValue(file, v, PdfStrings::kAsStored, &text, nullptr, &dateFrom) == kPdfOk) {
        text = PdfDecryptValueStrings(file, text, dateFrom);
        // "()" and "<>" have two characters and count as no date. The writer puts "()" for a
        // missing date, so that state survives a round trip.
        if (text.size() > 2 && text[1] != ')' && text[1] != '>') data->lastModified = std::move(text);
      }
    } else if (key == "/Private") {
      std::string text;
      PdfObjRef privateFrom = from;
      // Created before the value is resolved: a /Private that is no dictionary still gives an
      // empty record, which is written as an empty dictionary.
      data->privateData = std::make_unique<PdfPieceInfoPrivate>();
      if (DictOf(file, v, &text, &privateFrom)) ReadPrivate(file, text, data->privateData.get());
    }
    return true;
  });
  return data;
}

int WriteText(PdfWriter* writer, std::string_view text) {
  return PdfWriteToken(writer, text.data(), static_cast<int64_t>(text.size()), kPdfSepBlank);
}

// The generation is narrowed to 16 bits, so it prints as 0 to 65535; number 12 with generation 0
// gives "12 0 R".
std::string RefText(const PdfObjRef& ref) {
  return std::to_string(ref.number) + " " + std::to_string(static_cast<uint16_t>(ref.generation)) + " R";
}

// Starts an object and returns the first failing status. With open set, the caller still owes the
// closing: End for a plain dictionary, PdfWriteStreamBody for a stream. With open false the caller
// supplies the whole value and "endobj".
int Begin(PdfObjRef* ref, PdfFile* file, PdfWriter* writer, bool open = true) {
  int s = PdfWriteBeginObject(ref, writer, file);
  if (s == kPdfOk) s = PdfWriteObjectHeader(writer, *ref);
  if (s == kPdfOk && open) s = WriteText(writer, "<<");
  return s;
}

int End(PdfWriter* writer) {
  const int s = WriteText(writer, ">>");
  return s == kPdfOk ? PdfWriteToken(writer, "endobj", 6, kPdfSepLine) : s;
}

// Hands out the counter's current value, then advances it: from 40, ref gets 40 and the counter
// becomes 41. The old generation and offset are cleared with it.
void Take(PdfObjRef* ref, int32_t* counter) {
  ref->number = (*counter)++;
  ref->generation = 0;
  ref->offset = 0;
}

// Numbering, formatting and writing all ask this one test. If they disagreed, /MvTextStream could
// name an object that is not written, or a number would be taken for nothing.
bool TextStreamWritten(const PdfPieceInfoTextStream& t) { return t.stream || !t.rawBytes.empty(); }

}  // namespace

// Clears out first, so a null file, a value that is no dictionary and a dictionary without entries
// all leave it null.
void PdfPieceInfoRead(std::unique_ptr<PdfPieceInfo>* out, std::string_view value, const PdfObjRef& owner,
                      PdfFile* file) {
  if (out == nullptr) return;
  out->reset();
  if (file == nullptr) return;
  PdfDictValue top = PdfValueFromText(value);
  // A direct dictionary can contain references without being one, as in "<< /A 1 0 R >>", so the
  // leading "<<" decides.
  if (value.rfind("<<", 0) == 0) top.isRef = false;
  std::string dict;
  PdfObjRef from = owner;
  if (!DictOf(file, top, &dict, &from)) return;
  auto info = std::make_unique<PdfPieceInfo>();
  if (top.isRef) info->ref = top.ref;
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    PdfPieceInfoNode node;
    node.appName.assign(key);
    // Any other value keeps its key with null data, and PdfWritePieceInfo writes it as null.
    if (v.isRef || v.text.rfind("<<", 0) == 0) node.data = ReadData(file, v, from);
    info->nodes.push_back(std::move(node));
    return true;
  });
  if (!info->nodes.empty()) *out = std::move(info);
}

// Builds only the text that sits inside the data dictionary. It prints the numbers held in the
// refs, so PdfPieceInfoNumber has to run before it.
std::string PdfPieceInfoFormatPrivate(const PdfPieceInfoPrivate& p) {
  std::string text = "/Private <<\n";
  if (!p.roundTrip.empty()) text += "/RoundTrip " + p.roundTrip + "\n";
  if (!p.exportCrispy.empty()) text += "/ExportCrispy " + p.exportCrispy + "\n";
  if (!p.images.empty()) {
    text += "/XObject <<";
    for (const auto& [name, ref] : p.images) text += " " + name + " " + RefText(ref);
    text += " >>\n";
  }
  if (p.imageResources) text += "/ImageResources " + RefText(p.imageResources->ref) + "\n";
  if (p.standardImage) text += "/StandardImageFileData " + RefText(p.standardImage->ref) + "\n";
  if (p.textStream) {
    text += "/MvSearchFlag " + std::to_string(p.textStream->searchFlag) + "\n";
    if (TextStreamWritten(*p.textStream)) text += "/MvTextStream " + RefText(p.textStream->ref) + "\n";
  }
  return text + ">>\n";
}

// Writes the objects that PdfPieceInfoFormatPrivate refers to, except the images, which are only
// referenced.
int PdfPieceInfoWritePrivateObjects(PdfPieceInfoPrivate* p, PdfFile* file, PdfWriter* writer) {
  if (p == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  int s = kPdfOk;
  for (PdfPieceInfoStreamRecord* record : {p->imageResources.get(), p->standardImage.get()}) {
    if (s != kPdfOk || record == nullptr) continue;
    s = Begin(&record->ref, file, writer);
    // /Size has to go in here, between the "<<" from Begin and the stream body; zero means it was
    // absent and is left out.
    if (s == kPdfOk && record == p->imageResources.get() && record->size != 0) {
      s = PdfWriteInt(writer, "/Size", record->size);
    }
    if (s == kPdfOk) s = PdfWriteStreamBody(&record->stream, writer, file, file->encryptOutput != 0);
  }
  if (s == kPdfOk && p->textStream && TextStreamWritten(*p->textStream)) {
    PdfPieceInfoTextStream& t = *p->textStream;
    if (t.stream) {
      s = Begin(&t.ref, file, writer);
      if (s == kPdfOk) s = PdfWriteStreamBody(t.stream.get(), writer, file, file->encryptOutput != 0);
    } else {
      // rawBytes is a complete value with its own delimiters, so no "<<" is opened and "endobj" is
      // added by hand instead of through End.
      s = Begin(&t.ref, file, writer, false);
      if (s == kPdfOk) s = PdfWriteRaw(writer, t.rawBytes + "\nendobj\n");
    }
  }
  return s;
}

// Writes the top dictionary first, then each data object followed by its private streams. The top
// one names data objects not begun yet, so their numbers must already be set.
int PdfWritePieceInfo(PdfPieceInfo* info, PdfFile* file, PdfWriter* writer) {
  if (info == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  if (info->nodes.empty()) return kPdfOk;
  int s = Begin(&info->ref, file, writer);
  for (const PdfPieceInfoNode& node : info->nodes) {
    if (s == kPdfOk) s = PdfWriteKeyText(writer, node.appName, node.data ? RefText(node.data->ref) : "null");
  }
  if (s == kPdfOk) s = End(writer);
  for (PdfPieceInfoNode& node : info->nodes) {
    if (s != kPdfOk || !node.data) continue;
    PdfPieceInfoData& data = *node.data;
    s = Begin(&data.ref, file, writer);
    if (s == kPdfOk) s = PdfWriteKeyValue(file, writer, "/LastModified", data.lastModified.value_or("()"));
    // The private text belongs inside the open data dictionary, while the private streams are
    // objects of their own and must wait until End has closed it.
    if (s == kPdfOk && data.privateData) s = PdfWriteRaw(writer, PdfPieceInfoFormatPrivate(*data.privateData));
    if (s == kPdfOk) s = End(writer);
    if (s == kPdfOk && data.privateData) s = PdfPieceInfoWritePrivateObjects(data.privateData.get(), file, writer);
  }
  return s;
}

// Numbers the top object and all data objects first, then the private streams. From 20, with two
// data nodes of which the first has image resources and a written text stream: top 20, data 21 and
// 22, resources 23, text stream 24, counter 25. Empty info takes no number, as nothing is written
// for it.
void PdfPieceInfoNumber(PdfPieceInfo* info, int32_t* counter) {
  if (info == nullptr || counter == nullptr || info->nodes.empty()) return;
  Take(&info->ref, counter);
  for (PdfPieceInfoNode& node : info->nodes) {
    if (node.data) Take(&node.data->ref, counter);
  }
  for (PdfPieceInfoNode& node : info->nodes) {
    if (!node.data || !node.data->privateData) continue;
    PdfPieceInfoPrivate& p = *node.data->privateData;
    if (p.imageResources) Take(&p.imageResources->ref, counter);
    if (p.standardImage) Take(&p.standardImage->ref, counter);
    if (p.textStream && TextStreamWritten(*p.textStream)) Take(&p.textStream->ref, counter);
  }
}

}  // namespace folvex
