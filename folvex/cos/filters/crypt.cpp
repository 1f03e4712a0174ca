#include "folvex/cos/filters/crypt.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include "folvex/cos/status.h"

namespace folvex {
namespace {

int Rc4(const PdfRc4Args& a) {
  if (a.key == nullptr || a.keyLength < ARCFOUR_MIN_KEY_SIZE || a.keyLength > ARCFOUR_MAX_KEY_SIZE) {
    return false;
  }
  if (a.length != 0 && (a.input == nullptr || a.output == nullptr)) return false;
  arcfour_ctx ctx;
  arcfour_set_key(&ctx, a.keyLength, a.key);
  if (a.length != 0) arcfour_crypt(&ctx, a.length, a.output, a.input);
  return true;
}

}  // namespace

bool PdfCryptRc4Encrypt(PdfRc4Args args) { return Rc4(args); }
bool PdfCryptRc4Decrypt(PdfRc4Args args) { return Rc4(args); }

bool PdfCryptMd5(const uint8_t* const* buffers, int count, const uint32_t* lengths, uint8_t* out,
                uint32_t* outLength) {
  if (out == nullptr || outLength == nullptr || *outLength < MD5_DIGEST_SIZE || count < 0) return false;
  if (count > 0 && (buffers == nullptr || lengths == nullptr)) return false;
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
