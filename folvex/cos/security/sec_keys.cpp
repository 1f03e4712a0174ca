// The file key, the /O and /U values, and the key of each object.
#include <cstring>

#include "folvex/cos/security/sec_cipher_steps.h"
#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/security/security_limits.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/xref.h"

namespace folvex {
namespace {

// Derives the keys and check values of the RC4 handler and crypts object data with them. A
// password gives the file key, the file key with an object's numbers gives that object's key, and
// that key drives the cipher. Revisions 3 and 4 share one set of steps, revision 2 has its own.
// When making a new handler, compute the owner value before the user value, because the file key
// hash takes in /O. Strings and streams take their object number from file->current, so it must
// name the object being handled.
bool KeyLengthInRange(const PdfSecHandler& h) {
  return h.keyLength >= limits::kMinKeyBytes && h.keyLength <= limits::kMaxKeyBytes;
}

}  // namespace

int PdfSecComputeKey(uint8_t* keyOut, std::string_view password, const PdfSecHandler* handler, const PdfBytes* id) {
  if (keyOut == nullptr || handler == nullptr || !KeyLengthInRange(*handler)) return kPdfBadArgument;
  const std::string idBytes = sec::IdBytes(id);
  sec::Digest key;
  const bool ok = handler->UsesRevision3() ? sec::ComputeFileKeyR3R4(*handler, password, idBytes, &key)
                                           : sec::ComputeFileKeyR2(*handler, password, idBytes, &key);
  if (!ok) return kPdfSecFailed;
  // The whole 16-byte digest is copied even when keyLength is 5, so keyOut needs room for 16
  // bytes.
  std::memcpy(keyOut, key.data(), key.size());
  explicit_bzero(key.data(), key.size());
  return kPdfOk;
}

int PdfSecComputeOwnerValue(std::string_view ownerPassword, std::string_view userPassword, PdfSecHandler* handler) {
  if (handler == nullptr || !KeyLengthInRange(*handler)) return kPdfBadArgument;
  const bool r3 = handler->UsesRevision3();
  sec::Digest ownerKey;
  // Without an owner password the user password takes its place, so /O is still well defined.
  const std::string_view keySource = ownerPassword.empty() ? userPassword : ownerPassword;
  if (!(r3 ? sec::ComputeOwnerKeyR3R4(*handler, keySource, &ownerKey)
           : sec::ComputeOwnerKeyR2(*handler, keySource, &ownerKey))) {
    return kPdfSecFailed;
  }
  // Revision 2 uses 5 key bytes whatever keyLength says; the later revisions use keyLength bytes.
  const std::span<const uint8_t> key(ownerKey.data(), r3 ? static_cast<size_t>(handler->keyLength) : 5);
  sec::Padded value;
  PdfSecPadPassword(userPassword, value.data());
  // The padded user password is encrypted in place. This makes /O reversible: whoever has the
  // owner password can get the user password back from it.
  const bool ok = r3 ? sec::Rc4XorPassesR3R4(key, value, 0, 19) : sec::Rc4Weak(key, value, value.data());
  explicit_bzero(ownerKey.data(), ownerKey.size());
  if (!ok) return kPdfSecFailed;
  // Stored only once the cipher has succeeded, so a cipher failure leaves the former ownerValue
  // alone.
  if (PdfBytesSet(&handler->ownerValue, value.size(), reinterpret_cast<const char*>(value.data())) != kPdfOk) {
    return kPdfNoMemory;
  }
  return kPdfOk;
}

int PdfSecComputeUserValue(uint8_t* keyOut, std::string_view userPassword, PdfSecHandler* handler, const PdfBytes* id) {
  if (keyOut == nullptr || handler == nullptr) return kPdfBadArgument;
  // This call also checks the range of keyLength, which keeps the span below within the 16 bytes
  // of keyOut.
  const int status = PdfSecComputeKey(keyOut, userPassword, handler, id);
  if (status != kPdfOk) return status;
  const std::span<const uint8_t> key(keyOut, static_cast<size_t>(handler->keyLength));
  sec::Padded value;
  // Only the later revisions hash the identifier into /U itself; in revision 2 it counts through
  // the file key alone.
  const bool ok = handler->UsesRevision3() ? sec::ComputeUserValueR3R4(*handler, key, sec::IdBytes(id), &value)
                                           : sec::ComputeUserValueR2(*handler, key, &value);
  if (!ok) return kPdfSecFailed;
  if (PdfBytesSet(&handler->userValue, value.size(), reinterpret_cast<const char*>(value.data())) != kPdfOk) {
    return kPdfNoMemory;
  }
  return kPdfOk;
}

int PdfSecObjectKey(const PdfSecHandler* handler, int32_t objectNumber, int32_t generation, PdfSecObjectKeyBytes* out) {
  if (handler == nullptr || out == nullptr || !KeyLengthInRange(*handler)) return kPdfBadArgument;
  // Low-order bytes first: three of the object number, two of the generation. Object 258,
  // generation 0 gives 2, 1, 0, 0, 0.
  const uint8_t tail[5] = {static_cast<uint8_t>(objectNumber), static_cast<uint8_t>(objectNumber >> 8),
                           static_cast<uint8_t>(objectNumber >> 16), static_cast<uint8_t>(generation),
                           static_cast<uint8_t>(generation >> 8)};
  sec::Digest digest;
  if (!sec::Md5({handler->Key(), tail}, &digest)) return kPdfSecFailed;
  out->bytes = digest;
  explicit_bzero(digest.data(), digest.size());
  // The standard's n + 5 bytes, at most 16.
  out->length = static_cast<uint32_t>(std::min<int32_t>(handler->keyLength + 5, 16));
  return kPdfOk;
}

// n is the length of the file key, not the number of bytes read from key: with n = 5 the caller
// must supply 10 readable bytes. Null data and out are accepted only when dataLength is 0.
int PdfSecRc4(const uint8_t* key, int32_t n, const uint8_t* data, size_t dataLength, uint8_t* out) {
  if (key == nullptr || (dataLength != 0 && (data == nullptr || out == nullptr)) || n < limits::kMinKeyBytes ||
      n > limits::kMaxKeyBytes || dataLength > UINT32_MAX) {
    return kPdfBadArgument;
  }
  const size_t used = static_cast<size_t>(std::min<int32_t>(n + 5, 16));
  return sec::Rc4Weak({key, used}, {data, dataLength}, out) ? kPdfOk : kPdfSecFailed;
}

int PdfSecBeginObjectCrypt(const PdfSecHandler* handler, int32_t objectNumber, int32_t generation, PdfRc4Stream* rc4) {
  if (handler == nullptr || rc4 == nullptr) return kPdfBadArgument;
  // The key is made per object, never shared, so threads crypting different
  // objects do not meet.
  PdfSecObjectKeyBytes key;
  const int status = PdfSecObjectKey(handler, objectNumber, generation, &key);
  if (status != kPdfOk) return status;
  // The local key is wiped by its destructor on return, whether or not SetKey succeeded.
  return rc4->SetKey({key.bytes.data(), key.length}) ? kPdfOk : kPdfSecFailed;
}

// Each call starts the key stream from its beginning, so data must be all of the object's bytes.
// Data split over two calls would come out wrong; use PdfSecBeginObjectCrypt for pieces.
int PdfSecCryptBytes(const PdfSecHandler* handler, int32_t objectNumber, int32_t generation, std::span<uint8_t> data) {
  if (handler == nullptr) return kPdfBadArgument;
  if (data.empty()) return kPdfOk;
  if (data.size() > UINT32_MAX) return kPdfSecFailed;
  PdfRc4Stream rc4;
  const int status = PdfSecBeginObjectCrypt(handler, objectNumber, generation, &rc4);
  if (status == kPdfOk) rc4.Crypt(data);
  return status;
}

int PdfSecDecryptString(PdfFile* file, std::string* token) {
  if (file == nullptr || token == nullptr) return kPdfBadArgument;
  if (file->security == nullptr || file->currentInObjStm) return kPdfOk;
  // Decrypting into a separate string keeps the token as it was when the call fails.
  std::string out;
  const int status = PdfSecCryptString(file->security, file->current.number,
                                       static_cast<uint16_t>(file->current.generation), *token, &out);
  if (status == kPdfOk) *token = std::move(out);
  return status;
}

// There is no test of currentInObjStm as there is for strings, because a stream cannot itself be
// stored in an object stream.
int PdfSecDecryptStream(PdfFile* file, PdfStream* stream) {
  if (file == nullptr || stream == nullptr) return kPdfBadArgument;
  if (file->security == nullptr || !stream->data || stream->length <= 0) return kPdfOk;
  return PdfSecCryptBytes(file->security, file->current.number, static_cast<uint16_t>(file->current.generation),
                          {stream->data.get(), static_cast<size_t>(stream->length)});
}

// Takes the handler as an argument rather than file->security, so the output can be encrypted
// under other keys than the input. RC4 keeps the length, so stream->length stays valid.
int PdfSecEncryptStream(PdfFile* file, PdfStream* stream, const PdfSecHandler* handler) {
  if (file == nullptr || stream == nullptr) return kPdfBadArgument;
  if (handler == nullptr || !stream->data || stream->length <= 0) return kPdfOk;
  return PdfSecCryptBytes(handler, file->current.number, static_cast<uint16_t>(file->current.generation),
                          {stream->data.get(), static_cast<size_t>(stream->length)});
}

}  // namespace folvex
