/*
 * Compares the RC4 and MD5 functions with published vectors given as hex text, then checks the
 * round trip and the refusals. Keys are decoded by a local helper, and results are turned back
 * into hex so that a mismatch is readable.
 */
#include "folvex/cos/filters/crypt.h"
#include "testing/hex_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folvex {
namespace {

// Takes two digits per byte, so "0102" gives 1, 2; a lone last digit is dropped, and std::stoi
// throws on a pair that does not start with a hex digit.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) v.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return v;
}

TEST(CryptRc4, KeystreamsOfRfc6229) {
  // RFC 6229: the first 16 keystream bytes (offset 0) for the counting keys.
  struct Case {
    const char* key;
    const char* keystream;
  };
  // Key lengths run from 5 to 24 bytes, the last one beyond the 16 in common use.
  const Case cases[] = {
      {"0102030405", "b2396305f03dc027ccc3524a0a1118a8"},
      {"01020304050607", "293f02d47f37c9b633f2af5285feb46b"},
      {"0102030405060708", "97ab8a1bf0afb96132f2f67258da15a8"},
      {"0102030405060708090a", "ede3b04643e586cc907dc21851709902"},
      {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b97"},
      {"c109163908ebe51debb46227c6cc8b37641910833222772a", "54b64e6b5a20b5e2ec84593dc7989da7"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> key = FromHex(c.key);
    // Zeros XORed with the keystream give the keystream itself, which is what the vectors list.
    uint8_t zeros[16] = {};
    uint8_t out[16] = {};
    ASSERT_TRUE(PdfCryptRc4Encrypt({zeros, 16, key.data(), static_cast<uint32_t>(key.size()), out}));
    EXPECT_EQ(vd::test::HexText({out, 16}), c.keystream) << c.key;
    // Decryption is the same operation; in place works.
    ASSERT_TRUE(PdfCryptRc4Decrypt({out, 16, key.data(), static_cast<uint32_t>(key.size()), out}));
    // The second call starts its keystream at offset 0 again and cancels the first, leaving 16
    // zero bytes, or 32 hex digits.
    EXPECT_EQ(vd::test::HexText({out, 16}), std::string(32, '0'));
  }
}

TEST(CryptRc4, RoundTripAndRefusals) {
  const uint8_t key5[5] = {1, 2, 3, 4, 5};
  uint8_t plain[32];
  // The largest value is 31 * 3 = 93, so no value wraps.
  for (int i = 0; i < 32; ++i) plain[i] = static_cast<uint8_t>(i * 3);
  uint8_t cipher[32];
  uint8_t back[32];
  ASSERT_TRUE(PdfCryptRc4Encrypt({plain, 32, key5, 5, cipher}));
  ASSERT_TRUE(PdfCryptRc4Decrypt({cipher, 32, key5, 5, back}));
  EXPECT_EQ(vd::test::HexText({back, 32}), vd::test::HexText({plain, 32}));

  // A nonzero pattern shows whether a refused call wrote to its output.
  uint8_t untouched[4] = {9, 9, 9, 9};
  EXPECT_FALSE(PdfCryptRc4Encrypt({plain, 4, key5, 0, untouched}));    // empty key
  // The array holds only 5 bytes, which is fine as long as the length is refused before the key is
  // read.
  EXPECT_FALSE(PdfCryptRc4Encrypt({plain, 4, key5, 257, untouched}));  // key too long
  EXPECT_FALSE(PdfCryptRc4Encrypt({plain, 4, nullptr, 5, untouched}));
  EXPECT_FALSE(PdfCryptRc4Encrypt({nullptr, 4, key5, 5, untouched}));
  EXPECT_FALSE(PdfCryptRc4Encrypt({plain, 4, key5, 5, nullptr}));
  EXPECT_EQ(vd::test::HexText({untouched, 4}), "09090909");
  // Null input and output are accepted only because the length is 0; the key is still checked.
  EXPECT_TRUE(PdfCryptRc4Encrypt({nullptr, 0, key5, 5, nullptr}));  // nothing to do
}

TEST(CryptMd5, VectorsOfRfc1321) {
  struct Case {
    std::vector<std::string> parts;
    const char* digest;
  };
  // Messages split into parts must give the digest of the joined text, which shows that the
  // buffers are hashed in order as one message.
  const Case cases[] = {
      {{""}, "d41d8cd98f00b204e9800998ecf8427e"},
      {{"a"}, "0cc175b9c0f1b6a831c399e269772661"},
      {{"abc", ""}, "900150983cd24fb0d6963f7d28e17f72"},  // a second, empty buffer changes nothing
      {{"message ", "digest"}, "f96b697d7cb7938d525a2f31aaf161d0"},
      {{"abcdefghijklmnopqrstuvwxyz"}, "c3fcd3d76192e4007dfb496cca67e13b"},
      {{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", "0123456789"}, "d174ab98d277d9f5a5611c2c9f419d9f"},
      {{"1234567890123456789012345678901234567890", "1234567890123456789012345678901234567890"},
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    std::vector<const uint8_t*> buffers;
    std::vector<uint32_t> lengths;
    // Taken by reference, because the stored pointers lead into these strings and must stay valid
    // until the call below.
    for (const std::string& p : c.parts) {
      buffers.push_back(reinterpret_cast<const uint8_t*>(p.data()));
      lengths.push_back(static_cast<uint32_t>(p.size()));
    }
    uint8_t out[16];
    // Set anew for each case, since the call reads it as the capacity and overwrites it with the
    // digest size.
    uint32_t outLength = 16;
    ASSERT_TRUE(PdfCryptMd5(buffers.data(), static_cast<int>(buffers.size()), lengths.data(), out, &outLength));
    EXPECT_EQ(outLength, 16u);
    EXPECT_EQ(vd::test::HexText({out, 16}), c.digest);
  }
}

TEST(CryptMd5, RefusesWhatItCannotDo) {
  const uint8_t* buffers[1] = {reinterpret_cast<const uint8_t*>("abc")};
  const uint32_t lengths[1] = {3};
  uint8_t out[16];
  // One byte short of a digest; the value must still be 15 afterwards, as the length is written
  // only on success.
  uint32_t small = 15;
  EXPECT_FALSE(PdfCryptMd5(buffers, 1, lengths, out, &small));
  EXPECT_EQ(small, 15u);
  uint32_t outLength = 16;
  EXPECT_FALSE(PdfCryptMd5(buffers, -1, lengths, out, &outLength));
  EXPECT_FALSE(PdfCryptMd5(nullptr, 1, lengths, out, &outLength));
  // The array is present but its entry is null with a length of 3; with a length of 0 the entry
  // would be skipped and accepted.
  const uint8_t* missing[1] = {nullptr};
  EXPECT_FALSE(PdfCryptMd5(missing, 1, lengths, out, &outLength));
  EXPECT_FALSE(PdfCryptMd5(buffers, 1, lengths, nullptr, &outLength));
}

}  // namespace
}  // namespace folvex
