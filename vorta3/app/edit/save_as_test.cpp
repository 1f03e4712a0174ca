// Save As over TIFF, JPEG and PDF outputs: names, page choices, the copy of
// one encrypted PDF, and failures that report themselves and replace nothing.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/profile.h"
#include "testing/file_size_limit.h"
#include "testing/files.h"
#include "testing/pdf_builder.h"
#include "testing/tool_run.h"
#include "vorta3/app/edit/edit_test_support.h"

namespace vorta3::edit_testing {
namespace {

using Strings = std::vector<std::string>;

class SaveAsTest : public EditTest {
 protected:
  Strings Listing() const {
    Strings names;
    for (const auto& entry : fs::directory_iterator(folder_ / "out")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Out(const std::string& name) const { return (folder_ / "out" / name).string(); }
  void SetUp() override {
    EditTest::SetUp();
    fs::create_directories(folder_ / "out");
  }
};

// What the typed name and the chosen type make of the output's names.
TEST_F(SaveAsTest, NamesTable) {
  struct Case {
    const char* typed;
    int type, multiPage, pageChoice;
    std::vector<std::uint16_t> pages;
    Strings files;
    const char* prefix;
  } const cases[] = {
      {"report.txt", 0, 1, 0, {}, {"report.txt.tif"}, "report.txt"},
      {"scan.TIF", 0, 1, 0, {}, {"scan.TIF"}, "scan"},
      {"name", 3, 1, 0, {}, {"name0001.jpg", "name0002.jpg", "name0003.jpg"}, "name"},
      {"page", 0, 0, 2, {3, 1}, {"page0001.tif", "page0002.tif"}, "page"},
      {"one", 3, 1, 1, {}, {"one.jpg"}, "one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TearDown();
    SetUp();
    fs::remove_all(folder_ / "out");
    fs::create_directories(folder_ / "out");
    const std::string a = MakeTiff("a.tif", 3);
    Open({a}, 1);
    dialogs_.saveAs = {Out(c.typed), c.type, c.multiPage, c.pageChoice, c.pages};
    EXPECT_EQ(commands_->FileSaveAs(), 0);
    EXPECT_EQ(Listing(), c.files) << "and no staging file is left";
    EXPECT_EQ(vd::platform::GetProfileString("General", "FileSave_FileName", ""), c.prefix);
    EXPECT_EQ(vd::platform::GetProfileString("General", "FileSave_Dir", ""), (folder_ / "out").string());
    EXPECT_EQ(vd::platform::GetProfileInt("General", "FileSave_Fmt", -1), c.type);
  }
}

TEST_F(SaveAsTest, PagesOfAMultiPageTiffInTheOrderAsked) {
  const std::string a = MakeTiff("a.tif", 3), b = MakeTiff("b.tif", 2, 61);
  Open({a, b}, 0);
  dialogs_.saveAs = {Out("all.tif"), 0, 1, 0, {}};
  ASSERT_EQ(commands_->FileSaveAs(), 0);
  EXPECT_EQ(TiffWidths(Out("all.tif")), (std::vector<int>{41, 42, 43, 61, 62}));
  dialogs_.saveAs = {Out("some.tif"), 0, 1, 2, {5, 1, 9}};  // 9 is past the list
  ASSERT_EQ(commands_->FileSaveAs(), 0);
  EXPECT_EQ(TiffWidths(Out("some.tif")), (std::vector<int>{62, 41}));
}

// The existing-file question: Cancel writes nothing; an answer for all asks
// once; the first file of a multi-page save is asked about once.
TEST_F(SaveAsTest, ExistingFiles) {
  const std::string a = MakeTiff("a.tif", 3);
  Open({a}, 0);
  vd::test::WriteFile(Out("x0002.tif"), "keep");
  dialogs_.saveAs = {Out("x"), 0, 0, 0, {}};
  dialogs_.overwrite = 0;
  EXPECT_EQ(commands_->FileSaveAs(), kErrSaveAsCancelled);
  EXPECT_EQ(vd::test::ReadFile(Out("x0002.tif")), "keep");
  EXPECT_EQ(dialogs_.questions, Strings{Out("x0002.tif")});

  dialogs_.answerSaveAs = false;
  EXPECT_EQ(commands_->FileSaveAs(), kErrSaveAsCancelled);
  dialogs_.answerSaveAs = true;

  dialogs_.overwrite = 1;
  dialogs_.overwriteAll = true;
  dialogs_.questions.clear();
  vd::test::WriteFile(Out("x0003.tif"), "old");
  EXPECT_EQ(commands_->FileSaveAs(), 0);
  EXPECT_EQ(dialogs_.questions.size(), 1u);
  EXPECT_EQ(TiffWidths(Out("x0003.tif")), std::vector<int>{43});
}

// A write that fails half-way (a full disk) is reported, and the existing
// output keeps its bytes: the new file is never put in its place.
TEST_F(SaveAsTest, AFailedWriteReplacesNothingAndSaysSo) {
  const std::string a = MakeTiff("a.tif", 4);
  Open({a}, 0);
  vd::test::WriteFile(Out("big.tif"), "the old output");
  dialogs_.saveAs = {Out("big.tif"), 0, 1, 0, {}};
  const std::uint64_t limit = fs::file_size(a) / 2;
  EXPECT_EQ(vd::test::RunWithFileSizeLimit(limit, [&] { return commands_->FileSaveAs(); }), kErrEditFailed);
  EXPECT_EQ(vd::test::ReadFile(Out("big.tif")), "the old output");
  EXPECT_EQ(Listing(), Strings{"big.tif"});
}

// One encrypted PDF saved as PDF with all pages is the same file, byte for
// byte, so its security stays.
TEST_F(SaveAsTest, OneEncryptedPdfIsCopiedByteForByte) {
  const std::string plain = Path("plain.pdf"), locked = Path("locked.pdf");
  vd::test::WriteFile(plain, vd::test::MakePdfFile({"<< /Type /Catalog /Pages 2 0 R >>",
                                                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 30 30] >>"}));
  vd::test::RunToolChecked({"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--", plain, locked});
  g_PageManager.AddPath(locked.c_str());
  PDFInfo info;
  info.bEncryption = 1;
  g_PageManager.SetPDFinfoByFile(locked.c_str(), info);
  app_.RefreshPageListState();
  ASSERT_EQ(app_.m_nSingleEncryptedPdf, 1);
  ASSERT_TRUE(commands_->IsCommandEnabled(ID_FILE_SAVE_AS));
  dialogs_.saveAs = {Out("copy.pdf"), 2, 1, 0, {}};
  ASSERT_EQ(commands_->FileSaveAs(), 0);
  EXPECT_EQ(vd::test::ReadFile(Out("copy.pdf")), vd::test::ReadFile(locked));
  EXPECT_TRUE(vd::test::RunTool({"qpdf", "--check", "--password=user", Out("copy.pdf")}).ok());
}

// A TIFF saved over the file its pages came from: its edits count as kept,
// so closing asks nothing.
TEST_F(SaveAsTest, SavingOverTheSourceAcceptsItsEdits) {
  const std::string a = MakeTiff("a.tif", 3), b = MakeTiff("b.tif", 2, 61);
  Open({a, b}, 0);
  commands_->OnDeletePage();
  Show(2);
  commands_->OnDeletePage();
  ASSERT_EQ(commands_->EditedFiles(), (Strings{a, b}));
  Show(0);
  dialogs_.saveAs = {a, 0, 1, 2, {1, 2}};
  ASSERT_EQ(commands_->FileSaveAs(), 0);
  EXPECT_EQ(TiffWidths(a), (std::vector<int>{42, 43}));
  EXPECT_EQ(commands_->EditedFiles(), Strings{b});
  EXPECT_FALSE(commands_->IsCommandEnabled(ID_EDIT_UNDO) && commands_->Undo().imageFile.HasFile(a));
}

// Pages saved over a listed file: the list shows what the file holds then,
// and a file saved whole over itself, unturned, keeps its entries (a turned
// page is written turned, so its file's entries are made anew).
TEST_F(SaveAsTest, AListedFileWrittenOverIsListedAnew) {
  struct Case {
    const char* what;
    int pageChoice;
    std::vector<std::uint16_t> pages;
    int firstTurn;            // orientation of the first entry before the save
    std::vector<int> widths;  // of a.tif afterwards
    std::vector<int> from;    // the widths those pages had before (a turned page's changes)
    Strings listed;           // "a(n)" / "b(n)" for the files' references
    bool kept;                // the first entry kept (its zoom stays), or made anew
  } const cases[] = {
      {"pages 3 and 1", 2, {3, 1}, 2, {43, 30}, {43, 41}, {"a(1)", "a(2)", "b(1)", "b(2)"}, false},
      {"the current page", 1, {}, 2, {42}, {42}, {"a", "b(1)", "b(2)"}, false},
      {"all pages of both files", 0, {}, 2, {30, 42, 43, 61, 62}, {41, 42, 43, 61, 62},
       {"a(1)", "a(2)", "a(3)", "a(4)", "a(5)", "b(1)", "b(2)"}, false},
      {"its own pages in order", 2, {1, 2, 3}, 1, {41, 42, 43}, {41, 42, 43}, {"a(1)", "a(2)", "a(3)", "b(1)", "b(2)"}, true},
      {"its own pages in order, one turned", 2, {1, 2, 3}, 2, {30, 42, 43}, {41, 42, 43},
       {"a(1)", "a(2)", "a(3)", "b(1)", "b(2)"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const std::string a = MakeTiff("a.tif", 3), b = MakeTiff("b.tif", 2, 61);
    Open({a, b}, 1);
    g_PageManager.SetInt(0, kTagOrientation, c.firstTurn);
    g_PageManager.SetInt(0, kTagZoom, 150);
    dialogs_.saveAs = {a, 0, 1, c.pageChoice, c.pages};
    ASSERT_EQ(commands_->FileSaveAs(), 0);
    EXPECT_EQ(TiffWidths(a), c.widths);
    Strings listed;
    for (const std::string& entry : List()) {
      std::string name = fs::path(entry).filename().string();  // "a.tif(1)"
      listed.push_back(name.erase(1, 4));                      // "a(1)"
    }
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(g_PageManager.GetInt(0, kTagZoom), c.kept ? 150 : -3);
    EXPECT_EQ(g_PageManager.GetInt(0, kTagOrientation), c.kept ? c.firstTurn : 1);
    // Each page's log rows are the rows of the page it was.
    EXPECT_EQ(LogTexts(barcode_, a, static_cast<int>(c.widths.size())), Texts("bar", c.from));
    EXPECT_EQ(LogTexts(ocr_, a, static_cast<int>(c.widths.size())), Texts("ocr", c.from));
    EXPECT_EQ(app_.m_nPageCount, static_cast<int>(c.listed.size()));
  }
}

// A page turned in the view is saved as it is shown, in every type: turned a
// quarter to the right, its first column becomes its first row.
TEST_F(SaveAsTest, ATurnedPageIsSavedAsShown) {
  const std::string page = Path("page.tif");
  // 40 wide, 20 high, black in its first column only.
  vd::test::RunToolChecked({"convert", "-size", "40x20", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 0,19",
                            "-depth", "8", "-type", "grayscale", "-compress", "none", page});
  struct Case {
    const char* name;
    int type;
  } const cases[] = {{"turned.tif", 0}, {"turned.bmp", 1}, {"turned.jpg", 3}, {"turned.pdf", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Open({page}, 0);
    g_PageManager.SetInt(0, kTagOrientation, 2);
    dialogs_.saveAs = {Out(c.name), c.type, 1, 0, {}};
    ASSERT_EQ(commands_->FileSaveAs(), 0);
    // What another program reads: the page's size, and the darkness of its
    // first row (black when turned to the right, not the left) and middle.
    std::string image = Out(c.name);
    if (c.type == 2) {
      vd::test::RunToolChecked({"pdftoppm", "-scale-to", "40", "-gray", Out(c.name), Path("shown")});
      image = Path("shown-1.pgm");
    }
    const auto shown = vd::test::RunTool({"convert", image, "-colorspace", "gray", "-format",
                                          "%w %h %[fx:1-p{10,0}] %[fx:1-p{10,20}]\n", "info:"});
    ASSERT_TRUE(shown.ok()) << shown.err;
    std::istringstream read(shown.out);
    int width = 0, height = 0;
    double firstRowDark = 0, middleDark = 0;
    read >> width >> height >> firstRowDark >> middleDark;
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, 40);
    EXPECT_GT(firstRowDark, 0.5) << "the first column is now the first row";
    EXPECT_LT(middleDark, 0.5);
  }
}

}  // namespace
// A TIFF file takes the compression the user chose for each depth, and a PDF
// file the user's PDF settings, as another program reads them back.
TEST_F(SaveAsTest, TheUsersTiffAndPdfSettingsAreObeyed) {
  const std::string bilevel = Path("bilevel.tif"), grey = Path("grey.tif"), colour = Path("colour.tif");
  vd::test::RunToolChecked({"convert", "-size", "64x32", "pattern:checkerboard", "-type", "bilevel", "-depth", "1",
                            "-compress", "none", bilevel});
  vd::test::RunToolChecked({"convert", "-size", "64x32", "gradient:", "-depth", "8", "-type", "grayscale", "-compress",
                            "none", grey});
  vd::test::RunToolChecked({"convert", "-size", "64x32", "gradient:red-blue", "-depth", "8", "-type", "truecolor",
                            "-compress", "none", colour});
  struct Case {
    const char* source;
    const char* key;
    int value;
    const char* scheme;  // tiffinfo's compression scheme of the saved page
  } const cases[] = {
      {"bilevel.tif", "TIFFCOMP_B", 4, "CCITT Group 4"},
      {"bilevel.tif", "TIFFCOMP_B", 1, "None"},
      {"grey.tif", "TIFFCOMP_G", 6, "Old-style JPEG"},
      {"grey.tif", "TIFFCOMP_G", 7, "JPEG"},
      {"grey.tif", "TIFFCOMP_G", 1, "None"},
      {"colour.tif", "TIFFCOMP_C", 7, "JPEG"},
      {"colour.tif", "TIFFCOMP_C", 1, "None"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.key + "=" + std::to_string(c.value));
    TearDown();
    SetUp();
    ASSERT_TRUE(vd::platform::WriteProfileInt("General", c.key, c.value));
    Open({Path(c.source)}, 0);
    const std::string out = Out(std::string("saved-") + c.key + std::to_string(c.value) + ".tif");
    dialogs_.saveAs = {out, 0, 1, 0, {}};
    ASSERT_EQ(commands_->FileSaveAs(), 0);
    const vd::test::ToolRun info = vd::test::RunTool({"tiffinfo", out});
    ASSERT_TRUE(info.ok()) << info.err;
    EXPECT_NE(info.out.find(std::string("Compression Scheme: ") + c.scheme + "\n"), std::string::npos) << info.out;
    // The page reads back whole.
    EXPECT_TRUE(vd::test::RunTool({"convert", out, "info:"}).ok());
  }

  // The PDF writer's document type follows the user's compression choice:
  // a 300 dpi grey page keeps 200 dpi in the standard type, 150 in the
  // smallest and all of it in the best.
  const std::string page = Path("page300.tif");
  vd::test::RunToolChecked({"convert", "-size", "600x300", "gradient:", "-depth", "8", "-type", "grayscale",
                            "-density", "300", "-units", "PixelsPerInch", "-compress", "none", page});
  struct PdfCase {
    int compress;
    const char* ppi;
  } const pdfCases[] = {{1, "200"}, {2, "150"}, {3, "300"}};
  for (const PdfCase& c : pdfCases) {
    SCOPED_TRACE("PDF_Compress=" + std::to_string(c.compress));
    TearDown();
    SetUp();
    ASSERT_TRUE(vd::platform::WriteProfileInt("General", "PDF_Compress", c.compress));
    Open({page}, 0);
    const std::string out = Out("saved" + std::to_string(c.compress) + ".pdf");
    dialogs_.saveAs = {out, 2, 1, 0, {}};
    ASSERT_EQ(commands_->FileSaveAs(), 0);
    const vd::test::ToolRun images = vd::test::RunTool({"pdfimages", "-list", out});
    ASSERT_TRUE(images.ok()) << images.err;
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
    std::istringstream lines(images.out);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    ASSERT_TRUE(std::getline(lines, line)) << images.out;
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    ASSERT_GE(f.size(), 14u) << line;
    EXPECT_EQ(f[12], c.ppi) << line;
  }
}

}  // namespace vorta3::edit_testing
