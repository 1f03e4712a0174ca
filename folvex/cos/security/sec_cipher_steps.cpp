// Key computations of the standard security handler (the PDF standard's
// Algorithms 3.1 to 3.5) over the cipher and digest layer.
#include "folvex/cos/security/sec_cipher_steps.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "folvex/cos/filters/crypt.h"
#include "folvex/cos/security/security_limits.h"
#include "folvex/cos/status.h"

namespace folvex::sec {
namespace {

// Derives the keys and check values of password protection from a password, the handler's fields
// and the file's ID. A password is first padded to 32 bytes; MD5 turns it into a file key or an
// owner key, and RC4 under such a key yields the user value or recovers the padded user password
// from the owner value. The public R2 and R3R4 functions mostly pass a flag to shared helpers,
// where the later revisions add the extra MD5 rounds and RC4 passes. Nothing is kept between
// calls, and a false from either primitive ends the computation.
constexpr Padded kPadding = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                             0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                             0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

std::span<const uint8_t> Bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// The clamp keeps a key length outside the limits from reaching Rehash50, which reads that many
// bytes from a 16-byte digest.
size_t KeyBytes(const PdfSecHandler& h) {
  return static_cast<size_t>(std::clamp<int32_t>(h.keyLength, limits::kMinKeyBytes, limits::kMaxKeyBytes));
}

// 50 more MD5 rounds over the first n bytes of the digest (revisions 3 and 4).
bool Rehash50(Digest* digest, size_t n) {
  for (int i = 0; i < 50; ++i) {
    // Each round writes all 16 bytes but hashes only the first n: with n = 5, bytes 5 to 15 never
    // feed the next round. Input and output share one buffer.
    if (!Md5({std::span<const uint8_t>(digest->data(), n)}, digest)) return false;
  }
  return true;
}

bool ComputeFileKey(const PdfSecHandler& h, std::string_view password, std::string_view id, bool r3, Digest* key) {
  Padded padded;
  PdfSecPadPassword(password, padded.data());
  uint8_t p[4];
  const auto pw = static_cast<uint32_t>(h.permissionsP);
  // Lowest byte first, whatever the machine's byte order: permissions of -44 (0xFFFFFFD4) give D4
  // FF FF FF.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(pw >> (8 * i));
  static constexpr uint8_t kNoMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  static constexpr uint8_t kNoId[16] = {};
  // A missing ID is hashed as sixteen zero bytes, not left out.
  const std::span<const uint8_t> idPart = id.empty() ? std::span<const uint8_t>(kNoId) : Bytes(id);
  const std::span<const uint8_t> metadata =
      r3 && h.encryptMetadata == 0 ? std::span<const uint8_t>(kNoMetadata) : std::span<const uint8_t>();
  // The order of the parts is part of the key: another order gives a different digest. Metadata is
  // an empty part unless the flag asks for it.
  if (!Md5({padded, Bytes(h.ownerValue.View()), p, idPart, metadata}, key)) return false;
  // The key keeps all 16 digest bytes; cutting it to the key length is left to the caller.
  return !r3 || Rehash50(key, KeyBytes(h));
}

bool ComputeOwnerKey(const PdfSecHandler& h, std::string_view ownerPassword, bool r3, Digest* key) {
  Padded padded;
  PdfSecPadPassword(ownerPassword, padded.data());
  if (!Md5({padded}, key)) return false;
  return !r3 || Rehash50(key, KeyBytes(h));
}

bool RecoverPadded(const PdfSecHandler& h, std::span<const uint8_t> ownerKey, bool r3, Padded* out) {
  const std::string_view o = h.ownerValue.View();
  // The copy below reads exactly 32 bytes, so an owner value of any other length is refused first.
  if (o.size() != out->size()) return false;
  std::memcpy(out->data(), o.data(), out->size());
  // RC4 is its own inverse, so the passes 19 down to 0 undo those made with the same twenty keys.
  if (r3) return Rc4XorPassesR3R4(ownerKey, *out, 19, 0);
  return Rc4Weak(ownerKey, *out, out->data());
}

}  // namespace

bool Md5(std::initializer_list<std::span<const uint8_t>> parts, Digest* out) {
  std::array<const uint8_t*, 8> buffers{};
  std::array<uint32_t, 8> lengths{};
  // The fixed arrays hold eight parts; the longest list here, in ComputeFileKey, has five.
  if (parts.size() > buffers.size()) return false;
  int count = 0;
  for (const auto& part : parts) {
    buffers[static_cast<size_t>(count)] = part.data();
    lengths[static_cast<size_t>(count)] = static_cast<uint32_t>(part.size());
    ++count;
  }
  uint32_t outLength = static_cast<uint32_t>(out->size());
  return PdfCryptMd5(buffers.data(), count, lengths.data(), out->data(), &outLength);
}

bool Rc4Weak(std::span<const uint8_t> key, std::span<const uint8_t> in, uint8_t* out) {
  PdfRc4Args args;
  args.input = in.data();
  args.length = static_cast<uint32_t>(in.size());
  args.key = key.data();
  args.keyLength = static_cast<uint32_t>(key.size());
  args.output = out;
  return PdfCryptRc4Encrypt(args);
}

bool Rc4XorPassesR3R4(std::span<const uint8_t> key, std::span<uint8_t> data, int first, int last) {
  std::array<uint8_t, 16> passKey{};
  if (key.size() > passKey.size()) return false;
  const int step = first <= last ? 1 : -1;
  // Both ends are included, so the test for last sits after the pass: 0 to 19 makes twenty passes,
  // and pass 0 uses the key unchanged. A failure midway leaves data changed by the passes already
  // made.
  for (int i = first;; i += step) {
    for (size_t k = 0; k < key.size(); ++k) passKey[k] = static_cast<uint8_t>(key[k] ^ i);
    if (!Rc4Weak({passKey.data(), key.size()}, data, data.data())) return false;
    if (i == last) break;
  }
  return true;
}

std::string IdBytes(const PdfBytes* id) {
  std::string bytes;
  if (id != nullptr) PdfDecodeStringBytes(id[0].View(), &bytes);
  return bytes;
}

bool ComputeFileKeyR2(const PdfSecHandler& h, std::string_view password, std::string_view id, Digest* key) {
  return ComputeFileKey(h, password, id, false, key);
}
bool ComputeFileKeyR3R4(const PdfSecHandler& h, std::string_view password, std::string_view id, Digest* key) {
  return ComputeFileKey(h, password, id, true, key);
}
bool ComputeOwnerKeyR2(const PdfSecHandler& h, std::string_view ownerPassword, Digest* key) {
  return ComputeOwnerKey(h, ownerPassword, false, key);
}
bool ComputeOwnerKeyR3R4(const PdfSecHandler& h, std::string_view ownerPassword, Digest* key) {
  return ComputeOwnerKey(h, ownerPassword, true, key);
}

bool ComputeUserValueR2(const PdfSecHandler& /*h*/, std::span<const uint8_t> key, Padded* userValue) {
  return Rc4Weak(key, kPadding, userValue->data());
}

bool ComputeUserValueR3R4(const PdfSecHandler& /*h*/, std::span<const uint8_t> key, std::string_view id,
                          Padded* userValue) {
  Digest digest;
  if (!Md5({kPadding, Bytes(id)}, &digest)) return false;
  // Only these 16 bytes depend on the key and ID, so a comparison of user values must stop after
  // them.
  if (!Rc4XorPassesR3R4(key, digest, 0, 19)) return false;
  // The second half may hold anything; we fill it with the padding.
  std::memcpy(userValue->data(), digest.data(), digest.size());
  std::memcpy(userValue->data() + digest.size(), kPadding.data(), userValue->size() - digest.size());
  return true;
}

bool RecoverPaddedUserPasswordR2(const PdfSecHandler& h, std::span<const uint8_t> ownerKey, Padded* out) {
  return RecoverPadded(h, ownerKey, false, out);
}
bool RecoverPaddedUserPasswordR3R4(const PdfSecHandler& h, std::span<const uint8_t> ownerKey, Padded* out) {
  return RecoverPadded(h, ownerKey, true, out);
}

}  // namespace folvex::sec

namespace folvex {

void PdfSecPadPassword(std::string_view password, uint8_t out[32]) {
  // A six-byte password is followed by the first 26 padding bytes, an empty one becomes the whole
  // padding. The limit must not exceed 32, or 32 - n would wrap around.
  const size_t n = std::min(password.size(), limits::kMaxPasswordBytes);
  if (n != 0) std::memcpy(out, password.data(), n);
  std::memcpy(out + n, sec::kPadding.data(), 32 - n);
}

}  // namespace folvex
