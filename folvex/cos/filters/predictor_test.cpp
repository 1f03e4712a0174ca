/*
 * Checks that undoing a PNG or TIFF predictor gives back the raw samples, and that parameters
 * which make no sense leave the data alone. Fixed hex vectors for many sample sizes are turned
 * into bytes, rewritten in place by the predictor and compared with the known rows. Further tests
 * use rows from a real PNG file, the five-column rows of an xref stream, impossible sizes, unknown
 * tags, a row limit and the Paeth choice itself. Since decoding works in place, each decode needs
 * fresh encoded bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/cos/filters/filters.h"

namespace folvex {
namespace {

std::vector<uint8_t> FromHex(std::string_view hex) {
  std::vector<uint8_t> out;
  // Comparing i + 1 with the size, and not i with size - 1, keeps an empty text from wrapping
  // around; an odd last digit is ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Rows of random samples, with the same rows encoded by an independent
// encoder (a short Python program): PNG tags 0 to 4 in turn, and TIFF
// predictor 2.
struct PredictorVector {
  int bitsPerComponent;
  int colors;
  int columns;
  int rows;
  // raw and tiff have the same length, while png has one more byte per row for its tag.
  const char* raw;
  const char* png;
  const char* tiff;
};

// Rows are padded to whole bytes: 11 columns of 1 bit take 2 bytes, 5 columns of three 2-bit
// samples are 30 bits and take 4. The last vector has one byte per row and shows each tag. 5e is
// stored as is; 24 has no left neighbour; Up gives 8a + 24 = ae; Average gives 43 + ae/2 = 9a;
// Paeth picks the 9a above, and 56 + 9a = f0, all modulo 256.
const PredictorVector kVectors[] = {
{8, 3, 9, 6, "e7eee7615ef35f30e49b482e15cae75007201e12617b0feda7e1647796ff022bea8ed02a82a175930f2337cd3794c52208006d6b1af0c0cbd625658aac2c9faa07d13c447e33051eeef95a60e56143d6c43bcad76c008a9b0a6b5fc933154a6de28404a897c525262e6a7c07bcbee841f745c55d4e9f747f615164c6f728d718353713827ac883d7fb9659234074f5258f6c68082389d2e47f1e175a90bc432fb946", "00e7eee7615ef35f30e49b482e15cae75007201e12617b0feda7e164017796ff8b95eb8ca540f4d14b116eaea4be145df8eb743b4b631a83024935d7233aa01e5c7528665ca9355bfc38e75a343858e5f4d8bcd403db656c3c69da0ff4d7bdc195c8c415be5dbfc0d996a1689b36fe8e0481f41185f7bb59660904ab4c0207e5e473242f217012fb54104c0100d7fb9659234074f5258f6c68082389d2e47f1e175a90bc432fb946", "e7eee77a700cfed2f13c184a7a82b93b3d39ce0b415dfd8c2cd2777796ff8b95eb8ca540f4d14b116eaea4be145df8eb743b4b631a83c0cbd6659ab487c715fedb32923dadf7c1a0bbf43c72ec07e3f1633bcad73136b32f0ae1c4bfc8b6813acd3a97c613c17d8f694556d9bcbee885395d846609da1731c2dde565a6c411210d60fb4d43b501d7fb968228aa1bd2e51b774379b721cac1f64c33db72a5e99ffd03"},
{16, 1, 5, 4, "e693a97447db11f60929f318b7069fa4112c0ae22650f6e722719f43a34745f125152688e7fbbc4d", "00e693a97447db11f6092901f318c4eee89e7288f9b60233383fe183cd8e1799650332c9882903458596f7ac", "e693c2e19e67ca1bf733f318c3eee89e7188f9b62650d0972b8a7cd2040445f1df240173c173d452"},
{16, 3, 3, 5, "16c44253aee8b4232b7bf25127c4d5950f7ffff60770c3c1c223065f24fd29102e693b2d83b0d51ea909c6e1ea5ee18cecdc2ae50f409ed72cebf63f0b6975df39ccfe97f8fb82fc05cabc649a20495467b756d6af5fe244ff22", "0016c44253aee8b4232b7bf25127c4d5950f7f01fff60770c3c1c32dffef613c67ed280a17300284baceaee64804bee4ffbd8fc3ccfc7cd413035d7fc2dca23b598dea3b4e6783f5a9195e760467f39079a4e144ebab531d0ab1c8ea657d26", "16c44253aee89d5fe928436973a1aa1a1d2efff60770c3c1c22dfeef613c66ed280a163083b0d51ea90943311540388325fb40872db49ed72cebf63f6c9248f4438df32e831c493005cabc649a20438aab53bcb6660b7a8da84c"},
{1, 1, 11, 5, "74a01920df80b9808500", "0074a001190702c660034ae404cc80", "4ee015a0b040e540c780"},
{2, 1, 7, 5, "e4c469d0f7d0ee405ca8", "00e4c4016967028e00037361046e68", "ffd453acca2cf7f04980"},
{4, 1, 7, 6, "0b21ead08f062d105a4f4ef027e95890c6948f60d30c01c0", "000b21ead0018f7727e302cb4921e003faaebdec049fab37d000d30c01c0", "0b7fdc308716cb4055ab5a10257bc310ca3b4770d6dc41b0"},
{4, 4, 3, 5, "3f252edc87ff4adfa36d0840164709ab7f3f386d0cd566647b5aa6663474", "003f252edc87ff014adf598e65d302cc68663e77ff032d4aec4921da0443ed6e918e10", "3f25ffb769234adf699e65e31647f3647694386dd4786a9f7b5a3b1c9e1e"},
{2, 3, 5, 5, "2cf5c1a09303545481c2fed805fad420da876b74", "002cf5c1a0019370510002eebfaa8403c597d84a04d58de454", "2c463eac91c75b0483cff72005e73dd0db6d5ed8"},
{8, 1, 1, 5, "5e24ae9af0", "005e0124028a03430456", "5e24ae9af0"},
};

class PredictorVectors : public ::testing::TestWithParam<PredictorVector> {};

TEST_P(PredictorVectors, PngRowsDecodeToTheRawSamples) {
  const PredictorVector& v = GetParam();
  for (int predictor : {10, 11, 12, 13, 14, 15}) {  // the value only says rows carry tags
    // Decoding rewrites data and drops the tags, so each predictor value starts from a new copy.
    std::vector<uint8_t> data = FromHex(v.png);
    // The order differs from PredictorVector: here colours come before bits per component.
    // Swapping the two would still compile.
    PdfFlateParms parms{predictor, v.colors, v.bitsPerComponent, v.columns, -1};
    ASSERT_TRUE(PdfFilterPredictor(&data, &parms, 0));
    EXPECT_EQ(data, FromHex(v.raw)) << predictor;
  }
}

// TIFF rows have no tags; each sample is the difference from the same component one pixel to the
// left, modulo the sample size. In the 16-bit, one-colour vector e693 is followed by c2e1, and
// their sum modulo 65536 is a974, the second raw sample. Samples narrower than a byte must wrap
// within their own bits, without a carry into the neighbour.
TEST_P(PredictorVectors, TiffRowsDecodeToTheRawSamples) {
  const PredictorVector& v = GetParam();
  std::vector<uint8_t> data = FromHex(v.tiff);
  PdfFlateParms parms{2, v.colors, v.bitsPerComponent, v.columns, -1};
  PdfFilterPredictor(&data, &parms, 0);
  EXPECT_EQ(data, FromHex(v.raw));
}

INSTANTIATE_TEST_SUITE_P(Layouts, PredictorVectors, ::testing::ValuesIn(kVectors),
                         [](const ::testing::TestParamInfo<PredictorVector>& info) {
                           // gtest needs unique names made of letters, digits and underscores, so
                           // a new vector must differ from the others in at least one of these
                           // three values.
                           return "bpc" + std::to_string(info.param.bitsPerComponent) + "_colors" +
                                  std::to_string(info.param.colors) + "_columns" + std::to_string(info.param.columns);
                         });

// A PNG file written by ImageMagick (adaptive filtering, 9x6 RGB): its
// decompressed IDAT rows against the pixels ImageMagick reads back.
TEST(Predictor, RowsOfAPngFileFromAnotherEncoder) {
  // Nine RGB pixels are 27 bytes, so each row takes 28 with its tag. The first row has tag 1, Sub:
  // its second pixel ffe5ca is added to 6b75b3 byte by byte, which gives 6a5a7d.
  const char* kFiltered =
      "016b75b3ffe5ca50d909bf3d07a949f9eddcf258d90f13dac47204320306392dfe13cf04eec7dcf2c6f7c1fb0ac7dade23d1e720ffe0f1cb0457c1c021e4f0fb1f3cd301fa0adfd40ae1e6f2ed0c25f117182f0c020e0801e22b28faf6de1fc9ea0004100d0a1b0e00f613f1e12fc01304e61b15e3e9c82317091c172a08080630db210e2d2fecf6df1702de041008fcd4261dc70ffa000ae641da07272aef00e135400b0bddf4fd";
  const char* kPixels =
      "6b75b36a5a7dba338679708d22b9860f9578676e877a484bec4c7d3b73865079508944325d4c253643502c333e277333377d3e715528923446b31836ae376e5c456840223c40032232202e5c115589404aa03c4795435ea82d4c7b0e5240264c4d0d3d4020246f0236b8005d86575c6940268c442f974459484c587d016d8b3a6c77164bcf183b965f585a664353753d537f3f895946b02b47b01b7ccb2156ac1548";
  std::vector<uint8_t> data = FromHex(kFiltered);
  PdfFlateParms parms{15, 3, 8, 9, -1};
  ASSERT_TRUE(PdfFilterPredictor(&data, &parms, 0));
  EXPECT_EQ(data, FromHex(kPixels));
}

TEST(Predictor, XrefStreamRowsOfFiveColumns) {
  // Predictor 12, 5 columns, 1 colour: 6-byte rows lose their tag.
  std::vector<uint8_t> data = {2, 1, 0, 0, 10, 0, 2, 0, 0, 0, 5, 1};
  // Colours and bits per component are absent and count as 1 and 8. A row is therefore 1 + 5
  // bytes, and the 12 bytes make two rows.
  PdfFlateParms parms{12, -1, -1, 5, -1};
  ASSERT_TRUE(PdfFilterPredictor(&data, &parms, 0));
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 0, 0, 10, 0, 1, 0, 0, 15, 1}));
}

TEST(Predictor, HostileParametersLeaveTheDataAlone) {
  const std::vector<uint8_t> original = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  // Each case must be refused before a byte is written. In the second, colours times bits times
  // columns comes to about 2^66, which even a 64-bit product can't hold.
  const PdfFlateParms cases[] = {
      {12, 1, 8, INT32_MAX, -1},          // a row far larger than the data
      {12, INT32_MAX, 16, INT32_MAX, -1}, // would overflow 32 bits
      {12, 0, 8, 4, -1},                  // no colours
      {12, 1, 8, 0, -1},                  // no columns
      {12, 1, 3, 4, -1},                  // not a component size
      {2, 1, 8, 100, -1},                 // TIFF rows longer than the data
      {7, 1, 8, 2, -1},                   // not a predictor
      {1, 1, 8, 2, -1},                   // predictor 1: nothing to undo
      {-1, -1, -1, -1, -1},               // absent
  };
  for (const PdfFlateParms& p : cases) {
    std::vector<uint8_t> data = original;
    // false tells the caller that nothing was undone, which covers both bad parameters and a
    // predictor with nothing to do.
    EXPECT_FALSE(PdfFilterPredictor(&data, &p, 0)) << p.predictor << " " << p.columns;
    EXPECT_EQ(data, original);
  }
  std::vector<uint8_t> data = original;
  EXPECT_FALSE(PdfFilterPredictor(&data, nullptr, 0));
}

TEST(Predictor, UnknownTagAndRowLimit) {
  // Rows of 2 bytes: tag 9 (unknown) is taken as no prediction; a row count
  // stops decoding early; a trailing partial row is dropped.
  std::vector<uint8_t> data = {9, 5, 6, 1, 1, 1, 0, 7};
  PdfFlateParms parms{10, 1, 8, 2, -1};
  ASSERT_TRUE(PdfFilterPredictor(&data, &parms, 0));
  EXPECT_EQ(data, (std::vector<uint8_t>{5, 6, 1, 2}));
  std::vector<uint8_t> limited = {0, 5, 6, 0, 1, 1};
  // With a limit of 1 the output ends after the first row; the 0 passed above means no limit.
  ASSERT_TRUE(PdfFilterPredictor(&limited, &parms, 1));
  EXPECT_EQ(limited, (std::vector<uint8_t>{5, 6}));
}

TEST(Predictor, Paeth) {
  // Paeth takes the first two arguments plus each other minus the third, and returns whichever
  // argument is nearest to that. Here 10 + 20 - 10 = 20, which is the second argument. In the last
  // case 200 + 100 - 255 = 45, and 100 is nearest, at a distance of 55.
  EXPECT_EQ(PdfPredictorPaeth(10, 20, 10), 20);
  EXPECT_EQ(PdfPredictorPaeth(20, 10, 10), 20);
  EXPECT_EQ(PdfPredictorPaeth(10, 10, 20), 10);
  EXPECT_EQ(PdfPredictorPaeth(0, 0, 0), 0);
  EXPECT_EQ(PdfPredictorPaeth(200, 100, 255), 100);
}

}  // namespace
}  // namespace folvex
