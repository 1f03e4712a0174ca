// Pages written to files through the writer plug-in and read back through the
// kit's file reader; PDF pages through a PDF layer; damaged and missing files.
#include "vorta3/services/pagefiles/page_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <csignal>
#include <sstream>

#include "imagingkit/pixif.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "testing/killed_child.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"
#include "vorta3/services/pagefiles/filter_modules.h"
#include "vorta3/services/pagefiles/pagefiles_test_support.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/pdf_page_access.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3::pagefiles {
namespace {

using testing::MakePage;
using testing::MaxDifference;
using testing::Normal;
using testing::Pattern;
using testing::Read;

struct PageOwner {
  PIXM_PAGE page = nullptr;
  ~PageOwner() {
    if (page) PixmPageFree(page);
  }
};

int TiffPages(const std::filesystem::path& p) {
  TIFF* t = TIFFOpen(p.c_str(), "r");
  if (!t) return -1;
  int n = 0;
  do ++n;
  while (TIFFReadDirectory(t));
  TIFFClose(t);
  return n;
}

class PageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    dir_ = vd::test::TestFolder();
  }
  void TearDown() override {
    SetPdfPageImageReader(nullptr);
    SetPdfPageAccess(nullptr);
    PixdfltDone();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST(FileTypeFromExtension, Table) {
  const std::pair<const char*, int32_t> cases[] = {
      {"tif", kFileTypeTiff}, {"TIF", kFileTypeTiff}, {"jpg", kFileTypeJpeg}, {"JpG", kFileTypeJpeg},
      {"bmp", kFileTypeBmp},  {"BMP", kFileTypeBmp},  {"pdf", kFileTypePdf},  {"PdF", kFileTypePdf},
      {"xpdf", kFileTypePdf}, {"png", kFileTypeTiff}, {"", kFileTypeTiff},    {"tiff", kFileTypeTiff},
      {"jpeg", kFileTypeTiff}};
  for (const auto& [ext, type] : cases) EXPECT_EQ(GetFileTypeFromExt(ext), type) << ext;
}

// Every depth to every image type and back through the kit's reader: the
// same pixels (JPEG within a small tolerance); 1-bit pages to JPEG become grey.
TEST_F(PageFiles, RoundTripThroughEachFileType) {
  struct Case {
    const char* ext;
    int32_t samples, bits, photometric;
    int tolerance;
    int32_t read_bits;
  };
  const Case cases[] = {
      {"tif", 1, 1, 0, 0, 1},  {"tif", 1, 1, 1, 0, 1},  {"tif", 1, 8, 1, 0, 8},  {"tif", 3, 8, 2, 0, 8},
      {"tif", 3, 8, 120, 0, 8}, {"bmp", 1, 1, 0, 0, 1},  {"bmp", 1, 8, 1, 0, 8},  {"bmp", 3, 8, 2, 0, 8},
      {"jpg", 1, 8, 1, 12, 8}, {"jpg", 3, 8, 2, 24, 8}, {"jpg", 1, 1, 0, 12, 8},
  };
  vd::platform::WriteProfileInt("General", "JPEG_Value", 95);
  // TIFF files of grey and colour pages as the user chose them uncompressed
  // (the JPEG choices are the saved-file tests').
  vd::platform::WriteProfileInt("General", "TIFFCOMP_G", 1);
  vd::platform::WriteProfileInt("General", "TIFFCOMP_C", 1);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ext << " " << c.samples << "x" << c.bits << " photometric "
                                      << c.photometric);
    const Raster raster = Pattern(67, 23, c.samples, c.bits, c.photometric);
    PageOwner page{MakePage(raster)}, back;
    const std::string file = Path("page" + std::to_string(n++) + "." + c.ext);
    ASSERT_GE(SetPixmPagetoFile(file, "", page.page, 0, 0), 0);
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_EQ(GetPixmPagefromFile(file, back.page), 0);
    const Raster read = Read(back.page);
    EXPECT_EQ(read.bits, c.read_bits);
    Raster expected = Normal(raster);
    if (c.read_bits == 8 && c.bits == 1) expected = ToGrey8(Normal(raster));
    EXPECT_LE(MaxDifference(read, expected), c.tolerance);
    if (std::string(c.ext) == "tif" && c.bits == 1) {
      TIFF* t = TIFFOpen(file.c_str(), "r");
      ASSERT_NE(t, nullptr);
      uint16_t compression = 0;
      TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
      EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
      TIFFClose(t);
    }
  }
}

// "(n)" picks page n of a multi-page file; no suffix is page 1. Removing the
// last page leaves the others; a one-page file goes.
TEST_F(PageFiles, PagesOfMultiPageTiff) {
  vd::platform::WriteProfileInt("General", "TIFFCOMP_G", 1);  // uncompressed grey pages
  std::vector<Raster> rasters;
  std::vector<std::string> tiffcp = {"tiffcp"};
  for (int i = 0; i < 3; ++i) {
    rasters.push_back(Pattern(40 + i, 30, 1, 8, 1));
    PageOwner page{MakePage(rasters.back())};
    const std::string file = Path("single" + std::to_string(i) + ".tif");
    ASSERT_GE(SetPixmPagetoFile(file, "", page.page, 0, 0), 0);
    tiffcp.push_back(file);
  }
  const std::string multi = Path("three.tif");
  tiffcp.push_back(multi);
  const vd::test::ToolRun joined = vd::test::RunTool(tiffcp);
  ASSERT_TRUE(joined.ok()) << joined.err;
  for (const auto& [reference, index] : {std::pair{multi + "(3)", 2}, std::pair{multi, 0}, std::pair{multi + "(2)", 1}}) {
    PageOwner back;
    ASSERT_EQ(GetPixmPagefromFile(reference, back.page), 0) << reference;
    EXPECT_EQ(MaxDifference(Read(back.page), rasters[static_cast<std::size_t>(index)]), 0) << reference;
  }
  PageOwner none;
  EXPECT_LT(GetPixmPagefromFile(multi + "(4)", none.page), 0);
  EXPECT_EQ(none.page, nullptr);

  EXPECT_EQ(DeleteLastPage(multi), 0);
  EXPECT_EQ(TiffPages(multi), 2);
  EXPECT_EQ(DeleteTiffPage(multi, 1), PIX_OK);
  EXPECT_EQ(TiffPages(multi), 1);
  PageOwner left;
  ASSERT_EQ(GetPixmPagefromFile(multi, left.page), 0);
  EXPECT_EQ(MaxDifference(Read(left.page), rasters[1]), 0);
  EXPECT_EQ(DeleteLastPage(multi), 0);
  EXPECT_FALSE(std::filesystem::exists(multi));
  EXPECT_LT(DeleteTiffPage(Path("missing.tif"), 1), 0);
}

// Files the reader cannot take give a status and no page.
TEST_F(PageFiles, DamagedAndMissingFilesGiveNoPage) {
  const Raster raster = Pattern(50, 20, 1, 8, 1);
  PageOwner page{MakePage(raster)};
  const std::string good = Path("good.tif");
  ASSERT_GE(SetPixmPagetoFile(good, "", page.page, 0, 0), 0);
  const std::string bytes = vd::test::ReadFile(good);
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"empty.tif", ""},
      {"cut.tif", bytes.substr(0, bytes.size() / 2)},
      {"header.tif", bytes.substr(0, 8)},
      {"text.tif", "not an image at all\n"},
      {"text.bmp", "BM but nothing after"},
      {"text.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + "garbage"},
  };
  for (const Case& c : cases) {
    const std::string file = Path(c.name);
    vd::test::WriteFile(file, c.content);
    PageOwner back;
    EXPECT_LT(GetPixmPagefromFile(file, back.page), 0) << c.name;
    EXPECT_EQ(back.page, nullptr) << c.name;
    EXPECT_EQ(vd::test::ReadFile(file), c.content) << c.name << " left as it was";
  }
  PageOwner back;
  EXPECT_LT(GetPixmPagefromFile(Path("missing.tif"), back.page), 0);
  EXPECT_LT(GetPixmPagefromFile(std::string(300, 'a') + ".tif", back.page), 0);
  EXPECT_EQ(back.page, nullptr);
}

// A page that cannot be written leaves an existing file of that name whole.
TEST_F(PageFiles, FailedWriteLosesNothing) {
  const std::string target = Path("keep.tif");
  vd::test::WriteFile(target, "precious bytes");
  PIXM_PAGE unfinished = nullptr;
  ASSERT_EQ(PixmPageNew(&unfinished), PIX_OK);
  EXPECT_LT(SetPixmPagetoFile(target, "", unfinished, 0, 0), 0);
  PixmPageFree(unfinished);
  EXPECT_EQ(vd::test::ReadFile(target), "precious bytes");

  PageOwner page{MakePage(Pattern(10, 10, 1, 8, 1))};
  EXPECT_LT(SetPixmPagetoFile(Path("no/such/folder/x.tif"), "", page.page, 0, 0), 0);
  EXPECT_EQ(SetPixmPagetoFile(Path(std::string(300, 'n') + ".tif"), "", page.page, 0, 0), PIX_ERR_PARAM);
}

// PDF pages come from the PDF layer; a page it cannot give, or gives with
// sizes that do not add up, is -1.
class FakePdf : public IPdfPageImageReader, public IPdfPageAccess {
 public:
  bool GetPageImage(const std::string& file, int page, PdfPageImage& image) override {
    asked.emplace_back(file, page);
    if (!give) return false;
    image = next;
    return true;
  }
  int GetPageCount(const std::string&) override { return 1; }
  bool InsertPages(const std::string&, int, const std::string&, int, int) override { return edits_work; }
  bool ReplacePages(const std::string&, int, const std::string&, int, int) override { return edits_work; }
  bool give = true;
  bool edits_work = true;
  PdfPageImage next;
  std::vector<std::pair<std::string, int>> asked;
};

TEST_F(PageFiles, PdfPagesThroughThePdfLayer) {
  FakePdf pdf;
  SetPdfPageImageReader(&pdf);
  const Raster grey = Pattern(30, 12, 1, 8, 1);
  pdf.next = {30, 12, 1, 8, 300, grey.bytes};
  PageOwner page;
  ASSERT_EQ(GetPixmPagefromFile("/docs/a.PDF(4)", page.page), 0);
  EXPECT_EQ(pdf.asked.back(), (std::pair<std::string, int>{"/docs/a.PDF", 4}));
  EXPECT_EQ(MaxDifference(Read(page.page), grey), 0);
  intptr_t res = 0;
  PixmPageGet(page.page, TAG_XRESOLUTION, &res);
  EXPECT_EQ(res, PixmPackRational(300, 1));

  const std::pair<const char*, PdfPageImage> bad[] = {
      {"short pixels", {30, 12, 1, 8, 300, std::vector<uint8_t>(100)}},
      {"no width", {0, 12, 1, 8, 300, {}}},
      {"two samples", {30, 12, 2, 8, 300, std::vector<uint8_t>(720)}},
      {"negative length", {30, -12, 1, 8, 300, {}}},
  };
  for (const auto& [what, image] : bad) {
    pdf.next = image;
    PageOwner none;
    EXPECT_EQ(GetPixmPagefromFile("/docs/a.pdf", none.page), -1) << what;
    EXPECT_EQ(none.page, nullptr) << what;
  }
  pdf.give = false;
  PageOwner none;
  EXPECT_EQ(GetPixmPagefromFile("/docs/a.pdf", none.page), -1);
  SetPdfPageImageReader(nullptr);
  EXPECT_EQ(GetPixmPagefromFile("/docs/a.pdf", none.page), -1);
}

// Without the PDF writer plug-in a PDF cannot be written: -1, no file, and no
// temporary PDF left behind by an insert.
// The test runs in a second name of this program in a folder of its own,
// where the kit finds no plug-in.
TEST_F(PageFiles, PdfWriteWithoutTheWriterPlugin) {
  constexpr const char* kAlone = "VD_TEST_WITHOUT_PLUGINS";
  if (std::getenv(kAlone) == nullptr) {
    const std::filesystem::path self = vd::platform::ProgramPath();
    const std::filesystem::path alone = dir_ / "alone";
    std::filesystem::create_directories(alone);
    // The program and the kit library it needs; a link where the file
    // system allows one, else a copy.
    for (const auto& name : {self.filename(), std::filesystem::path("libpixkit.so")}) {
      std::error_code ec;
      std::filesystem::create_hard_link(self.parent_path() / name, alone / name, ec);
      if (ec) std::filesystem::copy_file(self.parent_path() / name, alone / name);
    }
    ::setenv(kAlone, "1", 1);
    const auto run = vd::test::RunTool({(alone / self.filename()).string(),
                                        "--gtest_filter=PageFiles.PdfWriteWithoutTheWriterPlugin"});
    ::unsetenv(kAlone);
    std::filesystem::remove_all(alone);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
    return;
  }
  ASSERT_NE(LoadLumbraModule(), PIX_OK) << "a plug-in was found beside the second name";
  FakePdf pdf;
  SetPdfPageAccess(&pdf);
  PageOwner page{MakePage(Pattern(10, 10, 1, 8, 1))};
  const std::string file = Path("new.pdf");
  EXPECT_EQ(SetPixmPagetoFile(file, "", page.page, 0, 0), -1);
  EXPECT_FALSE(std::filesystem::exists(file));
  const auto before = std::distance(std::filesystem::directory_iterator(dir_), {});
  EXPECT_EQ(SetPixmPagetoFile(Path("target.pdf"), "", page.page, 5, 2), -1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), before);
  EXPECT_EQ(LumbraDrvLoad(), kErrFilterModuleMissing);
}

// A single-page PDF through the PDF writer plug-in: one page, whose image,
// taken out again with the PDF tools, has the page's pixels.
TEST_F(PageFiles, SinglePagePdfRoundTrip) {
  ASSERT_EQ(LoadLumbraModule(), PIX_OK) << "the PDF writer plug-in is built with the program";
  struct Case {
    int32_t samples, bits, photometric;
    int tolerance;
  };
  const Case cases[] = {{1, 1, 0, 0}, {1, 8, 1, 16}, {3, 8, 2, 32}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples * c.bits);
    const Raster raster = Pattern(96, 40, c.samples, c.bits, c.photometric);
    PageOwner page{MakePage(raster)};
    const std::string pdf = Path("one" + std::to_string(n) + ".pdf");
    ASSERT_EQ(SetPixmPagetoFile(pdf, "", page.page, 0, 0), 0);
    std::istringstream info(vd::test::RunTool({"pdfinfo", pdf}).out);
    std::string line;
    int pages = -1;
    while (std::getline(info, line))
      if (line.rfind("Pages:", 0) == 0) pages = std::atoi(line.c_str() + 6);
    EXPECT_EQ(pages, 1);
    const std::string prefix = Path("img" + std::to_string(n++));
    ASSERT_TRUE(vd::test::RunTool({"pdfimages", "-tiff", pdf, prefix}).ok());
    PageOwner back;
    ASSERT_EQ(GetPixmPagefromFile(prefix + "-000.tif", back.page), 0);
    EXPECT_LE(MaxDifference(Read(back.page), Normal(raster)), c.tolerance);
  }
}

// A PDF that never reaches the disk is not reported as written: a name that
// is a folder, or a file-size limit hit while the page is written (in a
// child, with the file-size signal at its default: the writer's load must
// make the write fail instead). Neither leaves a file behind.
TEST_F(PageFiles, PdfThatCannotBeWrittenIsAFailure) {
  ASSERT_EQ(LoadLumbraModule(), PIX_OK) << "the PDF writer plug-in is built with the program";
  PageOwner page{MakePage(Pattern(600, 400, 3, 8, 2))};
  const std::filesystem::path folder = Path("page.pdf");
  std::filesystem::create_directory(folder);
  EXPECT_LT(SetPixmPagetoFile(folder.string(), "", page.page, 0, 0), 0);
  EXPECT_LT(SavePixmPageToPdfFile(folder.string(), "", page.page), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  const std::string full = Path("full.pdf");
  const vd::test::ChildEnd end = vd::test::RunInChild([&] {
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{20'000, 20'000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    return SetPixmPagetoFile(full, "", page.page, 0, 0) < 0 ? 0 : 1;
  });
  EXPECT_EQ(end.signal, 0) << "killed by that signal";
  EXPECT_EQ(end.exit_code, 0) << "1: reported written";
  EXPECT_FALSE(std::filesystem::exists(full));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << "only the folder";
}

// A page put into an existing PDF goes through the PDF layer; when the layer
// cannot put it there the save fails (-8001) instead of reporting a page that
// is not in the file. No temporary PDF stays behind either way.
TEST_F(PageFiles, PdfInsertAndReplaceReportTheEdit) {
  ASSERT_EQ(LoadLumbraModule(), PIX_OK) << "the PDF writer plug-in is built with the program";
  FakePdf pdf;
  SetPdfPageAccess(&pdf);
  PageOwner page{MakePage(Pattern(20, 20, 1, 1, 0))};
  const std::string target = Path("target.pdf");
  vd::test::WriteFile(target, "%PDF-1.4 stand-in");
  const auto files = [&] { return std::distance(std::filesystem::directory_iterator(dir_), {}); };
  const auto before = files();
  for (int mode : {1, 2, 3}) {
    pdf.edits_work = true;
    EXPECT_EQ(SetPixmPagetoFile(target, "", page.page, 5, mode), 0) << mode;
    pdf.edits_work = false;
    EXPECT_EQ(SetPixmPagetoFile(target, "", page.page, 5, mode), kErrPdfEdit) << mode;
    EXPECT_EQ(files(), before) << mode;
  }
  EXPECT_EQ(vd::test::ReadFile(target), "%PDF-1.4 stand-in");
  SetPdfPageAccess(nullptr);
  EXPECT_EQ(SetPixmPagetoFile(target, "", page.page, 1, 1), kErrPdfEdit) << "no PDF layer, no edit";
}

TEST_F(PageFiles, WriterModuleLoadsByEntry) {
  ASSERT_EQ(ZelFPackDrvLoad(), PIX_OK);
  EXPECT_TRUE(ZelFPackModuleLoadedFlag());
  EXPECT_EQ(GetZelFPackTag1798(), 0);
  EXPECT_EQ(ZelFPackDrvUnload(), PIX_OK);
  EXPECT_LT(GetZelFPackTag1798(), 0) << "a status that cannot be read is no success";
  EXPECT_EQ(ZelFPackDrvUnload(), 0) << "nothing left to unload";
  UnloadZelFPackModule();
  EXPECT_FALSE(ZelFPackModuleLoadedFlag());
}

}  // namespace
}  // namespace vorta3::pagefiles
