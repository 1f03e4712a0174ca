// Permission words against /P, both ways.
#include <gtest/gtest.h>

#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/security/sec_permissions.h"

namespace folvex {
namespace {

// Checks the permission conversions with tables of words, /P values and expected codes, then the
// getters on a handler filled in by hand. The tables cover both key lengths and the refused
// inputs, including what the outputs hold after a refusal. A round trip over valid 128-bit words
// ties the two directions together.
TEST(SecPermissions, WordsThatFollowTheRulesAndWordsThatDoNot) {
  const struct {
    int32_t word;
    int status, is40, is128;
  } cases[] = {
      {2 | 4 | 8, 0, 1, 0},
      {1, 0, 1, 0},
      {64 | 128 | 512 | 16384, 0, 0, 1},
      {32, 0, 0, 1},
      {3, kPdfSecBadPermissions, 0, 0},      // the 40-bit default with another flag
      {33, kPdfSecBadPermissions, 0, 0},     // 40- and 128-bit flags mixed
      {32 | 64, kPdfSecBadPermissions, 0, 0},
      {768, kPdfSecBadPermissions, 0, 0},    // two changing levels
      {24576, kPdfSecBadPermissions, 0, 0},  // two printing levels
      {0, kPdfSecBadPermissions, 0, 0},
      {65536, kPdfSecBadPermissions, 0, 0},
      {-2, kPdfSecBadPermissions, 0, 0},
  };
  for (const auto& c : cases) {
    // Starting at 9 shows that both outputs are written even when the word is refused.
    int32_t is40 = 9, is128 = 9;
    EXPECT_EQ(PdfSecCheckPermissionFlags(c.word, &is40, &is128), c.status) << c.word;
    EXPECT_EQ(is40, c.is40) << c.word;
    EXPECT_EQ(is128, c.is128) << c.word;
  }
}

TEST(SecPermissions, WordsToP) {
  const struct {
    int32_t keyLength, word;
    int status;
    int32_t p;
  } cases[] = {
      {16, 32, 0, -1028},
      {5, 2 | 8, 0, -24},
      {5, 1, 0, -4},
      {16, 2, kPdfSecBadLevel, -4},
      {5, 64, kPdfSecBadLevel, -4},
      {16, 256 | 8192, 0, static_cast<int32_t>(0xFFFFFFFCu & ~(8u | 32u | 256u | 1024u | 4u))},
      {16, 64 | 128 | 32768, 0, static_cast<int32_t>(0xFFFFFFFCu & ~(512u | 16u))},
      {16, 16384, 0, static_cast<int32_t>(0xFFFFFFFCu & ~2048u)},
      {16, 3, kPdfSecBadPermissions, -4},
  };
  for (const auto& c : cases) {
    // Starting at 0 shows that a refused word still leaves -4 in the output.
    int32_t p = 0;
    EXPECT_EQ(PdfSecPermissionsToP(c.keyLength, c.word, &p), c.status) << c.word;
    EXPECT_EQ(p, c.p) << c.word;
  }
}

TEST(SecPermissions, PToWordsAndBackAgain) {
  const struct {
    int32_t keyLength, p;
    int status;
    int32_t word;
  } cases[] = {
      {5, -4, 0, 1},
      {16, -4, 0, 32768},
      {16, -1028, 0, 4096 | 32768},
      {5, -24, 0, 2 | 8},
      {8, -4, kPdfSecBadLevel, 0},
  };
  for (const auto& c : cases) {
    // -1 is no expected word, so the 0 in the refused row must have been written by the call.
    int32_t word = -1;
    EXPECT_EQ(PdfSecPToPermissions(c.keyLength, c.p, &word), c.status) << c.p;
    EXPECT_EQ(word, c.word) << c.p;
  }
  // Every valid 128-bit word with one changing and one printing level comes
  // back from its /P as the same word.
  for (const int32_t change : {256, 512, 1024, 2048, 4096}) {
    for (const int32_t print : {8192, 16384, 32768}) {
      // None, accessibility denied, copying denied, and both (64 + 128); with five changing and
      // three printing levels this makes 60 words. The default word 32 is not among them, as it
      // comes back as a different word.
      for (const int32_t extra : {0, 64, 128, 192}) {
        const int32_t word = change | print | extra;
        int32_t p = 0, back = 0;
        // ASSERT stops the test here, since the way back would mean nothing without a valid p.
        ASSERT_EQ(PdfSecPermissionsToP(16, word, &p), 0);
        ASSERT_EQ(PdfSecPToPermissions(16, p, &back), 0);
        EXPECT_EQ(back, word) << word;
      }
    }
  }
}

TEST(SecPermissions, HandlerGetters) {
  PdfSecHandler h;
  h.keyLength = 16;
  h.permissionsP = -4;
  h.ownerAuthority = 1;
  int32_t p = 0, authority = 0;
  // 7 is neither 40 nor 128, so it shows whether the getter wrote anything.
  int16_t bits = 7;
  EXPECT_EQ(PdfSecGetP(&h, &p), 0);
  EXPECT_EQ(p, -1028);
  EXPECT_EQ(PdfSecGetAuthority(&h, &authority), 0);
  EXPECT_EQ(authority, 1);
  EXPECT_EQ(PdfSecGetLevelBits(&h, &bits), 0);
  EXPECT_EQ(bits, 128);
  h.keyLength = 8;
  bits = 7;
  PdfSecGetLevelBits(&h, &bits);
  EXPECT_EQ(bits, 7);  // neither level: left alone
}

}  // namespace
}  // namespace folvex
