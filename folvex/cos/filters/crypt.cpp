/*
 * Checks arguments, then hands the work to Nettle. The one-shot RC4 calls share one routine with a
 * fresh context, while the stream keeps its context between calls and needs an accepted key first.
 */
#include "folvex/cos/filters/crypt.h"

#include <nettle/md5.h>
#include <cstring>

#include "folvex/cos/status.h"

namespace folvex {
namespace {

bool KeyAccepted(const uint8_t* key, size_t length) {
  return key != nullptr && length >= ARCFOUR_MIN_KEY_SIZE && length <= ARCFOUR_MAX_KEY_SIZE;
}

// Serves both directions, as RC4 XORs the data with a keystream that depends on the key alone.
int Rc4(const PdfRc4Args& a) {
  if (!KeyAccepted(a.key, a.keyLength)) return false;
  if (a.length != 0 && (a.input == nullptr || a.output == nullptr)) return false;
  arcfour_ctx ctx;
  arcfour_set_key(&ctx, a.keyLength, a.key);
  if (a.length != 0) arcfour_crypt(&ctx, a.length, a.output, a.input);
  return true;
}

}  // namespace

// Unlike a plain memset, explicit_bzero is not optimized away, so the key state really leaves
// memory.
PdfRc4Stream::~PdfRc4Stream() { explicit_bzero(&ctx_, sizeof ctx_); }

bool PdfRc4Stream::SetKey(std::span<const uint8_t> key) {
  // A refused key also turns off an earlier one: Crypt then leaves data as it is until a key is
  // accepted.
  keyed_ = KeyAccepted(key.data(), key.size());
  if (keyed_) arcfour_set_key(&ctx_, key.size(), key.data());
  return keyed_;
}

void PdfRc4Stream::Crypt(std::span<uint8_t> data) {
  if (keyed_ && !data.empty()) arcfour_crypt(&ctx_, data.size(), data.data(), data.data());
}

bool PdfCryptRc4Encrypt(PdfRc4Args args) { return Rc4(args); }
bool PdfCryptRc4Decrypt(PdfRc4Args args) { return Rc4(args); }

bool PdfCryptMd5(const uint8_t* const* buffers, int count, const uint32_t* lengths, uint8_t* out,
                uint32_t* outLength) {
  if (out == nullptr || outLength == nullptr || *outLength < MD5_DIGEST_SIZE || count < 0) return false;
  if (count > 0 && (buffers == nullptr || lengths == nullptr)) return false;
  // All buffers are checked before hashing starts, so a refusal leaves out and outLength
  // untouched.
  for (int i = 0; i < count; ++i) {
    if (lengths[i] != 0 && buffers[i] == nullptr) return false;
  }
  md5_ctx ctx;
  md5_init(&ctx);
  for (int i = 0; i < count; ++i) {
    if (lengths[i] != 0) md5_update(&ctx, lengths[i], buffers[i]);
  }
  md5_digest(&ctx, MD5_DIGEST_SIZE, out);
  *outLength = MD5_DIGEST_SIZE;
  return true;
}

}  // namespace folvex
