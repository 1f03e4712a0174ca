// Bounds the security handler puts on what an /Encrypt dictionary may say.
#pragma once

#include <cstddef>
#include <cstdint>

namespace folvex::limits {

// The file key is 40 to 128 bits, in whole bytes.
inline constexpr int32_t kMinKeyBytes = 5;
inline constexpr int32_t kMaxKeyBytes = 16;

// /O and /U of revisions 2 to 4 are exactly this long.
inline constexpr size_t kSecValueBytes = 32;

// Passwords are used up to this many bytes (the rest is ignored, as the
// padding algorithm does).
inline constexpr size_t kMaxPasswordBytes = 32;

// Revisions of the standard handler we read.
inline constexpr int32_t kMinRevision = 2;
inline constexpr int32_t kMaxRevision = 4;

// Crypt filters read from one /CF dictionary.
inline constexpr int kMaxCryptFilters = 64;

// Entries read from one /Encrypt or crypt filter dictionary.
inline constexpr int kMaxEncryptDictEntries = 4096;

// Longest crypt filter name kept (with its "/").
inline constexpr size_t kCryptFilterNameBytes = 255;

}  // namespace folvex::limits
