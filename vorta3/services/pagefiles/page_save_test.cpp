// The save step of the page-source pipelines: the page source bound to a kit
// page, the file writer in the output pipe, and what a page-save record says.
#include "vorta3/services/pagefiles/page_save.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "testing/test_folder.h"
#include "vorta3/services/pagefiles/filter_modules.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pagefiles/page_source.h"
#include "vorta3/services/pagefiles/pagefiles_test_support.h"
#include "vorta3/services/pages/safe_file_replace.h"
#include "vorta3/services/scanner/driver_tags.h"
#include "vorta3/services/scanner/scan_settings.h"

namespace vorta3::pagefiles {
namespace {

using vorta3::services::OutputPipeHandle;
using vorta3::services::PageSourceHandle;

class PageSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    dir_ = vd::test::TestFolder();
    raster_ = testing::Pattern(45, 17, 1, 8, 1);
    page_ = testing::MakePage(raster_);
    ASSERT_EQ(LoadPageSource(PageSourceHandle(), page_), PIX_OK);
    ASSERT_EQ(ZelFPackDrvLoad(), PIX_OK);
    ASSERT_EQ(PixDrvAppend(&PageSourceHandle(), &OutputPipeHandle()), PIX_OK);
  }
  void TearDown() override {
    g_SafeFileReplace1.Reset();
    PixDrvSend(&PageSourceHandle(), PIXMSG_DRVLINK, 0, 0);
    PixDrvUnload(&PageSourceHandle());
    PageSourceHandle() = PixDrvHandle{};
    ZelFPackDrvUnload();
    UnloadZelFPackModule();
    if (page_) PixmPageFree(page_);
    PixdfltDone();
  }
  PageSaveRecord Record(const std::string& name, int type) const {
    PageSaveRecord r;
    std::snprintf(r.szFileName, sizeof r.szFileName, "%s", name.c_str());
    r.nFileType = type;
    r.nBitsPerSample = 8;
    r.nSamplesPerPixel = 1;
    r.nPhotometric = 1;
    r.nCompression = 1;
    r.nOrientation = 1;
    r.nJpegQuality = 90;
    return r;
  }
  void ExpectPage(const std::string& file) {
    PIXM_PAGE back = nullptr;
    ASSERT_EQ(GetPixmPagefromFile(file, back), 0) << file;
    EXPECT_EQ(testing::MaxDifference(testing::Read(back), raster_), 0);
    PixmPageFree(back);
  }
  std::filesystem::path dir_;
  Raster raster_;
  PIXM_PAGE page_ = nullptr;
};

// The name and type go to the output pipe, or to the page source, which hands
// them on to the writer; either way the writer writes the page there.
TEST_F(PageSave, RecordNamesTheFileOnEitherDriver) {
  const std::string a = (dir_ / "a.tif").string();
  ASSERT_GE(FromPixmToFile2(Record(a, kFileTypeTiff), 0), 0);
  ExpectPage(a);
  EXPECT_EQ(GetZelFPackTag1798(), 0);

  // The writer keeps its file open for further pages until told to close it.
  ASSERT_GE(PixDrvSend(&OutputPipeHandle(), PIXMSG_DRVCLOSE, 0, 0), 0);
  ASSERT_EQ(PixDrvInitialize(&PageSourceHandle(), nullptr, page_), PIX_OK);
  const std::string b = (dir_ / "b.bmp").string();
  ASSERT_GE(SavePageThroughZelFPack2(Record(b, kFileTypeBmp), 0), 0);
  ExpectPage(b);
}

// While a safe replacement runs, pages go to its temporary file.
TEST_F(PageSave, ActiveReplacementTakesThePage) {
  const std::string target = (dir_ / "target.tif").string();
  const std::string temp = (dir_ / "target.tmp").string();
  std::ofstream(target) << "old";
  std::ofstream(temp).flush();
  ASSERT_EQ(g_SafeFileReplace1.Begin(target, temp), 1);
  ASSERT_GE(FromPixmToFile2(Record(target, kFileTypeTiff), 0), 0);
  std::ifstream in(target);
  std::string old;
  in >> old;
  EXPECT_EQ(old, "old") << "the target stays as it was until the replacement ends";
  ExpectPage(temp);
}

// A record whose name fills the whole field is refused, not cut to another name.
TEST_F(PageSave, NameWithoutRoomForItsEndIsRefused) {
  PageSaveRecord r = Record("", kFileTypeTiff);
  std::memset(r.szFileName, 'x', sizeof r.szFileName);
  EXPECT_EQ(FromPixmToFile2(r, 0), PIX_ERR_PARAM);
  EXPECT_EQ(SetOutputFileName(OutputPipeHandle(), std::string(260, 'y').c_str(), 1), PIX_ERR_PARAM);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

}  // namespace
}  // namespace vorta3::pagefiles
