/*
 * Tests the evaluators on small hand-built records whose results can be worked out on paper.
 * Tables of named cases drive the exponential and sampled functions, with the case name or input
 * printed on a mismatch. Stitching, nesting and stream decoding go through PdfFuncEval, because
 * they need its dispatch, depth bound and decoded copy. Failure cases check for a false return,
 * and several also check that the output vector was emptied. The last test depends on the order of
 * its steps, since each evaluation leaves a decoded copy that the next one may read.
 */
#include "folvex/cos/image/function_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace folvex {
namespace {

// The extra byte keeps the allocation non-empty for an empty string and is zero, as make_unique
// clears the array; length leaves it out.
std::unique_ptr<PdfStream> RawStream(const std::string& bytes) {
  auto s = std::make_unique<PdfStream>();
  s->length = static_cast<int32_t>(bytes.size());
  s->data = std::make_unique<uint8_t[]>(bytes.size() + 1);
  std::memcpy(s->data.get(), bytes.data(), bytes.size());
  return s;
}

void ExpectOutputs(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
  // A size mismatch leaves the helper before want could be read past its end. ASSERT macros return
  // without a value, so the helper has to be void.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << what << " #" << i;
}

TEST(Function, Helpers) {
  EXPECT_FLOAT_EQ(PdfFuncInterpolate(0.5f, 0, 1, 10, 20), 15.0f);
  EXPECT_FLOAT_EQ(PdfFuncInterpolate(3, 2, 2, 7, 9), 7.0f);  // empty x range
  EXPECT_FLOAT_EQ(PdfFuncDecodeSample(255, 0, 1, 8), 1.0f);
  EXPECT_FLOAT_EQ(PdfFuncDecodeSample(1, 0, 3, 2), 1.0f);
  // The four corner values differ, so swapped corners or swapped tx and ty would show up.
  EXPECT_FLOAT_EQ(PdfBilinear(0, 1, 2, 3, 0, 0), 0.0f);
  EXPECT_FLOAT_EQ(PdfBilinear(0, 1, 2, 3, 0, 1), 1.0f);
  EXPECT_FLOAT_EQ(PdfBilinear(0, 1, 2, 3, 1, 1), 2.0f);
  EXPECT_FLOAT_EQ(PdfBilinear(0, 1, 2, 3, 1, 0), 3.0f);
  EXPECT_FLOAT_EQ(PdfBilinear(0, 1, 2, 3, 0.5f, 0.5f), 1.5f);
}

TEST(Function, Exponential) {
  struct Case {
    const char* name;
    std::vector<float> c0, c1;
    float n, x;
    std::vector<float> out;
  };
  // The rows cover each combination of present and missing C0 and C1. With neither, the output is
  // the bare power: 2 to the 3 is 8.
  const Case cases[] = {
      {"both", {0, 0, 0}, {1, 0.5f, 0}, 1, 0.5f, {0.5f, 0.25f, 0}},
      {"square", {0}, {1}, 2, 0.5f, {0.25f}},
      {"c0_only", {0.5f}, {}, 1, 0.5f, {0.75f}},
      {"c1_only", {}, {2, 4}, 1, 0.5f, {1, 2}},
      {"neither", {}, {}, 3, 2, {8}},
      {"negative_base_rounds_exponent", {}, {}, 1.6f, -2, {4}},
  };
  for (const Case& c : cases) {
    PdfFunction f;
    f.kind = kPdfFuncExponential;
    f.c0 = c.c0;
    f.c1 = c.c1;
    f.n = c.n;
    std::vector<float> out;
    ASSERT_TRUE(PdfFuncEvalExponential(c.x, &out, f)) << c.name;
    ExpectOutputs(out, c.out, c.name);
    // The same case again through the dispatcher. out still holds the first result, so a missing
    // clear would double its size.
    const float in[1] = {c.x};
    ASSERT_TRUE(PdfFuncEval(f, in, &out)) << c.name;
    ExpectOutputs(out, c.out, c.name);
  }
  PdfFunction f;
  f.kind = kPdfFuncExponential;
  f.n = -1;
  std::vector<float> out;
  EXPECT_FALSE(PdfFuncEvalExponential(0, &out, f));  // 0 to the -1 has no value
  EXPECT_TRUE(out.empty());
}

// Encode and Decode are left unset, so the evaluator falls back to 0 .. Size-1 and to the Range.
PdfFunction Sampled(std::vector<float> size, std::vector<float> domain, std::vector<float> range, int32_t bits) {
  PdfFunction f;
  f.kind = kPdfFuncSampled;
  f.size = std::move(size);
  f.domain = std::move(domain);
  f.range = std::move(range);
  f.bitsPerSample = bits;
  return f;
}

// The entries of a sampled function record, for tables of cases.
struct SampledSpec {
  std::vector<float> size, domain, range;
  // Rows fill the members in order and may stop early, taking 8 bits and empty arrays. A row that
  // sets Decode has to pass an empty Encode before it.
  int32_t bits = 8;
  std::vector<float> encode = {}, decode = {};
  PdfFunction Make() const {
    PdfFunction f = Sampled(size, domain, range, bits);
    f.encode = encode;
    f.decode = decode;
    return f;
  }
};

TEST(Function, SampledOneInput) {
  // The length is given because the string would otherwise end at its leading zero byte.
  const std::string ramp("\x00\xff", 2);
  struct Case {
    const char* name;
    SampledSpec f;
    std::string samples;
    float x;
    std::vector<float> out;
  };
  // In three_points x = 0.75 lands at 1.5, halfway between samples 128 and 255. In two_outputs the
  // points are (0, 255) and (255, 0), so x = 0.25 gives 0.25 and 0.75. In encode_reversed x = 0
  // maps to position 2, the last point, hence 1.
  const Case cases[] = {
      {"middle", {{2}, {0, 1}, {0, 1}}, ramp, 0.5f, {0.5f}},
      {"end", {{2}, {0, 1}, {0, 1}}, ramp, 1.0f, {1.0f}},
      {"start", {{2}, {0, 1}, {0, 1}}, ramp, 0.0f, {0.0f}},
      {"clipped_input", {{2}, {0, 1}, {0, 1}}, ramp, 7.0f, {1.0f}},
      {"domain_not_at_zero", {{2}, {10, 20}, {0, 1}}, ramp, 12.5f, {0.25f}},
      {"narrow_domain", {{2}, {0, 0.5f}, {0, 1}}, ramp, 0.25f, {0.5f}},
      {"three_points", {{3}, {0, 1}, {0, 1}}, std::string("\x00\x80\xff", 3), 0.75f, {(128 + 255) / 2.0f / 255}},
      {"two_outputs", {{2}, {0, 1}, {0, 1, 0, 1}}, std::string("\x00\xff\xff\x00", 4), 0.25f, {0.25f, 0.75f}},
      {"four_bits", {{2}, {0, 1}, {0, 1}, 4}, std::string("\x0f", 1), 0.0f, {0.0f}},
      {"four_bits_end", {{2}, {0, 1}, {0, 1}, 4}, std::string("\x0f", 1), 1.0f, {1.0f}},
      {"sixteen_bits", {{2}, {0, 1}, {0, 1}, 16}, std::string("\x00\x00\xff\xff", 4), 0.5f, {0.5f}},
      {"twelve_bits", {{2}, {0, 1}, {0, 1}, 12}, std::string("\x00\x0f\xff", 3), 1.0f, {1.0f}},
      {"decode", {{2}, {0, 1}, {0, 10}, 8, {}, {10, 0}}, ramp, 0.25f, {7.5f}},
      {"encode_reversed", {{3}, {0, 1}, {0, 1}, 8, {2, 0}}, std::string("\x00\x80\xff", 3), 0.0f, {1.0f}},
      {"single_point", {{1}, {0, 1}, {0, 1}}, std::string("\x80", 1), 0.9f, {128 / 255.0f}},
  };
  for (const Case& c : cases) {
    std::vector<float> out;
    const auto* p = reinterpret_cast<const uint8_t*>(c.samples.data());
    ASSERT_TRUE(PdfFuncEvalSampled(c.x, &out, c.f.Make(), {p, c.samples.size()})) << c.name;
    ExpectOutputs(out, c.out, c.name);
  }
}

TEST(Function, SampledTwoInputsBlendsBilinearly) {
  // 2 x 2 points, three outputs each; first input varies fastest.
  const uint8_t samples[] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 255, 255};
  // Three Range pairs make three outputs. At the centre each corner weighs 0.25: the first output
  // is 255 at two corners and gives 0.5, the third at one corner and gives 0.25.
  const PdfFunction f = Sampled({2, 2}, {0, 1, 0, 1}, {0, 1, 0, 1, 0, 1}, 8);
  const struct {
    float x0, x1;
    std::vector<float> out;
  } cases[] = {
      {0, 0, {0, 0, 0}}, {1, 0, {1, 0, 0}}, {0, 1, {0, 1, 0}}, {1, 1, {1, 1, 1}}, {0.5f, 0.5f, {0.5f, 0.5f, 0.25f}},
  };
  for (const auto& c : cases) {
    std::vector<float> out;
    ASSERT_TRUE(PdfFuncEvalSampled2(c.x0, c.x1, &out, f, samples));
    ExpectOutputs(out, c.out, std::to_string(c.x0) + "," + std::to_string(c.x1));
  }
}

TEST(Function, MalformedSampledRecordsGiveNoResult) {
  const uint8_t two[] = {0, 255};
  struct Case {
    const char* name;
    SampledSpec f;
    size_t length;
  };
  // For points_past_the_data the input 1.0 matters: it lands on the last of four points, while the
  // two bytes cover only the first two.
  const Case cases[] = {
      {"points_past_the_data", {{4}, {0, 1}, {0, 1}}, sizeof two},
      {"empty_data", {{2}, {0, 1}, {0, 1}}, 0},
      {"huge_size", {{1e9f, 1e9f}, {0, 1, 0, 1}, {0, 1}}, sizeof two},
      {"fraction_size", {{2.5f}, {0, 1}, {0, 1}}, sizeof two},
      {"no_range", {{2}, {0, 1}, {}}, sizeof two},
      {"bad_bits", {{2}, {0, 1}, {0, 1}, 7}, sizeof two},
      {"short_domain", {{2, 2}, {0, 1}, {0, 1}}, sizeof two},
      {"nan_domain", {{2}, {0, NAN}, {0, 1}}, sizeof two},
  };
  for (const Case& c : cases) {
    // Starts non-empty so that the check below proves the evaluator cleared it.
    std::vector<float> out{42};
    EXPECT_FALSE(PdfFuncEvalSampled(1.0f, &out, c.f.Make(), {two, c.length})) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
}

// Returns a unique_ptr because a stitching record owns its parts that way.
std::unique_ptr<PdfFunction> Exponential(std::vector<float> c0, std::vector<float> c1, float n) {
  auto f = std::make_unique<PdfFunction>();
  f->kind = kPdfFuncExponential;
  f->domain = {0, 1};
  f->c0 = std::move(c0);
  f->c1 = std::move(c1);
  f->n = n;
  return f;
}

TEST(Function, StitchingPicksThePartAndEncodes) {
  PdfFunction f;
  f.kind = kPdfFuncStitching;
  f.domain = {0, 1};
  f.bounds = {0.5f};
  // The second part runs backwards: x = 0.5 becomes 1 and gives 20, x = 0.75 becomes 0.5 and gives
  // 15, x = 1 becomes 0 and gives 10.
  f.encode = {0, 1, 1, 0};
  f.functions.push_back(Exponential({0}, {1}, 1));
  f.functions.push_back(Exponential({10}, {20}, 1));
  // 0.5 sits on the bound and must go to the second part. -3 and 3 are clipped to the Domain and
  // match the results at 0 and 1.
  const struct {
    float x;
    float out;
  } cases[] = {{0, 0}, {0.25f, 0.5f}, {0.5f, 20}, {0.75f, 15}, {1, 10}, {-3, 0}, {3, 10}};
  for (const auto& c : cases) {
    std::vector<float> out;
    const float in[1] = {c.x};
    ASSERT_TRUE(PdfFuncEval(f, in, &out)) << c.x;
    ExpectOutputs(out, {c.out}, std::to_string(c.x));
  }
  // This record has no Range, so the count comes from the first part's single C0 entry.
  EXPECT_EQ(PdfFuncOutputCount(f), 1u);

  // Wrong Bounds or Encode lengths and a missing part give no result.
  PdfFunction bad;
  bad.kind = kPdfFuncStitching;
  bad.domain = {0, 1};
  // Two parts need four Encode values, so the first evaluation fails on the length alone.
  bad.encode = {0, 1};
  bad.functions.push_back(Exponential({0}, {1}, 1));
  bad.functions.push_back(nullptr);
  bad.bounds = {0.5f};
  std::vector<float> out;
  // Above the bound of 0.5, so the null second part is the one picked.
  const float high[1] = {0.9f};
  EXPECT_FALSE(PdfFuncEval(bad, high, &out));
  // The lengths now agree, which leaves the missing part as the reason for failure.
  bad.encode = {0, 1, 0, 1};
  EXPECT_FALSE(PdfFuncEval(bad, high, &out));
}

TEST(Function, StitchingNestingIsBounded) {
  auto f = Exponential({0}, {1}, 1);
  // Wraps the function in 40 stitching levels. Each has a single part and so needs no Bounds;
  // without the depth limit the result would be a plain 0.5.
  for (int i = 0; i < 40; ++i) {
    auto outer = std::make_unique<PdfFunction>();
    outer->kind = kPdfFuncStitching;
    outer->domain = {0, 1};
    outer->encode = {0, 1};
    outer->functions.push_back(std::move(f));
    f = std::move(outer);
  }
  std::vector<float> out;
  const float in[1] = {0.5f};
  EXPECT_FALSE(PdfFuncEval(*f, in, &out));
  EXPECT_TRUE(out.empty());
}

TEST(Function, StreamsAreDecodedForSampledAndCalculator) {
  PdfFunction sampled = Sampled({2}, {0, 1}, {0, 1}, 8);
  sampled.stream = RawStream(std::string("\x00\xff", 2));
  PdfFunction calc;
  calc.kind = kPdfFuncPostScript;
  calc.domain = {0, 1};
  calc.range = {0, 1, 0, 1};
  // With 0.25 on the stack, dup and 1 give 0.25 0.25 1, exch swaps the top two, and sub leaves
  // 0.25 0.75: x and 1 - x.
  calc.stream = RawStream("{ dup 1 exch sub }");
  std::vector<float> out;
  const float in[1] = {0.25f};
  ASSERT_TRUE(PdfFuncEval(sampled, in, &out));
  ExpectOutputs(out, {0.25f}, "sampled");
  ASSERT_TRUE(PdfFuncEval(calc, in, &out));
  ExpectOutputs(out, {0.25f, 0.75f}, "calculator");
  // Division by zero, then a record without a stream, then one with nothing set: each has to
  // return false.
  calc.stream = RawStream("{ 1 0 div }");
  EXPECT_FALSE(PdfFuncEval(calc, in, &out));
  calc.stream.reset();
  EXPECT_FALSE(PdfFuncEval(calc, in, &out));
  PdfFunction none;
  EXPECT_FALSE(PdfFuncEval(none, in, &out));
}

}  // namespace
}  // namespace folvex

namespace folvex {
namespace {

// A calculator program and a sample table are decoded at the first
// evaluation and read from that copy afterwards; a record given another
// stream decodes that one.
TEST(Function, StreamsAreDecodedOncePerRecordAndStream) {
  PdfFunction f;
  f.kind = kPdfFuncPostScript;
  f.domain = {0, 1};
  f.range = {0, 10};
  f.stream = RawStream("{ 2 mul }");
  const float in[1] = {0.25f};
  std::vector<float> out;
  ASSERT_TRUE(PdfFuncEval(f, in, &out));
  ExpectOutputs(out, {0.5f}, "first");
  // The result must stay 2 * 0.25 = 0.5; reading the changed bytes would give 1.25.
  f.stream->data[2] = '5';  // "{ 5 mul }" in the stream's own bytes
  ASSERT_TRUE(PdfFuncEval(f, in, &out));
  ExpectOutputs(out, {0.5f}, "the decoded copy");
  // The new stream is built while f still owns the old one, so the two have different addresses,
  // and the address is what the decoded copy is looked up by. The result becomes 4 * 0.25 = 1.
  f.stream = RawStream("{ 4 mul }");
  ASSERT_TRUE(PdfFuncEval(f, in, &out));
  ExpectOutputs(out, {1.0f}, "a new stream");
  f.stream = RawStream("{ 4 mul");  // damaged: no result, and none cached
  EXPECT_FALSE(PdfFuncEval(f, in, &out));
  EXPECT_FALSE(PdfFuncEval(f, in, &out));
}

}  // namespace
}  // namespace folvex
