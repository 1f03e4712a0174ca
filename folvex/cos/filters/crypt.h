// RC4 and MD5 behind the three operations the security handler uses. The
// algorithms come from Nettle; nothing is kept between calls, except in an
// RC4 stream, which goes on where its last piece stopped.
#pragma once

#include <nettle/arcfour.h>

#include <cstdint>
#include <span>

namespace folvex {

// RC4 is weak; the security handler needs it for the PDF formats that use it.
struct PdfRc4Args {
  const uint8_t* input = nullptr;
  uint32_t length = 0;
  const uint8_t* key = nullptr;
  uint32_t keyLength = 0;  // 5 to 16 in use; 1 to 256 accepted
  uint8_t* output = nullptr;  // at least length bytes; may equal input
};

// True when done; false when an argument is missing or the key length is
// refused (the output is then untouched).
bool PdfCryptRc4Encrypt(PdfRc4Args args);
bool PdfCryptRc4Decrypt(PdfRc4Args args);

// RC4 over data that comes in pieces (a stream copied chunk by chunk): the
// pieces crypted in order give what one call over all of them gives.
class PdfRc4Stream {
 public:
  PdfRc4Stream() = default;
  ~PdfRc4Stream();
  PdfRc4Stream(const PdfRc4Stream&) = delete;
  PdfRc4Stream& operator=(const PdfRc4Stream&) = delete;

  // False when the key length is refused (as PdfCryptRc4Encrypt).
  bool SetKey(std::span<const uint8_t> key);
  // Crypts data in place; nothing before a key was set.
  void Crypt(std::span<uint8_t> data);

 private:
  arcfour_ctx ctx_{};
  bool keyed_ = false;
};

// MD5 over count buffers in order into out (16 bytes). outLength holds the
// capacity on entry and 16 on return. True when done; false for a missing
// argument, a negative count or a capacity under 16.
bool PdfCryptMd5(const uint8_t* const* buffers, int count, const uint32_t* lengths, uint8_t* out,
                uint32_t* outLength);

}  // namespace folvex
