// Page count, page removal and page moves of multi-page TIFF documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>


#include "imagingkit/image_decode.h"
#include "imagingkit/kit_filters.h"
#include "imagingkit/pixif.h"
#include "imagingkit/tiff_rewrite.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace vd::pixkit {
namespace {

namespace fs = std::filesystem;

// Builds the TIFF fixtures once for the suite, with command-line tools; each test then works on
// copies or on files it writes itself. The members hold the environment, the current document and
// the path of its file.
class PixIFTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path d = vd::test::SuiteFolder();
    const auto at = [&](const char* n) { return (d / n).string(); };
    // The four pages differ in size and compression, so a page that is lost, swapped or damaged
    // shows up in the decoded rasters. The last entry writes the same pages in big-endian byte
    // order. Order matters: four.tif is joined from the files made before it.
    const std::vector<std::string> make[] = {
        {"convert", "-size", "64x40", "pattern:checkerboard", "-monochrome", "-compress", "Group4", at("a.tif")},
        {"convert", "-size", "50x30", "gradient:black-white", "-depth", "8", "-compress", "LZW", at("b.tif")},
        {"convert", "-size", "40x20", "gradient:red-blue", "-depth", "8", "-compress", "JPEG", at("c.tif")},
        {"convert", "-size", "30x50", "gradient:white-black", "-depth", "8", "-compress", "None", at("d.tif")},
        {"tiffcp", at("a.tif"), at("b.tif"), at("c.tif"), at("d.tif"), at("four.tif")},
        {"convert", at("four.tif"), "-endian", "MSB", at("four_mm.tif")},
    };
    for (const auto& args : make) ASSERT_TRUE(vd::test::RunToolChecked(args));
  }

  void SetUp() override {
    ASSERT_EQ(PixIFEnvNew(&env), PIX_OK);
    ASSERT_EQ(PixIFEnvAdd(env, "*"), PIX_OK);
  }
  void TearDown() override {
    // The document goes first, since it points at the environment.
    if (doc) PixIFFree(doc);
    PixIFEnvFree(env);
  }

  // A copy of a fixture, opened the way the program opens documents.
  pix_status Open(const char* fixture, const char* copy) {
    const fs::path target = vd::test::SuiteFolder() / copy;
    // Overwriting lets a test reuse one name and still start from an unchanged fixture.
    fs::copy_file(vd::test::SuiteFolder() / fixture, target, fs::copy_options::overwrite_existing);
    path = target.string();
    if (doc) PixIFFree(doc);
    EXPECT_EQ(PixIFNew(&doc, env), PIX_OK);
    EXPECT_EQ(PixtTagSetAscii(PixIFDocTag(doc, TAG_FILENAME), path.c_str()), PIX_OK);
    EXPECT_EQ(PixtTagSetOneLong(PixIFDocTag(doc, TAG_OPENATTRIBUTE), 66), PIX_OK);
    return PixIFDocOpen(doc);
  }

  // The decoded pages of the current file, in order.
  std::vector<std::vector<uint8_t>> Pages() {
    std::vector<std::vector<uint8_t>> out;
    // Reads on until a page fails, so the pages are found without asking the layer under test for
    // its count.
    for (int32_t p = 1;; ++p) {
      DecodedImage image;
      if (ReadImageFile(path, p, image) < 0) break;
      out.push_back(image.raster);
    }
    return out;
  }

  PixIFEnv* env = nullptr;
  PixIFDoc* doc = nullptr;
  std::string path;
};

TEST_F(PixIFTest, DeleteAndMoveKeepEveryOtherPageAsItWas) {
  for (const char* fixture : {"four.tif", "four_mm.tif"}) {
    SCOPED_TRACE(fixture);
    ASSERT_EQ(Open(fixture, "work.tif"), PIX_OK);
    EXPECT_EQ(PixIFDocPageCount(doc), 4);
    // Taken before the first change; the steps below name pages by their index in this list.
    const auto original = Pages();
    ASSERT_EQ(original.size(), 4u);

    // Page 2 goes, which leaves 0, 2, 3.
    ASSERT_EQ(PixIFDocDeletePages(doc, 2, 2), PIX_OK);
    EXPECT_EQ(PixIFDocPageCount(doc), 3);
    EXPECT_EQ(Pages(), (std::vector{original[0], original[2], original[3]}));

    // Pages 2 and 3 of the shortened file move to the front: 2, 3, 0.
    ASSERT_EQ(PixIFDocMovePage(doc, 2, 3, 1), PIX_OK);
    EXPECT_EQ(Pages(), (std::vector{original[2], original[3], original[0]}));

    // The first page moves to the end: 3, 0, 2. Position 3 is allowed because a single page may
    // take any of the three places.
    ASSERT_EQ(PixIFDocMovePage(doc, 1, 1, 3), PIX_OK);
    EXPECT_EQ(Pages(), (std::vector{original[3], original[0], original[2]}));

    // The last page goes, leaving 3, 0.
    ASSERT_EQ(PixIFDocDeletePages(doc, 3, 3), PIX_OK);
    EXPECT_EQ(Pages(), (std::vector{original[3], original[0]}));
  }
}

TEST_F(PixIFTest, RefusedRequestsLeaveTheFileUntouched) {
  ASSERT_EQ(Open("four.tif", "refuse.tif"), PIX_OK);
  const std::string before = vd::test::ReadFile(path);
  struct Case {
    const char* what;
    pix_status status;
    pix_status expected;
  };
  // The calls run while the table is built, from top to bottom, so the file comparison after the
  // loop covers all of them at once. Moving two pages of four to position 4 is refused because the
  // block would end at page 5.
  const Case cases[] = {
      {"every page", PixIFDocDeletePages(doc, 1, 4), PIX_ERR_PARAM},
      {"past the end", PixIFDocDeletePages(doc, 4, 5), PIX_ERR_PAGE_NUMBER},
      {"page 0", PixIFDocDeletePages(doc, 0, 1), PIX_ERR_PAGE_NUMBER},
      {"reversed range", PixIFDocDeletePages(doc, 3, 2), PIX_ERR_PAGE_NUMBER},
      {"move past the end", PixIFDocMovePage(doc, 1, 2, 4), PIX_ERR_PAGE_NUMBER},
      {"move to 0", PixIFDocMovePage(doc, 1, 1, 0), PIX_ERR_PAGE_NUMBER},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status, c.expected) << c.what;
  EXPECT_EQ(vd::test::ReadFile(path), before);
}

TEST_F(PixIFTest, DamagedOrLoopingFilesAreRefusedAndKept) {
  const std::string good = vd::test::ReadFile(vd::test::SuiteFolder() / "four.tif");
  // The first directory's next pointer aimed back at the first directory.
  std::string loop = good;
  // Reads four bytes, lowest first, so it suits only a little-endian file. The cast to uint8_t
  // keeps bytes from 0x80 up from being widened as negative numbers.
  const auto le32 = [&](size_t at) {
    return uint32_t{static_cast<uint8_t>(loop[at])} | uint32_t{static_cast<uint8_t>(loop[at + 1])} << 8 |
           uint32_t{static_cast<uint8_t>(loop[at + 2])} << 16 | uint32_t{static_cast<uint8_t>(loop[at + 3])} << 24;
  };
  // Bytes 4 to 7 of a TIFF header hold the offset of the first directory.
  const uint32_t first = le32(4);
  const uint32_t entries = static_cast<uint8_t>(loop[first]) | static_cast<uint8_t>(loop[first + 1]) << 8;
  // A directory is a 2-byte entry count, 12 bytes for each entry and the 4-byte offset of the next
  // directory. With 10 entries that offset stands 122 bytes after the start. Pointing it at the
  // directory itself makes a chain without end.
  for (int i = 0; i < 4; ++i) loop[first + 2 + entries * 12 + i] = static_cast<char>((first >> (8 * i)) & 0xFF);
  std::string strip_past_end = good;
  // A directory offset beyond the file.
  strip_past_end[4] = '\x00', strip_past_end[5] = '\x00', strip_past_end[6] = '\x00', strip_past_end[7] = '\x7F';

  struct Case {
    const char* name;
    std::string bytes;
  };
  // The last case passes its length of 26 because the bytes contain zeros, which would otherwise
  // end the string early: 8 for the header, 2 for the count, 12 for the entry and 4 for the next
  // offset.
  const Case cases[] = {
      {"loop.tif", loop},
      {"cut.tif", good.substr(0, good.size() / 3)},
      {"past_end.tif", strip_past_end},
      {"not_tiff.tif", "GIF89a and so on"},
      {"empty.tif", ""},
      // One directory whose only entry points at EXIF data: no page at all.
      {"exif_only.tif", std::string("II*\0\x08\0\0\0\x01\0\x69\x87\x04\0\x01\0\0\0\0\0\0\0\0\0\0\0", 26)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner block closes the stream, so the bytes are on disk before the document opens the
      // file.
      std::ofstream out(vd::test::SuiteFolder() / c.name, std::ios::binary | std::ios::trunc);
      out << c.bytes;
    }
    if (doc) {
      ASSERT_EQ(PixIFFree(doc), PIX_OK);
    }
    doc = nullptr;
    ASSERT_EQ(PixIFNew(&doc, env), PIX_OK);
    path = (vd::test::SuiteFolder() / c.name).string();
    PixtTagSetAscii(PixIFDocTag(doc, TAG_FILENAME), path.c_str());
    EXPECT_EQ(PixIFDocOpen(doc), PIX_ERR_FORMAT);
    // The open failed, so the delete has to be refused as well, and the file must still match byte
    // for byte.
    EXPECT_LT(PixIFDocDeletePages(doc, 1, 1), 0);
    EXPECT_EQ(vd::test::ReadFile(path), c.bytes);
  }
  // After the loop the document of the last case is still live, so the null answer is due to the
  // unknown tag.
  EXPECT_EQ(PixIFDocTag(doc, 9999), nullptr);
  EXPECT_EQ(PixtTagSetAscii(nullptr, "x"), PIX_ERR_HANDLE);
}

// A file whose directory the rewriter can copy but libtiff could not read
// once copied (found by fuzzing): the change is refused, the file kept.
TEST_F(PixIFTest, ARewriteLibtiffCannotReadBackIsRefused) {
  const fs::path source = fs::path(VD_SOURCE_DIR) / "imagingkit/fuzz/corpus/tiff/rewrite_unreadable.tif";
  const std::string bytes = vd::test::ReadFile(source);
  ASSERT_FALSE(bytes.empty());
  path = (vd::test::SuiteFolder() / "unreadable.tif").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  if (doc) {
    ASSERT_EQ(PixIFFree(doc), PIX_OK);
  }
  doc = nullptr;
  ASSERT_EQ(PixIFNew(&doc, env), PIX_OK);
  PixtTagSetAscii(PixIFDocTag(doc, TAG_FILENAME), path.c_str());
  // Opening must succeed, so that the refusal below comes from the rewrite and not from the page
  // count.
  ASSERT_EQ(PixIFDocOpen(doc), PIX_OK);
  const pix_status pages = PixIFDocPageCount(doc);
  ASSERT_GE(pages, 1);
  // Moves the last page to the front. This works for a file of one page too: moving 1 to 1 is a
  // valid request and still goes through the rewriter.
  EXPECT_EQ(PixIFDocMovePage(doc, pages, pages, 1), PIX_ERR_FORMAT);
  EXPECT_EQ(vd::test::ReadFile(path), bytes);
}

TEST_F(PixIFTest, MutatedFilesNeverCrashTheRewriter) {
  const std::string original = vd::test::ReadFile(vd::test::SuiteFolder() / "four.tif");
  // A fixed seed makes the same damaged files on each run, so a failing variant can be repeated.
  uint32_t seed = 777;
  const auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after a few steps, so they are dropped.
    return seed >> 8;
  };
  const std::string target = (vd::test::SuiteFolder() / "mutated.tif").string();
  for (int variant = 0; variant < 150; ++variant) {
    std::string bytes = original;
    // The limit is drawn again on each pass; between one and four bytes are changed.
    for (int f = 0; f < 1 + static_cast<int>(next() % 4); ++f) {
      // Directories sit at the end of files the tools write: aim there too.
      const size_t at = next() % 2 ? next() % std::min<size_t>(bytes.size(), 64) : bytes.size() - 1 - next() % 400;
      bytes[at] = static_cast<char>(next() & 0xFF);
    }
    {
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    int32_t count = 0;
    // Damage may leave the file unreadable or with one page, where there is no order to reverse.
    // Then only the count has run, and the bytes must be as written.
    if (CountTiffPages(target, count) >= 0 && count > 1) {
      std::vector<int32_t> reversed;
      for (int32_t p = count - 1; p >= 0; --p) reversed.push_back(p);
      // Both outcomes are allowed, but nothing between them: a rewritten file that reads back with
      // the same number of pages, or a refusal that leaves the damaged file exactly as it was.
      if (RewriteTiffPages(target, reversed) >= 0) {
        // What replaced the file reads back with every page.
        int32_t after = 0;
        EXPECT_GE(CountTiffPages(target, after), 0) << variant;
        EXPECT_EQ(after, count) << variant;
      } else {
        EXPECT_EQ(vd::test::ReadFile(target), bytes) << variant;
      }
    } else {
      EXPECT_EQ(vd::test::ReadFile(target), bytes);
    }
  }
}

}  // namespace
}  // namespace vd::pixkit
