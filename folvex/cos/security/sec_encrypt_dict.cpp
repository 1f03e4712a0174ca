// Reading and writing the /Encrypt dictionary and its crypt filters.
#include <algorithm>
#include <charconv>
#include <string>

#include "folvex/cos/syntax/lexer.h"
#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/cos/security/security_limits.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/writer.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/file/object_access.h"

namespace folvex {
namespace {

// The dictionary text of a value given inline, as "N G R" or as "N".
int ResolveDict(std::string_view value, PdfFile* file, std::string* dict, int32_t* number) {
  *number = 0;
  if (value.empty()) return kPdfNoMemory;
  if (value[0] == '<') {
    // An inline dictionary leaves *number at 0; an indirect one reports its object number, which
    // PdfSecReadEncryptDict keeps in handler->ref.
    dict->assign(value);
    return kPdfOk;
  }
  if (!(PdfLexClass(value[0]) & kLexDigit) || file == nullptr) return kPdfNoMemory;
  *number = PdfLexStrInt(value);
  std::string text;
  if (PdfLoadObjectText(file, *number, PdfStrings::kAsStored, &text) != kPdfOk) return kPdfNoMemory;
  if (text.rfind("<<", 0) != 0) return kPdfNoMemory;
  *dict = std::move(text);
  return kPdfOk;
}

// An integer token; a value given as an unsigned 32-bit word (some writers
// put /P that way) wraps into the signed range.
bool ReadInt(std::string_view token, int64_t* out) {
  const char* begin = token.data();
  if (!token.empty() && token[0] == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, token.data() + token.size(), *out);
  // The whole token has to be used up: "12.0" stops at the dot and gives false, though *out
  // already holds 12. Callers use the value only after true.
  return ec == std::errc() && ptr == token.data() + token.size();
}

int32_t ToInt32(int64_t v) {
  // 4294967292 is 0xFFFFFFFC and becomes -4, the signed form in which /P is kept. Values outside
  // both ranges are clamped, so 5000000000 ends as 2147483647.
  if (v >= INT64_C(0x80000000) && v <= INT64_C(0xFFFFFFFF)) return static_cast<int32_t>(static_cast<uint32_t>(v));
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Walks "<< key value ... >>", handing each key and its value to visit; a
// value "N G R" comes as its first token with the two others stepped over.
template <typename Visit>
int ForEachEntry(std::string_view dict, Visit visit) {
  const char* p = dict.data();
  const char* end = dict.data() + dict.size();
  if (!PdfLexExpectDictOpen(&p, end)) return kPdfSecFailed;
  for (int entries = 0; entries < limits::kMaxEncryptDictEntries; ++entries) {
    const char* key = nullptr;
    size_t keyLength = 0;
    PdfLexNextToken(&p, end, &key, &keyLength);
    // The end of the text counts like ">>", so a dictionary cut short still gives kPdfOk with the
    // entries seen so far.
    if (keyLength == 0 || (keyLength == 2 && key[0] == '>' && key[1] == '>')) return kPdfOk;
    int32_t refNumber = 0;
    // The reference test looks ahead from a copy of p, since the token read below must still start
    // at the value's first number.
    const char* before = p;
    while (before < end && (PdfLexClass(*before) & kLexWhite)) ++before;
    const bool isRef = PdfLexIsReference(before, end, &refNumber);
    const char* value = nullptr;
    size_t valueLength = 0;
    PdfLexNextToken(&p, end, &value, &valueLength);
    if (valueLength == 0) return kPdfOk;
    if (isRef) {
      const char* skip = nullptr;
      size_t n = 0;
      PdfLexNextToken(&p, end, &skip, &n);
      PdfLexNextToken(&p, end, &skip, &n);
    }
    // visit gets just "12" for both the integer 12 and the reference "12 0 R"; isRef tells them
    // apart. A status other than kPdfOk ends the walk and becomes its result.
    const int status = visit(std::string_view(key, keyLength), std::string_view(value, valueLength), isRef);
    if (status != kPdfOk) return status;
  }
  return kPdfSecFailed;
}

// An integer value, inline or in its own object.
bool ReadIntValue(std::string_view value, bool isRef, PdfFile* file, int64_t* out) {
  if (!isRef) return ReadInt(value, out);
  int32_t v = 0;
  // For a reference, value holds an object number and not the integer itself, so "12" here means
  // the content of object 12.
  if (file == nullptr || PdfObjReadIndirectInt(file, PdfLexStrInt(value), &v) != kPdfOk) return false;
  *out = v;
  return true;
}

// Decodes a string token to its raw bytes and copies them into out. The length is not judged here;
// CheckHandler does that once the walk is over.
int SetStringValue(std::string_view token, PdfBytes* out) {
  std::string bytes;
  PdfDecodeStringBytes(token, &bytes);
  return PdfBytesSet(out, static_cast<uint32_t>(bytes.size()), bytes.data()) == kPdfOk ? kPdfOk : kPdfNoMemory;
}

bool IsKeyBytes(int64_t n) { return n >= limits::kMinKeyBytes && n <= limits::kMaxKeyBytes; }

// The key length of a /V 4 file without a top-level /Length: its /StdCF
// crypt filter's (128 bits when the filter does not say). Writers put it
// there in bytes as often as in bits; the two ranges do not overlap.
int StdCfKeyBytes(const PdfSecHandler& h, int16_t* keyBytes) {
  // Bytes are tried first: 16 is taken as it stands, 128 is too large for bytes and becomes 128 /
  // 8 = 16, and 99 fits neither and fails. Without a /StdCF filter the key is 5 bytes.
  for (const PdfCryptFilter& f : h.cryptFilters) {
    if (f.name != "/StdCF") continue;
    if (IsKeyBytes(f.length)) {
      *keyBytes = static_cast<int16_t>(f.length);
    } else if (f.length % 8 == 0 && IsKeyBytes(f.length / 8)) {
      *keyBytes = static_cast<int16_t>(f.length / 8);
    } else {
      return kPdfSecFailed;
    }
    return kPdfOk;
  }
  *keyBytes = 5;
  return kPdfOk;
}

// What the values read must be before any key is computed from them.
int CheckHandler(PdfSecHandler* h, bool sawLength) {
  if (h->revision < limits::kMinRevision || h->revision > limits::kMaxRevision) return kPdfSecUnsupported;
  if (h->version >= 4 && (h->stmF.empty() || h->strF.empty())) return kPdfSecUnsupported;  // Identity by default
  if (h->revision == 2) {
    // This overrides a /Length read from the dictionary, even a valid one such as 128.
    h->keyLength = 5;  // revision 2 keys are always 40 bits
  } else if (!sawLength) {
    if (const int s = StdCfKeyBytes(*h, &h->keyLength); s != kPdfOk) return s;
  }
  if (h->ownerValue.length != limits::kSecValueBytes || h->userValue.length != limits::kSecValueBytes) {
    return kPdfSecFailed;
  }
  return kPdfOk;
}

const char* MethodName(int32_t method) { return method == PdfCryptFilter::kMethodV2 ? "/V2" : "/None"; }

int WriteName(PdfWriter* writer, std::string_view text) {
  return PdfWriteToken(writer, text.data(), static_cast<int64_t>(text.size()), kPdfSepBlank);
}

}  // namespace

// Reads one filter over a set of defaults: length 128, no cipher, authorisation at document open.
// The flags note which keys were present, and PdfWriteCryptFilters writes back just those. They
// are not cleared here, so the filter should arrive fresh.
int PdfSecReadCryptFilter(PdfCryptFilter* filter, std::string_view value, PdfFile* file) {
  if (filter == nullptr) return kPdfBadArgument;
  filter->length = 128;
  filter->method = PdfCryptFilter::kMethodNone;
  filter->authEvent = PdfCryptFilter::kAuthDocOpen;
  std::string dict;
  int32_t number = 0;
  if (ResolveDict(value, file, &dict, &number) != kPdfOk) return kPdfSecUnsupported;
  const int status = ForEachEntry(dict, [&](std::string_view key, std::string_view v, bool isRef) {
    if (key == "/AuthEvent") {
      filter->flags |= PdfCryptFilter::kSawAuthEvent;
      if (v == "/DocOpen") filter->authEvent = PdfCryptFilter::kAuthDocOpen;
      if (v == "/EFOpen") filter->authEvent = PdfCryptFilter::kAuthEfOpen;
    } else if (key == "/CFM") {
      filter->flags |= PdfCryptFilter::kSawMethod;
      filter->method = v == "/V2" ? PdfCryptFilter::kMethodV2 : PdfCryptFilter::kMethodNone;
    } else if (key == "/Length") {
      int64_t length = 0;
      // A length that cannot be read leaves 128 in place. Bits and bytes are not told apart here;
      // StdCfKeyBytes does that.
      if (ReadIntValue(v, isRef, file, &length)) filter->length = ToInt32(length);
      filter->flags |= PdfCryptFilter::kSawLength;
    } else if (key == "/Type") {
      filter->flags |= PdfCryptFilter::kSawType;
    }
    return kPdfOk;
  });
  if (status != kPdfOk) return status;
  // AES and "no cipher" filters are not ours to handle.
  return filter->method == PdfCryptFilter::kMethodV2 ? kPdfOk : kPdfSecUnsupported;
}

int PdfSecReadCryptFilters(std::vector<PdfCryptFilter>* out, std::string_view value, PdfFile* file) {
  if (out == nullptr) return kPdfBadArgument;
  // A list that already holds filters is kept, so a second /CF in the same dictionary is then
  // passed over.
  if (!out->empty()) return kPdfOk;
  std::string dict;
  int32_t number = 0;
  if (ResolveDict(value, file, &dict, &number) != kPdfOk) return kPdfSecUnsupported;
  return ForEachEntry(dict, [&](std::string_view key, std::string_view v, bool /*isRef*/) {
    if (out->size() >= static_cast<size_t>(limits::kMaxCryptFilters)) return kPdfSecUnsupported;
    PdfCryptFilter filter;
    filter.name.assign(key.substr(0, limits::kCryptFilterNameBytes));
    // The filter is stored even when status is an error, but that error ends the walk. One filter
    // with another cipher is thus enough to refuse the file, wherever it stands in /CF.
    const int status = PdfSecReadCryptFilter(&filter, v, file);
    out->push_back(std::move(filter));
    return status;
  });
}

// Parses into a handler of its own and hands it over after the checks, so a failure leaves *out
// empty and the file's security pointer as it was. When *out is already set, it returns at once
// without reading.
int PdfSecReadEncryptDict(std::unique_ptr<PdfSecHandler>* out, std::string_view value, PdfFile* file) {
  if (out == nullptr) return kPdfBadArgument;
  if (*out) return kPdfOk;
  auto handler = PdfSecNew();
  if (!handler) return kPdfNoMemory;
  std::string dict;
  if (ResolveDict(value, file, &dict, &handler->ref.number) != kPdfOk) return kPdfNoMemory;
  bool sawLength = false;
  int status = ForEachEntry(dict, [&](std::string_view key, std::string_view v, bool isRef) {
    int64_t n = 0;
    if (key == "/CF") return PdfSecReadCryptFilters(&handler->cryptFilters, v, file);
    if (key == "/EncryptMetadata") {
      // 0 and 1 are explicit answers, and 2 marks a value that is neither; PdfWriteEncryptDict
      // leaves the key out for 2.
      handler->encryptMetadata = v == "true" ? 1 : v == "false" ? 0 : 2;
    } else if (key == "/Filter") {
      if (v != "/Standard") return kPdfSecUnsupported;
    } else if (key == "/Length") {
      // 40 to 128 bits in whole bytes; anything else cannot be a key we make.
      if (!ReadIntValue(v, isRef, file, &n) || n % 8 != 0 || !IsKeyBytes(n / 8)) {
        return kPdfSecFailed;
      }
      // /Length 128 becomes 16 bytes, and 40 becomes 5. With sawLength set, the crypt filter's
      // length is not consulted.
      handler->keyLength = static_cast<int16_t>(n / 8);
      sawLength = true;
    } else if (key == "/O") {
      return SetStringValue(v, &handler->ownerValue);
    } else if (key == "/U") {
      return SetStringValue(v, &handler->userValue);
    } else if (key == "/P") {
      if (ReadIntValue(v, isRef, file, &n)) handler->permissionsP = ToInt32(n);
    } else if (key == "/R") {
      if (ReadIntValue(v, isRef, file, &n)) handler->revision = ToInt32(n);
    } else if (key == "/V") {
      if (ReadIntValue(v, isRef, file, &n)) handler->version = ToInt32(n);
    } else if (key == "/StmF" || key == "/StrF") {
      if (v != "/StdCF") return kPdfSecUnsupported;
      (key == "/StmF" ? handler->stmF : handler->strF).assign(v);
    }
    return kPdfOk;
  });
  // The checks wait for the end of the walk because the keys may come in any order: /R can stand
  // before or after /Length and /CF.
  if (status == kPdfOk) status = CheckHandler(handler.get(), sawLength);
  if (status != kPdfOk) return status;
  if (file != nullptr) {
    // The file borrows the handler while *out owns it. Moving the unique_ptr below does not move
    // the object, so the raw pointer stays good as long as the owner keeps it.
    file->security = handler.get();
    file->metadataInClear = PdfSecMetadataInClear;
  }
  *out = std::move(handler);
  return kPdfOk;
}

int PdfWriteCryptFilters(PdfWriter* writer, const std::vector<PdfCryptFilter>& filters) {
  if (writer == nullptr) return kPdfBadArgument;
  if (filters.empty()) return kPdfOk;
  // s carries the first error through the whole function: each later step is skipped once it is
  // not kPdfOk. PdfWriteEncryptDict works the same way.
  int s = WriteName(writer, "/CF");
  if (s == kPdfOk) s = WriteName(writer, "<<");
  for (const PdfCryptFilter& f : filters) {
    if (s == kPdfOk) s = WriteName(writer, f.name);
    if (s == kPdfOk) s = WriteName(writer, "<<");
    if (s == kPdfOk && (f.flags & PdfCryptFilter::kSawType)) s = PdfWriteKeyText(writer, "/Type", "/CryptFilter");
    if (s == kPdfOk && (f.flags & PdfCryptFilter::kSawMethod)) s = PdfWriteKeyText(writer, "/CFM", MethodName(f.method));
    if (s == kPdfOk && (f.flags & PdfCryptFilter::kSawLength)) s = PdfWriteInt(writer, "/Length", f.length);
    if (s == kPdfOk && (f.flags & PdfCryptFilter::kSawAuthEvent)) {
      s = PdfWriteKeyText(writer, "/AuthEvent", f.authEvent == PdfCryptFilter::kAuthEfOpen ? "/EFOpen" : "/DocOpen");
    }
    if (s == kPdfOk) s = WriteName(writer, ">>");
  }
  if (s == kPdfOk) s = WriteName(writer, ">>");
  return s;
}

int PdfWriteEncryptDict(PdfWriter* writer, PdfFile* file, PdfSecHandler* handler) {
  if (writer == nullptr || file == nullptr || handler == nullptr) return kPdfBadArgument;
  if (file->encryptOutput == 0) return kPdfOk;
  // This must precede the header, which is written from handler->ref after this call has had its
  // address.
  int s = PdfWriteBeginObject(&handler->ref, writer, file);
  if (s == kPdfOk) s = PdfWriteObjectHeader(writer, handler->ref);
  if (s == kPdfOk) s = WriteName(writer, "<<");
  if (s == kPdfOk) s = PdfWriteKeyText(writer, "/Filter", "/Standard");
  if (s == kPdfOk) s = PdfWriteInt(writer, "/V", handler->version);
  if (s == kPdfOk) s = PdfWriteInt(writer, "/R", handler->revision);
  if (s == kPdfOk) s = PdfWriteCryptFilters(writer, handler->cryptFilters);
  if (s == kPdfOk && !handler->stmF.empty()) s = PdfWriteKeyText(writer, "/StmF", handler->stmF);
  if (s == kPdfOk && !handler->strF.empty()) s = PdfWriteKeyText(writer, "/StrF", handler->strF);
  if (s == kPdfOk && handler->encryptMetadata != 2) s = PdfWriteBool(writer, "/EncryptMetadata", handler->encryptMetadata);
  if (s == kPdfOk) s = PdfWriteInt(writer, "/Length", handler->keyLength * 8);
  // /O and /U are never encrypted themselves.
  for (const auto& [key, bytes] : {std::pair{"/O", &handler->ownerValue}, std::pair{"/U", &handler->userValue}}) {
    const std::string_view raw = bytes->View();
    // The first call, with a null target, only measures. The token is that size plus 2, filled
    // with "("; the escaped text is then written from index 1 and the last byte turned into ")".
    // For 32 bytes without escapes that makes 34 characters.
    std::string token(static_cast<size_t>(PdfEscapeString(nullptr, raw.data(), static_cast<int64_t>(raw.size()))) + 2, '(');
    PdfEscapeString(token.data() + 1, raw.data(), static_cast<int64_t>(raw.size()));
    token.back() = ')';
    if (s == kPdfOk) s = PdfWriteKeyText(writer, key, token);
  }
  if (s == kPdfOk) s = PdfWriteInt(writer, "/P", handler->permissionsP);
  if (s == kPdfOk) s = WriteName(writer, ">>");
  if (s == kPdfOk) s = PdfWriteToken(writer, "endobj", 6, kPdfSepLine);
  return s;
}

}  // namespace folvex
