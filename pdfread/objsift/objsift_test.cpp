/*
 * Drives the exports inside the test process against small PDF files built in memory and written
 * to the test folder. A case builds pages and layers, opens the bytes through SetQEF_DataFile,
 * counts the revisions with Get_QEF_FileInfo, then queries pages, images, text or streams and
 * compares results and error codes. The count has to come before the queries because page numbers
 * are checked against the stored count. The exports share one file per process, so it must be
 * cleared before another can be opened, both between cases and inside loops.
 */
#include "pdfread/objsift/objsift.h"

#include <sys/mman.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdfread/objsift/qef_test_files.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace {

namespace qt = vd::objsift::test;

// Each case starts with no file set; the page count outlives files, so
// every case sets it itself.
class ObjsiftTest : public ::testing::Test {
 protected:
  // A file left set would make the next case's SetQEF_DataFile answer 0 while it kept the old
  // file.
  void TearDown() override { ClearQEF_File(); }

  std::string Write(const std::string& name, const std::string& bytes) {
    auto path = vd::test::TestPath(name);
    vd::test::WriteFile(path, bytes);
    return path.string();
  }
  // The name is the same each time, so a case that opens twice must call ClearQEF_File in between.
  // The check is an EXPECT because ASSERT macros cannot be used in a function that returns a
  // value.
  std::string Open(const std::string& bytes) {
    auto path = Write("file.pdf", bytes);
    EXPECT_EQ(SetQEF_DataFile(path.c_str()), 0) << Get_ErrCode();
    return path;
  }
};

// The width serves as a mark that shows which revision a page was read from.
qt::Page PageOfWidth(const std::string& width) {
  qt::Page page;
  page.media_box = "0 0 " + width + " 800";
  return page;
}

TEST_F(ObjsiftTest, PagesAreRevisionsOldestFirst) {
  Open(qt::MakeFile({PageOfWidth("100"), PageOfWidth("200"), PageOfWidth("300")}));
  EXPECT_EQ(Get_QEF_FileInfo(), 3);
  for (int page = 1; page <= 3; ++page) {
    QefPageInfo info{};
    ASSERT_EQ(Get_QEF_PageInfo(page, &info), 1) << page;
    // Page 2 is 200 points wide, which is 20000 centipoints; a reversed page order would give page
    // 1 the value 30000.
    EXPECT_EQ(info.width_centipoints, page * 10000);
    EXPECT_EQ(info.height_centipoints, 80000);
    EXPECT_DOUBLE_EQ(info.width_points, page * 100.0);
    EXPECT_EQ(info.image_count, 1);
  }
  QefPageInfo info{};
  // Pages 4 and 0 lie just outside the range 1 to 3 on either side.
  EXPECT_EQ(Get_QEF_PageInfo(4, &info), 0);
  EXPECT_EQ(Get_ErrCode(), kQefErrNotPage);
  EXPECT_EQ(Get_QEF_PageInfo(0, &info), 0);
  EXPECT_EQ(Get_ErrCode(), kQefErrNotPage);
}

// A file of many revisions, read page by page from the oldest: each page
// is found in its own revision, as many as qpdf counts in the file.
TEST_F(ObjsiftTest, EveryPageOfALongChainOfRevisionsIsFoundInItsOwn) {
  constexpr int kPages = 1500;
  std::vector<qt::Page> pages;
  for (int page = 1; page <= kPages; ++page) pages.push_back(PageOfWidth(std::to_string(page)));
  const std::string path = Open(qt::MakeFile(pages));
  // The outside check runs only where qpdf is installed; the count below is tested either way.
  if (vd::test::HaveTool("qpdf")) {
    const vd::test::ToolRun counted = vd::test::RunTool({"qpdf", "--show-npages", path});
    EXPECT_EQ(counted.out, std::to_string(kPages) + "\n");
  }
  ASSERT_EQ(Get_QEF_FileInfo(), kPages);
  for (int page = 1; page <= kPages; ++page) {
    QefPageInfo info{};
    ASSERT_EQ(Get_QEF_PageInfo(page, &info), 1) << page;
    // Page n is n points wide, so reading a neighbouring revision would be off by 100 centipoints.
    EXPECT_EQ(info.width_centipoints, page * 100) << page;
    QefImageInfo image{};
    ASSERT_EQ(Get_QEF_ImageInfo(page, 1, &image), 1) << page;
    EXPECT_EQ(image.width, 8) << page;
  }
}

TEST_F(ObjsiftTest, OnlyTheSuitesFilesAreAccepted) {
  // The result is what SetQEF_DataFile should return: 0 for an accepted file, 1 for a refused one.
  struct Case { const char* what; qt::Options options; int result; };
  const Case cases[] = {
      {"creator names the maker", {"Diruro Vortadesk", "Other Producer", ""}, 0},
      {"producer names the engine", {"Someone", "Dozor Ezedirivuvor Page Engine", ""}, 0},
      {"neither", {"Someone", "Other Producer", ""}, 1},
      {"the maker anywhere after /Creator", {"Someone", "Other", "/Keywords (Diruro)\n"}, 0},
  };
  for (const auto& c : cases) {
    auto path = Write("accept.pdf", qt::MakeFile({qt::Page{}}, c.options));
    EXPECT_EQ(SetQEF_DataFile(path.c_str()), c.result) << c.what;
    if (c.result) {
      EXPECT_EQ(Get_ErrCode(), kQefErrFileNotFound) << c.what;
      EXPECT_EQ(GetQEF_DataFile(), nullptr) << c.what;
    }
    // Without this, an accepted file would stay set and the next row would get 0 whatever its
    // bytes were.
    ClearQEF_File();
  }
  EXPECT_EQ(SetQEF_DataFile(vd::test::TestPath("missing.pdf").c_str()), 1);
  EXPECT_EQ(Get_ErrCode(), kQefErrFileNotFound);
  // An empty file is refused by its size, before anything is mapped or searched.
  EXPECT_EQ(SetQEF_DataFile(Write("empty.pdf", "").c_str()), 1);
}

TEST_F(ObjsiftTest, ASecondFileWaitsForTheFirstToBeCleared) {
  auto first = Open(qt::MakeFile({PageOfWidth("100")}));
  auto second = Write("second.pdf", qt::MakeFile({PageOfWidth("200"), PageOfWidth("200")}));
  // The call succeeds without opening the second file, so the path and the count of 1 below are
  // still those of the first.
  EXPECT_EQ(SetQEF_DataFile(second.c_str()), 0);
  EXPECT_EQ(std::string(GetQEF_DataFile()), first);
  EXPECT_EQ(Get_QEF_FileInfo(), 1);
  // The page count outlives the file until the next count.
  ClearQEF_File();
  ASSERT_EQ(SetQEF_DataFile(second.c_str()), 0);
  QefPageInfo info{};
  // The second file has two pages, but the stored count is still the first file's 1, so page 2 is
  // refused until the recount.
  EXPECT_EQ(Get_QEF_PageInfo(2, &info), 0);
  EXPECT_EQ(Get_ErrCode(), kQefErrNotPage);
  EXPECT_EQ(Get_QEF_FileInfo(), 2);
  EXPECT_EQ(Get_QEF_PageInfo(2, &info), 1);
  EXPECT_EQ(info.width_centipoints, 20000);
}

TEST_F(ObjsiftTest, WithoutAFileEveryQueryFails) {
  EXPECT_EQ(Get_QEF_FileInfo(), -1);
  EXPECT_EQ(Get_ErrCode(), kQefErrFileNotFound);
  QefImageInfo image{};
  EXPECT_EQ(Get_QEF_ImageInfo(1, 1, &image), 0);
  EXPECT_EQ(Get_ErrCode(), kQefErrNotFound);
  // The starting value 7 makes the zeros below prove that a failing call writes both outputs.
  int country = 7, code_page = 7;
  EXPECT_EQ(Get_QEF_CountryCode_CodePage(0, &country, &code_page), 0);
  EXPECT_EQ(country, 0);
  EXPECT_EQ(code_page, 0);
}

TEST_F(ObjsiftTest, ImageInfoReadsTheObjectAndItsPlacement) {
  qt::Page page;
  qt::Layer jpeg;
  jpeg.name = "/Im1";
  jpeg.filter = "DCTDecode";
  jpeg.bits = 8;
  jpeg.rgb = true;
  jpeg.width = 2480;
  jpeg.height = 3508;
  jpeg.a = 595.2;
  jpeg.d = 841.9;
  jpeg.e = 1.5;
  jpeg.f = 2.25;
  jpeg.colour = "1 0.5 0";
  qt::Layer ink;  // bilevel, no /Name: called after its index in the section
  ink.name = "";
  ink.width = 1240;
  ink.height = 1754;
  ink.a = 595.2;
  ink.d = 841.9;
  ink.colour = "0 0 1";
  page.layers = {jpeg, ink};
  Open(qt::MakeFile({page}));
  ASSERT_EQ(Get_QEF_FileInfo(), 1);

  QefImageInfo info{};
  ASSERT_EQ(Get_QEF_ImageInfo(1, 1, &info), 1) << Get_ErrCode();
  EXPECT_EQ(info.filter, kQefFilterDct);
  EXPECT_EQ(info.bits_per_pixel, 24);
  EXPECT_EQ(info.width, 2480);
  EXPECT_EQ(info.height, 3508);
  EXPECT_EQ(info.display_width, 59520);
  EXPECT_EQ(info.display_height, 84190);
  EXPECT_EQ(info.left, 150);
  EXPECT_EQ(info.bottom, 225);
  // The divisions are whole-number ones, as in the reader: 59520 / 72 is 826, and 248000 / 826
  // gives 300 dots per inch.
  EXPECT_EQ(info.x_resolution, 2480 * 100 / (59520 / 72));
  EXPECT_EQ(info.y_resolution, 3508 * 100 / (84190 / 72));
  EXPECT_STREQ(info.name, "/Im1");
  EXPECT_EQ(info.red, 255);
  // 0.5 becomes 500 thousandths, and 500 * 255 / 1000 is 127 after the fraction is cut.
  EXPECT_EQ(info.green, 127);
  EXPECT_EQ(info.blue, 0);
  EXPECT_DOUBLE_EQ(info.a, 595.2);

  ASSERT_EQ(Get_QEF_ImageInfo(1, 2, &info), 1) << Get_ErrCode();
  EXPECT_EQ(info.filter, kQefFilterCcitt);
  EXPECT_EQ(info.bits_per_pixel, 1);
  // The index counts from 0 within an xref subsection, so this image is the second entry of its
  // own.
  EXPECT_STREQ(info.name, "/Obj1");
  EXPECT_EQ(info.blue, 255);
  EXPECT_EQ(Get_QEF_ImageInfo(1, 3, &info), 0);
  EXPECT_EQ(Get_ErrCode(), kQefErrNotFound);
}

TEST_F(ObjsiftTest, ImageInfoEdgeCases) {
  struct Case { const char* what; qt::Layer layer; int result; std::int32_t error; };
  // The reader takes a filter only as a plain name after the key, so the opening bracket makes it
  // give up on the image.
  qt::Layer array_filter;
  array_filter.filter = "[ /CCITTFaxDecode ]";
  qt::Layer no_colour;
  no_colour.colour.reset();
  // A width of 0.5 points is 50 centipoints, and 50 / 72 is 0, which leaves nothing to divide by
  // for the resolution.
  qt::Layer tiny;
  tiny.a = 0.5;
  qt::Layer grey;
  grey.filter = "FlateDecode";
  grey.bits = 8;
  const Case cases[] = {
      {"a /Filter array leaves the image unfound", array_filter, 0, kQefErrNotFound},
      {"no rg line: placed in black", no_colour, 1, 0},
      {"a placement too small for a resolution", tiny, 0, kQefErrTooSmall},
      {"grey Flate", grey, 1, 0},
  };
  for (const auto& c : cases) {
    qt::Page page;
    page.layers = {c.layer};
    Open(qt::MakeFile({page}));
    ASSERT_EQ(Get_QEF_FileInfo(), 1) << c.what;
    QefImageInfo info{};
    EXPECT_EQ(Get_QEF_ImageInfo(1, 1, &info), c.result) << c.what;
    EXPECT_EQ(Get_ErrCode(), c.error) << c.what;
    if (c.result) {
      // A sum of zero means all three parts are black, as none can be negative.
      EXPECT_EQ(info.red + info.green + info.blue, 0) << c.what;
    }
    // The stream of an image that cannot be described is not found.
    QefStream stream{};
    const int streamed = Get_QEF_Stream(1, 1, &stream);
    EXPECT_EQ(streamed, c.result) << c.what;
    if (streamed == 1) {
      munmap(stream.data, static_cast<std::size_t>(stream.length));
    } else {
      // The stream call reports not found even for the tiny placement, where the image call gave
      // kQefErrTooSmall.
      EXPECT_EQ(Get_ErrCode(), kQefErrNotFound) << c.what;
    }
    ClearQEF_File();
  }
}

// "/Im1 Do" must not be found inside "/XIm1 Do", nor "/Im1" placed by
// another image's lines.
TEST_F(ObjsiftTest, NamesMatchWholeWords) {
  // Both images have the same kind of placement lines and differ only in width, so 20000 instead
  // of 30000 would mean that the first image's lines were taken.
  qt::Page page;
  qt::Layer first;
  first.name = "/XIm1";
  first.a = 200;
  qt::Layer second;
  second.name = "/Im1";
  second.a = 300;
  page.layers = {first, second};
  Open(qt::MakeFile({page}));
  ASSERT_EQ(Get_QEF_FileInfo(), 1);
  QefImageInfo info{};
  ASSERT_EQ(Get_QEF_ImageInfo(1, 2, &info), 1);
  EXPECT_EQ(info.display_width, 30000);
}

TEST_F(ObjsiftTest, StreamsAreCopiedForTheCaller) {
  qt::Page page;
  qt::Layer direct;
  direct.data = {1, 2, 3, 4, 5};
  qt::Layer indirect;
  indirect.name = "/Im2";
  indirect.data = {9, 8, 7};
  // The dictionary then refers to another object for the length, which takes the reader's second
  // way of finding it.
  indirect.indirect_length = true;
  page.layers = {direct, indirect};
  page.text = "page text";
  // The second page has no text, so the same file also serves the kQefErrNoText check at the end.
  Open(qt::MakeFile({page, qt::Page{}}));
  ASSERT_EQ(Get_QEF_FileInfo(), 2);
  struct Case { int image; std::vector<std::uint8_t> bytes; };
  for (const auto& c : {Case{1, {1, 2, 3, 4, 5}}, Case{2, {9, 8, 7}}}) {
    QefStream stream{};
    ASSERT_EQ(Get_QEF_Stream(1, c.image, &stream), 1) << Get_ErrCode();
    EXPECT_EQ(stream.filter, kQefFilterCcitt);
    EXPECT_EQ(std::vector<std::uint8_t>(stream.data, stream.data + stream.length), c.bytes);
    // The block is the caller's own mapping, and a result of 0 from munmap shows that the address
    // and length given out fit it.
    EXPECT_EQ(munmap(stream.data, stream.length), 0);
  }
  QefTextInfo text{};
  ASSERT_EQ(Get_QEF_TextInfo(1, &text), 1);
  EXPECT_GT(text.text_object, 0);
  QefStream stream{};
  ASSERT_EQ(Get_QEF_TextStream(1, &stream), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.data), stream.length), "page text");
  EXPECT_EQ(stream.filter, 0);
  munmap(stream.data, stream.length);
  EXPECT_EQ(Get_QEF_TextInfo(2, &text), 0);
  EXPECT_EQ(Get_ErrCode(), kQefErrNoText);
}

TEST_F(ObjsiftTest, CountryAndCodePageComeFromTheProducer) {
  qt::Options options;
  options.extra_info = "/CreationDate (D:20240101)\n";
  // The reader takes the pair from the producer line only if a creation date stands between the
  // maker's name and that line, hence the extra entry above.
  options.producer = "81, 932";
  // The producer line reads "/Producer (81, 932)".
  Open(qt::MakeFile({qt::Page{}}, options));
  int country = 0, code_page = 0;
  EXPECT_EQ(Get_QEF_CountryCode_CodePage(0, &country, &code_page), 1);
  EXPECT_EQ(country, 81);
  EXPECT_EQ(code_page, 932);
  ClearQEF_File();
  Open(qt::MakeFile({qt::Page{}}));  // no creation date: success with zeros
  EXPECT_EQ(Get_QEF_CountryCode_CodePage(0, &country, &code_page), 1);
  EXPECT_EQ(country, 0);
}

// Damaged and hostile files end in bounded time with the call's code.
TEST_F(ObjsiftTest, HostileFilesGiveTheirCodes) {
  const std::string good = qt::MakeFile({PageOfWidth("100"), PageOfWidth("200")});
  // The last match is replaced, so the damage falls on the newest revision. Its /Prev and
  // startxref stand after its xref section, so a replacement of another length does not move that
  // section.
  auto replace = [&](std::string text, const std::string& from, const std::string& to) {
    auto at = text.rfind(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // This is the oldest section, the one that the newest revision's /Prev names in the undamaged
  // file.
  auto first_xref = good.find("xref\n0 1");
  struct Case { const char* what; std::string bytes; int pages; std::int32_t error; };
  const Case cases[] = {
      {"a /Prev chain back to itself", replace(good, "/Prev " + std::to_string(first_xref),
                                               "/Prev " + std::to_string(good.rfind("xref\n0 1"))), 1, kQefErrNotPage},
      {"a negative /Prev", replace(good, "/Prev " + std::to_string(first_xref), "/Prev -5"), 1, kQefErrNotPage},
      {"a /Prev past the end", replace(good, "/Prev " + std::to_string(first_xref), "/Prev 99999999"), 1, kQefErrNotPage},
      // The newest revision is incomplete: the older one still counts.
      {"cut after startxref", good.substr(0, good.rfind("startxref") + 10), 1, 0},
      {"startxref past the end", replace(good, "startxref\n" + std::to_string(good.rfind("xref\n0 1")),
                                         "startxref\n2147483647"), 0, kQefErrNotPage},
  };
  for (const auto& c : cases) {
    Open(c.bytes);
    // A broken chain still returns the sections found before the break, here 1, together with an
    // error. A bad startxref gives 0 because the walk never reaches a section.
    EXPECT_EQ(Get_QEF_FileInfo(), c.pages) << c.what;
    EXPECT_EQ(Get_ErrCode(), c.error) << c.what;
    ClearQEF_File();
  }
}

TEST_F(ObjsiftTest, HostileObjectsGiveTheirCodes) {
  qt::Page huge_box;
  // The width comes to 4294967295 points, too large for the 32-bit centipoint field, yet the page
  // query must still succeed.
  huge_box.media_box = "-2147483648 -2147483648 2147483647 2147483647";
  qt::Page long_tokens;
  long_tokens.media_box = std::string(20000, '9') + " 0 1 1";
  // A name of 5001 characters does not fit the image record, so the image and its stream fail
  // while the page is still read.
  long_tokens.layers[0].name = "/" + std::string(5000, 'N');
  qt::Page lying_length;
  // 1 << 30 is about a thousand million bytes, far past the end of the file. Image info never
  // reads /Length, so only the stream call fails.
  lying_length.layers[0].length = 1 << 30;
  qt::Page short_box;
  // Image and stream queries read the page first, so a bad box fails all three calls.
  short_box.media_box = "0 0 100";
  struct Case { const char* what; qt::Page page; int page_result; int image_result; int stream_result; };
  const Case cases[] = {
      {"MediaBox values near 2^31", huge_box, 1, 1, 1},
      {"tokens longer than any buffer", long_tokens, 1, 0, 0},
      {"a /Length past the end of the file", lying_length, 1, 1, 0},
      {"a MediaBox of three numbers", short_box, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Open(qt::MakeFile({c.page}));
    // Counting looks only at xref sections and trailers, so damaged objects do not change it.
    ASSERT_EQ(Get_QEF_FileInfo(), 1) << c.what;
    QefPageInfo page{};
    QefImageInfo image{};
    QefStream stream{};
    EXPECT_EQ(Get_QEF_PageInfo(1, &page), c.page_result) << c.what;
    EXPECT_EQ(Get_QEF_ImageInfo(1, 1, &image), c.image_result) << c.what;
    EXPECT_EQ(Get_QEF_Stream(1, 1, &stream), c.stream_result) << c.what;
    if (c.stream_result) munmap(stream.data, stream.length);
    ClearQEF_File();
  }
}

}  // namespace
