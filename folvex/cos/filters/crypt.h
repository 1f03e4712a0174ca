// RC4 and MD5 behind the three operations the security handler uses. The
// algorithms come from Nettle; nothing is kept between calls.
#pragma once

#include <cstdint>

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

// MD5 over count buffers in order into out (16 bytes). outLength holds the
// capacity on entry and 16 on return. True when done; false for a missing
// argument, a negative count or a capacity under 16.
bool PdfCryptMd5(const uint8_t* const* buffers, int count, const uint32_t* lengths, uint8_t* out,
                uint32_t* outLength);

}  // namespace folvex
