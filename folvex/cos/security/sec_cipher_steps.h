// The small steps the standard security handler is made of, named by what
// they compute and for which revision. Internal to the security library.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "folvex/cos/security/sec_handler.h"

namespace folvex::sec {

using Digest = std::array<uint8_t, 16>;
using Padded = std::array<uint8_t, 32>;

// MD5 over the parts in order; false when the digest layer refuses.
bool Md5(std::initializer_list<std::span<const uint8_t>> parts, Digest* out);
// RC4 with exactly key.size() bytes (weak cipher; the format asks for it).
bool Rc4Weak(std::span<const uint8_t> key, std::span<const uint8_t> in, uint8_t* out);
// The 19 (or 20) RC4 passes of revisions 3 and 4 with the key XOR i, for i
// from `first` to `last` (either direction), in place.
bool Rc4XorPassesR3R4(std::span<const uint8_t> key, std::span<uint8_t> data, int first, int last);

// The first /ID string's bytes; empty when there is none.
std::string IdBytes(const PdfBytes* id);

// Algorithm 3.2 for revision 2 and for revisions 3 and 4.
bool ComputeFileKeyR2(const PdfSecHandler& h, std::string_view password, std::string_view id, Digest* key);
bool ComputeFileKeyR3R4(const PdfSecHandler& h, std::string_view password, std::string_view id, Digest* key);
// Algorithm 3.3 steps 1 to 4: the RC4 key that protects /O.
bool ComputeOwnerKeyR2(const PdfSecHandler& h, std::string_view ownerPassword, Digest* key);
bool ComputeOwnerKeyR3R4(const PdfSecHandler& h, std::string_view ownerPassword, Digest* key);
// Algorithms 3.4 and 3.5: the /U value of a file key.
bool ComputeUserValueR2(const PdfSecHandler& h, std::span<const uint8_t> key, Padded* userValue);
bool ComputeUserValueR3R4(const PdfSecHandler& h, std::span<const uint8_t> key, std::string_view id,
                          Padded* userValue);
// /O decrypted with the owner key: the padded user password.
bool RecoverPaddedUserPasswordR2(const PdfSecHandler& h, std::span<const uint8_t> ownerKey, Padded* out);
bool RecoverPaddedUserPasswordR3R4(const PdfSecHandler& h, std::span<const uint8_t> ownerKey, Padded* out);

}  // namespace folvex::sec
