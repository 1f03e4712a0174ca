#include "folvex/cos/file/writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/document/document.h"
#include "folvex/cos/file/file_input.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/stream_object.h"

namespace folvex {
namespace {

int WriteAll(PdfWriter* w, const char* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(w->fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return PdfErrnoToCode(n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
    w->written += n;
  }
  return kPdfOk;
}

std::string Real(float v) { return PdfFormatNumber(v); }

// key (blank) then the value text (line end); nothing for an empty key.
int KeyAndValue(PdfWriter* w, std::string_view key, std::string_view value) {
  if (w == nullptr || key.empty()) return kPdfBadArgument;
  int s = PdfWriteToken(w, key.data(), static_cast<int64_t>(key.size()), kPdfSepBlank);
  if (s == kPdfOk) s = PdfWriteToken(w, value.data(), static_cast<int64_t>(value.size()), kPdfSepLine);
  return s;
}

template <typename T, typename Format>
int WriteArray(PdfWriter* w, std::string_view key, const T* values, int count, Format format) {
  if (w == nullptr || key.empty() || (values == nullptr && count > 0)) return kPdfBadArgument;
  int s = PdfWriteToken(w, key.data(), static_cast<int64_t>(key.size()), kPdfSepBlank);
  if (s == kPdfOk) s = PdfWriteToken(w, "[", 1, kPdfSepBlank);
  for (int i = 0; s == kPdfOk && i < count; ++i) {
    const std::string t = format(values[i]);
    s = PdfWriteToken(w, t.data(), static_cast<int64_t>(t.size()), kPdfSepBlank);
  }
  if (s == kPdfOk) s = PdfWriteToken(w, "]", 1, kPdfSepLine);
  return s;
}

}  // namespace

PdfWriter::~PdfWriter() {
  if (fd >= 0) ::close(fd);
}

int PdfWriterOpen(PdfWriter* writer, const std::string& path, const char* mode) {
  if (writer == nullptr || mode == nullptr) return kPdfBadArgument;
  writer->count = 0;
  writer->written = 0;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  if (std::strcmp(mode, "wb") == 0) flags |= O_TRUNC;
  else if (std::strcmp(mode, "a+b") == 0) flags = O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC;
  else return kPdfBadArgument;
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return PdfErrnoToCode(errno);
  off_t end = 0;
  if (flags & O_APPEND) end = std::max<off_t>(::lseek(fd, 0, SEEK_END), 0);
  PdfWriterAdopt(writer, fd, end);
  return kPdfOk;
}

void PdfWriterAdopt(PdfWriter* writer, int fd, int64_t written) {
  if (writer->fd >= 0) ::close(writer->fd);
  writer->fd = fd;
  writer->count = 0;
  writer->written = written;
}

int PdfWriterFlush(PdfWriter* writer) {
  if (writer == nullptr || writer->fd < 0) return kPdfBadArgument;
  if (writer->count == 0) return kPdfOk;
  const int s = WriteAll(writer, writer->buffer, static_cast<size_t>(writer->count));
  if (s == kPdfOk) writer->count = 0;
  return s;
}

int PdfWriteToken(PdfWriter* writer, const char* bytes, int64_t length, int separator) {
  if (writer == nullptr || bytes == nullptr) return kPdfBadArgument;
  if (length <= 0) return kPdfOk;
  const char sep = separator == kPdfSepBlank ? ' ' : separator == kPdfSepLine ? '\n' : 0;
  if (writer->count + length > static_cast<int64_t>(PdfWriter::kBufferData)) {
    const int s = PdfWriterFlush(writer);
    if (s != kPdfOk) return s;
  }
  if (length > static_cast<int64_t>(PdfWriter::kBufferData)) {
    const int s = WriteAll(writer, bytes, static_cast<size_t>(length));
    if (s != kPdfOk) return s;
    if (sep) writer->buffer[writer->count++] = sep;
    return kPdfOk;
  }
  std::memcpy(writer->buffer + writer->count, bytes, static_cast<size_t>(length));
  writer->count += static_cast<int32_t>(length);
  if (sep) writer->buffer[writer->count++] = sep;
  return kPdfOk;
}

int PdfWriteRaw(PdfWriter* writer, std::string_view bytes) {
  if (writer == nullptr || bytes.data() == nullptr) return kPdfBadArgument;
  return PdfWriteToken(writer, bytes.data(), static_cast<int64_t>(bytes.size()), kPdfSepNone);
}

int PdfWriterWriteData(PdfWriter* writer, const uint8_t* bytes, size_t length) {
  const int s = PdfWriterFlush(writer);
  if (s != kPdfOk || length == 0) return s;
  if (bytes == nullptr) return kPdfBadArgument;
  return WriteAll(writer, reinterpret_cast<const char*>(bytes), length);
}

int PdfWriterTell(PdfWriter* writer, int64_t* position) {
  if (writer == nullptr || position == nullptr) return kPdfBadArgument;
  *position = writer->written + writer->count;
  return kPdfOk;
}

int PdfWriterClose(PdfWriter* writer) {
  if (writer == nullptr) return kPdfBadArgument;
  if (writer->fd < 0) return kPdfOk;
  int s = PdfWriterFlush(writer);
  if (s != kPdfOk) return s;  // the file stays open, the bytes buffered
  // No fsync here: whoever makes the file the saved one syncs it once at that
  // point (the replacement's commit, the update's end), and a second sync of
  // the same file costs a full-save of a small file a third of its time.
  if (::close(writer->fd) != 0 && s == kPdfOk) s = PdfErrnoToCode(errno);
  writer->fd = -1;
  return s;
}

int PdfWriteBool(PdfWriter* writer, std::string_view key, int value) {
  if (writer == nullptr || key.empty()) return kPdfBadArgument;
  if (value != 0 && value != 1) return kPdfOk;
  return KeyAndValue(writer, key, value ? "true" : "false");
}

int PdfWriteInt(PdfWriter* writer, std::string_view key, int32_t value) { return KeyAndValue(writer, key, PdfFormatInt(value)); }
int PdfWriteLong(PdfWriter* writer, std::string_view key, int64_t value) { return KeyAndValue(writer, key, PdfFormatInt(value)); }
int PdfWriteReal(PdfWriter* writer, std::string_view key, float value) { return KeyAndValue(writer, key, Real(value)); }

std::string PdfNumberToText(const PdfNumber& number) {
  switch (number.kind) {
    case PdfNumber::kNull: return "null";
    case PdfNumber::kInteger: return PdfFormatInt(number.AsInt());
    case PdfNumber::kReal: return Real(number.AsReal());
    default: return "";
  }
}

int PdfWriteNumber(PdfWriter* writer, std::string_view key, const PdfNumber& value) {
  if (writer == nullptr || key.empty()) return kPdfBadArgument;
  if (value.kind != PdfNumber::kInteger && value.kind != PdfNumber::kReal) return kPdfOk;
  return KeyAndValue(writer, key, PdfNumberToText(value));
}

int PdfWriteIntArray(PdfWriter* writer, std::string_view key, const int32_t* values, int count) {
  return WriteArray(writer, key, values, count, [](int32_t v) { return PdfFormatInt(v); });
}

int PdfWriteRealArray(PdfWriter* writer, std::string_view key, const float* values, int count) {
  return WriteArray(writer, key, values, count, [](float v) { return Real(v); });
}

int PdfWriteNumberArrayN(const PdfNumber* numbers, int count, std::string_view key, PdfWriter* writer) {
  if (writer == nullptr || key.empty() || numbers == nullptr) return kPdfBadArgument;
  if (count <= 0 || numbers[0].kind == PdfNumber::kUnset) return kPdfOk;
  int used = 0;
  while (used < count && numbers[used].kind != PdfNumber::kUnset) ++used;
  return WriteArray(writer, key, numbers, used, [](const PdfNumber& n) { return PdfNumberToText(n); });
}

int PdfWriteRect(const PdfNumber* numbers, std::string_view key, PdfWriter* writer) {
  return PdfWriteNumberArrayN(numbers, 4, key, writer);
}

int PdfWriteNumberArray(PdfWriter* writer, std::string_view key, const PdfNumber* numbers, int count) {
  if (writer == nullptr || key.empty() || count < 0 || (numbers == nullptr && count > 0)) return kPdfBadArgument;
  if (count == 0 || numbers[0].kind == PdfNumber::kUnset) return kPdfOk;
  return WriteArray(writer, key, numbers, count, [](const PdfNumber& n) {
    const std::string t = PdfNumberToText(n);
    return t.empty() ? t : t + " ";
  });
}

int PdfWriteRef(PdfWriter* writer, std::string_view key, int32_t number, int32_t generation) {
  return KeyAndValue(writer, key, PdfFormatInt(number) + " " + PdfFormatInt(generation) + " R");
}

int PdfWriteStringValue(PdfFile* file, PdfWriter* writer, std::string_view value) {
  if (writer == nullptr) return kPdfBadArgument;
  if (value.empty()) return kPdfOk;
  const bool isString = value[0] == '(' || (value[0] == '<' && value.substr(0, 2) != "<<");
  if (isString && file != nullptr && file->security != nullptr && file->encryptString != nullptr) {
    std::string token(value);
    const int s = file->encryptString(file, &token);
    if (s != kPdfOk) return s;
    return PdfWriteToken(writer, token.data(), static_cast<int64_t>(token.size()), kPdfSepLine);
  }
  return PdfWriteToken(writer, value.data(), static_cast<int64_t>(value.size()), kPdfSepLine);
}

int PdfWriteKeyValue(PdfFile* file, PdfWriter* writer, std::string_view key, std::string_view value) {
  if (writer == nullptr || key.empty() || value.data() == nullptr) return kPdfBadArgument;
  const int s = PdfWriteToken(writer, key.data(), static_cast<int64_t>(key.size()), kPdfSepBlank);
  return s == kPdfOk ? PdfWriteStringValue(file, writer, value) : s;
}

int PdfWriteKeyText(PdfWriter* writer, std::string_view key, std::string_view text) {
  if (writer == nullptr || key.empty()) return kPdfBadArgument;
  if (text.empty()) return kPdfOk;
  return KeyAndValue(writer, key, text);
}

int PdfWriteDate(const PdfDate& d, PdfWriter* writer, PdfFile* file, std::string_view key) {
  if (writer == nullptr || key.empty()) return kPdfBadArgument;
  if (d.year + d.month + d.day + d.hour + d.minute + d.second + d.zone == 0) return kPdfOk;
  auto two = [](int v) {
    std::string s = PdfFormatInt(v < 0 ? 0 : v % 100);
    if (s.size() < 2) s.insert(s.begin(), '0');
    return s;
  };
  std::string year = PdfFormatInt(d.year < 0 ? 0 : d.year % 10000);
  while (year.size() < 4) year.insert(year.begin(), '0');
  std::string text = "(D:" + year + two(d.month) + two(d.day) + two(d.hour) + two(d.minute) + two(d.second);
  if (d.zone == '+' || d.zone == '-') {
    text.push_back(d.zone);
    text.append(two(d.zoneHours)).append("'").append(two(d.zoneMinutes)).append("'");
  } else if (d.zone == 'Z') {
    text += "Z";
  }
  text += ")";
  return PdfWriteKeyValue(file, writer, key, text);
}

int PdfWriteArrayOf(PdfWriter* writer, std::string_view key, const PdfPtrArray* array, PdfFile* file,
                    PdfItemWriter itemWriter) {
  if (writer == nullptr || file == nullptr || itemWriter == nullptr) return kPdfBadArgument;
  if (array == nullptr || array->count == 0) return kPdfOk;
  int s = kPdfOk;
  if (!key.empty()) s = PdfWriteToken(writer, key.data(), static_cast<int64_t>(key.size()), kPdfSepBlank);
  const bool several = array->count > 1;
  if (s == kPdfOk && several) s = PdfWriteToken(writer, "[", 1, kPdfSepBlank);
  for (int32_t i = 0; s == kPdfOk && i < array->count; ++i) s = itemWriter(writer, array->items[static_cast<size_t>(i)], file);
  if (s == kPdfOk && several) s = PdfWriteToken(writer, "]", 1, kPdfSepLine);
  return s;
}

int PdfFilterParmsWrite(PdfWriter* writer, const PdfFilterParms* p, PdfFile* file) {
  if (writer == nullptr || file == nullptr) return kPdfBadArgument;
  if (p == nullptr) return kPdfOk;
  // A DCT entry holds nothing but /ColorTransform: without it there is no
  // dictionary to write.
  if (p->kind == PdfFilterParms::kNull || (p->kind == PdfFilterParms::kDct && p->colorTransform == -1)) {
    return PdfWriteToken(writer, "null", 4, kPdfSepLine);
  }
  int s = PdfWriteToken(writer, "<<", 2, kPdfSepLine);
  auto intIfSet = [&](std::string_view key, int32_t v) {
    if (s == kPdfOk && v != -1) s = PdfWriteInt(writer, key, v);
  };
  auto flag = [&](std::string_view key, int32_t v) {
    if (s == kPdfOk && (v == 0 || v == 1)) s = PdfWriteBool(writer, key, v);
  };
  switch (p->kind) {
    case PdfFilterParms::kCcitt:
      if (s == kPdfOk && p->ccitt.kPresent) s = PdfWriteInt(writer, "/K", p->ccitt.k);
      flag("/BlackIs1", p->ccitt.blackIs1);
      flag("/EncodedByteAlign", p->ccitt.encodedByteAlign);
      flag("/EndOfBlock", p->ccitt.endOfBlock);
      flag("/EndOfLine", p->ccitt.endOfLine);
      intIfSet("/Columns", p->ccitt.columns);
      intIfSet("/DamagedRowsBeforeError", p->ccitt.damagedRowsBeforeError);
      intIfSet("/Rows", p->ccitt.rows);
      break;
    case PdfFilterParms::kLzw:
    case PdfFilterParms::kFlate:
      intIfSet("/BitsPerComponent", p->flate.bitsPerComponent);
      intIfSet("/Colors", p->flate.colors);
      intIfSet("/Columns", p->flate.columns);
      intIfSet("/EarlyChange", p->flate.earlyChange);
      intIfSet("/Predictor", p->flate.predictor);
      break;
    case PdfFilterParms::kJbig2:
      if (s == kPdfOk && p->jbig2Globals.number > 0) {
        s = PdfWriteRef(writer, "/JBIG2Globals", p->jbig2Globals.number, static_cast<uint16_t>(p->jbig2Globals.generation));
      }
      break;
    case PdfFilterParms::kDct:
      intIfSet("/ColorTransform", p->colorTransform);
      break;
    case PdfFilterParms::kCrypt:
      if (s == kPdfOk && p->cryptTypeGiven) s = PdfWriteKeyText(writer, "/Type", "/CryptFilterDecodeParms");
      if (s == kPdfOk && !p->cryptName.empty()) s = PdfWriteKeyText(writer, "/Name", p->cryptName);
      break;
    default:
      break;
  }
  if (s == kPdfOk) s = PdfWriteToken(writer, ">>", 2, kPdfSepLine);
  return s;
}

int PdfWriteBeginObject(PdfObjRef* ref, PdfWriter* writer, PdfFile* file) {
  if (ref == nullptr || writer == nullptr || file == nullptr || ref->number <= 0) return kPdfBadArgument;
  int64_t position = 0;
  PdfWriterTell(writer, &position);
  ++file->size;
  const int s = PdfXrefSetEntry(file, ref->number, position, static_cast<uint16_t>(ref->generation), kPdfXrefInUse, -1);
  if (s != kPdfOk) return s;
  file->current = *ref;
  ref->state &= static_cast<uint8_t>(~0x05);
  return kPdfOk;
}

int PdfWriteObjectHeader(PdfWriter* writer, const PdfObjRef& ref) {
  const std::string head = PdfFormatInt(ref.number) + " " + PdfFormatInt(static_cast<uint16_t>(ref.generation)) + " obj";
  return PdfWriteToken(writer, head.data(), static_cast<int64_t>(head.size()), kPdfSepLine);
}

int PdfWriteStreamBody(const PdfStream* stream, PdfWriter* writer, PdfFile* file, bool encrypt) {
  if (stream == nullptr || writer == nullptr || file == nullptr) return kPdfBadArgument;
  const int32_t length = stream->data ? std::max<int32_t>(stream->length, 0) : 0;
  int s = PdfWriteInt(writer, "/Length", length);
  if (s == kPdfOk && !stream->parameters.empty()) {
    s = PdfWriteToken(writer, "/DecodeParms", 12, kPdfSepBlank);
    const bool several = stream->parameters.size() > 1;
    if (s == kPdfOk && several) s = PdfWriteToken(writer, "[", 1, kPdfSepBlank);
    for (size_t i = 0; s == kPdfOk && i < stream->parameters.size(); ++i) {
      const PdfFilterParms* p = stream->parameters[i].get();
      s = p ? PdfFilterParmsWrite(writer, p, file) : PdfWriteToken(writer, "null", 4, kPdfSepLine);
    }
    if (s == kPdfOk && several) s = PdfWriteToken(writer, "]", 1, kPdfSepLine);
  }
  if (s == kPdfOk && !stream->filterCodes.empty()) {
    if (stream->filterCodes == kPdfFilterCodesUnknown) {
      s = PdfWriteKeyValue(file, writer, "/Filter", stream->rawFilter.View());
    } else {
      std::string names = PdfFilterCodesToNames(stream->filterCodes);
      // Several parameter entries need the filter as an array too.
      if (stream->parameters.size() > 1 && names.find('[') == std::string::npos) {
        names = "/Filter [" + names.substr(7, names.size() - 8) + " ]\n";
      }
      s = PdfWriteRaw(writer, names);
    }
  }
  if (s == kPdfOk) s = PdfWriteToken(writer, ">>", 2, kPdfSepLine);
  if (s == kPdfOk) s = PdfWriteToken(writer, "stream", 6, kPdfSepLine);
  if (s == kPdfOk && length > 0) {
    if (encrypt && file->security != nullptr && file->encryptStream != nullptr) {
      // The record keeps its plain data: a copy is encrypted and written.
      PdfStream copy;
      copy.length = length;
      copy.data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(length)]);
      if (!copy.data) return 1;
      std::memcpy(copy.data.get(), stream->data.get(), static_cast<size_t>(length));
      s = file->encryptStream(file, &copy);
      if (s == kPdfOk) s = PdfWriterWriteData(writer, copy.data.get(), static_cast<size_t>(copy.length));
    } else {
      s = PdfWriterWriteData(writer, stream->data.get(), static_cast<size_t>(length));
    }
  }
  if (s == kPdfOk) s = PdfWriteRaw(writer, "\n");
  if (s == kPdfOk) s = PdfWriteToken(writer, "endstream", 9, kPdfSepLine);
  if (s == kPdfOk) s = PdfWriteToken(writer, "endobj", 6, kPdfSepLine);
  return s;
}

int PdfWriteXref(PdfFile* file, PdfWriter* writer, int32_t* missing) {
  if (file == nullptr || writer == nullptr) return kPdfBadArgument;
  if (missing) *missing = 0;
  if (file->blocks.empty()) return kPdfOk;
  // The highest number begun decides the table's length.
  int64_t highest = 0;
  for (int64_t n = PdfXrefCapacity(file) - 1; n > 0; --n) {
    if (PdfXrefGetEntry(file, n).type == kPdfXrefInUse) {
      highest = n;
      break;
    }
  }
  std::string head = "xref\n0 " + PdfFormatInt(highest + 1) + "\n";
  int s = PdfWriteRaw(writer, head);
  for (int64_t n = 0; s == kPdfOk && n <= highest; ++n) {
    const PdfXrefEntry e = PdfXrefGetEntry(file, n);
    std::string line;
    if (n > 0 && e.type == kPdfXrefInUse) {
      if (!PdfXrefTableLine(e.offset, e.generation, 'n', &line)) return kPdfFileOffsetTooLarge;
    } else {
      if (n > 0 && missing) ++*missing;
      line = n == 0 ? "0000000000 65535 f \n" : "0000000000 00000 f \n";
    }
    s = PdfWriteRaw(writer, line);
  }
  file->size = static_cast<int32_t>(highest);
  return s;
}

bool PdfXrefTableLine(int64_t offset, uint16_t generation, char type, std::string* line) {
  constexpr int64_t kTenDigits = INT64_C(9999999999);
  if (line == nullptr || offset < 0 || offset > kTenDigits) return false;
  const std::string digits = PdfFormatInt(offset);
  const std::string gen = PdfFormatInt(generation);
  *line = std::string(10 - digits.size(), '0') + digits + " " + std::string(5 - std::min<size_t>(5, gen.size()), '0') +
          gen + " " + type + " \n";
  return true;
}

std::string PdfTrailerKeys(const PdfDocument* doc, const PdfFile* file) {
  std::string keys;
  auto ref = [](int64_t number, int64_t generation) { return PdfFormatInt(number) + " " + PdfFormatInt(generation) + " R"; };
  if (file->infoNumber > 0) keys += "/Info " + ref(file->infoNumber, file->infoGeneration) + "\n";
  if (file->rootNumber > 0) keys += "/Root " + ref(file->rootNumber, file->rootGeneration) + "\n";
  // An encrypted output names its /Encrypt dictionary (written by the
  // security layer under the handler's number).
  if (file->encryptOutput != 0 && file->security != nullptr && file->encryptRef != nullptr) {
    const PdfObjRef encrypt = file->encryptRef(file);
    if (encrypt.number > 0) keys += "/Encrypt " + ref(encrypt.number, static_cast<uint16_t>(encrypt.generation)) + "\n";
  }
  // The identifier of the file that was read, when it had one.
  const PdfFile* read = doc->file.get();
  if (read != nullptr && read->id[0].length > 0) {
    const std::string_view second = read->id[1].length > 0 ? read->id[1].View() : read->id[0].View();
    keys.append("/ID [").append(read->id[0].View()).append(second).append("]\n");
  }
  // The other keys of the trailer that was read, as the save gives them
  // (references in the output's numbering). Trailer strings are never encrypted.
  for (const auto& [key, value] : file->trailerOther) {
    if (!value.empty()) keys += key + " " + value + "\n";
  }
  return keys;
}

int PdfWriteTrailer(const PdfDocument* doc, PdfFile* file, int64_t startxref, PdfWriter* writer) {
  if (doc == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  return PdfWriteRaw(writer, "trailer\n<<\n/Size " + PdfFormatInt(int64_t{file->size} + 1) + "\n" +
                                 PdfTrailerKeys(doc, file) + ">>\nstartxref\n" + PdfFormatInt(startxref) +
                                 "\n%%EOF\n");
}

bool PdfXrefFitsTable(const PdfFile* file) {
  std::string line;
  for (int64_t n = 1; n < PdfXrefCapacity(file); ++n) {
    const PdfXrefEntry e = PdfXrefGetEntry(file, n);
    if (e.type == kPdfXrefInUse && !PdfXrefTableLine(e.offset, e.generation, 'n', &line)) return false;
  }
  return true;
}

int PdfWriteXrefStream(PdfWriter* writer, int32_t self, std::vector<PdfXrefRow> rows, int64_t size,
                       std::string_view keys, int64_t headerOffset) {
  if (writer == nullptr || self <= 0) return kPdfBadArgument;
  int s = PdfWriterFlush(writer);
  int64_t at = 0;
  if (s == kPdfOk) s = PdfWriterTell(writer, &at);
  if (s != kPdfOk) return s;
  at -= headerOffset;
  rows.push_back({self, 1, static_cast<uint64_t>(at), 0});
  std::sort(rows.begin(), rows.end(), [](const PdfXrefRow& a, const PdfXrefRow& b) { return a.number < b.number; });
  int width = 1;
  for (const PdfXrefRow& row : rows) {
    while (width < 8 && (row.field2 >> (8 * width)) != 0) ++width;
  }
  std::string index;
  std::string data;
  for (size_t i = 0; i < rows.size();) {
    size_t j = i + 1;
    while (j < rows.size() && rows[j].number == rows[j - 1].number + 1) ++j;
    index += " " + PdfFormatInt(rows[i].number) + " " + PdfFormatInt(static_cast<int64_t>(j - i));
    for (; i < j; ++i) {
      data.push_back(static_cast<char>(rows[i].type));
      for (int b = width - 1; b >= 0; --b) data.push_back(static_cast<char>((rows[i].field2 >> (8 * b)) & 0xFF));
      data.push_back(static_cast<char>(rows[i].field3 >> 8));
      data.push_back(static_cast<char>(rows[i].field3 & 0xFF));
    }
  }
  // One run of every number from 0 needs no /Index.
  const bool whole = !rows.empty() && rows.front().number == 0 && static_cast<int64_t>(rows.size()) == size &&
                     rows.back().number == size - 1;
  std::string head = PdfFormatInt(self) + " 0 obj\n<< /Type /XRef /Size " + PdfFormatInt(size) + " /W [1 " +
                     PdfFormatInt(width) + " 2]" + (whole ? std::string() : " /Index [" + index + " ]") + "\n" +
                     std::string(keys) + "/Length " + PdfFormatInt(static_cast<int64_t>(data.size())) +
                     " >>\nstream\n";
  s = PdfWriteRaw(writer, head);
  if (s == kPdfOk) s = PdfWriterWriteData(writer, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  if (s == kPdfOk) s = PdfWriteRaw(writer, "\nendstream\nendobj\nstartxref\n" + PdfFormatInt(at) + "\n%%EOF\n");
  return s;
}

int PdfWriteXrefAndTrailer(const PdfDocument* doc, PdfFile* file, PdfWriter* writer, int32_t* missing) {
  if (doc == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  int64_t startxref = 0;
  int s = PdfWriterFlush(writer);
  if (s == kPdfOk) s = PdfWriterTell(writer, &startxref);
  if (s != kPdfOk) return s;
  if (PdfXrefFitsTable(file)) {
    s = PdfWriteXref(file, writer, missing);
    if (s == kPdfOk) s = PdfWriteTrailer(doc, file, startxref, writer);
    return s;
  }
  // The same entries as the table would give, every number up to the
  // highest begun, the stream itself numbered after them.
  if (missing) *missing = 0;
  int64_t highest = 0;
  for (int64_t n = PdfXrefCapacity(file) - 1; n > 0; --n) {
    if (PdfXrefGetEntry(file, n).type == kPdfXrefInUse) {
      highest = n;
      break;
    }
  }
  if (highest + 1 > limits::kMaxObjectNumber) return kPdfFileOffsetTooLarge;
  std::vector<PdfXrefRow> rows{{0, 0, 0, 0xFFFF}};
  for (int64_t n = 1; n <= highest; ++n) {
    const PdfXrefEntry e = PdfXrefGetEntry(file, n);
    if (e.type == kPdfXrefInUse) {
      rows.push_back({n, 1, static_cast<uint64_t>(e.offset), e.generation});
    } else {
      if (missing) ++*missing;
      rows.push_back({n, 0, 0, 0});
    }
  }
  file->size = static_cast<int32_t>(highest);
  return PdfWriteXrefStream(writer, static_cast<int32_t>(highest + 1), std::move(rows), highest + 2,
                            PdfTrailerKeys(doc, file));
}

}  // namespace folvex
