// Reading a node's keys in one pass gives, key for key, what a search for
// each key alone gives: on plain nodes, and on texts where a key also
// appears as a value, twice, inside a nested dictionary, at the very end,
// or after a token the lexer stops at.
#include "folvex/cos/document/page_tree_keys.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/syntax/lexer.h"

namespace folvex {
namespace {

std::string_view SearchAlone(std::string_view dict, std::string_view key) {
  size_t n = 0;
  const char* v = PdfLexFindKeyValue(dict.data(), dict.data() + dict.size(), key, &n);
  return v ? std::string_view(v, n) : std::string_view();
}

void ExpectSameAsSearches(std::string_view dict) {
  const NodeKeys keys = ReadNodeKeys(dict);
  const std::pair<const char*, std::string_view> got[] = {
      {"/Type", keys.type},         {"/Kids", keys.kids},       {"/Count", keys.count},
      {"/MediaBox", keys.mediaBox}, {"/CropBox", keys.cropBox}, {"/Rotate", keys.rotate},
      {"/Hid", keys.hid},           {"/Dur", keys.dur},         {"/Trans", keys.trans},
      {"/Resources", keys.resources}, {"/Parent", keys.parent},
  };
  for (const auto& [key, value] : got) EXPECT_EQ(value, SearchAlone(dict, key)) << key << " in " << dict;
}

TEST(PageTreeKeys, OnePassReadsWhatEachSearchFinds) {
  const char* cases[] = {
      "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] /Resources 9 0 R /Contents 10 0 R /Rotate 90 >>",
      "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 /CropBox [1 2 3 4] >>",
      "<</Type/Page/Hid true/Dur 2.5/Trans<</S/Dissolve/D 1>>/Resources<</Font<</F1 7 0 R>>>>>>",
      "<< /S /Type /Type /Page >>",                          // a key met first as a value
      "<< /Rotate 90 /Rotate 180 >>",                        // twice: the first counts
      "<< /Resources << /Type /Font /Kids 3 >> /Type /X >>",  // nested keys are not the node's
      "<< /Type /Page /Parent",                              // a key at the very end
      "<< /Type /Page /Count (a ) string) /Kids [1 0 R] >>",
      "<< /MediaBox [0 0 1 1] /Hid /Trans /Dur 3 >>",       // a key right after a key
      "",
      "<<>>",
      "/Type /Page",
  };
  for (const char* c : cases) ExpectSameAsSearches(c);
}

TEST(PageTreeKeys, MutatedNodesReadLikeSearches) {
  const std::string base =
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] /Rotate 90 /Parent 1 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> /Hid false /Trans 8 0 R /Dur 1 /CropBox [0 0 10 10] >>";
  const char alphabet[] = "/<>[]()% \n0R";
  std::mt19937 rng(11);
  for (int round = 0; round < 2000; ++round) {
    std::string text = base;
    for (int e = 0; e < 3; ++e) text[rng() % text.size()] = alphabet[rng() % (sizeof alphabet - 1)];
    if (round % 4 == 0) text.resize(rng() % text.size());
    ExpectSameAsSearches(text);
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace folvex
