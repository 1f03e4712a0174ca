// Decoding streams to text: every filter chain, damage and the cap.
#include "folvex/render/render_text_decode.h"
#include "folvex/render/testing/render_test_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "folvex/cos/filters/filters.h"
#include "folvex/cos/status.h"

namespace folvex {
namespace {

// length holds the real data size. The buffer is one byte longer and make_unique zeroes it, so a
// NUL follows the data without counting as part of it.
PdfStream MakeStream(const std::string& codes, const std::string& data) {
  PdfStream s;
  s.filterCodes = codes;
  s.length = static_cast<int32_t>(data.size());
  s.data = std::make_unique<uint8_t[]>(data.size() + 1);
  std::memcpy(s.data.get(), data.data(), data.size());
  return s;
}


std::string Ascii85(const std::string& bytes) {
  std::string out;
  PdfFilterAscii85Encode(&out, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  return out;
}

TEST(RenderTextDecode, FilterChains) {
  const std::string text = "BT /F1 12 Tf (Hello) Tj ET\n";
  const std::string flat = testing::TestDeflate(text);
  // Text that inflates to far more than four times its compressed size.
  const std::string zeros(100000, '0');
  std::string withLineEnds = Ascii85(flat);
  // The line end goes between encoded characters, not at an edge, so the ASCII85 step has to skip
  // it in the middle of its data.
  withLineEnds.insert(3, "\r\n");
  struct Case {
    const char* name;
    std::string codes, data;
    int status;
    std::string expected;
  };
  // The codes name the filters in the order they are undone: " 2 64" takes ASCII85 off first, then
  // Flate. expected is compared only for status 0, so the empty string in a damaged row says
  // nothing about out.
  const Case cases[] = {
      {"no filter", "", text, 0, text},
      {"flate", " 64", flat, 0, text},
      {"flate growing its block several times", " 64", testing::TestDeflate(zeros), 0, zeros},
      {"ascii85 then flate, line ends ignored", " 2 64", withLineEnds, 0, text},
      {"flate cut short keeps what came before", " 64", flat.substr(0, flat.size() - 8), kPdfFilterDamaged, ""},
      {"not flate at all", " 64", "garbage!", kPdfFilterDamaged, ""},
      {"a bad ascii85 character", " 2", "87cURD]i,\"Eb\x7f", kPdfFilterDamaged, ""},
      {"run length is not decoded here", " 8", "x", kPdfTextFilterUnsupported, ""},
      {"lzw", " 4", "x", kPdfFilterLzw, ""},
      {"an unknown filter", "-1", "x", kPdfFilterUnknown, ""},
  };
  for (const Case& c : cases) {
    const PdfStream s = MakeStream(c.codes, c.data);
    // out starts with other text, so a refused chain that left it untouched would fail the empty
    // check below.
    std::string out = "old";
    EXPECT_EQ(PdfFilterDecodeText(&s, &out), c.status) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(out, c.expected) << c.name;
    }
    // The size test leaves out the "garbage!" row, which is exactly 8 bytes long, so only the
    // shortened stream is checked here.
    if (c.status == kPdfFilterDamaged && c.codes == " 64" && c.data.size() > 8) {
      EXPECT_TRUE(text.starts_with(out)) << c.name;  // a prefix, never invented bytes
    }
    if (c.status != 0 && c.status != kPdfFilterDamaged) {
      EXPECT_TRUE(out.empty()) << c.name;
    }
    EXPECT_EQ(out.c_str()[out.size()], '\0');
  }
  std::string out;
  EXPECT_EQ(PdfFilterDecodeText(nullptr, &out), kPdfBadArgument);
}

TEST(RenderTextDecode, TextPastTheCapIsCutAndSaysSo) {
  const std::string zeros(50000, '0');
  const PdfStream s = MakeStream(" 64", testing::TestDeflate(zeros));
  std::string out;
  EXPECT_EQ(PdfFilterDecodeText(&s, &out, 1000), kPdfNoMemory);
  EXPECT_EQ(out, std::string(1000, '0'));
  // out still holds 1000 bytes from the call above; a size of exactly 50000 shows that they are
  // replaced, not appended to.
  EXPECT_EQ(PdfFilterDecodeText(&s, &out, 50000), kPdfOk);  // exactly the cap fits
  EXPECT_EQ(out.size(), 50000u);
  // With no filter to run, the cap still has to cut the plain bytes.
  const PdfStream plain = MakeStream("", zeros);
  EXPECT_EQ(PdfFilterDecodeText(&plain, &out, 10), kPdfNoMemory);
  EXPECT_EQ(out.size(), 10u);
}

}  // namespace
}  // namespace folvex
