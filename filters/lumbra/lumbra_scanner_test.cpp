// Lumbra behind the kit's scanners: the virtual SimScanner and SANE's
// frontend tester. A sink after Lumbra keeps what the scanner sent, so each
// PDF page is compared with the very page scanned.
#include <gtest/gtest.h>

#include <filesystem>

#include "filters/lumbra/lumbra_filter.h"
#include "filters/pageengine/engine_test_support.h"
#include "imagingkit/kit_test_support.h"
#include "imagingkit/pixkit.h"
#include "imagingkit/scanner/sane_test_config.h"
#include "imagingkit/scanner/scanner_catalogue.h"
#include "testing/tool_run.h"

namespace vd::lumbra {
namespace {

using pageengine::testing::ScratchDir;
using pixkit::testing::Sink;

struct Kind {
  const char* what;
  intptr_t samples, bits;
};
constexpr Kind kKinds[] = {{"bilevel", 1, 1}, {"grey", 1, 8}, {"colour", 3, 8}};

class ScannerToLumbra : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(scanner::testing::UseProjectSaneConfig()); }
  void SetUp() override {
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    ASSERT_EQ(scanner::RegisterScannerDrivers(), PIX_OK);
    ASSERT_EQ(PixDrvRegisterModule("LUMBRA", "Lumbra.dll"), PIX_OK);
    pixkit::testing::RegisterTestSink();
    std::string error;
    ASSERT_EQ(scanner::RegisterSimScannerScript("LBSIM", "sheets 40\n", &error), PIX_OK) << error;
  }
  void TearDown() override { PixdfltDone(); }

  bool Sim() const { return GetParam() == std::string("SIM"); }

  // Scans `pages` pages of one kind into one PDF file and ends the driver.
  void ScanFile(const Kind& kind, int pages, const std::string& path) {
    PixDrvHandle scanner{}, writer{}, sink{};
    const std::string driver = Sim() ? "LBSIM" : GetParam();
    ASSERT_EQ(PixDrvLoad(0, driver.c_str(), &scanner), PIX_OK);
    ASSERT_EQ(PixDrvInitialize(&scanner, driver.c_str(), nullptr), PIX_OK);
    ASSERT_EQ(PixDrvLoad(0, "LUMBRA", &writer), PIX_OK);
    ASSERT_EQ(PixDrvLoad(0, "TESTSINK", &sink), PIX_OK);
    ASSERT_EQ(PixDrvAppend(&scanner, &writer), PIX_OK);
    ASSERT_EQ(PixDrvAppend(&scanner, &sink), PIX_OK);
    const auto set_scanner = [&](uint16_t tag, intptr_t v) {
      ASSERT_EQ(PixDrvSend(&scanner, PIXMSG_TAGSETLONG, tag, v), PIX_OK) << tag;
    };
    if (Sim()) {
      set_scanner(TAG_PAGESIZE, 2);
      set_scanner(TAG_XRESOLUTION, 100);
    } else {
      set_scanner(TAG_SCANTYPE, 1);
      set_scanner(TAG_XRESOLUTION, 75);
    }
    set_scanner(TAG_SAMPLESPERPIXEL, kind.samples);
    set_scanner(TAG_BITSPERSAMPLE, kind.bits);
    ASSERT_GE(PixDrvSend(&writer, PIXMSG_TAGSETASCII, TAG_OUTPUTNAME, reinterpret_cast<intptr_t>(path.c_str())), 0);
    ASSERT_GE(PixDrvSend(&writer, PIXMSG_TAGSETLONG, TAG_QEF_TYPE, 2), 0);
    ASSERT_GE(PixDrvSend(&writer, PIXMSG_TAGSETLONG, TAG_QEF_OCRLANGUAGE, static_cast<std::int32_t>(0x80000002u)), 0);
    Sink() = {};
    for (int i = 0; i < pages; ++i) {
      ASSERT_EQ(PixRunZone(&scanner, nullptr, 8192), PIX_OK);
      intptr_t status = 12345;
      PixDrvSend(&writer, PIXMSG_TAGGETLONG, TAG_QEF_ERROR, reinterpret_cast<intptr_t>(&status));
      ASSERT_EQ(status, 0) << "page " << i;
    }
    PixDrvUnloadPipe(&scanner);
    PixDrvUnload(&writer);
    PixDrvUnload(&sink);
  }
};

TEST_P(ScannerToLumbra, ScannedPagesBecomePdfPages) {
  ScratchDir dir;
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.what);
    const std::string path = dir.Path(std::string(kind.what) + ".pdf");
    ScanFile(kind, 2, path);
    ASSERT_EQ(Sink().pages.size(), 2u) << "Lumbra passes the pages on";
    EXPECT_EQ(vd::test::RunTool({"qpdf", "--check", path}).exit_code, 0);
    const auto meta = pageengine::testing::ReadMeta(path);
    EXPECT_EQ(meta.pages, 2);
    EXPECT_TRUE(pageengine::testing::PassesEditGate(meta));
    const int res = Sim() ? 100 : 75;  // as set on the scanner
    for (int page = 1; page <= 2; ++page) {
      const auto& sent = Sink().pages[page - 1];
      const std::uint32_t w = sent.start.width;
      const std::uint32_t h = static_cast<std::uint32_t>(sent.data.size() / ((sent.start.width * kind.samples * kind.bits + 7) / 8));
      if (kind.bits == 1) {
        const auto shown = pageengine::testing::RenderBilevelExact(path, page, res, w, h, dir);
        ASSERT_EQ(shown.width, w);
        ASSERT_EQ(shown.height, h);
        const std::size_t row = (w + 7) / 8;
        std::size_t wrong = 0;
        for (std::uint32_t y = 0; y < h; ++y) {
          for (std::uint32_t x = 0; x < w; ++x) {
            int bit = (sent.data[y * row + x / 8] >> (7 - x % 8)) & 1;
            if (sent.start.photometric == PIX_PHOTOMETRIC_BLACK_IS_ZERO) bit = !bit;
            wrong += shown.samples[static_cast<std::size_t>(y) * w + x] != bit;
          }
        }
        EXPECT_EQ(wrong, 0u) << "page " << page;
      } else {
        auto shown = pageengine::testing::RenderPage(path, page, res, kind.samples == 1 ? "-gray" : "", dir);
        auto expected = sent.data;
        if (kind.samples == 1 && sent.start.photometric == PIX_PHOTOMETRIC_WHITE_IS_ZERO) {
          for (auto& b : expected) b = static_cast<std::uint8_t>(255 - b);
        }
        if (kind.samples == 3 && sent.start.photometric == PIX_PHOTOMETRIC_BGR) {
          for (std::size_t i = 0; i + 2 < expected.size(); i += 3) std::swap(expected[i], expected[i + 2]);
        }
        const double diff = pageengine::testing::MeanDifference(shown.samples, expected);
        EXPECT_GE(diff, 0.0) << "page " << page << " rendered " << shown.width << "x" << shown.height;
        EXPECT_LT(diff, 6.0) << "page " << page;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scanners, ScannerToLumbra, ::testing::Values("SIM", "sane:test:0"),
                         [](const auto& info) { return std::string(info.param) == "SIM" ? "SimScanner" : "SaneTest"; });

}  // namespace
}  // namespace vd::lumbra
