// Embedded fonts of real files: the registry's faces made from memory, and
// the page's fonts saved as font files that load, never replacing a file.
#include <gtest/gtest.h>

#include <set>

#include "folvex/cos/page/page_load.h"
#include "folvex/cos/save/save_test_support.h"
#include "folvex/resources/res_font_registry.h"
#include "folvex/resources/res_font_save.h"
#include "folvex/resources/res_font_test_files.h"
#include "folvex/resources/res_readers.h"
#include "folvex/resources/res_truetype.h"
#include "testing/file_size_limit.h"
#include "testing/files.h"
#include "testing/tool_run.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;

const std::vector<PdfResourceEntry>& FontTable(const PdfPageContent& page) {
  static const std::vector<PdfResourceEntry> none;
  const auto& table = page.resources->tables[kPdfResFont];
  return table ? *table : none;
}

// A cairo file opened with its first two pages' resources read into records.
class CairoFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = vd::test::TestPath("cairo-fonts.pdf");
    ASSERT_TRUE(fonttest::MakeCairoFontFile(path_, 3));
    ASSERT_EQ(Open(path_, "", doc_.get()), 0);
    PdfResInstallReaders(doc_.get());
    for (int i = 0; i < 3; ++i) ASSERT_EQ(PdfPageLoad(doc_.get(), i, false, true, &store_, &pages_[i]), 0);
  }

  fs::path path_;
  PdfDocumentOwner doc_;
  PdfResourceStore store_;
  PdfPageContent pages_[3];
};

TEST_F(CairoFonts, RegistryMakesOneFaceForEachFontFromMemory) {
  PdfFontRegistry registry;
  std::vector<int32_t> first, again;
  ASSERT_EQ(registry.PreparePage(FontTable(pages_[0]), doc_->file.get(), &first), 0);
  std::set<int32_t> entries;
  std::set<std::string> names;
  for (int32_t index : first) {
    if (index < 0) continue;
    entries.insert(index);
    const std::string name = registry.FaceName(index);
    EXPECT_LE(name.size(), 31u);
    EXPECT_EQ(name.rfind("KXT_", 0), 0u) << name;
    names.insert(name);
    ASSERT_NE(registry.Face(index), nullptr) << name;
    EXPECT_EQ(registry.Face(index)->FamilyName(), name);
  }
  EXPECT_GE(entries.size(), 2u);  // Liberation and IPA programs at least
  EXPECT_EQ(names.size(), entries.size());
  // The same fonts on later pages get the same entries.
  for (int page = 1; page < 3; ++page) {
    ASSERT_EQ(registry.PreparePage(FontTable(pages_[page]), doc_->file.get(), &again), 0);
    for (int32_t index : again) {
      if (index >= 0) {
        EXPECT_EQ(entries.count(index), 1u);
      }
    }
  }
  // At the limit, activating more fonts never waits; pins hold until the
  // pages are unregistered.
  registry.RaiseLimit(1);
  for (int32_t index : entries) {
    EXPECT_EQ(registry.Activate(index, true), 0);
    registry.Pin(index, 0);
  }
  EXPECT_EQ(registry.Registered(), static_cast<int32_t>(entries.size()));
  EXPECT_EQ(registry.Activate(-1, true), -1);
  EXPECT_EQ(registry.Activate(static_cast<int32_t>(entries.size()) + 5, false), -1);
  for (int32_t index : entries) registry.EndUse(index);
  ASSERT_EQ(registry.ReleasePage(FontTable(pages_[0]), 0, true), 0);
  EXPECT_EQ(registry.Registered(), static_cast<int32_t>(entries.size()));  // pinned
  EXPECT_EQ(PdfFontUnregisterPages(&registry, doc_.get(), nullptr, 0, 3), kPdfFontBadPageRange);
  EXPECT_EQ(PdfFontUnregisterPages(&registry, doc_.get(), nullptr, 2, 1), 0);
  EXPECT_EQ(PdfFontUnregisterPages(&registry, nullptr, nullptr, 0, -1), kPdfFontNoDocument);
  EXPECT_EQ(PdfFontUnregisterPages(&registry, doc_.get(), nullptr, 0, -1), 0);
  EXPECT_EQ(registry.PinCount(*entries.begin()), 0);
  ASSERT_EQ(registry.ReleasePage(FontTable(pages_[0]), 0, true), 0);
  EXPECT_EQ(registry.Registered(), 0);
}

TEST_F(CairoFonts, SavedFontsLoadAndAreNeverReplaced) {
  const fs::path folder = vd::test::FreshFolder("fonts-out");
  std::vector<PdfFontSaved> saved;
  const int n = PdfFontSaveEmbedded(&pages_[0], doc_->file.get(), folder.string(), "page", &saved);
  ASSERT_GE(n, 2);
  ASSERT_EQ(saved.size(), static_cast<size_t>(n));
  std::vector<std::vector<uint8_t>> firstBytes;
  for (const PdfFontSaved& font : saved) {
    EXPECT_EQ(font.status, 0) << font.baseFont;
    EXPECT_EQ(font.path, folder / ("page-" + std::to_string(font.number) + ".ttf"));
    firstBytes.push_back(vd::test::ReadBytes(font.path));
    const auto face = PdfFtFace::FromMemory(firstBytes.back());
    ASSERT_NE(face, nullptr) << font.path;
    EXPECT_EQ(face->FamilyName(), PdfFontFamilyName(font.baseFont));
    const vd::test::ToolRun ttx = vd::test::RunTool({"ttx", "-q", "-o", font.path.string() + ".ttx", font.path.string()});
    EXPECT_EQ(ttx.exit_code, 0) << ttx.err;
    fs::remove(font.path.string() + ".ttx");
  }
  // A second call finds the first file and keeps every file as it was.
  EXPECT_EQ(PdfFontSaveEmbedded(&pages_[1], doc_->file.get(), folder.string(), "page"), kPdfFontSaveExists);
  for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(vd::test::ReadBytes(saved[i].path), firstBytes[i]);
  // A later number taken: the files this call wrote before it are removed.
  vd::test::WriteFile(folder / "other-2.ttf", "mine");
  EXPECT_EQ(PdfFontSaveEmbedded(&pages_[0], doc_->file.get(), folder.string(), "other"), kPdfFontSaveExists);
  EXPECT_FALSE(fs::exists(folder / "other-1.ttf"));
  EXPECT_EQ(vd::test::ReadFile(folder / "other-2.ttf"), "mine");
  // Bad arguments touch nothing.
  EXPECT_EQ(PdfFontSaveEmbedded(&pages_[0], doc_->file.get(), folder.string(), ""), kPdfFontSaveNoPrefix);
  EXPECT_EQ(PdfFontSaveEmbedded(&pages_[0], doc_->file.get(), "", "x"), kPdfFontSaveNoFolder);
  EXPECT_EQ(PdfFontSaveEmbedded(nullptr, doc_->file.get(), folder.string(), "x"), kPdfFontSaveNoPage);
  EXPECT_EQ(PdfFontSaveEmbedded(&pages_[0], doc_->file.get(), (folder / "missing").string(), "x"),
            kPdfFontSaveCannotCreate);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file();
  EXPECT_EQ(files, saved.size() + 1);  // no temporary file left behind
}

// A disk that fills up while a font is written: the call reports the
// write error and leaves neither the font file nor its temporary file.
TEST_F(CairoFonts, AFailedWriteLeavesNoFile) {
  const fs::path folder = vd::test::FreshFolder("full-disk");
  const int result = vd::test::RunWithFileSizeLimit(1000, [&] {
    return PdfFontSaveEmbedded(&pages_[0], doc_->file.get(), folder.string(), "page");
  });
  EXPECT_NE(result, vd::test::kStepGaveNoResult);
  EXPECT_LT(result, 0);
  EXPECT_NE(result, kPdfFontSaveExists);
  EXPECT_TRUE(fs::is_empty(folder));
}

// A TrueType font whose program is not a font: the registry reports it on
// activation and the save leaves no file for it.
TEST(DamagedEmbeddedFont, IsReportedAndLeavesNoFile) {
  const std::string content = "BT /F1 12 Tf 10 10 Td (x) Tj ET";
  const fs::path path = vd::test::TestPath("damaged-font.pdf");
  WriteAll(path, vd::test::MakePdfFile({
                     "<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R"
                     " /Resources << /Font << /F1 5 0 R >> >> >>",
                     vd::test::PdfStream("", content),
                     "<< /Type /Font /Subtype /TrueType /BaseFont /Broken /FirstChar 120 /LastChar 120 /Widths [500]"
                     " /FontDescriptor 6 0 R >>",
                     "<< /Type /FontDescriptor /FontName /Broken /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0"
                     " /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>",
                     vd::test::PdfStream("", "\x00\x01\x00\x00\x00\x05 not a font at all"),
                 }));
  PdfDocumentOwner doc;
  ASSERT_EQ(Open(path, "", doc.get()), 0);
  PdfResInstallReaders(doc.get());
  PdfResourceStore store;
  PdfPageContent page;
  ASSERT_EQ(PdfPageLoad(doc.get(), 0, false, true, &store, &page), 0);
  PdfFontRegistry registry;
  std::vector<int32_t> indexes;
  ASSERT_EQ(registry.PreparePage(FontTable(page), doc->file.get(), &indexes), 0);
  ASSERT_EQ(indexes.size(), 1u);
  ASSERT_GE(indexes[0], 0);
  EXPECT_NE(registry.Activate(indexes[0], false), 0);
  EXPECT_EQ(registry.Face(indexes[0]), nullptr);
  const fs::path folder = vd::test::FreshFolder("damaged-out");
  std::vector<PdfFontSaved> saved;
  EXPECT_EQ(PdfFontSaveEmbedded(&page, doc->file.get(), folder.string(), "f", &saved), kPdfFontSaveCannotCreate);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].status, kPdfTrueTypeDamaged);
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace folvex
