// Stream dictionaries and stream data.
#include "folvex/cos/file/stream_object.h"

#include <algorithm>
#include <array>
#include <new>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/file/object_access.h"

namespace folvex {
namespace {

struct FilterName {
  std::string_view name;
  int32_t code;
};
constexpr std::array<FilterName, 7> kFilterNames = {{
    {"/ASCIIHexDecode", kPdfFilterAsciiHex},
    {"/ASCII85Decode", kPdfFilterAscii85},
    {"/LZWDecode", kPdfFilterLzwCode},
    {"/RunLengthDecode", kPdfFilterRunLength},
    {"/CCITTFaxDecode", kPdfFilterCcitt},
    {"/DCTDecode", kPdfFilterDct},
    {"/FlateDecode", kPdfFilterFlate},
}};

bool StartsWithDigit(std::string_view v) { return !v.empty() && (PdfLexClass(v[0]) & kLexDigit); }

// A value given by reference is replaced by its object's text (popped at once:
// the text is all we need of it).
bool Resolve(std::string_view value, PdfFile* file, std::string* out) {
  return PdfResolveValue(file, PdfValueFromText(value), PdfStrings::kAsStored, out) == kPdfOk;
}

}  // namespace

int32_t PdfObjReadIntValue(const char** cursor, const char* end, PdfFile* file) {
  return static_cast<int32_t>(std::clamp<int64_t>(PdfObjReadInt64Value(cursor, end, file), INT32_MIN, INT32_MAX));
}

int64_t PdfObjReadInt64Value(const char** cursor, const char* end, PdfFile* file) {
  const int64_t value = PdfLexReadInt64(cursor, end);
  const char* look = *cursor;
  while (look < end && (PdfLexClass(*look) & kLexWhite)) ++look;
  if (look >= end || !(PdfLexClass(*look) & kLexDigit)) return value;
  // "N G R": the value is object N's integer.
  const char* start = nullptr;
  size_t n = 0;
  PdfLexNextToken(cursor, end, &start, &n);
  PdfLexNextToken(cursor, end, &start, &n);
  int64_t indirect = 0;
  if (value <= 0 || value > INT32_MAX || PdfObjReadIndirectInt(file, static_cast<int32_t>(value), &indirect) != kPdfOk) {
    return 0;
  }
  return indirect;
}

int PdfFilterNamesToCodes(std::string_view value, std::string* codes) {
  const char* p = value.data();
  const char* end = p + value.size();
  if (p < end && *p == '[') ++p;
  while (p < end) {
    const char* s = nullptr;
    size_t n = 0;
    PdfLexNextToken(&p, end, &s, &n);
    if (n == 0) break;
    if (*s != '/') continue;
    const std::string_view name(s, n);
    int32_t code = 0;
    for (const FilterName& f : kFilterNames) {
      if (f.name == name) code = f.code;
    }
    const std::string digits = PdfFormatInt(code);
    if (code == 0 || codes->size() + 1 + digits.size() > limits::kFilterCodesLength) {
      *codes = kPdfFilterCodesUnknown;
      return kPdfOk;
    }
    codes->push_back(' ');
    codes->append(digits);
  }
  return kPdfOk;
}

std::string PdfFilterCodesToNames(std::string_view codes) {
  std::vector<int32_t> list;
  std::vector<int32_t> parsed;
  size_t i = 0;
  while (i < codes.size()) {
    if (codes[i] == ' ') {
      ++i;
      continue;
    }
    const size_t j = codes.find(' ', i);
    parsed.push_back(PdfParseIntPrefix(codes.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i)));
    i = j == std::string_view::npos ? codes.size() : j;
  }
  if (parsed.empty()) return "";
  std::string out = parsed.size() == 1 ? "/Filter" : "/Filter [";
  for (const int32_t code : parsed) {
    for (const FilterName& f : kFilterNames) {
      if (f.code == code) {
        out.push_back(' ');
        out.append(f.name);
      }
    }
  }
  out += parsed.size() == 1 ? "\n" : " ]\n";
  return out;
}

void PdfStreamParseDict(std::string_view dict, PdfFile* file, PdfStreamDictInfo* info) {
  *info = PdfStreamDictInfo{};
  info->length = -1;  // until a /Length is found
  bool haveParms = false;
  PdfForEachDictKey(dict, [&](std::string_view k, const char** p, const char* end) {
    if (k == "/Length") {
      info->length = PdfObjReadInt64Value(p, end, file);
    } else if (k == "/Filter") {
      const char* v = nullptr;
      size_t vn = 0;
      PdfLexNextToken(p, end, &v, &vn);
      std::string value;
      if (!Resolve(std::string_view(v, vn), file, &value)) {
        info->filterCodes = kPdfFilterCodesUnknown;
      } else {
        PdfFilterNamesToCodes(value, &info->filterCodes);
      }
      if (StartsWithDigit(std::string_view(v, vn))) {  // step over "G R"
        PdfLexNextToken(p, end, &v, &vn);
        PdfLexNextToken(p, end, &v, &vn);
      }
      if (info->filterCodes == kPdfFilterCodesUnknown) {
        PdfBytesSet(&info->rawFilter, static_cast<uint32_t>(value.size()), value.data());
      }
    } else if (k == "/DecodeParms") {
      haveParms = true;
    }
    return true;
  });
  const char* end = dict.data() + dict.size();
  if (haveParms) {
    // Read in filter order, wherever /DecodeParms stands in the dictionary.
    size_t fn = 0;
    size_t pn = 0;
    const char* filter = PdfLexFindKeyValue(dict.data(), end, "/Filter", &fn);
    const char* parms = PdfLexFindKeyValue(dict.data(), end, "/DecodeParms", &pn);
    if (filter != nullptr && parms != nullptr) {
      PdfFilterReadParms(&info->parameters, std::string_view(filter, fn), std::string_view(parms, pn), file);
    }
  }
  if (info->length < 0) info->length = -1;  // a negative /Length tells nothing of the data
}

namespace {

// Streams an encrypted file keeps in clear: cross-reference streams, and
// metadata streams when the handler says /EncryptMetadata false.
bool LeftInClear(std::string_view dict, const PdfFile* file) {
  size_t n = 0;
  const char* type = PdfLexFindKeyValue(dict.data(), dict.data() + dict.size(), "/Type", &n);
  const std::string_view name = type ? std::string_view(type, n) : std::string_view();
  if (name == "/XRef") return true;
  return name == "/Metadata" && file->security != nullptr && file->metadataInClear != nullptr &&
         file->metadataInClear(file);
}

// The part of reading a stream that PdfStreamRead and PdfStreamLocate
// share: the dictionary parsed, where its data starts and how long it runs.
int64_t DataLength(std::string_view dict, PdfFile* file, PdfStreamDictInfo* info) {
  const int64_t dataStart = file->input.pos;
  PdfStreamParseDict(dict, file, info);
  file->input.pos = dataStart;
  // A /Length that is missing, negative or wrong is no reason to lose the
  // data: it runs up to "endstream" then, as other readers take it.
  return PdfStreamDataLength(file->input, dataStart, info->length);
}

// Whether data of the current object read with dict is decrypted.
bool Decrypted(std::string_view dict, const PdfFile* file, bool decrypt) {
  return decrypt && file->security != nullptr && file->decryptStream != nullptr && !file->currentInClear &&
         !LeftInClear(dict, file);
}

}  // namespace

int PdfStreamRead(PdfStream* stream, std::string_view value, PdfFile* file, bool decrypt) {
  if (stream == nullptr || file == nullptr || value.empty()) return kPdfBadArgument;
  std::string loaded;
  bool popNeeded = false;
  std::string_view dict = value;
  if (StartsWithDigit(value)) {
    if (PdfObjLoad(file, PdfLexStrInt(value), &loaded) != kPdfOk) return kPdfNoMemory;
    popNeeded = true;
    dict = loaded;
  }
  PdfStreamDictInfo info;
  *stream = PdfStream{};
  const int64_t before = file->input.pos;
  // Never more than the file holds, whatever /Length says.
  const int64_t length = std::min(DataLength(dict, file, &info), file->input.size() - before);
  // A stream record holds at most INT32_MAX bytes: longer data (a file may
  // hold gigabytes in one stream) is only ever copied from its place in the
  // file (PdfStreamLocate), never read whole.
  if (length > INT32_MAX) {
    if (popNeeded) PdfObjPop(file);
    return kPdfNoMemory;
  }
  if (length > 0) {
    std::unique_ptr<uint8_t[]> data;
    PdfStreamReadData(file, length, &data);
    // Keep only the bytes the file really holds.
    stream->length = static_cast<int32_t>(file->input.pos - before);
    stream->data = std::move(data);
    stream->filterCodes = std::move(info.filterCodes);
    stream->rawFilter = std::move(info.rawFilter);
    stream->parameters = std::move(info.parameters);
  }
  // The data is decrypted while its own object is current.
  int status = kPdfOk;
  if (stream->data && Decrypted(dict, file, decrypt)) status = file->decryptStream(file, stream);
  if (popNeeded) PdfObjPop(file);
  return status;
}

bool PdfStreamLocate(std::string_view dict, PdfFile* file, bool decrypt, PdfStreamExtent* extent) {
  if (extent == nullptr) return false;
  *extent = PdfStreamExtent{};
  if (file == nullptr) return false;
  PdfStreamDictInfo info;
  const int64_t start = file->input.pos;
  const int64_t length = std::min(DataLength(dict, file, &info), file->input.size() - start);
  if (length <= 0 || start < 0 || start + length > file->input.fileSize()) return false;
  extent->file = file;
  extent->offset = start;
  extent->length = length;
  if (Decrypted(dict, file, decrypt)) extent->keyOwner = file->current;
  return true;
}

int PdfStreamNew(std::unique_ptr<PdfStream>* out, std::string_view value, PdfFile* file, bool decrypt) {
  if (out == nullptr) return kPdfBadArgument;
  out->reset();
  std::unique_ptr<PdfStream> stream(new (std::nothrow) PdfStream);
  if (!stream) return kPdfNoMemory;
  const int status = PdfStreamRead(stream.get(), value, file, decrypt);
  if (status != kPdfOk) return status;
  *out = std::move(stream);
  return kPdfOk;
}

void PdfStreamFree(PdfStream* stream) {
  if (stream != nullptr) *stream = PdfStream{};
}

}  // namespace folvex
