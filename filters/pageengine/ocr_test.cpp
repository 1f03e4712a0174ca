// The text layer read back by pdftotext from pages drawn from known text,
// through Tesseract with the installed English data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "filters/pageengine/engine_modes.h"
#include "filters/pageengine/engine_test_support.h"
#include "filters/pageengine/page_engine.h"
#include "filters/pageengine/ocr_words.h"
#include "filters/pageengine/page_images.h"
#include "testing/tool_run.h"

namespace vd::pageengine {
namespace {

using testing::ScratchDir;

const std::vector<std::string> kLines = {"QUICK BROWN FOX", "LUMBRA SCANNER 2026"};
constexpr std::uint32_t kWidth = 1500, kLength = 450;

std::string PdfText(const std::string& pdf) { return vd::test::RunTool({"pdftotext", pdf, "-"}).out; }

// 1 for black, packed: the engine's bilevel form.
std::vector<std::uint8_t> Threshold(const std::vector<std::uint8_t>& grey) {
  const std::size_t row = (kWidth + 7) / 8;
  std::vector<std::uint8_t> out(row * kLength, 0);
  for (std::uint32_t y = 0; y < kLength; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      if (grey[y * kWidth + x] < 128) out[y * row + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return out;
}

TEST(TextLayer, WordsOfTheScanAreFoundInTheFile) {
  ScratchDir dir;
  const auto grey = testing::TextPage(kLines, kWidth, kLength, dir);
  ASSERT_FALSE(grey.empty());
  const auto bilevel = Threshold(grey);
  std::vector<std::uint8_t> jpeg;
  ASSERT_TRUE(EncodePageJpeg({grey, kWidth, kLength, kWidth, 2}, 300, 90, jpeg));

  // Bilevel pages reach the OCR with 1 for black, grey pages with 0: both
  // must read the same words (a flipped polarity reads nothing).
  struct Case {
    const char* what;
    int kind;
    const std::vector<std::uint8_t>* pixels;
  };
  for (const Case c : {Case{"bilevel", 1, &bilevel}, Case{"grey", 2, &grey}, Case{"jpeg stream", 0, &jpeg}}) {
    SCOPED_TRACE(c.what);
    const std::string pdf = dir.Path(std::string(c.what) + ".pdf");
    PageEngine engine;
    engine.SetMode(2, 2);  // English
    ASSERT_EQ(engine.Open(pdf), 0);
    if (c.kind == 0) {
      ASSERT_EQ(engine.AddJpegStream(*c.pixels), 0);
    } else {
      const QefcPageRecord r{c.pixels->data(), static_cast<std::int32_t>(LineBytesFor(c.kind, kWidth)),
                             static_cast<std::int32_t>(kWidth), static_cast<std::int32_t>(kLength), 300, c.kind,
                             c.pixels->size()};
      ASSERT_EQ(engine.AddPage(r), 0);
    }
    ASSERT_EQ(engine.Close(), 0);
    EXPECT_EQ(vd::test::RunTool({"qpdf", "--check", pdf}).exit_code, 0);
    const std::string text = PdfText(pdf);
    for (const char* word : {"QUICK", "BROWN", "FOX", "LUMBRA", "SCANNER", "2026"}) {
      EXPECT_NE(text.find(word), std::string::npos) << word << " not in: " << text;
    }
    // The text is invisible: the page renders as the picture alone.
    if (c.kind == 1) {
      const auto shown = testing::RenderBilevelExact(pdf, 1, 300, kWidth, kLength, dir);
      ASSERT_EQ(shown.samples.size(), static_cast<std::size_t>(kWidth) * kLength);
      std::size_t wrong = 0;
      for (std::size_t i = 0; i < shown.samples.size(); ++i) {
        wrong += shown.samples[i] != ((grey[i] < 128) ? 1 : 0);
      }
      EXPECT_EQ(wrong, 0u);
    }
  }
}

// A process that read words ends cleanly: its engines give their
// dictionaries back before Tesseract's own cache of them goes, so Tesseract
// reports nothing still held and the leak check at exit finds nothing lost.
// The reading runs in a fresh run of this test program (a forked child of
// a process that has read already would wait on OpenMP's threads forever).
TEST(OcrWords, AProcessThatReadWordsEndsWithNothingHeld) {
  constexpr char kChild[] = "VD_OCR_WORDS_EXIT_CHILD";
  ScratchDir dir;
  if (std::getenv(kChild) != nullptr) {
    const auto grey = testing::TextPage(kLines, kWidth, kLength, dir);
    ASSERT_FALSE(grey.empty());
    EXPECT_FALSE(ReadWords(grey, kWidth, kLength, 300, "eng").words.empty());
    return;
  }
  ::setenv(kChild, "1", 1);
  const vd::test::ToolRun run = vd::test::RunTool(
      {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=OcrWords.*"});
  ::unsetenv(kChild);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find("LEAK"), std::string::npos) << run.err;
}

TEST(TextLayer, NoLayerWhenSwitchedOffOrTheLanguageIsMissing) {
  ScratchDir dir;
  const auto grey = testing::TextPage(kLines, kWidth, kLength, dir);
  ASSERT_FALSE(grey.empty());
  struct Case {
    const char* what;
    std::uint32_t mode2;
  };
  // Bit 31 switches the layer off; 8 names a language whose data is not
  // installed here; 0 names none. The page is written all the same.
  for (const Case c : {Case{"switched off", 0x80000002u}, Case{"not installed", 8}, Case{"no language", 0}}) {
    SCOPED_TRACE(c.what);
    const std::string pdf = dir.Path("plain.pdf");
    PageEngine engine;
    engine.SetMode(2, static_cast<std::int32_t>(c.mode2));
    ASSERT_EQ(engine.Open(pdf), 0);
    const QefcPageRecord r{grey.data(), kWidth, kWidth, kLength, 300, 2, grey.size()};
    ASSERT_EQ(engine.AddPage(r), 0);
    ASSERT_EQ(engine.Close(), 0);
    EXPECT_EQ(testing::ReadMeta(pdf).pages, 1);
    const std::string text = PdfText(pdf);
    EXPECT_EQ(std::count_if(text.begin(), text.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)); }), 0)
        << text;
  }
}

TEST(TextLayer, AnyScriptExtractsAsItWasRead) {
  ScratchDir dir;
  const std::string pdf = dir.Path("scripts.pdf");
  const auto page = testing::BilevelPage(800, 400, 1);
  // Words as an OCR would give them: brackets and backslashes, Latin
  // accents, Japanese, and a character beyond 16 bits (kept as U+FFFD).
  const std::vector<OcrWord> words = {{"a(b)c\\d", 10, 10, 200, 40},
                                      {"Stra\xC3\x9F" "e", 220, 10, 400, 40},
                                      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 10, 100, 200, 140},
                                      {"x\xF0\x9F\x98\x80y", 10, 200, 200, 240}};
  PageEngine engine;
  engine.SetMode(2, 1);
  engine.SetOcr([&](std::span<const std::uint8_t>, std::uint32_t w, std::uint32_t h, std::uint32_t dpi,
                    std::string_view languages) {
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(h, 400u);
    EXPECT_EQ(dpi, 100u);
    EXPECT_EQ(languages, "jpn+eng");
    return OcrResult{true, words};
  });
  ASSERT_EQ(engine.Open(pdf), 0);
  const QefcPageRecord r{page.data(), 100, 800, 400, 100, 1, page.size()};
  ASSERT_EQ(engine.AddPage(r), 0);
  ASSERT_EQ(engine.AddPage(r), 0);  // the second page shares the font
  ASSERT_EQ(engine.Close(), 0);
  EXPECT_EQ(vd::test::RunTool({"qpdf", "--check", pdf}).exit_code, 0);
  const std::string text = PdfText(pdf);
  for (const char* word : {"a(b)c\\d", "Stra\xC3\x9F" "e", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
                           "x\xEF\xBF\xBDy"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word << " not in: " << text;
  }
}

TEST(TextLayer, LanguageCodesAndModes) {
  struct Case {
    std::uint32_t code;
    const char* languages;
  };
  for (const Case c : {Case{1, "jpn+eng"}, Case{2, "eng"}, Case{3, "eng+jpn"}, Case{260, "chi_tra"},
                       Case{11, "por"}, Case{0x80000002u, ""}, Case{5, ""}, Case{0, ""}}) {
    EXPECT_EQ(TesseractLanguages(static_cast<std::int32_t>(c.code)), c.languages) << c.code;
  }
  EXPECT_EQ(ExtendedLanguageCode(4, 256), 260);
  EXPECT_EQ(ExtendedLanguageCode(8, 3), 11);
  EXPECT_EQ(ExtendedLanguageCode(8, 4), -1);
  EXPECT_EQ(PresetForMode(2).max_dpi, 0u);
  EXPECT_GT(PresetForMode(2).jpeg_quality, PresetForMode(0).jpeg_quality);
  EXPECT_GT(PresetForMode(0).jpeg_quality, PresetForMode(3).jpeg_quality);
}

}  // namespace
}  // namespace vd::pageengine
